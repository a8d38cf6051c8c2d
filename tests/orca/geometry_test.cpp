// The converged geometry's files: the property file's last coordinate block, the deck's
// rewritten coordinate block and orca1.pdb.
#include "engines/orca/geometry.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using test_support::split_lines;
}  // namespace

TEST(OrcaGeometry, LastCoordinateBlockOfThePropertyFile) {
  // The first block's 9.0 values would show up at once if an earlier block were returned or mixed
  // with the last one.
  const std::vector<std::string> property = {
      "    Coordinates:",
      "               0 C       9.000000    9.000000    9.000000",
      "    Coordinates:",
      "               0 C      -1.417624    0.228661    0.000000",
      "               1 Cl      1.000000   -2.000000    3.500000",
      "               2 H       0.000000    0.000000    1.000000",
      "  ----",
  };
  int blocks = 0;
  // The second argument is an upper limit, not a required count: 5 still gives the three rows
  // present, and 1 below stops after the first row.
  auto atoms = orca::property_coordinates(property, 5, blocks);
  EXPECT_EQ(blocks, 2);
  ASSERT_EQ(atoms.size(), 3u);  // the block ends at the first line without coordinates
  // Symbols come back padded to two characters, so one-letter elements compare as "C ".
  EXPECT_EQ(atoms[0].symbol, "C ");
  EXPECT_FLOAT_EQ(atoms[0].x, -1.417624f);
  EXPECT_EQ(atoms[1].symbol, "Cl");
  EXPECT_FLOAT_EQ(atoms[1].z, 3.5f);
  EXPECT_EQ(orca::property_coordinates(property, 1, blocks).size(), 1u);
  EXPECT_TRUE(orca::property_coordinates({"no block"}, 5, blocks).empty());
  // The count is set afresh by the call, not added to: the 2 found above is gone once a file has
  // no block.
  EXPECT_EQ(blocks, 0);
}

// ORCA 6's property file: "$Name" ... "$End" blocks, one $Geometry block per optimisation cycle
// in Bohr; the last one is taken, in Angstrom. A file that neither layout reads is reported.
TEST(OrcaGeometry, Orca6PropertyFileTakesTheLastGeometryBlockInAngstrom) {
  // Release 0 gets the same underscore name as release 5; release 6 has a dot in its place.
  EXPECT_EQ(orca::property_file("dvb", 5), "dvb_property.txt");
  EXPECT_EQ(orca::property_file("dvb", 0), "dvb_property.txt");
  EXPECT_EQ(orca::property_file("dvb", 6), "dvb.property.txt");
  const auto file = [](const std::string& units, int count, std::vector<std::string> rows) {
    std::vector<std::string> l = {"*************************************************",
                                  "******************* ORCA 6.0.0 ******************",
                                  "*************************************************",
                                  "$Calculation_Status",
                                  "   &GeometryIndex 2",
                                  "   &VERSION [&Type \"String\"] \"6.0.0\"",
                                  "$End",
                                  "$Geometry",
                                  "   &GeometryIndex 1",
                                  "   &NAtoms [&Type \"Integer\"] 1",
                                  "   &CartesianCoordinates [&Type \"Coordinates\", &Dim(1,4), "
                                  "&Units \"Bohr\"] ",
                                  "              C      9.000000000000    9.0    9.0",
                                  "$End",
                                  "$SCF_Energy",
                                  "   &GeometryIndex 1",
                                  "   &SCF_ENERGY [&Type \"Double\"]      -3.82e+02",
                                  "$End",
                                  "$Geometry",
                                  "   &GeometryIndex 2",
                                  "   &ListStatus       LAST",
                                  "   &NAtoms [&Type \"Integer\"] " + std::to_string(count)};
    // With no units the heading is left out altogether, which makes the block without
    // &CartesianCoordinates.
    if (!units.empty())
      l.push_back("   &CartesianCoordinates [&Type \"Coordinates\", &Dim(" + std::to_string(count) +
                  ",4), &Units \"" + units + "\"] ");
    l.insert(l.end(), rows.begin(), rows.end());
    l.push_back("$End");
    return l;
  };
  const std::vector<std::string> rows = {
      "              C     -2.678938354521    0.432106291227    0.0",
      "              Cl     1.889726124565   -3.779452249130    6.6",
      "              H      0.000000000000    0.000000000000    1.0"};
  // This factor comes from the code under test, so the checks in the loop would follow a wrong
  // value; the comparison of 1.889726124565 Bohr with 1.0 after the loop does not depend on it.
  constexpr double b = orca::bohr_angstrom;
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int natoms;
    size_t atoms;      // rows taken; 0 when the file is refused
    const char* said;  // part of the problem told
  };
  // The last block of a file cut inside it: its rows end with the file, or before its $End.
  auto cut_file = file("Bohr", 3, rows);
  // Drops $End and the third row, leaving two rows where &NAtoms announces three.
  cut_file.resize(cut_file.size() - 2);
  auto no_end = file("Bohr", 3, rows);
  // Drops only $End: all three rows are there, yet the file must still be refused, as nothing
  // shows that the block was complete.
  no_end.pop_back();
  const Case cases[] = {
      {"Bohr", file("Bohr", 3, rows), 3, 3, ""},
      {"more atoms than the job", file("Bohr", 3, rows), 2, 0, "holds 3 atoms; the job has 2"},
      {"fewer atoms than the job", file("Bohr", 3, rows), 5, 0, "holds 3 atoms; the job has 5"},
      {"Angstrom", file("Angstrom", 3, rows), 3, 3, ""},
      {"unknown units", file("pm", 3, rows), 3, 0, "units \"pm\""},
      {"no coordinates", file("", 3, {}), 3, 0, "no &CartesianCoordinates"},
      {"rows cut short", file("Bohr", 3, {rows[0], rows[1]}), 3, 0, "holds 2 of its 3"},
      {"file ends inside the rows", cut_file, 3, 0, "cut short: it holds 2 of its 3"},
      {"file ends before $End", no_end, 3, 0,
       "cut short: the file ends after its 3 coordinate rows, before the block's $End"},
      {"more rows than &NAtoms", file("Bohr", 2, rows), 2, 0,
       "line 25: its last $Geometry block holds more than its 2 coordinate rows"},
      {"a coordinate that is no number",
       file("Bohr", 3, {rows[0], "              Cl     nan   -3.7    6.6", rows[2]}), 3, 0,
       "line 24: a coordinate \"nan\" is not a finite number"},
      {"a coordinate beyond a float",
       file("Bohr", 3, {rows[0], "              Cl     1e39   -3.7    6.6", rows[2]}), 3, 0,
       "line 24: a coordinate of \"Cl     1e39   -3.7    6.6\" is not a finite number in single"},
      {"a coordinate beyond a double",
       file("Bohr", 3, {rows[0], "              Cl     1e309   -3.7    6.6", rows[2]}), 3, 0,
       "line 24: a coordinate \"1e309\" is not a finite number"},
      {"neither layout", {"  Coordinates:", "   0 C 1.0 2.0 3.0"}, 3, 0, "neither ORCA 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const orca::PropertyGeometry g = orca::property_geometry(c.lines, c.natoms);
    // An assertion, not an expectation, because the checks below index into `atoms`.
    ASSERT_EQ(g.atoms.size(), c.atoms);
    EXPECT_NE(g.problem.find(c.said), std::string::npos) << g.problem;
    if (c.atoms == 0) {
      // A refused file reports no blocks at all, even though two $Geometry headings were in it.
      EXPECT_EQ(g.blocks, 0);
      continue;
    }
    EXPECT_EQ(g.blocks, 2);
    // Coordinates already in Angstrom are taken unscaled. The std::string makes this a comparison
    // of text; two `const char*` would compare addresses.
    const double f = std::string(c.what) == "Angstrom" ? 1.0 : b;
    EXPECT_EQ(g.atoms[0].symbol, "C ");
    // The product is formed in double and narrowed once, so the expected value carries a single
    // float rounding.
    EXPECT_FLOAT_EQ(g.atoms[0].x, static_cast<float>(-2.678938354521 * f));
    EXPECT_FLOAT_EQ(g.atoms[0].y, static_cast<float>(0.432106291227 * f));
    EXPECT_EQ(g.atoms[1].symbol, "Cl");
    EXPECT_FLOAT_EQ(g.atoms[1].x, static_cast<float>(1.889726124565 * f));
    EXPECT_FLOAT_EQ(g.atoms[1].z, static_cast<float>(6.6 * f));
  }
  // 1 Bohr of ORCA 6 is 1 Angstrom / 1.8897261246: the row of 1.889726124565 Bohr is 1.0 A.
  EXPECT_NEAR(orca::property_geometry(file("Bohr", 3, rows), 3).atoms[1].x, 1.0f, 1e-6f);
  // ORCA 5's layout goes through the same call.
  const std::vector<std::string> five = {
      "    Coordinates:", "               0 C      -1.417624    0.228661    0.000000"};
  const orca::PropertyGeometry g5 = orca::property_geometry(five, 1);
  EXPECT_EQ(g5.blocks, 1);
  ASSERT_EQ(g5.atoms.size(), 1u);
  EXPECT_FLOAT_EQ(g5.atoms[0].x, -1.417624f);
  // ORCA 5's block is refused as ORCA 6's is: other than the job's atoms, or a number that is
  // not finite.
  EXPECT_NE(orca::property_geometry(five, 3).problem.find("holds 1 atoms; the job has 3"),
            std::string::npos);
  // The bad number stands in the second column, so each coordinate of a row has to be checked, not
  // just the first.
  const std::vector<std::string> inf = {"    Coordinates:",
                                        "               0 C      -1.4    inf    0.0"};
  EXPECT_NE(orca::property_geometry(inf, 1).problem.find("line 2: the coordinate \"inf\""),
            std::string::npos)
      << orca::property_geometry(inf, 1).problem;
}

// The old coordinate row has to disappear, not be followed by the new one: five lines go in and
// five come out.
TEST(OrcaGeometry, DeckKeepsItsHeadAndTakesTheNewCoordinates) {
  const std::vector<std::string> old = {" # Orca input from Vurnel / Tavrek", " ! OPT",
                                        " * xyz           0           1",
                                        "C1     1.2345  -0.5000   0.0000", " *"};
  const std::string deck = orca::rewritten_deck(old, {{"C1  ", -1.417624f, 0.228661f, 0.0f}});
  const auto l = split_lines(deck);
  ASSERT_EQ(l.size(), 5u);
  // Kept lines are filled with blanks to 120 characters, the "* xyz" line included; the new atom
  // rows and the closing " *" are not.
  EXPECT_EQ(l[0], old[0] + std::string(120 - old[0].size(), ' '));
  EXPECT_EQ(l[2].substr(0, 31), " * xyz           0           1 ");
  EXPECT_EQ(l[2].size(), 120u);
  // New coordinates have six decimals in ten columns, where the first deck had four decimals in
  // nine.
  EXPECT_EQ(l[3], "C1      -1.417624  0.228661  0.000000");
  EXPECT_EQ(l[4], " *");
  // Without a "* xyz" line the first 60 lines are kept.
  const std::vector<std::string> long_deck(70, "x");
  // The sixty kept lines plus the closing " *" make 61; the other ten are dropped.
  EXPECT_EQ(split_lines(orca::rewritten_deck(long_deck, {})).size(), 61u);
}

TEST(OrcaGeometry, PdbRecords) {
  // The second list supplies the element symbols that are printed; the numbered names "C1  " and
  // "Cl2 " do not appear in the records.
  const std::string pdb = orca::pdb_text(
      {{"C1  ", -1.417624f, 0.228661f, 0.0f}, {"Cl2 ", 10.0f, -2.5f, 0.125f}}, {"C ", "Cl"});
  const auto l = split_lines(pdb);
  // Four header lines come before the two atom records, so the first atom is at index 4.
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00");
  EXPECT_EQ(l[3], "SCALE3      0.000000  0.000000  1.000000");
  // The symbol is right-aligned in its two columns, so "C " is printed as " C" while "Cl" fills
  // both. Coordinates are rounded to three decimals: -1.417624 becomes -1.418.
  EXPECT_EQ(l[4], "HETATM    1  C   UNK     0      -1.418   0.229   0.000");
  EXPECT_EQ(l[5], "HETATM    2 Cl   UNK     0      10.000  -2.500   0.125");
}
