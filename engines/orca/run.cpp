#include "engines/orca/run.h"

#include "engines/common/engine_files.h"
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

// The files ORCA and its helpers write in the job folder under the deck's base name (the deck,
// listing and <job>.out are the suite's own).
const char* const engine_outputs[] = {
    ".gbw",      ".xyz",          "_trj.xyz",      ".trj",           ".opt",         ".engrad",
    ".hess",     ".densities",    ".densitiesinfo", "_property.txt", ".property.txt", ".prop",
    ".cis",      ".bibtex",       ".molden.input", ".spectrum",     ".tmp"};

// The record of a job structure file renamed out of ORCA's way: its own spelling, kept until
// it is back, so that a run killed in between is put right by the next one.
std::string renamed_record(const std::string& base) { return base + ".xyz.renamed"; }

}  // namespace

void unlink_engine_outputs(const std::string& job) {
  const std::string base = deck_base(job);
  std::vector<std::string> names;
  for (const char* suffix : engine_outputs) names.push_back(base + suffix);
  engines_common::unlink_engine_files(names);
  // orca_pltvib's frames <base>.hess.v<NNN>.xyz (the name taken literally, never as a pattern)
  const auto frames = engines_common::beginning(base + ".hess.v");
  engines_common::unlink_engine_files_if([&](std::string_view name) {
    return name.size() > base.size() + 11 && frames(name) && name.ends_with(".xyz");
  });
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
  } else if (exactly(base + ".xyz")) {
    host::remove(base + ".xyz");  // ORCA's coordinates of an earlier run
  }
  host::remove(job + "_chg.log");
  remove_earlier_results(job);
  // The property file gives the geometry: one of an earlier run is never taken as this run's.
  for (const char* suffix : {"_property.txt", ".property.txt"}) {
    host::remove(base + suffix);
    host::remove(job + suffix);
  }
  // ORCA writes through nothing that leads outside the job folder.
  unlink_engine_outputs(job);
  return true;
}

void remove_earlier_results(const std::string& job) {
  for (const char* suffix : {".out", "_ir.lst", "_ra.lst", "_UV.LST"}) host::remove(job + suffix);
  host::remove_matching("", job + ".lst.v", ".xyz");
}

void after_run(const std::string& job, const std::string& structure) {
  const std::string base = deck_base(job);
  // Renamed, not copied: on a full disk a copy would leave an empty <job>.out.
  if (exactly(base + ".xyz") && !host::rename(base + ".xyz", job + ".out"))
    host::remove(base + ".xyz");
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
  if (frames || wanted) unlink_engine_outputs(job);
  if (frames) helper("orca_pltvib", {deck_base(job) + ".hess", "ALL"});
  if (wanted) helper("orca_2mkl", {deck_base(job), "-molden"});
  if (s.ir_complete || end == RunEnd::GeometryTaken) host::remove(job + "_trj.xyz");
}

}  // namespace orca
