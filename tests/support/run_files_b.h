#pragma once
// The files a run leaves in its job folder, found by comparing the folder before and after (never
// from the program's own list of names), and links at those names that lead outside: what a test
// needs to show that no run writes through a link and that a later run takes nothing of an
// earlier one's.
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace run_files {

// The regular files of a folder (not its subfolders) by name, with their bytes.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::filesystem::path& folder);

// The names of `after` that are new or changed since `before`, but those in `inputs` (the test's
// own files, a run may rewrite them).
std::set<std::string> made(const Snapshot& before, const Snapshot& after,
                           const std::set<std::string>& inputs = {});

// Links at `names` in `folder` to files of their own in `outside`, symbolic and hard in turn
// (each name once of each kind over two calls with `first_hard` swapped); the files they lead to
// hold a text of their own.
struct Bait {
  std::map<std::filesystem::path, std::string> outside;  // each file led to, with its bytes
  std::set<std::string> names;
};
Bait link_outside(const std::filesystem::path& folder, const std::set<std::string>& names,
                  const std::filesystem::path& outside, bool first_hard = true);

// Fails the test for every file led to that changed.
void expect_untouched(const Bait& bait);

}  // namespace run_files
