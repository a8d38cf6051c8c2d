#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tests/support/test_support.h"
#include "tools/tobrel/flatness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::CurrentFolder;
using test_support::output_to_file;
using test_support::read_lines;
using test_support::staged;
using test_support::write_file;

namespace {

struct Atom {
  const char* label;
  double x, y, z;
};

// tobrel.lst as the modeller writes it: "(A4,3F10.4)" per atom (labels are four characters,
// blank padded), then the unit cell axes.
std::string flatness_input(const std::vector<Atom>& atoms, const char* extra = nullptr) {
  std::string text;
  auto line = [&text](const char* label, double x, double y, double z) {
    std::string lab = label;
    lab.resize(4, ' ');
    text += textio::fmt("(A4,3F10.4)", {lab, x, y, z}) + "\n";
  };
  for (const Atom& a : atoms) line(a.label, a.x, a.y, a.z);
  if (extra) text += extra;
  line("A1", 1, 0, 0);
  line("B1", 0, 1, 0);
  line("C1", 0, 0, 1);
  return text;
}

bool compute(const std::string& text, tobrel::Input& input, tobrel::Result& result,
             std::string& error) {
  std::istringstream in(text);
  return tobrel::read_input(in, input, error) && tobrel::flatness(input, result, error);
}

const std::vector<Atom> square = {
    {"C1", 0, 0, 0}, {"C2", 1.4, 0, 0}, {"C3", 1.4, 1.4, 0}, {"C4", 0, 1.4, 0}};

}  // namespace

// A flat molecule in z = 0: the plane 0 0 -1 0, no height, and the report in its layout.
TEST(Flatness, FlatSquareGivesPlaneZ0AndEveryReportLine) {
  CurrentFolder dir;
  write_file("tobrel.lst", flatness_input(square));
  std::ostringstream err;
  ASSERT_EQ(tobrel::run(err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  const auto lines = read_lines("flatness.lst");
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0], " Molecular flatness No. 1");
  EXPECT_EQ(lines[2], " calculated using H/L as described in");
  EXPECT_EQ(lines[3], " the published description of the H/L measure, a journal citation");
  EXPECT_EQ(lines[4], " the article's document identifier");
  EXPECT_EQ(lines[5], " ");
  EXPECT_EQ(lines[6], " EQN of LEAST SQUARES is   0.000 x +   0.000 y +  -1.000 z + =   0.000");
  EXPECT_EQ(lines[7], " C1       0.0000  above");  // all deviations 0: the first atom
  EXPECT_EQ(lines[8], " C1       0.0000 below");
  // The diagonal C1-C3 (1.98) is the length; C2-C4 is as long but comes later.
  EXPECT_EQ(lines[9], "  Length C1   C3    1.98 Height  0.00 H/L  0.00 flatness");
  EXPECT_EQ(lines[11], " H/L flatness   0.00");
  EXPECT_EQ(lines[13], "  Length/min.cell.dim   n/a");  // no minimum cell dimension given
  EXPECT_EQ(lines[14], "  C1  -C3   angles to 0a, 0b, 0c  45.00  45.00  90.00");
  EXPECT_EQ(lines[15], "  Lsq.plane angles to 0a, 0b, 0c   0.00   0.00 -90.00");
  EXPECT_EQ(lines[16], "  Lsq.plane  0.0000  0.0000 -1.0000  0.0000");
  EXPECT_EQ(lines[17], "    none    none   0.000 axis intercepts");
  EXPECT_EQ(lines[18], "  Dev.max C1    0.000 min C1    0.000 mean  0.000");
}

// Corners alternately 0.1 above and below z = 0: H = 0.2, L = sqrt(2 * 1.4^2 + 0) = 1.9799.
TEST(Flatness, PuckeredSquareReportsFirstOfEqualDeviations) {
  tobrel::Input input;
  tobrel::Result r;
  std::string error;
  ASSERT_TRUE(compute(
      flatness_input(
          {{"C1", 0, 0, 0.1}, {"C2", 1.4, 0, -0.1}, {"C3", 1.4, 1.4, 0.1}, {"C4", 0, 1.4, -0.1}}),
      input, r, error))
      << error;
  EXPECT_EQ(r.plane.a, 0.0f);
  EXPECT_EQ(r.plane.b, 0.0f);
  EXPECT_FLOAT_EQ(r.plane.c, -1.0f);
  EXPECT_EQ(r.plane.d, 0.0f);
  EXPECT_NEAR(r.dev_max, 0.1, 1e-5);
  EXPECT_NEAR(r.dev_min, -0.1, 1e-5);
  EXPECT_EQ(r.above, 1);  // C1 and C3 are both 0.1 above: the first is reported
  EXPECT_EQ(r.below, 2);
  EXPECT_NEAR(r.H, 0.2, 1e-5);
  EXPECT_NEAR(r.L, 1.97990, 1e-4);
  EXPECT_NEAR(r.HL, 0.2 / 1.97990, 1e-4);
  EXPECT_NEAR(r.dev_mean, 0.1, 1e-5);
}

// A chair-like six-ring (radius 1.45, atoms 0.25 above and below its mean plane) turned three
// ways, one of them with the ring in a plane x = const: H/L is the same every time.
// H = 0.5, L = sqrt(2.9^2 + 0.5^2) between opposite atoms, H/L = 0.16991.
TEST(Flatness, PuckeredRingGivesSameHeightOverLengthInEveryOrientation) {
  std::vector<std::array<double, 3>> ring;
  for (int k = 0; k < 6; ++k) {
    const double t = k * M_PI / 3;
    ring.push_back({1.45 * std::cos(t), 1.45 * std::sin(t), k % 2 ? -0.25 : 0.25});
  }
  // Rotation by 40 degrees about (1, 2, 3), then a shift.
  const double ang = 40 * M_PI / 180, n = std::sqrt(14.0);
  const double ux = 1 / n, uy = 2 / n, uz = 3 / n, c = std::cos(ang), s = std::sin(ang);
  const double rot[3][3] = {
      {c + ux * ux * (1 - c), ux * uy * (1 - c) - uz * s, ux * uz * (1 - c) + uy * s},
      {uy * ux * (1 - c) + uz * s, c + uy * uy * (1 - c), uy * uz * (1 - c) - ux * s},
      {uz * ux * (1 - c) - uy * s, uz * uy * (1 - c) + ux * s, c + uz * uz * (1 - c)}};
  const char* labels[] = {"C1", "C2", "C3", "C4", "C5", "C6"};
  std::vector<Atom> flat_xy, plane_x, turned;
  for (int k = 0; k < 6; ++k) {
    const auto& p = ring[k];
    flat_xy.push_back({labels[k], p[0], p[1], p[2]});
    plane_x.push_back({labels[k], p[2] + 3.0, p[0], p[1]});
    double q[3];
    for (int i = 0; i < 3; ++i) q[i] = rot[i][0] * p[0] + rot[i][1] * p[1] + rot[i][2] * p[2];
    turned.push_back({labels[k], q[0] + 2.0, q[1] - 1.0, q[2] + 5.0});
  }
  const double want = 0.5 / std::sqrt(2.9 * 2.9 + 0.5 * 0.5);
  for (const auto* atoms : {&flat_xy, &plane_x, &turned}) {
    SCOPED_TRACE(atoms == &flat_xy   ? "ring in z = 0"
                 : atoms == &plane_x ? "ring in x = 3"
                                     : "turned");
    tobrel::Input input;
    tobrel::Result r;
    std::string error;
    ASSERT_TRUE(compute(flatness_input(*atoms), input, r, error)) << error;
    EXPECT_NEAR(r.H, 0.5, 1e-3);
    EXPECT_NEAR(r.HL, want, 1e-3);
    EXPECT_NEAR(r.dev_mean, 0.25, 1e-3);
  }
  // In x = 3 the normal is the x axis, turned round as the row products turn it.
  tobrel::Input input;
  tobrel::Result r;
  std::string error;
  ASSERT_TRUE(compute(flatness_input(plane_x), input, r, error));
  EXPECT_NEAR(std::fabs(r.plane.a), 1.0, 1e-4);
  EXPECT_NEAR(r.plane.d / r.plane.a, 3.0, 1e-3);
}

// Angles of the length direction to the cell axes fold into -90..90.
TEST(Flatness, LengthDirectionAnglesFoldToTheAxisLine) {
  struct Case {
    const char* name;
    std::vector<Atom> atoms;  // C1-C2 is the length pair
    const char* want;
  };
  const Case cases[] = {
      {"along a",
       {{"C1", 0, 0, 0}, {"C2", 3, 0, 0}, {"C3", 0.5, 0.4, 0}},
       "  C1  -C2   angles to 0a, 0b, 0c   0.00  90.00  90.00"},
      {"against a (180 folds to 0)",
       {{"C1", 3, 0, 0}, {"C2", 0, 0, 0}, {"C3", 2.5, 0.4, 0}},
       "  C1  -C2   angles to 0a, 0b, 0c   0.00  90.00  90.00"},
      {"120 degrees to a",
       {{"C1", 0, 0, 0}, {"C2", -1.5, 2.598076, 0}, {"C3", 0.2, 0.3, 0}},
       "  C1  -C2   angles to 0a, 0b, 0c -60.00  30.00  90.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tobrel::Input input;
    tobrel::Result r;
    std::string error;
    ASSERT_TRUE(compute(flatness_input(c.atoms), input, r, error)) << error;
    EXPECT_EQ(tobrel::report_lines(input, r)[14], c.want);
  }
}

// A short line gives the minimum cell dimension for the Length/min.cell.dim line.
TEST(Flatness, MinimumCellDimensionDividesTheLength) {
  tobrel::Input input;
  tobrel::Result r;
  std::string error;
  ASSERT_TRUE(compute(flatness_input(square, "   2.0\n"), input, r, error)) << error;
  EXPECT_FLOAT_EQ(input.m, 2.0f);
  EXPECT_EQ(tobrel::report_lines(input, r)[13], "  Length/min.cell.dim  0.99");
}

TEST(FlatnessInput, RefusesWhatGivesNoSoundResult) {
  std::vector<Atom> full, over;
  for (int i = 1; i <= 201; ++i) {
    const Atom a{"C", std::cos(i * 0.1) * i, std::sin(i * 0.1) * i, 0.01 * (i % 3)};
    if (i <= 200) full.push_back(a);
    over.push_back(a);
  }
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"200 atoms", flatness_input(full), nullptr},
      {"201 atoms", flatness_input(over), "tobrel.lst line 204: more than 200 atoms"},
      {"two atoms", flatness_input({{"C1", 0, 0, 0}, {"C2", 1, 0, 0}}), "2 atoms, at least 3"},
      {"axes only", flatness_input({}), "0 atoms, at least 3"},
      {"no axes", "C1        0.0000    0.0000    0.0000\n", "cell-axis lines are missing"},
      {"bad coordinate",
       "C1        0.0000    0.0000    0.0000\nC2        1.0000      abc     0.0000\n",
       "tobrel.lst line 2: three coordinates expected"},
      {"one point", flatness_input({{"C1", 1, 1, 1}, {"C2", 1, 1, 1}, {"C3", 1, 1, 1}}),
       "all atoms lie on one point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tobrel::Input input;
    tobrel::Result r;
    std::string error;
    const bool ok = compute(c.text, input, r, error);
    if (!c.error) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(input.n, 200);
      EXPECT_EQ(input.axes[2].label, "C1  ");  // the axes stay the last three lines
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// Coordinates that are not finite, or so large that the plane's sums overflow, give a message
// and no result: before, the deviations came out undefined, no atom was taken as the highest
// and the report named atom 0.
TEST(FlatnessInput, RefusesNonFiniteCoordinatesAndPlanes) {
  const std::string big = "C1   1e38 1e38 1e38\n";
  std::string seven_big;
  for (int i = 0; i < 7; ++i) seven_big += big;
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"NaN", flatness_input(square, "C5          nan    0.0000    0.0000\n"),
       "tobrel.lst line 5: a coordinate is not a finite number"},
      {"Inf", flatness_input(square, "C5       0.0000      -inf    0.0000\n"),
       "tobrel.lst line 5: a coordinate is not a finite number"},
      {"NaN axis",
       flatness_input(square) + "C1        0.0000    0.0000       NaN\n",
       "tobrel.lst line 8: a coordinate is not a finite number"},
      {"NaN minimum cell dimension", flatness_input(square, "   nan\n"),
       "tobrel.lst line 5: the minimum cell dimension is not a finite number"},
      {"seven lines of 1e38", seven_big, "the coordinates are too large"},
      {"1e38 beside small atoms", flatness_input(square, "C5   1e38 -1e38 1e38\n"),
       "the coordinates are too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tobrel::Input input;
    tobrel::Result r;
    std::string error;
    EXPECT_FALSE(compute(c.text, input, r, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The staged program: a report from tobrel.lst; without input, or with input that gives no
// result, a message, exit code 1 and the report of the earlier run left as it was.
TEST(TobrelProgram, RunsFromTheSuiteTree) {
  CurrentFolder dir;
  const std::string program = staged("tobrel");
  const host::RunOptions opt = output_to_file(dir.path());

  write_file("TOBREL.LST", flatness_input(square));  // names match without regard to case
  auto res = host::run({program}, opt);
  ASSERT_TRUE(res.started);
  EXPECT_EQ(res.exit_code, 0);
  const auto report = read_lines("flatness.lst");
  EXPECT_EQ(report.size(), 19u);
  EXPECT_TRUE(read_lines("out.txt").empty());

  fs::remove("TOBREL.LST");
  res = host::run({program}, opt);
  EXPECT_EQ(res.exit_code, 1);
  EXPECT_EQ(read_lines("flatness.lst"), report);
  const auto out = read_lines("out.txt");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "tobrel: cannot open tobrel.lst");

  // Undefined coordinates end with a message, not an abort, and the earlier report stays.
  write_file("tobrel.lst", flatness_input(square, "C5          NaN    0.0000    0.0000\n"));
  res = host::run({program}, opt);
  EXPECT_EQ(res.exit_code, 1);
  EXPECT_EQ(read_lines("flatness.lst"), report);
  EXPECT_NE(read_lines("out.txt").at(0).find("not a finite number"), std::string::npos);
  EXPECT_FALSE(fs::exists("flatness.lst.tmp"));
}

// No program reads the report by columns: a number too wide for its field widens the field,
// with a blank before it, where a fixed field would hold asterisks.
TEST(FlatnessReport, NumbersTooWideForTheirFieldWidenIt) {
  struct Case {
    const char* name;
    std::string text;
    size_t line;  // 0-based
    const char* want;
  };
  const std::string far_plane =
      "C1   0.0 0.0 12345.0\nC2   1.4 0.0 12345.0\nC3   0.0 1.4 12345.0\n" + flatness_input({});
  const Case cases[] = {
      {"a length of 150 A", flatness_input({{"C1", 0, 0, 0}, {"C2", 150, 0, 0}, {"C3", 75, 10, 0}}),
       9, "  Length C1   C2    150.00 Height  0.00 H/L  0.00 flatness"},
      {"a plane far from the origin", far_plane, 6,
       " EQN of LEAST SQUARES is   0.000 x +   0.000 y +  -1.000 z + = -12345.000"},
      {"its intercept", far_plane, 17, "    none    none 12345.000 axis intercepts"},
      {"a small minimum cell dimension", flatness_input(square, "   0.001\n"), 13,
       "  Length/min.cell.dim  1979.90"},
      {"deviations of 1000 A",
       flatness_input({{"C1", 0, 0, 0},
                       {"C2", 3000, 0, 0},
                       {"C3", 0, 3000, 0},
                       {"C4", 3000, 3000, 0},
                       {"C5", 1500, 1500, 2000}}),
       18, "  Dev.max C5   1600.000 min C1   -400.000 mean640.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tobrel::Input input;
    tobrel::Result r;
    std::string error;
    ASSERT_TRUE(compute(c.text, input, r, error)) << error;
    const auto lines = tobrel::report_lines(input, r);
    EXPECT_EQ(lines.at(c.line), c.want);
    for (const std::string& line : lines) EXPECT_EQ(line.find('*'), std::string::npos) << line;
  }
}
