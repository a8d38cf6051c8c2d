/*
 * Compares a folder before and after a run, replaces chosen names with links to outside files of
 * known text, and checks that text after another run. Only bytes are compared, and subfolders are
 * not entered.
 */
#include "tests/support/run_files_b.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace run_files {

namespace fs = std::filesystem;

Snapshot snapshot(const fs::path& folder) {
  Snapshot s;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) s[e.path().filename().string()] = test_support::read_file(e.path());
  return s;
}

// A name in `inputs` is left out even when its bytes changed.
std::set<std::string> made(const Snapshot& before, const Snapshot& after,
                           const std::set<std::string>& inputs) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : after) {
    const auto b = before.find(name);
    if (!inputs.count(name) && (b == before.end() || b->second != bytes)) names.insert(name);
  }
  return names;
}

Bait link_outside(const fs::path& folder, const std::set<std::string>& names,
                  const fs::path& outside, bool first_hard) {
  Bait bait;
  bait.names = names;
  fs::create_directories(outside);
  int i = 0;
  for (const std::string& n : names) {
    const fs::path target = outside / (n + ".outside");
    const std::string text = "outside, not " + n + "\n";
    test_support::write_file(target, text);
    bait.outside[target] = text;
    fs::remove(folder / n);
    // Kinds alternate in the set's sorted order: with first_hard true, the first and third names
    // get hard links and the second a symbolic one. A call with false swaps them.
    if ((i++ % 2 == 0) == first_hard)
      fs::create_hard_link(target, folder / n);
    else
      fs::create_symlink(target, folder / n);
  }
  return bait;
}

void expect_untouched(const Bait& bait) {
  for (const auto& [target, text] : bait.outside)
    EXPECT_EQ(test_support::read_file(target), text) << target << " was written through a link";
}

}  // namespace run_files
