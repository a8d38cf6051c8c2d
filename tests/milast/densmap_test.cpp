// The density map routines: reading the cube group, scaling, the threshold search, the lobe
// outline, the bonds, and what a failed run leaves behind.
#include "tests/support/test_support.h"
#include "tools/milast/densmap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A punch file with one cube group: `kind` is the line after the comment; the grid is
// n x n x n with steps 0.2 bohr; each atom line and value line is given as text.
std::string punch(const std::string& kind, int n, const std::vector<std::string>& atoms,
                  const std::vector<std::string>& values, bool end = true) {
  std::ostringstream s;
  s << " $CUBE\n comment\n" << kind << "\n";
  s << "    " << atoms.size() << "  0.0  0.0  0.0\n";
  s << "    " << n << "  0.2  0.0  0.0\n    " << n << "  0.0  0.2  0.0\n    " << n
    << "  0.0  0.0  0.2\n";
  for (const auto& a : atoms) s << a << "\n";
  for (const auto& v : values) s << v << "\n";
  if (end) s << " $END\n";
  return s.str();
}

const std::string eight = "  0.10000E+00  0.20000E+00  0.30000E+00  0.40000E+00  0.50000E+00"
                          "  0.60000E+00\n  0.70000E+00  0.80000E+00";

milast::Cube column(std::vector<float> values) {
  milast::Cube cube;
  cube.nx = cube.ny = 1;
  cube.nz = static_cast<int>(values.size());
  cube.values = std::move(values);
  return cube;
}

}  // namespace

TEST(MilastCube, TakesTheGroupInAngstrom) {
  milast::Cube cube;
  std::string error;
  std::istringstream in(" $DATA\n $END\n" +
                        punch(" Density", 2, {"    8    8.0  0.0  0.0  1.0"}, {eight}));
  ASSERT_EQ(milast::read_cube(in, 8100, cube, error), milast::Got::Ok) << error;
  EXPECT_FLOAT_EQ(cube.dx, 0.2f * 0.529661f);
  EXPECT_FLOAT_EQ(cube.dz, 0.2f * 0.529661f);
  ASSERT_EQ(cube.atoms.size(), 1u);
  EXPECT_EQ(cube.atoms[0].Z, 8);
  EXPECT_FLOAT_EQ(cube.atoms[0].z, 0.529661f);
  ASSERT_EQ(cube.values.size(), 8u);
  EXPECT_FLOAT_EQ(cube.values[7], 0.8f);
}

TEST(MilastCube, RefusesWhatItCannotMap) {
  struct Case {
    const char* why;
    std::string text;
    milast::Got want;
  };
  const std::string h = "    1    1.0  0.0  0.0  0.0";
  std::string nan_value = eight, inf_step = punch(" Density", 2, {h}, {eight});
  nan_value.replace(nan_value.find("0.80000E+00"), 11, "        NaN");
  inf_step.replace(inf_step.find("0.2  0.0  0.0"), 3, "inf");
  const Case cases[] = {
      {"no group", " $DATA\n $END\n", milast::Got::NoCube},
      {"three orbitals", punch(" Orbitals    5    6    7", 2, {h}, {eight}), milast::Got::Orbitals},
      {"one orbital", punch(" Orbitals    5", 2, {h}, {eight}), milast::Got::Ok},
      {"no $END", punch(" Density", 2, {h}, {eight}, false), milast::Got::Bad},
      {"seven values for eight points",
       punch(" Density", 2, {h},
             {"  0.1E+00  0.2E+00  0.3E+00  0.4E+00  0.5E+00  0.6E+00", "  0.7E+00"}),
       milast::Got::Bad},
      {"nine values", punch(" Density", 2, {h}, {eight, "  0.90000E+00"}), milast::Got::Bad},
      {"atomic number 0", punch(" Density", 2, {"    0    0.0  0.0  0.0  0.0"}, {eight}),
       milast::Got::Bad},
      {"atomic number 93", punch(" Density", 2, {"   93   93.0  0.0  0.0  0.0"}, {eight}),
       milast::Got::Bad},
      {"128 points a side", punch(" Density", 128, {h}, {}), milast::Got::Bad},
      {"2000000000 points a side", punch(" Density", 2000000000, {h}, {}), milast::Got::Bad},
      {"a value that is no number",
       punch(" Density", 2, {h},
             {"  0.1E+00  0.2E+00  0.3E+00  0.4E+00  0.5E+00  0.6E+00", "  0.7E+00  0.8X0E+00"}),
       milast::Got::Bad},
      {"a value that is not finite", punch(" Density", 2, {h}, {nan_value}), milast::Got::Bad},
      {"an atom that is not finite", punch(" Density", 2, {"    1    1.0  0.0  nan  0.0"}, {eight}),
       milast::Got::Bad},
      {"a step that is not finite", inf_step, milast::Got::Bad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    milast::Cube cube;
    std::string error;
    std::istringstream in(c.text);
    EXPECT_EQ(milast::read_cube(in, 8100, cube, error), c.want);
    if (c.want == milast::Got::Bad) {
      EXPECT_TRUE(error.starts_with("PUNCH line ")) << error;
    }
  }
  // More atoms than the map can hold.
  milast::Cube cube;
  std::string error;
  std::istringstream in(punch(" Density", 2, {h, h, h}, {eight}));
  EXPECT_EQ(milast::read_cube(in, 2, cube, error), milast::Got::Bad);
}

TEST(MilastScale, LargestMagnitudeBecomesPointNineFive) {
  struct Case {
    std::vector<float> in, want;
  };
  const Case cases[] = {
      {{2, 1, -1}, {0.95f, 0.475f, -0.475f}},
      {{0.5f, -1}, {0.475f, -0.95f}},
      {{-2, -1}, {-0.95f, -0.475f}},
      {{0, 0, 0}, {0, 0, 0}},  // nothing to scale, and no division by zero
  };
  for (auto c : cases) {
    milast::scale(c.in);
    for (size_t i = 0; i < c.in.size(); ++i) EXPECT_FLOAT_EQ(c.in[i], c.want[i]) << i;
  }
}

// Counts above a threshold, with atoms, can step over the window [lower, limit]: over the limit
// at 0.10 and under the lower bound at 0.12, so a search of +0.02 and -0.05 steps goes round
// for ever. Grids too small to reach 2000 points would make the threshold fall for ever.
TEST(MilastThreshold, EndsOnGridsThatWouldKeepItSearching) {
  // `big` values at 0.5, `mid` at 0.11, the rest at 0.01.
  auto grid = [](int n, int big, int mid) {
    std::vector<float> v(static_cast<size_t>(n), 0.01f);
    for (int i = 0; i < big + mid; ++i) v[static_cast<size_t>(i)] = i < big ? 0.5f : 0.11f;
    return v;
  };
  struct Case {
    int n, big, mid, atoms, limit, lower;
    float want;
  };
  const Case cases[] = {
      {8, 3, 2, 1, 5, 5, 0.11f},              // 6 entries up to 0.10, 4 from 0.11: a circle
      {27, 9, 8, 1, 17, 15, 0.11f},           // 18 up to 0.10, 10 from 0.11
      {1000, 390, 300, 10, 600, 500, 0.11f},  // 700 up to 0.10, 400 from 0.11
      {1000, 390, 300, 10, 600, 300, 0.12f},  // 0.12 lies in the window: found
      {8, 3, 2, 1, 8100, 2000, 0.02f},        // too small for 2000: the first threshold stays
      {27, 9, 8, 1980, 8100, 2000, 0.02f},    // 1997 at 0.02; a naive search ends at -0.03
      {1000, 390, 300, 10, 8100, 2000, 0.02f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " points, limit " << c.limit);
    const auto v = grid(c.n, c.big, c.mid);
    const float t = milast::threshold_search(v, c.atoms, c.limit, c.lower);
    EXPECT_FLOAT_EQ(t, c.want);
    long long count = c.atoms;
    for (float x : v) count += std::fabs(x) > t;
    EXPECT_LE(count, c.limit);
    EXPECT_GT(t, 0.0f);
  }
}

TEST(MilastOutline, WritesWhereAColumnEntersAndLeaves) {
  struct Case {
    const char* why;
    std::vector<float> values;
    std::vector<long long> want;
  };
  const Case cases[] = {
      {"a positive run", {0, 0.5f, 0.6f, 0.5f, 0}, {1, 4}},
      {"a negative run", {0, -0.5f, -0.6f, 0.05f}, {1, 3}},
      {"positive straight to negative", {0.5f, -0.5f, -0.5f, 0}, {0, 1, 2, 3}},
      {"ends inside", {0, 0.5f, 0.5f}, {1}},
      {"never beyond the threshold", {0.05f, -0.05f, 0.1f}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(milast::lobe_outline(column(c.values), 0.1f), c.want);
  }
}

// One positive blob in the middle of a 3 x 3 x 6 grid: each column through it gives its
// entering point (O1) and its leaving point (zero, so N1); the other columns give nothing.
TEST(MilastOutline, SingleBlobGivesTwoPointsPerColumn) {
  milast::Cube cube;
  cube.nx = cube.ny = 3;
  cube.nz = 6;
  cube.dx = cube.dy = cube.dz = 0.5f;
  cube.values.assign(54, 0.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::abs(i - 1) + std::abs(j - 1) <= 1)
        for (int k = 2; k <= 3; ++k) cube.values[static_cast<size_t>((i * 3 + j) * 6 + k)] = 0.9f;
  milast::Request request{1, 750, 0};
  std::vector<long long> points;
  std::string error;
  ASSERT_TRUE(milast::choose_points(cube, request, points, error));
  EXPECT_EQ(points, (std::vector<long long>{8, 10, 20, 22, 26, 28, 32, 34, 44, 46}));
  std::string map;
  ASSERT_TRUE(milast::map_text(cube, request, points, map, error)) << error;
  EXPECT_NE(map.find("O1    1     0.00000   0.50000   1.00000   0.90000\n"
                     "N1    1     0.00000   0.50000   2.00000   0.00000\n"),
            std::string::npos);
  size_t o1 = 0, n1 = 0;
  for (size_t at = 0; (at = map.find('\n', at)) != std::string::npos; ++at) {
    o1 += map.compare(at + 1, 2, "O1") == 0;
    n1 += map.compare(at + 1, 2, "N1") == 0;
  }
  EXPECT_EQ(o1, 5u);
  EXPECT_EQ(n1, 5u);
}

// Noise that alternates along z passes the search (half its points are above 0.02) but its
// outline would hold every point: the threshold rises until only the blob is outlined.
TEST(MilastPoints, OutlineIsKeptWithinTheLimit) {
  milast::Cube cube;
  cube.nx = 120;
  cube.ny = 10;
  cube.nz = 10;
  cube.values.resize(12000);
  for (size_t m = 0; m < cube.values.size(); ++m) cube.values[m] = m % 2 ? 0.0f : 0.3f;
  for (size_t k = 3; k <= 5; ++k)
    cube.values[k] = 0.9f;  // column 1: 0.3 0 0.3 0.9 0.9 0.9 0.3 0 ...
  std::vector<long long> points;
  std::string error;
  ASSERT_TRUE(milast::choose_points(cube, {1, 750, 0}, points, error));
  EXPECT_EQ(points, (std::vector<long long>{3, 7}));  // 0.3 is not below a threshold of 0.3
}

TEST(MilastPoints, EveryPointOnlyWhenTheyFit) {
  milast::Cube cube;
  cube.nx = cube.ny = cube.nz = 21;  // 9261 points
  cube.values.assign(9261, 0.5f);
  cube.atoms.resize(3, {1, 0, 0, 0});
  std::vector<long long> points;
  std::string error;
  EXPECT_FALSE(milast::choose_points(cube, {0, 750, 0}, points, error));  // 8100 entries
  EXPECT_NE(error.find("8100"), std::string::npos) << error;
  ASSERT_TRUE(milast::choose_points(cube, {0, 750, 1}, points, error));  // 20000 entries
  EXPECT_EQ(points.size(), 9261u);
  EXPECT_EQ(points.back(), 9260);
}

TEST(MilastBonds, PairsWithinTheRadiiSum) {
  struct Case {
    const char* why;
    std::vector<milast::Atom> atoms;
    const char* want;
  };
  const Case cases[] = {
      // H-H is 1.52 Angstrom, beyond 0.46 + 0.46 + 0.25.
      {"water",
       {{8, 0, 0, 0}, {1, 0.96f, 0, 0}, {1, -0.24f, 0.93f, 0}},
       "           1           2\n           1           3\n"},
      // Pairs without atom 1 are written both ways.
      {"hydrogen beside a far oxygen",
       {{8, 0, 0, 0}, {1, 5, 0, 0}, {1, 5.74f, 0, 0}},
       "           2           3\n           3           2\n"},
      // 0.77 + 0.77 + 0.25 = 1.79 Angstrom
      {"carbons at 1.78 and 1.80",
       {{6, 0, 0, 0}, {6, 1.78f, 0, 0}, {6, 0, -1.80f, 0}},
       "           1           2\n"},
      {"atom 201 is not bonded", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    milast::Cube cube;
    cube.atoms = c.atoms;
    if (cube.atoms.empty()) {
      for (int a = 0; a < 201; ++a) cube.atoms.push_back({1, 3.0f * static_cast<float>(a), 0, 0});
      cube.atoms.back().x = 0.5f;  // beside atom 1
    }
    std::string text, error;
    ASSERT_TRUE(milast::bond_text(cube, text, error)) << error;
    EXPECT_EQ(text, c.want);
  }
  milast::Cube crowd;
  crowd.atoms.assign(200, {6, 0, 0, 0});
  std::string text, error;
  EXPECT_FALSE(milast::bond_text(crowd, text, error));
  EXPECT_NE(error.find("8120"), std::string::npos) << error;
}

// Every failure ends with 1 and a message, and no pppdens.AGL or pppdens.BGL remains.
TEST(MilastRun, FailureLeavesNoMap) {
  struct Case {
    const char* why;
    const char* kew;  // nullptr: no request file
    std::string punch;
  };
  const std::string h = "    1    1.0  0.0  0.0  0.0";
  std::string nan_value = eight, inf_step = punch(" Density", 2, {h}, {eight});
  nan_value.replace(nan_value.find("0.80000E+00"), 11, "        NaN");
  inf_step.replace(inf_step.find("0.2  0.0  0.0"), 3, "inf");
  const Case cases[] = {
      {"no request", nullptr, punch(" Density", 2, {h}, {eight})},
      {"no punch file", " 1 750 0", ""},
      {"no group", " 1 750 0", " $DATA\n $END\n"},
      {"grid too large", " 1 750 0", punch(" Density", 128, {h}, {})},
      {"every point of 9261 with selector 0", " 0 750 0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const test_support::TempFolder temp;
    const fs::path& folder = temp.path();
    if (c.kew) std::ofstream(folder / "pppdens.KEW") << c.kew << "\n";
    std::string text = c.punch;
    if (std::string(c.why).starts_with("every")) {
      std::vector<std::string> values(9261, "  0.50000E+00");
      text = punch(" Density", 21, {h}, values);
    }
    if (!text.empty()) std::ofstream(folder / "PUNCH") << text;
    std::ofstream(folder / "PPPDENS.AGL") << "an earlier map\n";
    std::ofstream(folder / "pppdens.bgl") << "           1           2\n";
    std::ostringstream err;
    EXPECT_EQ(milast::run(folder.string(), err), 1);
    EXPECT_TRUE(err.str().starts_with("milast: ")) << err.str();
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_FALSE(name.starts_with("pppdens.agl") || name.starts_with("pppdens.bgl")) << name;
    }
  }
}

// The viewer and fovrik read the map by its columns: a number too wide for its field is named
// and refused (exit 1, no map), where it once came out as asterisks with exit code 0.
TEST(MilastRun, NumbersTooWideForTheMapAreRefused) {
  struct Case {
    const char* why;
    const char* kew;
    std::string from, to;  // a change to the punch file
    const char* said;
  };
  const std::string h = "    1    1.0  0.0  0.0  0.0";
  const Case cases[] = {
      {"lobe switch -2147483648", " -2147483648 750 0", "", "",
       "pppdens.KEW: the lobe switch -2147483648 does not fit the I5 field"},
      {"box from -200 bohr", " 0 750 0", "1  0.0  0.0  0.0\n", "1  -200.0  0.0  0.0\n",
       "pppdens.AGL: the x minimum of the box -105.932 does not fit the F12.8 field"},
      {"box of 2000 bohr steps", " 0 750 0", "2  0.2  0.0  0.0", "2  2000.0  0.0  0.0",
       "pppdens.AGL: the x maximum of the box 1059.32 does not fit the F12.8 field"},
      {"step of 1e6 bohr", " 0 750 0", "2  0.0  0.2  0.0", "2  0.0  1e6  0.0",
       "pppdens.AGL: the y step (Angstrom) 529661 does not fit the F10.5 field"},
      {"atom at 30000 bohr", " 0 750 0", "1.0  0.0  0.0  0.0", "1.0  0.0  0.0  30000.0",
       "pppdens.AGL: atom 1's z 15889.8 does not fit the F10.5 field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const test_support::TempFolder temp;
    const fs::path& folder = temp.path();
    std::ofstream(folder / "pppdens.KEW") << c.kew << "\n";
    std::string text = punch(" Density", 2, {h}, {eight});
    if (!c.from.empty()) {
      ASSERT_NE(text.find(c.from), std::string::npos);
      text.replace(text.find(c.from), c.from.size(), c.to);
    }
    std::ofstream(folder / "PUNCH") << text;
    std::ostringstream err;
    EXPECT_EQ(milast::run(folder.string(), err), 1);
    EXPECT_EQ(err.str(), std::string("milast: ") + c.said + "; nothing is written\n");
    EXPECT_FALSE(fs::exists(folder / "pppdens.AGL"));
    EXPECT_FALSE(fs::exists(folder / "pppdens.BGL"));
  }
}
