#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tests/korvup/fixtures.h"
#include "tests/support/test_support.h"
#include "tools/korvup/korvup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

using namespace korvup;
using test_support::read_file;
using test_support::TempFolder;

namespace {

void copy_fixture(const TempFolder& t, const char* folder) {
  for (const char* name : {"pppdens.KEW", "graph.dat", "pppdens.atl"})
    std::filesystem::copy_file(std::filesystem::path(DATA_DIR) / folder / name, t.path() / name);
}

bool any_cube(const TempFolder& t) {
  for (const auto& e : std::filesystem::directory_iterator(t.path()))
    if (e.path().extension() == ".cub") return true;
  return false;
}

OrbitalData atoms_at(std::vector<std::array<double, 3>> xyz, int NELECS, int F = 0, int R = 0) {
  OrbitalData d;
  d.NATOMS = static_cast<int>(xyz.size());
  d.NORBS = 20;
  d.NELECS = NELECS;
  d.F = F;
  d.R = R;
  d.xyz = std::move(xyz);
  return d;
}

}  // namespace

TEST(CubeRequest, SelectorChoosesTheOrbitalAndTheFileNumber) {
  struct Case {
    int S, NELECS, F, R;
    int IPSI;          // what is sampled: 0 the density
    const char* file;  // file number
  };
  // clang-format off
  const Case cases[] = {
      {10007, 8, 0, 0,   7, "007"},
      {10042, 8, 0, 0,  42, "042"},
      {10123, 8, 0, 0, 123, "123"},
      {10000, 8, 0, 0,   0, "000"},
      {1,     8, 0, 0,   4, "004"},  // S = 1: orbital NELECS / 2
      {1,     7, 0, 0,   3, "003"},  // odd count: still the last doubly occupied orbital
      {2,     8, 0, 0,   0, "000"},  // other selectors below 10000: the density
      {9999,  8, 0, 0,   0, "000"},
      {10003, 8, 1, 10,  8, "003"},  // reversed numbering: R - m + 1
      {10000, 8, 1, 10,  0, "000"},  // a density request stays the density
      {10003, 8, 2, 10,  3, "003"},  // only F = 1 reverses
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.S);
    OrbitalData d = atoms_at({{0, 0, 0}}, c.NELECS, c.F, c.R);
    const std::string line = request_line(c.S);
    ASSERT_EQ(line.size(), 80u);
    const Plot p = parse_plot_keywords(line, d);
    EXPECT_EQ(p.IPSI, c.IPSI);
    EXPECT_EQ(file_number(c.S >= 10000 ? c.S - 10000 : p.number), c.file);
  }
  EXPECT_EQ(request_line(10007).substr(0, 14), " DMAT PSI    7");
}

TEST(CubeRequest, DefaultBoxReachesOneAngstromBeyondTheWidestAxis) {
  // Extents 4.0, 6.0 and 3.0: edge 8.0, centred on the middle of the bounding box.
  const OrbitalData d = atoms_at({{1, -2, 5}, {5, 4, 2}, {3, 0, 3}}, 2);
  const Plot p = parse_plot_keywords(request_line(10001), d);
  EXPECT_DOUBLE_EQ(p.E, 8.0);
  EXPECT_DOUBLE_EQ(p.cx, 3.0);
  EXPECT_DOUBLE_EQ(p.cy, 1.0);
  EXPECT_DOUBLE_EQ(p.cz, 3.5);
  // Far from the origin the box still follows the atoms.
  const Plot far = parse_plot_keywords(request_line(10001), atoms_at({{1500, 0, 0}}, 2));
  EXPECT_DOUBLE_EQ(far.cx, 1500.0);
  EXPECT_DOUBLE_EQ(far.E, 2.0);
}

TEST(CubeRequest, OccupationsFillPairsThenOneSingle) {
  OrbitalData d = atoms_at({{0, 0, 0}}, 7);
  d.NORBS = 5;
  EXPECT_EQ(occupations(d), (std::vector<int>{2, 2, 2, 1, 0}));
  d.NELECS = 10;
  EXPECT_EQ(occupations(d), (std::vector<int>{2, 2, 2, 2, 2}));
}

TEST(CubeRequest, NextRealInLine) {
  struct Case {
    const char* line;
    int start;
    double want;
  };
  const Case cases[] = {{" DMAT PSI   12", 1, 12.0}, {"x = -3.25 y", 1, -3.25},  {"abc .5", 1, 0.5},
                        {"12 34", 3, 34.0},          {"no number here", 1, 0.0}, {"7", 5, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_DOUBLE_EQ(next_real_in_line(c.line, c.start), c.want);
  }
}

TEST(CubeFile, HydrogenOneSOnThreePointsIsTheWholeExpectedText) {
  // One hydrogen 1s (zeta 1 per bohr) at the origin, 3 x 3 x 3 points on a box of edge 2.0:
  // 1.465670 at the nucleus, 0.221474 at face centres, 0.101245 at edges, 0.055529 at corners
  // (1.465670 exp(-r / 0.529167)). h1s_3.cub was written by a gfortran program from the closed
  // form; its atom line comes from pppdens.atl, which has a CR LF line end.
  TempFolder t;
  copy_fixture(t, "h1s");
  std::ostringstream err;
  ASSERT_EQ(korvup_main(t.path().string(), err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(t.read("mo_001.cub"), read_file(std::filesystem::path(DATA_DIR) / "h1s_3.cub"));

  // The request's second, third and sixth values change nothing.
  std::filesystem::remove(t.path() / "mo_001.cub");
  t.write("pppdens.KEW", "10001 3000 7 3 0 2 1\n");
  ASSERT_EQ(korvup_main(t.path().string(), err), 0) << err.str();
  EXPECT_EQ(t.read("mo_001.cub"), read_file(std::filesystem::path(DATA_DIR) / "h1s_3.cub"));
}

TEST(CubeFile, SixValuesALineAndAShortLastLineInFixedForm) {
  struct Case {
    int N;
    const char* total;  // line 2
    size_t full_lines, last_count;
  };
  const Case cases[] = {
      {3, " Total grid points           27", 4, 3},
      {4, " Total grid points           64", 10, 4},
      {30, " Total grid points        27000", 4500, 0},  // a multiple of six: no short line
      {32, " Total grid points        32768", 5461, 2},
      {64, " Total grid points       262144", 43690, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.N);
    GridSpec g;
    g.N = c.N;
    g.E = 8.0;
    std::vector<float> v(g.points(), 0.25f);
    v.front() = 4e-7f;  // on a full line it keeps its digits in E form ...
    v.back() = 4e-7f;   // ... on the short last line it prints as zero to six decimals
    const std::string text = cube_text(g, 0, {}, v);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const size_t short_line = c.last_count > 0 ? 1 : 0;
    ASSERT_EQ(lines.size(), 6 + c.full_lines + short_line);
    EXPECT_EQ(lines[1], c.total);
    EXPECT_EQ(lines[6].substr(0, 30), "    0.40000E-06    0.25000E+00");
    if (short_line) {
      std::string want;
      for (size_t k = 1; k < c.last_count; ++k) want += "       0.250000";
      EXPECT_EQ(lines.back(), want + "       0.000000");
    } else {
      EXPECT_EQ(lines.back().substr(75), "    0.40000E-06");
    }
  }
}

// The values are formatted in rounds of parallel pieces and handed on piece by piece: joined, the
// text is that of the one format over every value, at a size that takes several rounds.
TEST(CubeFile, ValuesWrittenInPiecesAreTheTextOfOneFormat) {
  GridSpec g;
  g.N = 128;
  g.E = 8.0;
  std::vector<float> v(static_cast<size_t>(g.points()));
  for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(static_cast<float>(i)) * 1e-3f;
  size_t pieces = 0;
  std::string text;
  write_cube(g, 0, {}, v, [&](std::string_view piece) {
    ++pieces;
    text += piece;
  });
  EXPECT_GT(pieces, 3u);
  const size_t whole = v.size() / 6 * 6;
  const std::vector<textio::Value> full(v.begin(), v.begin() + static_cast<long>(whole));
  const std::vector<textio::Value> rest(v.begin() + static_cast<long>(whole), v.end());
  const std::string want =
      textio::Format("(6E15.5)").write(full) + "\n" + textio::Format("(6F15.6)").write(rest) + "\n";
  size_t values_start = 0;  // after the six header lines
  for (int line = 0; line < 6; ++line) values_start = text.find('\n', values_start) + 1;
  EXPECT_EQ(text.size() - values_start, want.size());
  EXPECT_TRUE(text.compare(values_start, std::string::npos, want) == 0);
}

TEST(CubeFile, HeaderOriginAndStepsInBohr) {
  // Edge 8.0 centred on the origin with 64 points: step 8.0 / 63 in single precision times
  // 1.889927 is 0.239991; the origin -4.0 x 1.889927 = -7.559708.
  GridSpec g;
  g.N = 64;
  g.E = 8.0;
  const std::string atl = "    6    6.000000    1.000000    2.000000    3.000000";
  const std::string text = cube_text(g, 1, {atl}, std::vector<float>(g.points(), 0.0f));
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; lines.size() < 8 && std::getline(in, l);) lines.push_back(l);
  EXPECT_EQ(lines[0], " Cube file form Tavrek Mopac");
  EXPECT_EQ(lines[2], "    1   -7.559708   -7.559708   -7.559708");
  EXPECT_EQ(lines[3], "   64    0.239991    0.000000    0.000000");
  EXPECT_EQ(lines[4], "   64    0.000000    0.239991    0.000000");
  EXPECT_EQ(lines[5], "   64    0.000000    0.000000    0.239991");
  EXPECT_EQ(lines[6], atl);
}

TEST(CubeFile, AtomLinesAreCutOrPaddedTo53Characters) {
  TempFolder t;
  t.write("pppdens.atl", std::string(60, '1') + "\r\nshort\nunused\n");
  const auto lines = read_atom_lines(t.at("pppdens.atl"), 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(53, '1'));
  EXPECT_EQ(lines[1], "short" + std::string(48, ' '));
  EXPECT_TRUE(read_atom_lines(t.at("pppdens.atl"), 0).empty());
  EXPECT_THROW(read_atom_lines(t.at("pppdens.atl"), 4), Failure);
}

TEST(KorvupProgram, FailuresLeaveOneLineAndNoCube) {
  struct Case {
    const char* what;
    const char* remove;  // fixture file taken away, or nullptr
    const char* kew;     // request replacing the fixture's, or nullptr
    const char* message;
    const char* graph = nullptr;  // graphics file replacing the fixture's
    const char* atl = nullptr;    // atom list replacing the fixture's
  };
  const Case cases[] = {
      {"no graphics file", "graph.dat", nullptr, "graph.dat: cannot open"},
      {"no request", "pppdens.KEW", nullptr, "pppdens.KEW: cannot open"},
      {"no atom list", "pppdens.atl", nullptr, "pppdens.atl: cannot open"},
      {"short atom list", nullptr, "10001 750 1 3 0 0 2", "pppdens.atl: 1 atom lines"},
      // The atom lines are copied into the cube, where its readers take the atoms from them.
      {"an atom list coordinate of inf", nullptr, nullptr,
       "pppdens.atl line 1: -inf is not a finite number", nullptr,
       "    1    1.000000    0.000000        -inf    0.000000\n"},
      {"an atom list charge of 1e400", nullptr, nullptr,
       "pppdens.atl line 1: 1e400 is not a finite number", nullptr,
       "    1       1e400    0.000000    0.000000    0.000000\n"},
      {"too many points", nullptr, "10001 750 1 129 0 0 1", "must be 2 to 128"},
      {"orbital beyond the file", nullptr, "10002 750 1 3 0 0 1", "orbitals 1 to 1"},
      {"no three-digit name", nullptr, "11000 750 1 3 0 0 1", "three-digit"},
      // Finite in the file, beyond single precision on the grid.
      {"values beyond the grid's numbers", nullptr, nullptr,
       "graph.dat: the values on the grid are not finite numbers",
       " 1 1 1 0 0\n 0.0 0.0 0.0\n 1 1\n 1.0 1.0 1.0 1\n 1.0\n 1e200\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    copy_fixture(t, "h1s");
    if (c.remove) std::filesystem::remove(t.path() / c.remove);
    if (c.kew) t.write("pppdens.KEW", std::string(c.kew) + "\n");
    if (c.graph) t.write("graph.dat", c.graph);
    if (c.atl) t.write("pppdens.atl", c.atl);
    std::ostringstream err;
    EXPECT_EQ(korvup_main(t.path().string(), err), 1);
    const std::string e = err.str();
    EXPECT_EQ(e.find("korvup: "), 0u) << e;
    EXPECT_NE(e.find(c.message), std::string::npos) << e;
    EXPECT_EQ(e.find('\n'), e.size() - 1);
    EXPECT_FALSE(any_cube(t));
  }
}

// Outside viewers read the cube by columns: a number too wide for its field is named and
// refused (exit 1), and an earlier cube stays as it was; where it once came out as asterisks
// with exit code 0. E15.5 holds any value, so only a short last line (F15.6) can refuse one.
TEST(KorvupProgram, NumbersTooWideForTheCubeAreRefused) {
  const std::string one_h = " 1 1 1 0 0\n 0.0 0.0 0.0\n 1 1\n 1.0 1.0 1.0 1\n 1.0\n 1.0\n";
  auto h_at = [&one_h](const char* xyz) {
    std::string g = one_h;
    return g.replace(g.find(" 0.0 0.0 0.0"), 12, xyz);
  };
  std::string big = one_h;
  big.replace(big.rfind(" 1.0\n 1.0\n"), 10, " 1e10\n 1.0\n");
  const std::string two_far = " 2 2 2 0 0\n 0 0 0\n 100000 0 0\n 1 1\n 2 2\n 1 1 1 1\n 1 1 1 1\n"
                              " 1\n 0\n 0\n 1\n 1\n 0\n 0\n 1\n";
  std::string many_atoms;
  for (int a = 0; a < 100000; ++a) many_atoms += "    1\n";
  struct Case {
    const char* what;
    std::string graph;
    const char* kew;
    const char* said;  // nullptr: written
    std::string atl = {};
  };
  const Case cases[] = {
      {"an atom at x = 60000 A", h_at(" 60000 0 0"), "10001 750 1 3 0 0 1",
       "the x origin (bohr) 113394 does not fit the F12.6 field"},
      {"an atom at z = -6000 A", h_at(" 0 0 -6000"), "10001 750 1 3 0 0 1",
       "the z origin (bohr) -11341.5 does not fit the F12.6 field"},
      {"atoms 100000 A apart on two points", two_far, "10001 750 1 2 0 0 1",
       "the x step (bohr) 188996 does not fit the F12.6 field"},
      {"100000 atom lines", one_h, "10001 750 1 3 0 0 100000",
       "the atom count of pppdens.KEW 100000 does not fit the I5 field", many_atoms},
      {"values of 5.6e8 on the short last line", big, "10001 750 1 3 0 0 1",
       "a value of the last line 5.55289e+08 does not fit the F15.6 field"},
      {"the same values, no short line at 30 points", big, "10001 750 1 30 0 0 1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    copy_fixture(t, "h1s");
    t.write("graph.dat", c.graph);
    t.write("pppdens.KEW", std::string(c.kew) + "\n");
    if (!c.atl.empty()) t.write("pppdens.atl", c.atl);
    t.write("mo_001.cub", "an earlier cube\n");
    std::ostringstream err;
    const int status = korvup_main(t.path().string(), err);
    if (!c.said) {
      EXPECT_EQ(status, 0) << err.str();
      const std::string cube = t.read("mo_001.cub");
      EXPECT_EQ(cube.find('*'), std::string::npos);
      EXPECT_NE(cube.find("    0.55529E+09"), std::string::npos);
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), std::string("korvup: cube file: ") + c.said + "; nothing is written\n");
    EXPECT_EQ(t.read("mo_001.cub"), "an earlier cube\n");
    EXPECT_FALSE(std::filesystem::exists(t.path() / "mo_001.cub.tmp"));
  }
}

TEST(KorvupProgram, InputsAreFoundWithoutRegardToCase) {
  TempFolder t;
  copy_fixture(t, "h1s");
  std::filesystem::rename(t.path() / "pppdens.KEW", t.path() / "PPPDENS.kew");
  std::filesystem::rename(t.path() / "graph.dat", t.path() / "GRAPH.DAT");
  std::ostringstream err;
  EXPECT_EQ(korvup_main(t.path().string(), err), 0) << err.str();
  EXPECT_TRUE(std::filesystem::exists(t.path() / "mo_001.cub"));
}

// A cube file that is a link to a file outside the folder is replaced by a file of the folder.
TEST(KorvupProgram, CubeReplacesALinkAndNeverWritesThroughIt) {
  TempFolder t, elsewhere;
  copy_fixture(t, "h1s");
  elsewhere.write("mo_001.cub", "outside\n");
  std::filesystem::create_symlink(elsewhere.path() / "mo_001.cub", t.path() / "mo_001.cub");
  std::ostringstream err;
  EXPECT_EQ(korvup_main(t.path().string(), err), 0) << err.str();
  EXPECT_EQ(read_file(elsewhere.path() / "mo_001.cub"), "outside\n");
  EXPECT_FALSE(std::filesystem::is_symlink(t.path() / "mo_001.cub"));
  EXPECT_NE(read_file(t.path() / "mo_001.cub"), "outside\n");
}

TEST(KorvupProgram, StagedProgramExitsNonZeroOnFailure) {
  const std::string program = test_support::staged("korvup");
  TempFolder t;
  copy_fixture(t, "h1s");
  const host::RunOptions run = test_support::output_to_file(t.path());
  const host::RunResult ok = host::run({program}, run);
  ASSERT_TRUE(ok.started);
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(t.read("out.txt"), "");  // nothing on standard output
  EXPECT_EQ(t.read("mo_001.cub"), read_file(std::filesystem::path(DATA_DIR) / "h1s_3.cub"));

  std::filesystem::remove(t.path() / "mo_001.cub");
  std::filesystem::remove(t.path() / "graph.dat");
  const host::RunResult bad = host::run({program}, run);
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(t.read("out.txt"), "korvup: graph.dat: cannot open the MOPAC graphics file\n");
  EXPECT_FALSE(any_cube(t));
}
