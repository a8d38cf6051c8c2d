#include "engines/orca/run.h"

#include <cctype>

namespace orca {

namespace {

std::string aside(const std::string& job) { return "old_" + job + ".xyz"; }

std::string folder_of(const std::string& path) {
  const size_t p = path.find_last_of('/');
  return p == std::string::npos ? std::string(".") : path.substr(0, p);
}

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

host::EngineLookup find_orca() {
  return host::find_engine({"c:\\orca\\orca.exe"}, "orca", {"orca"});
}

std::string helper(const host::EngineLookup& orca, const std::string& name) {
  if (orca.command.empty()) return {};
  const std::string folder = folder_of(orca.command.front());
  for (const host::Entry& e : host::list_folder(folder))
    if (!e.folder && same_name(e.name, name)) return folder + "/" + e.name;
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
  host::remove(aside(job));
  if (host::exists(structure) && !host::rename(structure, aside(job))) return false;
  host::remove(job + "_chg.log");
  for (const char* suffix : {".xyz", ".out", "_ir.lst", "_ra.lst", "_UV.LST"})
    host::remove(job + suffix);
  host::remove_matching("", job + ".lst.v", ".xyz");
  return true;
}

void after_run(const std::string& job, const std::string& structure) {
  // Renamed, not copied: on a full disk a copy would leave an empty <job>.out.
  if (host::exists(job + ".xyz") && !host::rename(job + ".xyz", job + ".out")) host::remove(job + ".xyz");
  if (host::exists(aside(job))) host::rename(aside(job), structure);
}

}  // namespace orca
