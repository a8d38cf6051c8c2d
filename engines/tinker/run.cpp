/*
 * Everything around a Tinker run except starting it: locating the programs, writing the answers
 * they read in place of a user, and judging what a run left. prepare_run comes before the run and
 * clears the old results; run_options ties the same record to the run; listed and result_file then
 * look only at what that run produced. Answer lines must match the program's questions in number
 * and order, as each line answers the next question.
 */
#include "engines/tinker/run.h"

#include "engines/tinker/frames.h"
#include "model/lines.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace tinker {

namespace {

// A path without a slash gives an empty string, so an unfound program also has an empty folder.
std::string parent(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The folder named by role "tinker" in hostprogs.def, empty when there is none.
std::string role_folder() {
  // Only the first element is used, and as a folder: find_programs appends the program's file name
  // to it.
  const std::vector<std::string> argv = host::host_program("tinker", "-");
  return argv.empty() ? std::string() : argv.front();
}

}  // namespace

// `path` runs parallel to program_names. The size test lets a Programs that was never filled
// answer with an empty string.
std::string Programs::of(std::string_view name) const {
  for (size_t i = 0; i < program_names.size(); ++i)
    if (name == program_names[i] && i < path.size()) return path[i];
  return {};
}

std::string Programs::folder() const { return parent(of("MINIMIZE")); }

Programs find_programs() {
  Programs p;
  const std::string role = role_folder();
  // `looked` only feeds missing_message; the search below builds its own paths, so a change of
  // places must be made in both.
  p.looked.push_back(host::resolve("c:\\tovb"));
  p.looked.push_back(
      "the folder of role \"tinker\" in " +
      host::resolve(host::root() + "/vurnel/PALDIR/hostprogs.def") +
      (role.empty() ? std::string(" (none named)") : " (" + host::resolve(role) + ")"));
  p.looked.push_back("PATH (lower-case names)");
  for (const char* name : program_names) {
    std::vector<std::string> paths = {"c:\\tovb\\" + std::string(name) + ".exe"};
    if (!role.empty()) paths.push_back(role + "/" + name + ".exe");
    const host::EngineLookup found = host::find_engine(paths, "", {lower_case(name)});
    // An entry is pushed for a program not found too; skipping it would shift every later path
    // onto the wrong name in of().
    p.path.push_back(found.command.empty() ? std::string() : found.command.front());
    if (found.command.empty()) p.missing.push_back(name);
  }
  return p;
}

// Meant for a Programs whose `missing` is not empty; otherwise the sentence would name no program.
std::string missing_message(const Programs& p) {
  std::string names;
  for (size_t i = 0; i < p.missing.size(); ++i) names += (i ? ", " : "") + p.missing[i];
  std::string text = "Tinker's programs " + names + " were not found. Looked in:";
  for (size_t i = 0; i < p.looked.size(); ++i) text += (i ? ", " : " ") + p.looked[i];
  return text + ".";
}

std::string free_number(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// An integer format needs an int, so the value is rounded first, halves away from zero: 2.5 under
// "(I9)" gives "3". Under "(F10.4)" 1 gives "1.0000".
std::string stripped(std::string_view format, float v) {
  std::string s = format.find('I') != std::string_view::npos
                      ? textio::fmt(format, {static_cast<int>(std::lround(v))})
                      : textio::fmt(format, {v});
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

std::string minimise_answers(std::string_view job, float rms) {
  return std::string(job) + ".xyz\n" + free_number(rms) + "\n";
}

// The limits lie halfway between the whole settings, so 1, 2 and 3 give L, S and E even when the
// float is slightly off.
char protocol_letter(float protocol) {
  if (protocol > 2.5f) return 'E';
  if (protocol > 1.5f) return 'S';
  return 'L';
}

std::string anneal_answers(std::string_view job, const AnnealSettings& s) {
  std::string a = std::string(job) + ".xyz\n";
  a += free_number(s.t_start) + " " + free_number(s.t_end) + "\n";
  a += stripped("(I9)", s.equil) + "\n";
  a += stripped("(I9)", s.cool) + "\n";
  a += std::string(1, protocol_letter(s.protocol)) + "\n";
  for (float v : {s.step, s.dump, s.weight}) a += stripped("(F10.4)", v) + "\n";
  return a;
}

std::string dynamics_answers(std::string_view job, const DynamicsSettings& s) {
  std::string a = std::string(job) + ".xyz\n";
  a += std::to_string(s.steps) + "\n";
  a += free_number(s.time_step) + "\n";
  a += free_number(s.dump) + "\n";
  a += std::to_string(s.type) + "\n";
  // Type 2 sends a temperature, 3 a pressure, 4 both in this order, and any other type neither.
  if (s.type == 2 || s.type == 4) a += free_number(s.temperature) + "\n";
  if (s.type == 3 || s.type == 4) a += free_number(s.pressure) + "\n";
  return a;
}

host::RunRecord run_record(std::string_view job) {
  return host::RunRecord(host::current_folder(), std::string(job) + ".tinker");
}

void prepare_run(std::string_view job, host::RunRecord& record) {
  record.clear();
  const std::string j(job);
  // Tinker writes to a new version name when its output file exists, so a leftover would push the
  // result away from .xyz_2. The loop repeats because names differing only in case can match in
  // turn; the bound ends it when a file cannot be deleted.
  for (int guard = 0; guard < 8 && host::exists(j + ".xyz_2"); ++guard) host::remove(j + ".xyz_2");
}

// The record is asked, not the folder, so a file this job's run did not make is not taken for its
// result.
std::string result_file(std::string_view job, const host::RunRecord& record) {
  const std::string exact = std::string(job) + ".xyz_2";
  return record.has(exact) ? exact : std::string();
}

host::RunOptions run_options(std::string_view job, host::RunRecord& record,
                             std::string_view answers) {
  const std::string j(job);
  host::RunOptions o;
  o.wait = true;
  o.folder = host::current_folder();
  o.stdin_file = std::string(answers);
  o.stdout_file = log_file;
  o.own_folder = true;
  o.spelt = {j + ".xyz", j + ".key"};
  // Only the address is kept, so the record must outlive the options and the run.
  o.record = &record;
  // The archive is carried because a run appends to it; split_archive later reads from the length
  // noted before the run.
  o.carried = {j + ".arc", j + ".dyn"};
  return o;
}

// A listing from an earlier run fails the first test, an empty one the second.
bool listed(const host::RunResult& run) { return run.wrote(log_file) && host::size(log_file) > 0; }

std::string no_listing_message(std::string_view program, std::string_view job) {
  return std::string(program) + " left no listing in " + log_file + ": Tinker did not run on " +
         std::string(job) + ".xyz.";
}

}  // namespace tinker
