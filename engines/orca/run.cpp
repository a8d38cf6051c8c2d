#include "engines/orca/run.h"

#include "model/lines.h"

#include <string_view>
#include <vector>

namespace orca {

namespace {

std::string folder_of(const std::string& path) {
  const size_t p = path.find_last_of('/');
  return p == std::string::npos ? std::string(".") : path.substr(0, p);
}

// Whether `name` of the current folder exists spelt exactly so (not only in another case).
bool exactly(const std::string& name) {
  return host::exists(name) && host::resolve(name) == host::map_path(name);
}

}  // namespace

host::EngineLookup find_orca() {
  return host::find_engine({"c:\\orca\\orca"}, "orca", {"orca"});
}

std::string helper(const host::EngineLookup& orca, const std::string& name) {
  if (orca.command.empty()) return {};
  const std::string folder = folder_of(orca.command.front());
  for (const host::Entry& e : host::list_folder(folder))
    if (!e.folder && lower_case(e.name) == lower_case(name)) return folder + "/" + e.name;
  return {};
}

std::vector<std::string> orca_argv(const host::EngineLookup& orca, const std::string& job) {
  std::vector<std::string> argv = orca.command;
  argv.push_back(on_disk(job, ".INO"));
  return argv;
}

std::string on_disk(const std::string& job, const std::string& suffix) {
  return host::exists(job + suffix) ? host::resolve(job + suffix) : job + suffix;
}

std::string deck_base(const std::string& job) {
  const std::string deck = on_disk(job, ".INO");
  return deck.substr(0, deck.size() - 4);
}

std::string listing_file(const std::string& job) { return host::target(job + ".lst"); }

namespace {

// The record of a job structure file renamed out of ORCA's way: its own spelling, kept until
// it is back, so that a run killed in between is put right by the next one.
std::string renamed_record(const std::string& base) { return base + ".xyz.renamed"; }

}  // namespace

host::RunRecord run_record(const std::string& job) { return host::RunRecord("", job + ".orca"); }

host::RunOptions run_options(const std::string& job, host::RunRecord& record) {
  host::RunOptions o;
  o.wait = true;
  o.own_folder = true;
  o.record = &record;
  o.carried = {deck_base(job) + ".gbw"};
  return o;
}

void record_written(const host::RunResult& r, const host::RunOptions& o) {
  if (!o.record) return;
  for (const std::string& w : r.written) {
    bool carried = false;
    for (const std::string& c : o.carried) carried = carried || lower_case(c) == lower_case(w);
    if (!carried) o.record->add(w);
  }
}

void put_back_structure(const std::string& job) {
  const std::string base = deck_base(job);
  const std::string record = renamed_record(base);
  if (!exactly(record)) return;
  std::string spelling;
  if (host::read_own_file(record, spelling)) spelling = spelling.substr(0, spelling.find('\n'));
  if (spelling == base + ".xyz" && exactly(base + ".XYZ")) {
    // <base>.xyz beside it is ORCA's coordinates of the killed run.
    if (exactly(spelling)) host::remove(spelling);
    if (!host::rename(base + ".XYZ", spelling)) return;
  }
  host::remove(record);
}

bool before_run(const std::string& job, std::string& structure) {
  put_back_structure(job);
  structure = host::exists(job + ".XYZ") ? host::resolve(job + ".XYZ") : job + ".XYZ";
  const std::string base = deck_base(job);
  // Renamed, never moved aside: a kill at any moment leaves the structure whole, and the record
  // of its spelling lets the next run put it back.
  if (structure == base + ".xyz" && exactly(structure)) {
    if (exactly(base + ".XYZ") || !host::replace_file(renamed_record(base), structure + "\n"))
      return false;
    if (!host::rename(structure, base + ".XYZ")) {
      host::remove(renamed_record(base));
      return false;
    }
  }
  return true;
}

void after_run(const std::string& job, const std::string& structure, const host::RunResult& r,
               host::RunRecord& record) {
  const std::string base = deck_base(job);
  // Renamed, not copied: on a full disk a copy would leave an empty <job>.out. Only this run's:
  // one of an earlier run went with its record.
  if (exactly(base + ".xyz") && r.wrote(base + ".xyz")) {
    if (host::rename(base + ".xyz", job + ".out"))
      record.add(job + ".out");
    else
      host::remove(base + ".xyz");
  }
  if (structure == base + ".xyz" && exactly(base + ".XYZ") && !exactly(structure) &&
      host::rename(base + ".XYZ", structure))
    host::remove(renamed_record(base));
}

void follow_up(const std::string& job, const Scan& s, RunEnd end, bool semi_empirical,
               const HelperRun& helper, Molden molden) {
  const bool frames = s.ir_complete || s.raman_complete;
  const bool wanted = molden == Molden::EveryNormalEnd
                          ? end != RunEnd::Failed
                          : end == RunEnd::NotOptimisation ||
                                (end == RunEnd::GeometryTaken && !semi_empirical);
  if (frames) helper("orca_pltvib", {deck_base(job) + ".hess", "ALL"});
  if (wanted) helper("orca_2mkl", {deck_base(job), "-molden"});
  if (s.ir_complete || end == RunEnd::GeometryTaken) host::remove(job + "_trj.xyz");
}

}  // namespace orca
