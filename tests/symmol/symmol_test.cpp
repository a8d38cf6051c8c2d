#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "standins/symmol/symmol.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::CurrentFolder;
using test_support::output_to_file;
using test_support::read_lines;
using test_support::staged;

namespace {

const char* const header = "  1.  1.  1.  90.  90.  90.\n 1 1 .300000 .300000\n";

bool read(const std::string& text, symmol::Input& input, std::string& error) {
  std::istringstream in(text);
  return symmol::read_input(in, input, error);
}

// The point group as the modeller reads it from SYMMOL.OUT: the first line of two or more
// characters, left-adjusted; columns 1-7 the symbol, then a number read free-format. False
// when there is no such line.
bool read_result(std::string& symbol, float& value) {
  for (const std::string& l : read_lines("SYMMOL.OUT")) {
    if (textio::trimmed_length(l) < 2) continue;
    const std::string line = l.substr(l.find_first_not_of(' '));
    if (line.size() < 8) return false;
    symbol = line.substr(0, 7);
    return textio::list_read(line.substr(7), {&value}) == textio::Rd::Ok;
  }
  return false;
}

}  // namespace

TEST(SymmolInput, ReadsTheModellersLayout) {
  symmol::Input input;
  std::string error;
  // Full nine-column fields run into each other; CR LF line ends; a blank line at the end.
  ASSERT_TRUE(read(std::string(header) + "C1   1-12.34567-45.12345 99.00001\r\n"
                                         "Cl12 1  0.50000  1.00000 -0.25000\r\n"
                                         "\r\n",
                   input, error))
      << error;
  ASSERT_EQ(input.atoms.size(), 2u);
  EXPECT_EQ(input.atoms[0].label, "C1");
  EXPECT_DOUBLE_EQ(input.atoms[0].x, -12.34567);
  EXPECT_DOUBLE_EQ(input.atoms[0].y, -45.12345);
  EXPECT_DOUBLE_EQ(input.atoms[0].z, 99.00001);
  EXPECT_EQ(input.atoms[1].label, "Cl12");
  EXPECT_DOUBLE_EQ(input.atoms[1].z, -0.25);
  EXPECT_DOUBLE_EQ(input.tolerance, 0.3);
  EXPECT_DOUBLE_EQ(input.set_tolerance, 0.3);
}

// Coordinates are fractional to the cell of line 1: a cell of 2 x 3 x 4 A scales them.
TEST(SymmolInput, ConvertsFractionalCoordinatesOfAnotherCell) {
  symmol::Input input;
  std::string error;
  ASSERT_TRUE(read("  2.  3.  4.  90.  90.  90.\n 1 1 .1 .2\n"
                   "C1   1  0.50000  0.50000  0.50000\n"
                   "C2   1  0.00000  0.00000  0.00000\n",
                   input, error))
      << error;
  EXPECT_NEAR(input.atoms[0].x, 1.0, 1e-12);
  EXPECT_NEAR(input.atoms[0].y, 1.5, 1e-12);
  EXPECT_NEAR(input.atoms[0].z, 2.0, 1e-12);
  EXPECT_DOUBLE_EQ(input.tolerance, 0.1);
  EXPECT_DOUBLE_EQ(input.set_tolerance, 0.2);
}

TEST(SymmolInput, RefusesWhatGivesNoSoundResult) {
  std::string full = header, over;
  for (int i = 1; i <= 2500; ++i)
    full += textio::fmt("(A4,' 1',3F9.5)", {std::string_view("C   "), i * 0.01, 0.0, 0.0}) + "\n";
  over = full + "H1   1  0.00000  1.00000  0.00000\n";
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"2500 atoms", full, nullptr},
      {"2501 atoms", over, "SYMMOL.INP line 2503: more than 2500 atoms, at most 2500 can be read"},
      {"empty file", "", "SYMMOL.INP line 1: the cell"},
      {"no tolerances", "  1.  1.  1.  90.  90.  90.\n 1 1\n", "line 2: two flags and two tol"},
      {"zero tolerance", "  1.  1.  1.  90.  90.  90.\n 1 1 0. .3\n", "must be positive"},
      {"flat cell", "  1.  1.  1.  90.  90.  0.\n 1 1 .3 .3\n", "the cell has no volume"},
      {"overflowed field", std::string(header) + "C1   1*********  0.00000  0.00000\n",
       "SYMMOL.INP line 3: x, y and z expected"},
      {"short line", std::string(header) + "C1   1  0.00000  0.00000\n", "line 3: x, y and z"},
      {"no label", std::string(header) + "     1  0.00000  0.00000  0.00000\n", "no label"},
      {"one atom", std::string(header) + "C1   1  0.00000  0.00000  0.00000\n",
       "SYMMOL.INP: 1 atom, at least 2 are needed"},
      {"infinite tolerance", "  1.  1.  1.  90.  90.  90.\n 1 1 .3 Infinity\n",
       "line 2: the tolerances must be positive"},
      // Two atoms at one place, whatever their elements and however far apart in the file.
      {"one place",
       std::string(header) + "O1   1  0.00000  0.00000  0.00000\n"
                             "H1   1  1.00000  0.00000  0.00000\n"
                             "\n"
                             "Cl2  1  1.00000  0.00000  0.00003\n",
       "SYMMOL.INP line 6: atom Cl2 lies at the place of atom H1 (line 4)"},
      {"not a number", std::string(header) + "O1   1      NaN  0.00000  0.00000\n",
       "SYMMOL.INP line 3: atom O1: x, y and z must be numbers within 1000000 A"},
      {"infinite", std::string(header) + "O1   1  0.00000 Infinity  0.00000\n", "atom O1: x, y"},
      {"huge", std::string(header) + "O1   1  0.00000  0.00000 1.0E+300\n", "atom O1: x, y"},
      {"huge after the cell",
       "  1.E300  1.  1.  90.  90.  90.\n 1 1 .3 .3\n"
       "O1   1  0.00000  0.00000  0.00000\n"
       "N1   1  1.00000  0.00000  0.00000\n",
       "SYMMOL.INP line 4: atom N1: x, y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    symmol::Input input;
    std::string error;
    const bool ok = read(c.text, input, error);
    if (!c.error) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(input.atoms.size(), 2500u);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// The staged program on a SYMMOL.INP in the modeller's layout, its results read the way the
// Point Group and Align commands read them.
TEST(SymmolProgram, WritesWhatThePointGroupCommandReads) {
  CurrentFolder dir;
  // The modeller names the program by its drive path; ".EXE" and the case do not matter.
  host::set_root(SUITE_TREE);
  const std::string program = "x:\\vurnel\\bin\\SYMMOL.EXE";
  const host::RunOptions opt = output_to_file(dir.path());

  struct Case {
    const char* fixture;
    const char* symbol;  // columns 1-7 of the first line of SYMMOL.OUT
  };
  for (const Case& c : {Case{"ammonia.inp", "C3v    "}, Case{"co2.inp", "D(inf)h"}}) {
    SCOPED_TRACE(c.fixture);
    // The modeller writes "SYMMOL.INP"; an old result in another case is replaced.
    fs::copy_file(fs::path(DATA_DIR) / c.fixture, "symmol.inp",
                  fs::copy_options::overwrite_existing);
    auto res = host::run({program}, opt);
    ASSERT_TRUE(res.started);
    EXPECT_EQ(res.exit_code, 0);
    EXPECT_TRUE(read_lines("out.txt").empty());

    std::string symbol;
    float value = -1;
    ASSERT_TRUE(read_result(symbol, value));
    EXPECT_EQ(symbol, c.symbol);
    EXPECT_GE(value, 0.0f);
    EXPECT_LT(value, 0.01f);

    // SYMMETRZ.OUT: one line per atom, columns 1-6 blanked, x y z free-format.
    std::ifstream inp(fs::path(DATA_DIR) / c.fixture);
    int atoms = -2;
    for (std::string l; std::getline(inp, l);) ++atoms;
    const auto sym = read_lines("SYMMETRZ.OUT");
    ASSERT_EQ(static_cast<int>(sym.size()), atoms);
    for (std::string l : sym) {
      l.replace(0, 6, 6, ' ');
      float x = 0, y = 0, z = 0;
      EXPECT_EQ(textio::list_read(l, {&x, &y, &z}), textio::Rd::Ok) << l;
    }
    const auto lst = read_lines("SYMMOL.LST");
    ASSERT_GE(lst.size(), 4u);
    EXPECT_NE(lst[3].find(std::string(c.symbol).substr(0, 3)), std::string::npos);
  }
  // CO2, the last run: the carbon sits at the centre of mass, the origin of the frame.
  const auto co2 = read_lines("SYMMETRZ.OUT");
  EXPECT_EQ(co2[1], "C1          0.000000      0.000000      0.000000");
}

// Without a readable input: one line on standard error, a non-zero exit and no result files,
// not even those of an earlier run.
TEST(SymmolProgram, FailsCleanlyWithoutInput) {
  CurrentFolder dir;
  const std::string program = staged("symmol");
  const host::RunOptions opt = output_to_file(dir.path());
  const char* results[] = {"SYMMOL.OUT", "SYMMETRZ.OUT", "SYMMOL.LST"};

  struct Case {
    const char* input;  // nullptr: no SYMMOL.INP
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "symmol: cannot open SYMMOL.INP"},
      {"  1.  1.  1.  90.  90.  90.\n", "symmol: SYMMOL.INP line 2: two flags and two tolerances "
                                        "expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove("SYMMOL.INP");
    if (c.input) std::ofstream("SYMMOL.INP") << c.input;
    for (const char* name : results) std::ofstream(name) << "C2v    0.0100\n";
    std::ofstream("symmetrz.out") << "old\n";  // another spelling of an old result
    const auto res = host::run({program}, opt);
    ASSERT_TRUE(res.started);
    EXPECT_NE(res.exit_code, 0);
    const auto out = read_lines("out.txt");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], c.message);
    for (const char* name : results) EXPECT_FALSE(host::exists(name)) << name;
  }
}

// Damaged copies of the molecules of the point-group tests: bytes changed, lines cut, doubled
// and lengthened, numbers made huge or not numbers at all. Every run ends either with a result
// that the modeller reads (a symbol and a number, one symmetrised line per atom) or with one
// line of refusal and no result files; never with a signal or a hang.
TEST(SymmolProgram, DamagedInputsEndInAResultOrOneLineOfRefusal) {
  CurrentFolder dir;
  const std::string program = staged("symmol");
  host::RunOptions opt = output_to_file(dir.path());
  opt.timeout_ms = static_cast<int>(test_support::hang_bound(60).count());
  const char* results[] = {"SYMMOL.OUT", "SYMMETRZ.OUT", "SYMMOL.LST"};
  std::mt19937 random(31);
  auto pick = [&random](size_t from, size_t to) {  // from .. to - 1
    return std::uniform_int_distribution<size_t>(from, to - 1)(random);
  };

  std::vector<fs::path> fixtures;
  for (const auto& e : fs::directory_iterator(DATA_DIR))
    if (e.path().extension() == ".inp") fixtures.push_back(e.path());
  std::sort(fixtures.begin(), fixtures.end());
  ASSERT_GE(fixtures.size(), 10u);

  int refused = 0, found = 0;
  for (const fs::path& fixture : fixtures) {
    const std::string text = test_support::read_file(fixture);
    const std::vector<std::string> lines = test_support::split_lines(text);
    ASSERT_GE(lines.size(), 4u) << fixture;
    auto join = [](const std::vector<std::string>& ls) {
      std::string t;
      for (const std::string& l : ls) t += l + "\n";
      return t;
    };
    auto with_line = [&](size_t i, const std::string& l) {
      std::vector<std::string> ls = lines;
      ls[i] = l;
      return join(ls);
    };
    auto with_field = [&](const char* number) {  // one coordinate field of one atom
      const size_t atom = pick(2, lines.size());
      std::string l = lines[atom];
      l.resize(33, ' ');
      return with_line(atom, l.replace(6 + 9 * pick(0, 3), 9, number));
    };
    std::string bytes = text;
    for (int k = 0; k < 3; ++k) bytes[pick(0, bytes.size())] = static_cast<char>(pick(0, 256));
    const size_t at = pick(0, lines.size());
    std::vector<std::string> doubled = lines, all_twice = lines;
    doubled.insert(doubled.begin() + static_cast<long>(pick(2, lines.size())),
                   lines[pick(2, lines.size())]);
    all_twice.insert(all_twice.end(), lines.begin() + 2, lines.end());

    struct Case {
      const char* damage;
      std::string text;
      bool refused;  // certainly refused; else either outcome is fine
    };
    const Case cases[] = {
        {"bytes changed", bytes, false},
        {"line cut", with_line(at, lines[at].substr(0, pick(0, lines[at].size() + 1))), false},
        {"line lengthened", with_line(at, lines[at] + std::string(pick(1, 5000), '9')), false},
        {"atom line doubled", join(doubled), true},
        {"every atom twice", join(all_twice), true},
        {"huge coordinate", with_field(" 1.0E+300"), true},
        {"coordinate not a number", with_field("      NaN"), true},
        {"huge tolerance", with_line(1, " 1 1 1.0E+300 1.0E+300"), false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(fixture.filename().string() + ": " + c.damage + "\n" + c.text);
      test_support::write_file("SYMMOL.INP", c.text);
      const host::RunResult res = host::run({program}, opt);
      ASSERT_TRUE(res.started);
      ASSERT_FALSE(res.timed_out);
      ASSERT_LT(res.exit_code, 128);  // 128 + the signal
      const std::vector<std::string> said = read_lines("out.txt");
      if (res.exit_code != 0) {
        ++refused;
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].rfind("symmol: ", 0), 0u) << said[0];
        for (const char* name : results) EXPECT_FALSE(host::exists(name)) << name;
        continue;
      }
      ++found;
      EXPECT_FALSE(c.refused);
      EXPECT_TRUE(said.empty());
      symmol::Input input;
      std::string error;
      ASSERT_TRUE(read(c.text, input, error)) << error;
      std::string symbol;
      float value = -1;
      EXPECT_TRUE(read_result(symbol, value));
      EXPECT_TRUE(std::isfinite(value));
      EXPECT_EQ(read_lines("SYMMETRZ.OUT").size(), input.atoms.size());
    }
  }
  // The damage gave both outcomes.
  EXPECT_GT(refused, 0);
  EXPECT_GT(found, 0);
}
