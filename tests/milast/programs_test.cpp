// milast and fovrik run as programs, in a folder laid out as the Firefly mode leaves it.
#include "platform/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::staged;
using test_support::TempFolder;
using test_support::write_file;

int run(const char* program, const TempFolder& folder) {
  host::RunOptions options;
  options.folder = folder.path().string();
  const auto result = host::run({staged(program)}, options);
  EXPECT_TRUE(result.started) << program;
  return result.exit_code;
}

}  // namespace

// A 2 x 2 x 2 density around one hydrogen, every point asked for: the map file and then the
// Fourier map file are compared whole. Steps of 0.2 bohr are 0.10593 Angstrom; the largest
// value is 0.95, so the scaled values equal the punched ones.
TEST(MilastFovrikPrograms, OneHydrogenThroughMilastAndFovrik) {
  TempFolder folder;
  fs::copy_file(fs::path(DATA_DIR) / "one_hydrogen_2x2x2.pun", folder.path() / "PUNCH");
  // Plot.MO's lower-case copy of the request
  write_file(folder.path() / "pppdens.kew", " 0 750 1\n");

  ASSERT_EQ(run("milast", folder), 0);
  EXPECT_EQ(read_file(folder.path() / "pppdens.AGL"),
            read_file(fs::path(DATA_DIR) / "one_hydrogen_2x2x2.AGL"));
  EXPECT_TRUE(fs::exists(folder.path() / "pppdens.BGL"));
  EXPECT_EQ(read_file(folder.path() / "pppdens.BGL"), "");  // one atom, no bond

  // The Fourier map file of an earlier run is replaced under its own spelling.
  write_file(folder.path() / "pptest.fou", "an earlier map\n");
  ASSERT_EQ(run("fovrik", folder), 0);
  EXPECT_EQ(read_file(folder.path() / "pptest.fou"),
            read_file(fs::path(DATA_DIR) / "one_hydrogen_2x2x2.FOU"));

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"PUNCH", "pppdens.kew", "pppdens.AGL", "pppdens.BGL",
                                          "pptest.fou"}));
}

// The viewer shows whatever pppdens.AGL holds, so a refused group must not leave the last map.
TEST(MilastFovrikPrograms, RefusedGroupEndsNonZeroAndLeavesNoMap) {
  TempFolder folder;
  write_file(folder.path() / "PUNCH", " $CUBE\n comment\n Orbitals    5    6    7\n $END\n");
  write_file(folder.path() / "pppdens.KEW", " 1 750 0\n");
  write_file(folder.path() / "pppdens.agl", "an earlier map\n");
  write_file(folder.path() / "pppdens.bgl", "           1           2\n");
  EXPECT_NE(run("milast", folder), 0);
  EXPECT_FALSE(fs::exists(folder.path() / "pppdens.agl"));
  EXPECT_FALSE(fs::exists(folder.path() / "pppdens.bgl"));
}
