/*
 * Reads the emphasis list of the viewer's job into marks in vmodel.emphasis and writes marks back
 * as atom numbers. The start-up read stops at such a number, so only the edited read restores a
 * written list. Both writers go through replace, which shows the reason when writing fails.
 */
#include "vixo/emphasis.h"

#include "model/emphasis_list.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "vixo/records.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace vixo {

namespace {

std::string list_name() { return vstart.job + ".FSA"; }

void emphasise_first(int n) {
  for (int i = 1; i <= std::min(n, vmodel.N); ++i) vmodel.emphasis[i] = 1.0f;
  vview.emphasis_in_use = 1;
}

bool replace(const std::string& text) {
  std::string problem;
  if (host::replace_file(list_name(), text, problem)) return true;
  show_message(problem, MsgIcon::Warning);
  return false;
}

}  // namespace

void read_emphasis_list() {
  // Without a list the marks already in the model stay; once the file exists they are cleared,
  // even if no record proves usable.
  if (!host::exists(list_name())) return;
  for (int i = 1; i <= vmodel.N; ++i) vmodel.emphasis[i] = 0.0f;
  const auto records = emphasis_records(list_name(), 256);
  if (!records) return;
  for (const std::string& record : *records) {
    if (record.starts_with("REM")) continue;
    int n = 0;
    if (!emphasis_first_n(record, n)) break;
    // Only atoms of the model are marked, whatever the count says.
    emphasise_first(n);
    vview.list_emphasis = 1;
  }
}

void read_edited_emphasis_list() {
  for (int i = 1; i <= vmodel.N; ++i) vmodel.emphasis[i] = 0.0f;
  const auto records = emphasis_records(list_name(), 256);
  if (!records) return;
  for (const std::string& record : *records) {
    if (emphasis_comment(record) || textio::trimmed_length(record) < 2) continue;
    int n = 0;
    // Tried before the plain number; marks from earlier records stay, as emphasise_first only
    // adds.
    if (emphasis_first_n(record, n)) {
      emphasise_first(n);
      break;
    }
    if (textio::list_read(record, {&n}) != textio::Rd::Ok || n < 1 || n > vmodel.N) continue;
    vmodel.emphasis[n] = 1.0f;
    vview.emphasis_in_use = 1;
  }
}

bool write_emphasis_numbers() {
  std::string text;
  char number[16];
  for (int i = 1; i <= vmodel.N; ++i)
    if (vmodel.emphasis[i] > 0.5f) {
      // Atom 7 is written as "07", because the edited read skips records shorter than two
      // characters.
      std::snprintf(number, sizeof number, "%02d\n", i);
      text += number;
    }
  return replace(text);
}

bool write_emphasis_template() {
  // Each record begins with "REM", so the start-up read passes over the template and marks
  // nothing.
  return replace("REM Add names of atoms to be emphasised (one per line)\n"
                 "REM C1 in this style without the REM or space before C1\n"
                 "REM Emphasise the first 23\n");
}

}  // namespace vixo
