/*
 * Finds out whether a command writes through links, by running it repeatedly over one folder and
 * comparing bytes and times on disk. The difference between two folder_files maps gives the names
 * a run leaves; OutsideLinks then moves each name's bytes to an outside file with a link in its
 * place, and written() compares those files with what was recorded. The first map must be taken
 * before the first run, and written() called after the run it judges.
 */
#include "tests/support/run_files.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace test_support {

namespace fs = std::filesystem;

namespace {

// The time the outside files are given: a run that writes one, even its same bytes, changes it.
fs::file_time_type long_ago() {
  return fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10);
}

}  // namespace

FolderFiles folder_files(const fs::path& folder) {
  FolderFiles files;
  std::error_code ec;
  // An error ends the walk and keeps what was gathered so far, so a folder that does not exist
  // gives an empty map.
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind))
      files[fs::relative(it->path(), folder).string()] = read_file(it->path());
  }
  return files;
}

std::vector<std::string> appeared(const FolderFiles& before, const fs::path& folder) {
  std::vector<std::string> names;
  // Only the later state is walked, so a file deleted since `before` is not reported.
  for (const auto& [name, bytes] : folder_files(folder)) {
    const auto was = before.find(name);
    if (was == before.end() || was->second != bytes) names.push_back(name);
  }
  return names;
}

const char* link_kind_name(LinkKind kind) {
  return kind == LinkKind::Symbolic ? "symbolic link" : "hard link";
}

OutsideLinks::OutsideLinks(const fs::path& folder, const std::vector<std::string>& names,
                           const fs::path& outside, LinkKind kind) {
  fs::create_directories(outside);
  for (const std::string& name : names) {
    const fs::path at = folder / name;
    // The index keeps equal file names from different subfolders apart: a/x.log and b/x.log become
    // 0.x.log and 1.x.log. The bytes are read before the name is removed, through the link if an
    // earlier round left one there.
    Outside o{name, outside / (std::to_string(files_.size()) + "." + at.filename().string()),
              read_file(at)};
    write_file(o.file, o.bytes);
    // Set after the write, which would itself bring the time back to now.
    fs::last_write_time(o.file, o.when = long_ago());
    std::error_code ec;
    fs::remove(at, ec);
    if (kind == LinkKind::Symbolic)
      fs::create_symlink(o.file, at);
    else
      fs::create_hard_link(o.file, at);
    files_.push_back(o);
  }
}

std::vector<std::string> OutsideLinks::written() const {
  std::vector<std::string> names;
  for (const Outside& o : files_)
    if (!fs::exists(o.file) || read_file(o.file) != o.bytes ||
        fs::last_write_time(o.file) != o.when)
      names.push_back(o.name);
  return names;
}

std::vector<std::string> expect_no_write_through(const fs::path& folder, const fs::path& outside,
                                                 const std::function<void()>& run,
                                                 const std::function<void()>& expect_run) {
  const FolderFiles before = folder_files(folder);
  run();
  if (expect_run) expect_run();
  const std::vector<std::string> names = appeared(before, folder);
  EXPECT_FALSE(names.empty()) << "the run left no file";
  for (const LinkKind kind : {LinkKind::Symbolic, LinkKind::Hard}) {
    SCOPED_TRACE(link_kind_name(kind));
    const OutsideLinks links(folder, names, outside / link_kind_name(kind), kind);
    run();
    if (expect_run) expect_run();
    for (const std::string& name : links.written())
      ADD_FAILURE() << "written through a " << link_kind_name(kind) << " at " << name;
  }
  // A file the run found and left alone is still a link: it goes, and a plain run follows.
  for (const std::string& name : names) {
    const fs::path at = folder / name;
    std::error_code ec;
    // symlink_status looks at the link itself, where is_regular_file would follow it. A hard link
    // looks like a plain file, so its link count above 1 gives it away.
    if (fs::is_symlink(fs::symlink_status(at, ec)) ||
        (fs::is_regular_file(at, ec) && fs::hard_link_count(at, ec) > 1))
      fs::remove(at, ec);
  }
  run();
  if (expect_run) expect_run();
  return names;
}

}  // namespace test_support
