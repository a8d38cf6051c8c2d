/*
 * Clears names in the working folder before an engine runs, by two routes. The unlink functions
 * list the folder and take out only links whose names match, while clear_results deletes through
 * host::remove without asking whether a name is a link. unlink_engine_files and beginning supply
 * name tests; unlink_engine_files_if does the removal.
 */
#include "engines/common/engine_files.h"

#include "platform/host/host.h"

#include <cctype>
#include <filesystem>

namespace engines_common {

namespace fs = std::filesystem;

namespace {

bool same_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A symbolic link, or a regular file with more than one name.
bool is_link(const fs::path& p) {
  std::error_code ec;
  // symlink_status looks at the link itself; status would follow it and report the target.
  const fs::file_status st = fs::symlink_status(p, ec);
  if (ec) return false;
  if (fs::is_symlink(st)) return true;
  return fs::is_regular_file(st) && fs::hard_link_count(p, ec) > 1 && !ec;
}

}  // namespace

int unlink_engine_files_if(const std::function<bool(std::string_view name)>& written,
                           std::string_view folder) {
  const std::string dir = folder.empty() ? host::current_folder() : host::resolve(folder);
  int n = 0;
  // list_folder calls a link to a folder a folder: it is left alone, as the engine cannot write
  // a file there.
  for (const host::Entry& e : host::list_folder(dir)) {
    if (e.folder || !written(e.name)) continue;
    const fs::path p = fs::path(dir) / e.name;
    std::error_code ec;
    // Removing a link takes away this name only; the file it leads to, or its other names, stay.
    if (is_link(p) && fs::remove(p, ec)) ++n;
  }
  return n;
}

int unlink_engine_files(const std::vector<std::string>& names, std::string_view folder) {
  return unlink_engine_files_if(
      [&](std::string_view name) {
        for (const std::string& w : names)
          if (same_ci(name, w)) return true;
        return false;
      },
      folder);
}

std::function<bool(std::string_view)> beginning(std::string prefix) {
  // The closure owns the prefix, so the test may outlive the caller's string.
  return [prefix = std::move(prefix)](std::string_view name) {
    return name.size() >= prefix.size() && same_ci(name.substr(0, prefix.size()), prefix);
  };
}

// Repeats until host::remove returns false, since one folder may hold the same name in several
// spellings.
void clear_results(const std::vector<std::string>& names) {
  for (const std::string& f : names)
    while (host::remove(f)) {
    }
}

}  // namespace engines_common
