/*
 * Takes the first usable line of SYMMOL.OUT, splits it into symbol and number, and tests the
 * symbol for C1.
 */
#include "model/symmol_out.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <cmath>
#include <fstream>

bool symmol_result_line(std::string& line) {
  std::ifstream in(host::resolve("SYMMOL.OUT"), std::ios::binary);
  if (!in) return false;
  while (std::getline(in, line)) {
    textio::chop_cr(line);
    if (textio::trimmed_length(line) >= 2) return true;
  }
  // The caller's line has been overwritten by now, though nothing was found.
  return false;
}

bool read_symmol_line(std::string_view line, std::string& symbol, float& value) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  std::string s(line.substr(0, 7));
  // A bare "C1" gains five blanks here, which is_c1 strips again.
  s.resize(7, ' ');
  const std::string_view rest = line.size() > 7 ? line.substr(7) : std::string_view();
  float v = 0.0f;
  if (textio::list_read(rest, {&v}) != textio::Rd::Ok || !std::isfinite(v)) return false;
  // Set only after the number passes, so failure leaves both outputs untouched.
  symbol = s;
  value = v;
  return true;
}

bool is_c1(std::string_view symbol) {
  while (!symbol.empty() && symbol.back() == ' ') symbol.remove_suffix(1);
  while (!symbol.empty() && symbol.front() == ' ') symbol.remove_prefix(1);
  return symbol == "C1";
}
