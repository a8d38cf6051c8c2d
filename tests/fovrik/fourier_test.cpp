// Reading density map files and writing the Fourier map file.
#include "tests/support/test_support.h"
#include "tools/fovrik/fourier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const firefly_title = "TITL Orbital/Density MAP Firefly";
const char* const other_title = "TITL Orbital/Density MAP";

// A density map file as milast writes it: steps of 0.5, a box from 0 to `top` on each axis, the
// atom records, then one map-point record per value.
std::string map_file(const char* title, const std::vector<std::string>& atoms,
                     const std::vector<float>& values, const char* top = "  0.50000000") {
  std::ostringstream s;
  s << title << "\n    QDXMP\nCELL   0.71069  1. 1. 1. 90. 90. 90.\n";
  s << "REM  NSTEP    0.50000   0.50000   0.50000    1\n";
  s << "REM MIN  0.00000000" << top << "  0.00000000" << top << "  0.00000000" << top << "\nFVAR\n";
  for (const auto& a : atoms) s << a << "\n";
  for (float v : values) {
    char line[64];
    std::snprintf(line, sizeof line, "O1    1     0.00000   0.00000   0.00000%10.5f", v);
    s << line << "\n";
  }
  s << "HKLF 4\n IX IY IZ            2           2           2\n";
  return s.str();
}

const std::string hydrogen = "H    2      0.05297   0.05297   0.05297  .05";

bool convert(const std::string& file, std::string& fou, std::string& error) {
  std::istringstream in(file);
  fovrik::Map map;
  return fovrik::read_map(in, map, error) && fovrik::fou_text(map, fou, error);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The values of every BLOCK, section after section.
std::vector<std::vector<double>> blocks(const std::string& fou) {
  std::vector<std::vector<double>> out;
  const auto all = lines(fou);
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] != "BLOCK") continue;
    const int n = std::stoi(all[i + 1]);
    out.emplace_back();
    for (int k = 0; k < n; ++k) out.back().push_back(std::stod(all[i + 2 + k]));
  }
  return out;
}

}  // namespace

TEST(FovrikMap, GridOrderFollowsTheWriter) {
  struct Case {
    const char* title;
    std::vector<std::vector<double>> want;
  };
  // A Firefly map lists z innermost; a map of another writer is passed on as read.
  const Case cases[] = {
      {firefly_title, {{1, 3, 5, 7}, {2, 4, 6, 8}}},
      {other_title, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::string fou, error;
    ASSERT_TRUE(convert(map_file(c.title, {hydrogen}, {1, 2, 3, 4, 5, 6, 7, 8}), fou, error))
        << error;
    EXPECT_EQ(blocks(fou), c.want);
    const auto all = lines(fou);
    EXPECT_EQ(std::vector<std::string>(all.begin() + 34, all.begin() + 38),
              (std::vector<std::string>{"SIZE", "       2", "       2", "       2"}));
  }
}

// A lobe-outline map has fewer values than grid points: they fill the first positions in file
// order and the rest are 0.
TEST(FovrikMap, MissingValuesAreZero) {
  std::string fou, error;
  ASSERT_TRUE(convert(map_file(firefly_title, {hydrogen}, {1, 2, 3}), fou, error)) << error;
  EXPECT_EQ(blocks(fou), (std::vector<std::vector<double>>{{1, 3, 0, 0}, {2, 0, 0, 0}}));
  // An outline above every value has no map points at all: "HKLF 4" follows the atoms.
  ASSERT_TRUE(convert(map_file(firefly_title, {hydrogen}, {}), fou, error)) << error;
  EXPECT_EQ(blocks(fou), (std::vector<std::vector<double>>{{0, 0, 0, 0}, {0, 0, 0, 0}}));
  EXPECT_NE(fou.find("LIST5\n       1\n"), std::string::npos);
}

TEST(FovrikMap, GridCountRoundsHalvesAway) {
  struct Case {
    float lo, hi, step;
    long long want;
  };
  const Case cases[] = {
      {-2, 2, 0.5f, 9},
      {0, 2.25f, 0.5f, 6},  // 4.5 rounds to 5
      {0, 0.1059322f, 0.10593f, 2},
      {0, 1, 0, 0},  // no step: no grid
  };
  for (const auto& c : cases) EXPECT_EQ(fovrik::grid_count(c.lo, c.hi, c.step), c.want) << c.hi;
}

TEST(FovrikMap, AtomNamesKeepOnlyLetters) {
  const std::pair<const char*, const char*> cases[] = {
      {"N12 ", "N   "}, {"O1  ", "O   "}, {"Cl  ", "Cl  "}, {"Cl1-", "Cl  "}, {"H   ", "H   "},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(fovrik::atom_name(in), want) << in;
}

TEST(FovrikMap, AtomListHasEighteenRecordsEach) {
  const std::vector<std::string> atoms = {
      "O    2      0.00000   0.00000   0.11779  .05",
      "H    2      0.00000   0.75545  -0.47116  .05",
      "N12  2     -1.50000   0.00000   0.00000  .05",
  };
  std::string fou, error;
  ASSERT_TRUE(convert(map_file(firefly_title, atoms, {1, 2}), fou, error)) << error;
  const auto all = lines(fou);
  auto at = std::find(all.begin(), all.end(), "LIST5");
  ASSERT_NE(at, all.end());
  ASSERT_EQ(all.end() - at, 3 + 3 * 18 + 1);
  EXPECT_EQ(at[1], "       3");
  EXPECT_EQ(at[2], "      18");
  const char* names[] = {"O   ", "H   ", "N   "};
  for (int a = 0; a < 3; ++a) {
    const auto entry = at + 3 + 18 * a;
    EXPECT_EQ(entry[0], names[a]);
    EXPECT_EQ(std::stod(entry[1]), a + 1);  // serial number
    EXPECT_EQ(entry[2], "     1.00000000");
    EXPECT_EQ(entry[7], "     0.05000000");
    EXPECT_EQ(entry[13], "     1.00000000");
  }
  EXPECT_EQ(at[3 + 18 + 5], "     0.75545001");  // y of the hydrogen in single precision
  EXPECT_EQ(all.back(), "END");
}

// A bound of -10 or below fills its F12.8 field and touches the number before it.
TEST(FovrikMap, ReadsBoxNumbersThatTouch) {
  std::string file = map_file(firefly_title, {hydrogen}, {1, 2, 3, 4, 5, 6, 7, 8});
  const std::string box = "REM MIN  0.00000000  0.50000000  0.00000000  0.50000000  0.00000000"
                          "  0.50000000";
  file.replace(file.find(box), box.size(),
               "REM MIN-10.50000000-10.00000000  0.00000000  0.50000000  0.00000000  0.50000000");
  std::istringstream in(file);
  fovrik::Map map;
  std::string error;
  ASSERT_TRUE(fovrik::read_map(in, map, error)) << error;
  EXPECT_FLOAT_EQ(map.box[0], -10.5f);
  EXPECT_FLOAT_EQ(map.box[1], -10.0f);
  EXPECT_FLOAT_EQ(map.box[3], 0.5f);
}

// A failure ends with 1 and a message, and leaves an existing PPTEST.FOU as it was.
TEST(FovrikMap, FailureWritesNothing) {
  const std::string good = map_file(firefly_title, {hydrogen}, {1, 2, 3, 4, 5, 6, 7, 8});
  auto cut_before = [&](const char* text) { return good.substr(0, good.find(text)); };
  std::string many;
  for (int a = 0; a < 2001; ++a) many += hydrogen + "\n";
  std::string bad_step = good;
  bad_step.replace(bad_step.find("0.50000   0.50000"), 7, "0.5x000");
  std::string inf_step = good;
  inf_step.replace(inf_step.find("0.50000   0.50000"), 7, "   -inf");
  struct Case {
    const char* why;
    std::string file;  // empty: no map file
  };
  const Case cases[] = {
      {"no map file", ""},
      {"ends before the box", cut_before("REM MIN")},
      {"ends among the atoms", cut_before("O1")},
      {"ends before HKLF 4", cut_before("HKLF")},
      {"a step that is no number", bad_step},
      {"2001 atoms", map_file(firefly_title, {many}, {1})},
      {"a grid beyond the store", map_file(firefly_title, {hydrogen}, {1}, " 64.00000000")},
      {"a box far beyond the store", map_file(firefly_title, {hydrogen}, {1}, "999.00000000")},
      {"a step that is not finite", inf_step},
      {"a value that is not finite", map_file(firefly_title, {hydrogen}, {1, NAN, 3})},
      {"an atom that is not finite",
       map_file(firefly_title, {"H    2          nan   0.05297   0.05297  .05"}, {1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const test_support::TempFolder temp;
    const fs::path& folder = temp.path();
    if (!c.file.empty()) std::ofstream(folder / "pppdens.agl") << c.file;
    std::ofstream(folder / "pptest.fou") << "an earlier map\n";
    std::ostringstream err;
    EXPECT_EQ(fovrik::run(folder.string(), err), 1);
    EXPECT_TRUE(err.str().starts_with("fovrik: ")) << err.str();
    std::ifstream kept(folder / "pptest.fou");
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "an earlier map");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
              c.file.empty() ? 1 : 2);
  }
}

// The map viewer reads PPTEST.FOU by columns: a number that does not fit its F15.8 field is named
// with its line and refused, and an earlier PPTEST.FOU stays; a box bound that is not finite is
// refused where it is read. Each of these once gave exit code 0 (asterisks, or "no grid").
TEST(FovrikMap, NumbersTooWideOrNotFiniteAreRefusedWithTheirLine) {
  const std::string good = map_file(firefly_title, {hydrogen}, {1, 2, 3, 4, 5, 6, 7, 8});
  auto changed = [&good](const std::string& from, const std::string& to) {
    std::string file = good;
    file.replace(file.find(from), from.size(), to);
    return file;
  };
  const std::string box = "REM MIN  0.00000000  0.50000000";
  struct Case {
    const char* why;
    std::string file;
    const char* said;
  };
  const Case cases[] = {
      {"a step of 1e7", changed("NSTEP    0.50000", "NSTEP      1.0e7"),
       "pppdens.AGL line 4: a step 1e+07 does not fit the F15.8 field of PPTEST.FOU"},
      {"a box bound of 1e7", changed(box, "REM MIN  0.00000000  10000000.0"),
       "pppdens.AGL line 5: a bound of the box 1e+07 does not fit the F15.8 field of PPTEST.FOU"},
      {"an atom at 1e30", changed(hydrogen, "CELL 2       1.0e30   0.05297   0.05297  .05"),
       "pppdens.AGL line 7: a coordinate of the atom record 1e+30 does not fit the F15.8 field "
       "of PPTEST.FOU"},
      {"a value of 1e10", changed("0.00000   1.00000", "0.00000    1.0e10"),
       "pppdens.AGL line 8: the grid value 1e+10 does not fit the F15.8 field of PPTEST.FOU"},
      {"a box bound of inf", changed(box, "REM MIN  0.00000000         inf"),
       "pppdens.AGL line 5: a bound of the box is not a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const test_support::TempFolder temp;
    const fs::path& folder = temp.path();
    std::ofstream(folder / "pppdens.agl") << c.file;
    std::ofstream(folder / "pptest.fou") << "an earlier map\n";
    std::ostringstream err;
    EXPECT_EQ(fovrik::run(folder.string(), err), 1);
    const bool wide = std::string(c.said).find("does not fit") != std::string::npos;
    EXPECT_EQ(err.str(),
              std::string("fovrik: ") + c.said + (wide ? "; nothing is written" : "") + "\n");
    EXPECT_EQ(test_support::read_file(folder / "pptest.fou"), "an earlier map\n");
  }
}
