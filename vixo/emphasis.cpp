#include "vixo/emphasis.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "vixo/records.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace vixo {

void read_emphasis_list() {
  const std::string path = vstart.job + ".FSA";
  if (!host::exists(path)) return;
  for (int i = 1; i <= vmodel.N; ++i) vmodel.emphasis[i] = 0.0f;
  std::ifstream in(host::resolve(path), std::ios::binary);
  if (!in) return;
  textio::Reader reader(in);
  std::string record;
  while (reader.line(record) == textio::Rd::Ok) {
    if (record.size() > 256) record.resize(256);
    for (char& c : record)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (record.starts_with("REM")) continue;
    if (!record.starts_with("EMPHASISE THE FIRST")) break;
    int n = 0;
    if (textio::list_read(std::string_view(record).substr(19), {&n}) != textio::Rd::Ok) break;
    // Only atoms of the model are marked, whatever the count says.
    for (int i = 1; i <= std::min(n, vmodel.N); ++i) vmodel.emphasis[i] = 1.0f;
    vview.emphasis_in_use = 1;
    vview.list_emphasis = 1;
  }
}

}  // namespace vixo
