// The structure reader on small files: coordinates and cells, atom and map-point lines, the
// bond list, the map's side files and the files that end early.
#include "model/notify.h"
#include "tests/support/test_support.h"
#include "tests/vixo/reader_fixture.h"
#include "vixo/emphasis.h"
#include "vixo/reader.h"
#include "vixo/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace vixo;
namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// The modeller's copy of the water job.
const char* const water_agl = "TITL  water\n"
                              "CELL 0.71069 1. 1. 1. 90. 90. 90.\n"
                              "LATT -1\n"
                              "FVAR\n"
                              "O1    1     0.0000   0.0000   0.0000 11.0   0.037\n"
                              "H1    1     0.9572   0.0000   0.0000 11.0   0.023\n"
                              "H2    1    -0.2400   0.9266   0.0000 11.0   0.023\n"
                              "HKLF 4\n";

float largest_coordinate() {
  float t = 0;
  for (int i = 1; i <= vmodel.N; ++i)
    t = std::max({t, std::fabs(vmodel.x[i]), std::fabs(vmodel.y[i]), std::fabs(vmodel.z[i])});
  return t;
}

TEST(ViewerReader, CartesianJobIsCentredScaledAndColoured) {
  ViewerFiles f;
  f.agl(water_agl);
  f.bgl(" 1 2\n 1 3\n");
  read_structure(vview.reader_scale);
  ASSERT_EQ(vmodel.N, 3);
  EXPECT_EQ(vmodel.first_map_point, 1);  // the first atom line is longer than 47 characters
  EXPECT_EQ(vmodel.last_atom, 3);
  EXPECT_EQ(vcell.fractional, 0);
  EXPECT_FALSE(map_mode());
  EXPECT_EQ(vmodel.nbonds, 2);
  // Centred: the coordinates sum to zero; scaled: the largest magnitude is 1.
  EXPECT_NEAR(vmodel.x[1] + vmodel.x[2] + vmodel.x[3], 0.0f, 1e-5);
  EXPECT_NEAR(vmodel.y[1] + vmodel.y[2] + vmodel.y[3], 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(largest_coordinate(), 1.0f);
  // The O-H distance keeps its share of the largest coordinate.
  EXPECT_NEAR((vmodel.x[2] - vmodel.x[1]) * vfile.largest, 0.9572f, 1e-4);
  EXPECT_FLOAT_EQ(vmodel.radius[1], 0.73f);
  EXPECT_FLOAT_EQ(vmodel.radius[2], 0.46f);
  EXPECT_EQ(vmodel.colour[1], 6);  // RASCOL.DEF: O 6, H 4
  EXPECT_EQ(vmodel.colour[2], 4);
  ASSERT_EQ(vlegend.n, 2);
  EXPECT_EQ(label_text(vlegend.key[1]), "O   ");
  EXPECT_EQ(vlegend.colour[1], 6);
  EXPECT_EQ(message_count(), 0);
}

TEST(ViewerReader, FractionalCellConvertsAtomsAndCorners) {
  ViewerFiles f;
  vview.unit_cell = 1;
  f.agl("TITL cell\nCELL 0.71069 10 12 14 90 90 90\nFVAR\n"
        "C1    1     0.5000   0.2500   0.1000 11.0   0.037\n"
        "C2    1     0.0000   0.0000   0.0000 11.0   0.037\nHKLF 4\n");
  read_structure(vview.reader_scale);
  ASSERT_EQ(vmodel.N, 2);
  EXPECT_EQ(vcell.fractional, 1);
  EXPECT_EQ(vview.unit_cell, 1);
  // Cartesian differences in Angstrom: (5, 3, 1.4) between the atoms; the cell corner 7 is
  // (10, 12, 14) from corner 1.
  const float s = vfile.largest;
  EXPECT_NEAR((vmodel.x[1] - vmodel.x[2]) * s, 5.0f, 1e-4);
  EXPECT_NEAR((vmodel.y[1] - vmodel.y[2]) * s, 3.0f, 1e-4);
  EXPECT_NEAR((vmodel.z[1] - vmodel.z[2]) * s, 1.4f, 1e-4);
  EXPECT_NEAR((vcell.p[7][0] - vcell.p[1][0]) * s, 10.0f, 1e-3);
  EXPECT_NEAR((vcell.p[7][1] - vcell.p[1][1]) * s, 12.0f, 1e-3);
  EXPECT_NEAR((vcell.p[7][2] - vcell.p[1][2]) * s, 14.0f, 1e-3);
  // Centred on atoms and corners together; the cell's corner 7 is the largest coordinate.
  EXPECT_NEAR(vcell.p[7][2], 1.0f, 1e-5);
}

TEST(ViewerReader, CartesianCellSwitchesTheCellDisplayOff) {
  ViewerFiles f;
  vview.unit_cell = 1;
  f.agl(water_agl);
  read_structure(vview.reader_scale);
  EXPECT_EQ(vview.unit_cell, 0);
}

TEST(ViewerReader, LabelsGiveRadiiAndBoxPointsAreSkipped) {
  ViewerFiles f;
  vview.void_size = 0.7f;
  f.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
        "B131  1     0.0000   0.0000   0.0000 11.0   0.037\n"
        "BX1   1     5.0000   5.0000   5.0000 11.0   0.037\n"
        "VX1   1     1.0000   0.0000   0.0000 11.0   0.037\n"
        "Cl3   1     2.0000   0.0000   0.0000 11.0   0.037\n"
        "HKLF 4\n");
  read_structure(vview.reader_scale);
  ASSERT_EQ(vmodel.N, 3);
  EXPECT_FLOAT_EQ(vmodel.radius[1], 0.82f / 4);
  EXPECT_FLOAT_EQ(vmodel.radius[2], 0.7f);
  EXPECT_FLOAT_EQ(vmodel.radius[3], 0.99f);
  EXPECT_EQ(label_text(vmodel.label[3]), "Cl3 ");
}

TEST(ViewerReader, MapPointRadiusFollowsTheLobeSwitch) {
  struct Case {
    int lobe_switch;
    float value, radius;
  };
  for (const Case c : {Case{0, 0.05f, 0.2f}, Case{1, 0.05f, 0.05f}, Case{0, -0.05f, 0.2f},
                       Case{1, -0.05f, 0.05f}}) {
    SCOPED_TRACE(std::to_string(c.lobe_switch) + " " + std::to_string(c.value));
    ViewerFiles f;
    f.agl(map_file(c.lobe_switch,
                   "H    2      0.00000   0.00000   0.00000  .05\n" + point(1, 0, 0, c.value)));
    read_structure(vview.reader_scale);
    ASSERT_EQ(vmodel.N, 2);
    EXPECT_TRUE(map_mode());
    EXPECT_FLOAT_EQ(vview.atom_size, 0.1f);
    EXPECT_EQ(vmodel.first_map_point, 2);
    EXPECT_EQ(vmodel.last_atom, 1);
    EXPECT_FLOAT_EQ(vmodel.radius[2], c.radius);
    EXPECT_FLOAT_EQ(vmodel.radius[1], 0.46f);
  }
}

TEST(ViewerReader, MapIsTurnedThreeDegreesAboutY) {
  ViewerFiles f;
  f.agl(map_file(0, "C    2      1.00000   0.00000   0.00000  .05\n"
                    "C    2     -1.00000   0.00000   0.00000  .05\n"));
  read_structure(vview.reader_scale);
  ASSERT_EQ(vmodel.N, 2);
  EXPECT_NEAR(vmodel.x[1], 0.9986295f, 1e-6);
  EXPECT_NEAR(vmodel.z[1], -0.05233598f, 1e-6);
  EXPECT_NEAR(vmodel.y[1], 0.0f, 1e-6);
}

TEST(ViewerReader, BondListDropsZeroPairsAndKeepsAtMost8120) {
  ViewerFiles f;
  f.agl(water_agl);
  std::string pairs = " 0 2\n";
  for (int i = 1; i <= 8121; ++i) pairs += " 1 " + std::to_string(i % 2 + 2) + "\n";
  f.bgl(pairs);
  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.nbonds, 8120);
  EXPECT_EQ(vmodel.b1[1], 1);
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("8121 bond pairs, at most 8120"), std::string::npos)
      << last_message();
}

TEST(ViewerReader, ElectronCountAndFourierMapCopy) {
  ViewerFiles f;
  vstart.job = "pppdens";
  f.agl("TITL Korvu\n    QDXMP\nREM  NELECS IPSI   10   7\n"
        "CELL   0.71069  1. 1. 1. 90. 90. 90.\nFVAR\n"
        "O    2      0.00000   0.00000   0.00000  .05\n" +
            point(1, 0, 0, 0.5f) + "HKLF 4\n",
        "pppdens");
  write_file(f.tree.work / "pptest.fou", "map\n");
  read_structure(vview.reader_scale);
  EXPECT_EQ(vfile.nelecs, 10);
  EXPECT_EQ(vfile.ipsi, 7);
  EXPECT_EQ(read_file(f.tree.work / "pppele.dat"), "          10\n");
  EXPECT_EQ(read_file(f.tree.work / "mo_007.fou"), "map\n");
  EXPECT_FALSE(fs::exists(f.tree.work / "pptest.fou"));
}

// The map of an orbital replaces the file at its number, whatever lies there: an earlier map of
// the orbital, a symbolic or a hard link to a file elsewhere (which stays as it was).
TEST(ViewerReader, FourierMapReplacesTheFileAtItsNumber) {
  ViewerFiles f;
  vstart.job = "pppdens";
  const fs::path work = f.tree.work, outside = f.tree.root / "outside.txt";
  enum class Lies { Map, Symlink, Hardlink };
  for (const auto& [ipsi, lies] :
       {std::pair{7, Lies::Map}, std::pair{8, Lies::Symlink}, std::pair{9, Lies::Hardlink}}) {
    SCOPED_TRACE(ipsi);
    const std::string name = "mo_00" + std::to_string(ipsi) + ".fou";
    write_file(outside, "outside\n");
    fs::remove(work / name);
    if (lies == Lies::Map) write_file(work / name, "an earlier map of the orbital\n");
    if (lies == Lies::Symlink) fs::create_symlink(outside, work / name);
    if (lies == Lies::Hardlink) fs::create_hard_link(outside, work / name);
    f.agl("TITL Korvu\n    QDXMP\nREM  NELECS IPSI   10   " + std::to_string(ipsi) +
              "\nCELL   0.71069  1. 1. 1. 90. 90. 90.\nFVAR\n"
              "O    2      0.00000   0.00000   0.00000  .05\n" +
              point(1, 0, 0, 0.5f) + "HKLF 4\n",
          "pppdens");
    write_file(work / "pptest.fou", "map of orbital " + std::to_string(ipsi) + "\n");
    read_structure(vview.reader_scale);
    EXPECT_EQ(read_file(work / name), "map of orbital " + std::to_string(ipsi) + "\n");
    EXPECT_FALSE(fs::is_symlink(work / name));
    EXPECT_EQ(fs::hard_link_count(work / name), 1u);
    EXPECT_FALSE(fs::exists(work / "pptest.fou"));
    EXPECT_EQ(read_file(outside), "outside\n");
    // The next orbital's name is not taken.
    EXPECT_FALSE(fs::exists(work / ("mo_00" + std::to_string(ipsi + 1) + ".fou")));
  }
}

TEST(ViewerReader, FilesThatEndEarly) {
  {
    ViewerFiles f;  // before FVAR: nothing
    f.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\n");
    read_structure(vview.reader_scale);
    EXPECT_EQ(vmodel.N, 0);
  }
  {
    ViewerFiles f;  // before HKLF: the atoms at file coordinates
    f.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
          "C1    1     3.0000   4.0000   5.0000 11.0   0.037\n");
    read_structure(vview.reader_scale);
    ASSERT_EQ(vmodel.N, 1);
    EXPECT_FLOAT_EQ(vmodel.x[1], 3.0f);
    EXPECT_FLOAT_EQ(vmodel.z[1], 5.0f);
    EXPECT_EQ(vmodel.last_atom, 1);
  }
  {
    ViewerFiles f;  // FVAR and HKLF without atoms: empty, no division by zero
    f.agl(map_file(1, ""));
    read_structure(vview.reader_scale);
    EXPECT_EQ(vmodel.N, 0);
  }
  {
    ViewerFiles f;  // one atom: centred at the origin, the scale stays finite
    f.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
          "C1    1     3.0000   4.0000   5.0000 11.0   0.037\nHKLF 4\n");
    read_structure(vview.reader_scale);
    ASSERT_EQ(vmodel.N, 1);
    EXPECT_FLOAT_EQ(vmodel.x[1], 0.0f);
    EXPECT_TRUE(std::isfinite(vfile.model_scale));
  }
}

TEST(ViewerReader, UnreadableRecordsAreSkippedAndNamedOnce) {
  ViewerFiles f;
  f.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
        "C1    1     0.0000   0.0000   0.0000 11.0   0.037\n"
        "C2    1     abc      0.0000\n"
        "C3    1     1.0000   0.0000   0.0000 11.0   0.037\n"
        "C4    1     x\n"
        "HKLF 4\n");
  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.N, 2);
  EXPECT_EQ(label_text(vmodel.label[2]), "C3  ");
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("job.AGL line 5"), std::string::npos) << last_message();
  EXPECT_NE(last_message().find("2 records were skipped"), std::string::npos) << last_message();
}

TEST(ViewerReader, LongLinesCarryGroupNumbers) {
  ViewerFiles f;
  // Marks "!!!!" in columns 53-56 and 73-76 and "!" in column 79 are blanks.
  std::string one = "C1    1     0.0000   0.0000   0.0000 11.0   0.037";
  std::string two = "C2    1     1.0000   0.0000   0.0000 11.0   0.037";
  one += "   !!!! 0.0     3.0";
  two += "      0.0    -2.0";
  two.resize(72, ' ');
  two += "!!!!  !";
  f.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n" + one + "\n" + two + "\nHKLF 4\n");
  read_structure(vview.reader_scale);
  ASSERT_EQ(vmodel.N, 2);
  EXPECT_EQ(vmodel.group[1], 3);
  EXPECT_EQ(vmodel.group[2], -2);
  EXPECT_EQ(message_count(), 0);
}

TEST(ViewerReader, ElementColourOutsideThePaletteCountsAsNoRecord) {
  ViewerFiles f;
  write_file(f.tree.paldir / "RASCOL.DEF", "O     6\nH    17\nC     0\n");
  f.agl(water_agl);
  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.colour[1], 6);
  EXPECT_EQ(vmodel.colour[2], 1);  // 17 is no colour of the 16
}

// Ethanol's HOMO as a MOPAC plot leaves it: MOPAC 22's graphics file (PM7) through korvu on a
// grid of 16, with the modeller's bond list. The map points are named "O1" and "N1" by their
// sign; they keep the colours of O and N, but the legend shows the molecule's elements only.
TEST(ViewerReader, MapLegendListsTheAtomsOnly) {
  ViewerFiles f;
  vstart.job = "pppdens";
  f.agl(read_file(fs::path(DATA_DIR) / "ethanol_homo.AGL"), "pppdens");
  f.bgl(read_file(fs::path(DATA_DIR) / "ethanol_homo.BGL"), "pppdens");
  read_structure(vview.reader_scale);
  ASSERT_TRUE(map_mode());
  ASSERT_EQ(vmodel.last_atom, 9);
  ASSERT_EQ(vmodel.N, 9 + 228 + 196);
  std::string legend;
  for (int k = 1; k <= vlegend.n; ++k)
    legend += std::string(label_text(vlegend.key[k])) + std::to_string(vlegend.colour[k]) + "|";
  EXPECT_EQ(legend, "C   3|O   6|H   4|");  // by radius; RASCOL.DEF: C 3, O 6, H 4
  EXPECT_FLOAT_EQ(vlegend.radius[2], 0.73f);
  EXPECT_EQ(vmodel.colour[3], 6);  // the oxygen atom
  int positive = 0, negative = 0;
  for (int i = 10; i <= vmodel.N; ++i) {
    const bool plus = label_text(vmodel.label[i]).starts_with("O1");
    (plus ? positive : negative) += 1;
    EXPECT_EQ(vmodel.colour[i], plus ? 6 : 5) << i;  // O 6, N 5
  }
  EXPECT_EQ(positive, 228);
  EXPECT_EQ(negative, 196);
  EXPECT_EQ(message_count(), 0);

  // Without the colour file the map is read with the built-in colours, and that is said once.
  fs::remove(f.tree.paldir / "RASCOL.DEF");
  reset_notify();
  read_structure(vview.reader_scale);
  EXPECT_EQ(vlegend.n, 3);
  EXPECT_EQ(message_count(), 1) << last_message();
  EXPECT_NE(last_message().find("RASCOL.DEF is missing"), std::string::npos) << last_message();
}

TEST(ViewerEmphasis, FirstNMarksOnlyAtomsOfTheModel) {
  struct Case {
    const char* list;
    int marked;
  };
  for (const Case c :
       {Case{"REM x\nemphasise the first 2\n", 2}, Case{"EMPHASISE THE FIRST 99\n", 3},
        Case{" 1\nEMPHASISE THE FIRST 2\n", 0}, Case{"H1\nEMPHASISE THE FIRST 2\n", 0}}) {
    SCOPED_TRACE(c.list);
    ViewerFiles f;
    f.agl(water_agl);
    read_structure(vview.reader_scale);
    write_file(f.tree.work / "job.FSA", c.list);
    read_emphasis_list();
    int marked = 0;
    for (int i = 1; i <= vmodel.N; ++i) marked += vmodel.emphasis[i] > 0.5f;
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(vview.emphasis_in_use, c.marked > 0 ? 1 : 0);
  }
}

}  // namespace
