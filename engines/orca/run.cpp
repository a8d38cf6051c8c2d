#include "engines/orca/run.h"

#include "model/lines.h"

#include <sstream>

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
  return host::find_engine({"c:\\orca\\orca.exe"}, "orca", {"orca"});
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

bool before_run(const std::string& job, std::string& structure) {
  structure = host::exists(job + ".XYZ") ? host::resolve(job + ".XYZ") : job + ".XYZ";
  const std::string base = deck_base(job);
  // Renamed, never moved aside: a kill at any moment leaves the structure whole.
  if (structure == base + ".xyz" && exactly(structure)) {
    if (exactly(base + ".XYZ") || !host::rename(structure, base + ".XYZ")) return false;
  } else if (exactly(base + ".xyz")) {
    host::remove(base + ".xyz");  // ORCA's coordinates of an earlier run
  }
  host::remove(job + "_chg.log");
  remove_earlier_results(job);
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
  if (structure == base + ".xyz" && exactly(base + ".XYZ") && !exactly(structure))
    host::rename(base + ".XYZ", structure);
}

bool semi_empirical(const std::vector<std::string>& deck) {
  static const char* const methods[] = {"AM1",     "PM3",     "MNDO",    "ZINDO/S", "ZINDO/1",
                                        "ZINDO/2", "ZNDDO/1", "ZNDDO/2", "ZNDDO_1", "ZNDDO_2",
                                        "NDDO/1",  "NDDO/2"};
  for (const std::string& line : deck) {
    const std::string text = upper_case(trim_blanks(line));
    if (text.rfind("* XYZ", 0) == 0 || text.rfind("*XYZ", 0) == 0) break;
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    for (std::string w; words >> w;) {
      if (w[0] == '!') w.erase(0, 1);
      for (const char* m : methods)
        if (w == m) return true;
    }
  }
  return false;
}

void follow_up(const std::string& job, const Scan& s, RunEnd end, bool semi_empirical,
               const HelperRun& helper, Molden molden) {
  if (s.ir_complete || s.raman_complete) helper("orca_pltvib", {deck_base(job) + ".hess", "ALL"});
  const bool wanted = end == RunEnd::NotOptimisation ||
                      (end == RunEnd::GeometryTaken && !semi_empirical) ||
                      (end == RunEnd::GeometryNotTaken && molden == Molden::EveryNormalEnd);
  if (wanted) helper("orca_2mkl", {deck_base(job), "-molden"});
  if (s.ir_complete || end == RunEnd::GeometryTaken) host::remove(job + "_trj.xyz");
}

}  // namespace orca
