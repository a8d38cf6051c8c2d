// milast and fovrik run as programs, in a folder laid out as the Firefly mode leaves it.
#include "platform/host/host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Folder {
  fs::path path;
  Folder() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    path = fs::path(testing::TempDir()) /
           ("milast-" + std::string(test->name()) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
};

int run(const char* program, const Folder& folder) {
  host::RunOptions options;
  options.folder = folder.path.string();
  const auto result = host::run({std::string(SUITE_TREE) + "/vurnel/bin/" + program}, options);
  EXPECT_TRUE(result.started) << program;
  return result.exit_code;
}

}  // namespace

// A 2 x 2 x 2 density around one hydrogen, every point asked for: the map file and then the
// Fourier map file are compared whole. Steps of 0.2 bohr are 0.10593 Angstrom; the largest
// value is 0.95, so the scaled values equal the punched ones.
TEST(MilastFovrikPrograms, OneHydrogenThroughMilastAndFovrik) {
  Folder folder;
  fs::copy_file(fs::path(DATA_DIR) / "one_hydrogen_2x2x2.pun", folder.path / "PUNCH");
  put(folder.path / "pppdens.kew", " 0 750 1\n");  // Plot.MO's lower-case copy of the request

  ASSERT_EQ(run("milast", folder), 0);
  EXPECT_EQ(slurp(folder.path / "pppdens.AGL"),
            slurp(fs::path(DATA_DIR) / "one_hydrogen_2x2x2.AGL"));
  EXPECT_TRUE(fs::exists(folder.path / "pppdens.BGL"));
  EXPECT_EQ(slurp(folder.path / "pppdens.BGL"), "");  // one atom, no bond

  // The Fourier map file of an earlier run is replaced under its own spelling.
  put(folder.path / "pptest.fou", "an earlier map\n");
  ASSERT_EQ(run("fovrik", folder), 0);
  EXPECT_EQ(slurp(folder.path / "pptest.fou"),
            slurp(fs::path(DATA_DIR) / "one_hydrogen_2x2x2.FOU"));

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"PUNCH", "pppdens.kew", "pppdens.AGL", "pppdens.BGL",
                                          "pptest.fou"}));
}

// The viewer shows whatever pppdens.AGL holds, so a refused group must not leave the last map.
TEST(MilastFovrikPrograms, RefusedGroupEndsNonZeroAndLeavesNoMap) {
  Folder folder;
  put(folder.path / "PUNCH", " $CUBE\n comment\n Orbitals    5    6    7\n $END\n");
  put(folder.path / "pppdens.KEW", " 1 750 0\n");
  put(folder.path / "pppdens.agl", "an earlier map\n");
  put(folder.path / "pppdens.bgl", "           1           2\n");
  EXPECT_NE(run("milast", folder), 0);
  EXPECT_FALSE(fs::exists(folder.path / "pppdens.agl"));
  EXPECT_FALSE(fs::exists(folder.path / "pppdens.bgl"));
}
