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
  auto atoms = orca::property_coordinates(property, 5, blocks);
  EXPECT_EQ(blocks, 2);
  ASSERT_EQ(atoms.size(), 3u);  // the block ends at the first line without coordinates
  EXPECT_EQ(atoms[0].symbol, "C ");
  EXPECT_FLOAT_EQ(atoms[0].x, -1.417624f);
  EXPECT_EQ(atoms[1].symbol, "Cl");
  EXPECT_FLOAT_EQ(atoms[1].z, 3.5f);
  EXPECT_EQ(orca::property_coordinates(property, 1, blocks).size(), 1u);
  EXPECT_TRUE(orca::property_coordinates({"no block"}, 5, blocks).empty());
  EXPECT_EQ(blocks, 0);
}

TEST(OrcaGeometry, DeckKeepsItsHeadAndTakesTheNewCoordinates) {
  const std::vector<std::string> old = {" # Orca input from Vurnel / Tavrek", " ! OPT",
                                        " * xyz           0           1",
                                        "C1     1.2345  -0.5000   0.0000", " *"};
  const std::string deck = orca::rewritten_deck(old, {{"C1  ", -1.417624f, 0.228661f, 0.0f}});
  const auto l = split_lines(deck);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], old[0] + std::string(120 - old[0].size(), ' '));
  EXPECT_EQ(l[2].substr(0, 31), " * xyz           0           1 ");
  EXPECT_EQ(l[2].size(), 120u);
  EXPECT_EQ(l[3], "C1      -1.417624  0.228661  0.000000");
  EXPECT_EQ(l[4], " *");
  // Without a "* xyz" line the first 60 lines are kept.
  const std::vector<std::string> long_deck(70, "x");
  EXPECT_EQ(split_lines(orca::rewritten_deck(long_deck, {})).size(), 61u);
}

TEST(OrcaGeometry, PdbRecords) {
  const std::string pdb = orca::pdb_text(
      {{"C1  ", -1.417624f, 0.228661f, 0.0f}, {"Cl2 ", 10.0f, -2.5f, 0.125f}}, {"C ", "Cl"});
  const auto l = split_lines(pdb);
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00");
  EXPECT_EQ(l[3], "SCALE3      0.000000  0.000000  1.000000");
  EXPECT_EQ(l[4], "HETATM    1  C   UNK     0      -1.418   0.229   0.000");
  EXPECT_EQ(l[5], "HETATM    2 Cl   UNK     0      10.000  -2.500   0.125");
}
