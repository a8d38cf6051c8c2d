/*
 * Locates ICONC and its input generator, sets up their runs and reads energies, levels and charges
 * from what they leave. The data files come from the program's folder and are copied to the
 * current one by copy_data_files, which needs an Installation whose data_folder was filled. Each
 * stream reader goes forward only, so a stream has to be at its start when it is handed over.
 */
#include "engines/iconc/run.h"

#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <filesystem>
#include <fstream>

namespace iconc {

namespace {

bool begins(std::string_view line, std::string_view head) {
  // substr shortens itself to the line's length, so a line shorter than `head` simply compares
  // unequal.
  return line.substr(0, head.size()) == head;
}

}  // namespace

// Collects all that is missing into one message instead of stopping at the first item, so the user
// sees the whole list at once.
Installation find_installation() {
  Installation in;
  in.inputc = host::find_engine({"c:\\vurnel\\bin\\inputc.exe"}, "inputc", {"inputc"});
  in.iconc = host::find_engine({"c:\\vurnel\\bin\\iconc.exe"}, "iconc", {"iconc"});
  std::string missing;
  if (in.inputc.command.empty())
    missing += host::engine_missing("ICONC's input generator inputc", in.inputc);
  if (in.iconc.command.empty()) {
    // A CR parts the messages, and only when one is already there.
    if (!missing.empty()) missing += "\r";
    missing += host::engine_missing("ICONC", in.iconc);
  } else {
    // The data files are looked for beside the program, so this folder is known only once the
    // program itself is found.
    in.data_folder =
        std::filesystem::path(host::resolve(in.iconc.command[0])).parent_path().string();
    std::string files;
    for (std::string_view f : data_files)
      if (!host::exists(in.data_folder + "/" + std::string(f))) files += " " + std::string(f);
    if (!files.empty()) {
      if (!missing.empty()) missing += "\r";
      missing += "ICONC's data files were not found beside " + in.iconc.command[0] + ":" + files;
    }
  }
  // An empty text means that both programs and all data files were found.
  in.problem = missing;
  return in;
}

// Stops at the first file that fails; those copied before it stay where they are.
bool copy_data_files(const Installation& in) {
  for (std::string_view f : data_files)
    if (!host::copy(in.data_folder + "/" + std::string(f), f)) return false;
  return true;
}

void remove_run_results() {
  // The removal is repeated until it reports nothing more to remove, so several files that match
  // one name all go.
  for (std::string_view f : run_results)
    while (host::remove(f)) {  // every spelling
    }
}

namespace {

// A run in a folder of its own inside `folder` that is waited for, reading `input` and writing
// `output`.
host::RunOptions redirected(const std::string& folder, const char* input, const char* output,
                            host::RunRecord& record) {
  host::RunOptions o;
  o.wait = true;
  o.folder = folder;
  o.stdin_file = input;
  o.stdout_file = output;
  o.own_folder = true;
  // Only the address is stored: the record must live as long as the options are in use.
  o.record = &record;
  return o;
}

}  // namespace

// Job "abc" gets the record name "abc.iconc" in the current folder.
host::RunRecord run_record(std::string_view job) {
  return host::RunRecord(host::current_folder(), std::string(job) + ".iconc");
}

host::RunOptions inputc_options(const std::string& folder, host::RunRecord& record) {
  return redirected(folder, "inputc.inp", "inputc.lst", record);
}

host::RunOptions iconc_options(const std::string& folder, host::RunRecord& record) {
  return redirected(folder, "iconcinp.kar", "iconc.out", record);
}

// Line 4 of ENERTOT.DAT: a 20-column field, then four numbers, the total energy last.
bool read_enertot(std::istream& in, float& energy, numbers::Refusal* refused) {
  if (!in) return false;
  textio::Reader r(in);
  std::string line;
  for (int k = 1; k <= 4; ++k)
    if (r.line(line) != textio::Rd::Ok) return false;
  // The first 20 columns are cut off so that their text is not taken for a number. A shorter line
  // becomes empty and fails in the read below.
  line = line.size() > 20 ? line.substr(20) : std::string();
  float v[4] = {0, 0, 0, 0};
  std::string item;
  const numbers::Got got = numbers::read_finite(line, {&v[0], &v[1], &v[2], &v[3]}, item);
  if (got == numbers::Got::NotFinite && refused)
    *refused = {4, numbers::not_finite("the value", item)};
  if (got != numbers::Got::Ok) return false;
  // Set only after all four numbers were read; on failure the caller's energy keeps its old value.
  energy = v[3];
  return true;
}

bool read_enertot(float& energy, numbers::Refusal* refused) {
  std::ifstream in(host::resolve("ENERTOT.DAT"), std::ios::binary);
  if (!in) return false;
  return read_enertot(in, energy, refused);
}

// ENERGY LEVELS (eV)
//     1   -32.51234
//  ...
// SUM OF ONE-ELECTRON ENERGIES
std::vector<std::string> energy_levels(std::istream& listing) {
  std::vector<std::string> out;
  textio::Reader r(listing);
  std::string line;
  while (r.line(line) == textio::Rd::Ok)
    if (begins(line, "ENERGY LEVELS (eV)")) {
      // The heading becomes the first record, cut to 44 characters.
      out.push_back(line.substr(0, std::min<size_t>(44, line.size())));
      break;
    }
  // An empty result therefore means that the heading was not found, as opposed to a table without
  // levels.
  if (out.empty()) return out;
  // The table ends at the sum line, or with the listing when that line is absent.
  while (r.line(line) == textio::Rd::Ok && !begins(line, "SUM OF ONE-ELECTRON")) {
    const int n = textio::trimmed_length(line);
    // Blank lines and those with fewer than 5 characters are left out; trailing blanks are cut
    // from the rest.
    if (n >= 5) out.push_back(line.substr(0, static_cast<size_t>(n)));
  }
  return out;
}

// `energy` is in eV, and its kJ/mol value is derived here. Both unit texts are 7 characters long
// to fill their A7 fields.
std::vector<std::string> energy_records(float energy) {
  return {" ", textio::fmt("(A13)", {" ICONC energy"}),
          textio::fmt("(A15,2(F15.5,A7))",
                      {" Total Energy = ", energy, " eV    ", energy * kj_per_ev, " kJ/mol"})};
}

// ATOM      NET CHG.
// ----
//
// O         -0.6123
NetCharges read_charges(std::istream& listing, std::span<const Label> labels,
                        std::span<const int> types) {
  NetCharges c;
  textio::Reader r(listing);
  std::string line;
  while (r.line(line) == textio::Rd::Ok)
    if (begins(line, "ATOM      NET CHG.")) {
      c.found = true;
      break;
    }
  if (!c.found) return c;
  // Passes the dashes and the blank line under the heading. If the listing ends here, the next
  // read fails as well and `found` stays true without charges.
  for (int k = 0; k < 2; ++k)
    if (r.line(line) != textio::Rd::Ok) break;
  const size_t n = labels.size();
  // With more than max_charges labels the log stays empty, but the charges are still read.
  const bool logged = n <= static_cast<size_t>(max_charges);
  if (logged) c.log = textio::fmt("(A19)", {"#ICONC atom charges"}) + "\n";
  for (size_t i = 0; i < n; ++i) {
    float q = 0.0f;
    // A centroid has no line in the listing: it gets charge 0 and no line is read for it, which
    // keeps the charges in step with the labels. A label without a type counts as an atom.
    if (i >= types.size() || types[i] != centroid_type) {
      if (r.line(line) != textio::Rd::Ok) break;
      // The name's columns are skipped, so a digit in a name is not read as the charge.
      const std::string rest = line.size() > 7 ? line.substr(7) : std::string();
      std::string item;
      const numbers::Got got = numbers::read_finite(rest, {&q}, item);
      // A non-finite charge discards the whole set, including the values already taken.
      if (got == numbers::Got::NotFinite) {
        c.refused = {static_cast<size_t>(r.line_number()), numbers::not_finite("the charge", item)};
        c.log.clear();
        c.charges.clear();
        return c;
      }
      // An unreadable line, unlike a non-finite value, keeps the charges before it, so the result
      // can be shorter than `labels`.
      if (got != numbers::Got::Ok) break;
    }
    c.charges.push_back(q);
    if (logged) c.log += textio::fmt("(A4,F16.4)", {label_text(labels[i]), q}) + "\n";
  }
  return c;
}

std::string pppdens_kew() { return textio::list_write({0, 0.2f, 1, 64}) + "\n"; }

}  // namespace iconc
