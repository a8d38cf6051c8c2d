// Every floating value enters through platform/textio, whose readers refuse values that are no
// finite number: the source tree holds no floating-point parse anywhere else. The scan is
// checked on planted parses of every form and on look-alikes that are none.
#include "parse_scan.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// One line per finding and an empty string for none, so a test can compare a whole result at once
// and a failure prints what was found.
std::string listed(const std::vector<parse_scan::Finding>& found) {
  std::string s;
  for (const auto& f : found) s += f.file + ":" + std::to_string(f.line) + ": " + f.what + "\n";
  return s;
}

TEST(ParseScan, SourceTreeParsesFloatingValuesOnlyInTextio) {
  // Planted parses in the tests do not count here, since scan_tree skips the top-level tests
  // folder.
  const auto found = parse_scan::scan_tree(SOURCE_ROOT);
  EXPECT_TRUE(found.empty()) << "floating-point parses outside platform/textio (read them with "
                                "textio or numbers instead):\n"
                             << listed(found);
}

TEST(ParseScan, FindsEveryFormOfFloatingParse) {
  struct Case {
    const char* code;
    const char* what;
  };
  // Each entry holds exactly one parse. Adjacent literals are joined before the format is read, so
  // "%g" "%d" is seen as %g%d. In "%*d %8.3f" the star, width and precision are skipped to reach
  // the d and the f. For from_chars an undeduced type is enough: "auto v = 1.0" matches no
  // declaration pattern and is reported. In "float w = 0, x = 0" the declaration search reaches
  // back over w to find the type of x.
  const Case cases[] = {
      {"double v = std::stod(s);", "std::stod"},
      {"float v = std::stof(s, &n);", "std::stof"},
      {"long double v = std::stold(s);", "std::stold"},
      {"double v = strtod(p, &e);", "strtod"},
      {"float v = std::strtof(p, nullptr);", "std::strtof"},
      {"v = strtold (p, nullptr);", "strtold"},
      {"double v = atof(p);", "atof"},
      {"v = std::wcstod(p, &e);", "std::wcstod"},
      {"std::sscanf(s, \"%d %lf\", &n, &v);", "sscanf with a floating conversion"},
      {"fscanf(f, \"%*d %8.3f\", &v);", "fscanf with a floating conversion"},
      {"sscanf(s, \"%g\" \"%d\", &v, &n);", "sscanf with a floating conversion"},
      {"sscanf(s, \"%Le\", &v);", "sscanf with a floating conversion"},
      {"sscanf(s, \"%a\", &v);", "sscanf with a floating conversion"},
      {"sscanf(s, fmt, &v);", "sscanf with a format that is no literal"},
      {"double v = 0;\nstd::from_chars(p, q, v);",
       "from_chars into a value not declared as a whole number"},
      {"bool f(float* out) {\n  return std::from_chars(p, q, out[k]).ec == std::errc();\n}",
       "from_chars into a value not declared as a whole number"},
      {"std::array<double, 3> xyz;\nstd::from_chars(p, q, xyz[1]);",
       "from_chars into a value not declared as a whole number"},
      {"auto v = 1.0;\nstd::from_chars(p, q, v);",
       "from_chars into a value not declared as a whole number"},
      {"int n = 0; float w = 0, x = 0;\nin >> n >> x;", "a stream read into the float or double x"},
      {"void f(std::istream& in, double& level) {\n  in >> level;\n}",
       "a stream read into the float or double level"},
      {"std::vector<float> v(3);\nstd::istringstream(s) >> v[0];",
       "a stream read into the float or double v"},
      {"struct A { float x; };\nvoid f(A& a) { in >> a.x; }",
       "a stream read into the float or double x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The path is only a label and no file is opened. Without all_code, the member x in "a.x" is
    // looked up in this source alone.
    const auto found = parse_scan::scan_source("model/planted.cpp", c.code);
    // ASSERT leaves the test here when nothing was found, before found[0] is read.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].what, c.what);
    // Each parse planted after a first line stands on the second.
    EXPECT_EQ(found[0].line, std::string(c.code).find('\n') == std::string::npos ? 1 : 2);
    // A second finding is an error too: "in >> n >> x" must report x and pass over the int n.
    EXPECT_EQ(found.size(), 1u) << listed(found);
  }
}

TEST(ParseScan, CommentsStringsShiftsAndWholeNumbersAreNoParse) {
  // Each entry would be reported if one rule of the scan were missing. The quote in '"' must not
  // open a string, and %% is a plain percent sign, so the f after it converts nothing. With "float
  // m" declared, the ">> m" after the nested map type looks like a stream read; the two single '<'
  // before it show that it closes templates. In the two functions that both declare v, the nearest
  // declaration before from_chars counts, which is the int, not the earlier double.
  const char* const cases[] = {
      "// std::stod(s) reads a double\nint n = 0;",
      "/* strtod(p, &e) and atof(p)\n   in >> x; */ int n;",
      "say(\"std::stod(text) failed\");",
      "say(\"quote \\\" then atof(p)\");",
      "const char* r = R\"x(std::stof(s) \" atof(p))x\";",
      "char q = '\"'; int n = 0; // \" atof(",
      "int big = 1'000'000; double d = 2.0;",
      "std::sscanf(s, \"%d %5s %%f\", &n, w);",
      "int n = 0;\nstd::from_chars(p, q, n);",
      "unsigned long long v = 0;\nauto r = std::from_chars(p, q, v);",
      "std::uint64_t bits = 0;\nint x = bits >> 52;",
      "double d = 1;\nint v = 0;\nint k = v >> 8;",
      "std::vector<std::vector<double>> rows;\nstd::map<int, std::vector<float>> m;",
      "double d = 0;\nstd::vector<std::vector<Xyz>> d2(r), d(3);",
      "float m = 0;\nstatic std::map<int, std::vector<Item>> m;",
      "std::string w;\nwhile (ws >> w) words.push_back(w);",
      "int row = 0, col = 0;\ns >> row >> col;",
      "double parse(std::string_view t) { double v = 0; return v; }\n"
      "int whole(std::string_view t) { int v = 0; std::from_chars(p, q, v); return v; }",
      "bool mystod(int);\nint my_atof = 0;",
  };
  for (const char* code : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(listed(parse_scan::scan_source("model/x.cpp", code)), "");
  }
}

// The tree scan names file and line, and leaves the tests, the benchmarks, the builds and the
// readers themselves alone.
TEST(ParseScan, TreeScanNamesFileAndLine) {
  const test_support::TempFolder dir;
  const fs::path root = dir.path();
  const auto plant = [&](const std::string& rel, const std::string& text) { dir.write(rel, text); };
  const std::string parse = "double f(const std::string& s) {\n  return std::stod(s);\n}\n";
  plant("model/reader.cpp", "#include <string>\n\n" + parse);
  // freq is declared in the header and read in the .cpp, so the read is found only if scan_tree
  // hands the code of all sources to each scan.
  plant("engines/orca/rows.h", "struct Row { float freq; };\n");
  plant("engines/orca/rows.cpp", "void read(std::istream& in, Row& r) {\n  in >> r.freq;\n}\n");
  // Every one of these holds the same parse, so a finding from any of them would show up as an
  // extra line below. The text file is left out by its extension, the others by their folder.
  for (const char* ignored : {"tests/t.cpp", "bench/b.cpp", "build-debug/g.cpp",
                              "platform/textio/read.cpp", ".hidden/h.cpp", "model/notes.txt"})
    plant(ignored, parse);
  // The order is fixed because scan_tree sorts the sources by path; the directory iterator
  // promises none.
  EXPECT_EQ(listed(parse_scan::scan_tree(root)),
            "engines/orca/rows.cpp:2: a stream read into the float or double freq\n"
            "model/reader.cpp:4: std::stod\n");
}

}  // namespace
