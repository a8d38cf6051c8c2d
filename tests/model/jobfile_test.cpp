#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::split_lines;
using test_support::write_file;

// A fresh model, settings and element table, and a job "water" in an empty folder of its own.
class JobFile : public ::testing::Test {
protected:
  void SetUp() override {
    fresh_model();
    ASSERT_TRUE(set_job_name("water"));
    reset_notify();
  }
  fs::path file(const std::string& name) const { return folder_.path() / name; }

  // Water as the modeller holds it: O1 bonded to H1 and H2, MM3 types 6 and 21.
  static void put_water() {
    srot.NATOMS = 3;
    const char* labels[] = {"O1", "H1", "H2"};
    const float xyz[3][3] = {
        {0.0f, 0.0f, 0.119262f}, {0.0f, 0.763239f, -0.477047f}, {0.0f, -0.763239f, -0.477047f}};
    for (int i = 1; i <= 3; ++i) {
      srot.LABEL[i] = make_label(labels[i - 1]);
      for (int c = 1; c <= 3; ++c) srot.REC(i, c) = xyz[i - 1][c - 1];
    }
    sdevic.CONN(1, conn_col::type) = 6;
    sdevic.CONN(2, conn_col::type) = sdevic.CONN(3, conn_col::type) = 21;
    neighbour(1, 1) = 2;
    neighbour(1, 2) = 3;
    sdevic.CONN(1, conn_col::count) = 2;
    neighbour(2, 1) = neighbour(3, 1) = 1;
    sdevic.CONN(2, conn_col::count) = sdevic.CONN(3, conn_col::count) = 1;
  }

  test_support::CurrentFolder folder_;
};

const char* const water_bytes =
    "     3 water chamul   0   1\n"
    "     1  O1     0.000000    0.000000    0.119262     6     2     3\n"
    "     2  H1     0.000000    0.763239   -0.477047    21     1\n"
    "     3  H2     0.000000   -0.763239   -0.477047    21     1\n";

TEST_F(JobFile, WritesWaterByteForByte) {
  put_water();
  ASSERT_TRUE(wfile());
  EXPECT_EQ(read_file(file("water.XYZ")), water_bytes);
  // The sample job that scripts/run starts on is in the same format.
  EXPECT_EQ(read_file(fs::path(SOURCE_ROOT) / "data/samples/water.xyz"), water_bytes);
}

// A connection made for display only (H1-H2) stays out of the file and comes back on the model
// with the read of the job; a pair that the file bonds itself is an ordinary bond from then on.
TEST_F(JobFile, DisplayOnlyConnectionsStayOutOfTheFile) {
  put_water();
  neighbour(2, 2) = 3;
  neighbour(3, 2) = 2;
  sdevic.CONN(2, conn_col::count) = sdevic.CONN(3, conn_col::count) = 2;
  workspace.marked_bond_count = 1;
  marked_bonds.pair(1, 1) = 2;
  marked_bonds.pair(1, 2) = 3;
  ASSERT_TRUE(wfile());
  EXPECT_EQ(read_file(file("water.XYZ")), water_bytes);
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(sdevic.CONN(2, conn_col::count), 2);
  EXPECT_EQ(neighbour(3, 2), 2);
  EXPECT_EQ(srot.NBONDS, 3);
  EXPECT_EQ(workspace.marked_bond_count, 1);

  write_file(file("water.XYZ"), test_support::water_hh_xyz);
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(workspace.marked_bond_count, 0);
  EXPECT_EQ(sdevic.CONN(2, conn_col::count), 2);
  ASSERT_TRUE(wfile());
  EXPECT_EQ(read_file(file("water.XYZ")), test_support::water_hh_xyz);

  // Rebonding by the radii makes every connection anew.
  workspace.marked_bond_count = 1;
  rebond();
  EXPECT_EQ(workspace.marked_bond_count, 0);
}

TEST_F(JobFile, ReadsWaterBackIntoTheSameRecords) {
  write_file(file("water.XYZ"), water_bytes);
  ccpr[ccpr_word::total_charge] = 5.0f;
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(srot.NATOMS, 3);
  EXPECT_EQ(srot.NBONDS, 2);
  EXPECT_EQ(bonds.IB1[1], 1);
  EXPECT_EQ(bonds.IB2[2], 3);
  EXPECT_EQ(label_text(srot.LABEL[2]), "H1  ");
  EXPECT_FLOAT_EQ(srot.REC(2, 2), 0.763239f);
  EXPECT_FLOAT_EQ(srot.REC(1, rec_col::radius), 0.66f);
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 2);
  EXPECT_EQ(sdevic.CONN(3, conn_col::status), 2);
  EXPECT_EQ(ccpr[ccpr_word::total_charge], 0.0f);
  EXPECT_EQ(ccpr[ccpr_word::bond_list], 1.0f);
  // Axis ends from the largest coordinates of the read.
  EXPECT_FLOAT_EQ(srot.REC(origin_slot + 2, 2), 1.05f * 0.763239f);
  EXPECT_FLOAT_EQ(srot.REC(origin_slot + 1, 1), 0.0f);
  ASSERT_TRUE(wfile());
  EXPECT_EQ(read_file(file("water.XYZ")), water_bytes);
}

// n atom lines of a simple chain, in the writer's layout.
std::string atom_lines(int n) {
  std::string s;
  char buf[128];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, "%6d  C   %11.6f%12.6f%12.6f%6d\n", i, 1.5 * i, 0.0, 0.0, 1);
    s += buf;
  }
  return s;
}

struct ReadCase {
  const char* what;
  std::string text;
  int result;
  int natoms;
  float charge;  // 7 and 9 are the values held before the read
  float mult;
};

TEST_F(JobFile, ReadsTheTitleAndAtomGrammar) {
  const ReadCase cases[] = {
      {"chamul at the end", "     3 water chamul  -1   2\n" + atom_lines(3), 1, 3, -1, 2},
      {"keywords in upper case", "     3 WATER CHAMUL  -1   2\n" + atom_lines(3), 1, 3, -1, 2},
      {"charge at the end", "     3 water charge  -1\n" + atom_lines(3), 1, 3, -1, 9},
      {"Charge in mixed case", "     3 water Charge   2\n" + atom_lines(3), 1, 3, 2, 9},
      {"keyword followed by a comment", "     3 water chamul  -1   2 cation\n" + atom_lines(3), 1,
       3, 7, 9},
      {"unreadable multiplicity", "     3 water chamul  -1   x\n" + atom_lines(3), 1, 3, -1, 9},
      {"no keyword", "     3 water\n" + atom_lines(3), 1, 3, 7, 9},
      {"CR LF line ends",
       "     2 water chamul   1   2\r\n" + atom_lines(1) + "     2  C   " +
           "    3.000000    0.000000    0.000000     1\r\n",
       1, 2, 1, 2},
      {"no line end after the last atom",
       "     2 water\n" + atom_lines(1) + "     2  C      3.000000    0.000000    0.000000     1",
       1, 2, 7, 9},
      {"title without a line end", "     0 empty chamul   0   1", 1, 0, 0, 1},
      {"count of 2600 is more than the model holds", "  2600 big\n" + atom_lines(2600), 0, 0, 7, 9},
      {"5 declared, 4 lines", "     5 short\n" + atom_lines(4), 0, 0, 7, 9},
      {"unreadable count", "   abc water\n" + atom_lines(3), 0, 0, 7, 9},
      {"negative count", "    -3 water\n", 0, 0, 7, 9},
      {"unreadable coordinate",
       "     1 water\n     1  C      1.0x0000    0.000000    0.000000     1\n", 0, 0, 7, 9},
      {"empty file", "", 0, 0, 7, 9},
      {"no atoms", "     0 empty chamul   0   1\n", 1, 0, 0, 1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file("water.XYZ"), c.text);
    ccpr[ccpr_word::total_charge] = 7.0f;
    ccpr[ccpr_word::multiplicity] = 9.0f;
    EXPECT_EQ(ofile(), c.result);
    EXPECT_EQ(srot.NATOMS, c.natoms);
    if (c.result != 1) {
      EXPECT_EQ(srot.NBONDS, 0);
      EXPECT_FALSE(ofile_problem().empty());
    }
    EXPECT_EQ(ccpr[ccpr_word::total_charge], c.charge);
    EXPECT_EQ(ccpr[ccpr_word::multiplicity], c.mult);
  }
}

// Coordinates read as F11.6 and F12.6 do: blanks inside are ignored, a blank field is zero and a
// number without a point has six decimals. A line of any length is read whole.
TEST_F(JobFile, ReadsFieldsByTheirEditDescriptorsAndLongLines) {
  write_file(file("water.XYZ"), "     2 water\n"
                          "     1  C1     1 .5      -1500000                 6     2\n"
                          "     2  H1  " +
                              std::string(300000, ' ') + "\n");
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(srot.REC(1, 1), 1.5f);
  EXPECT_EQ(srot.REC(1, 2), -1.5f);
  EXPECT_EQ(srot.REC(1, 3), 0.0f);
  EXPECT_EQ(sdevic.CONN(1, conn_col::type), 6);
  EXPECT_EQ(neighbour(1, 1), 2);
  EXPECT_EQ(label_text(srot.LABEL[2]), "H1  ");
  EXPECT_EQ(sdevic.CONN(2, conn_col::type), 0);
}

// A job larger than the model is refused whole, as a bad file is, and never written back cut.
TEST_F(JobFile, RefusesMoreAtomsThanTheModelHoldsAndSaysWhy) {
  const std::string big = "  2600 big\n" + atom_lines(2600);
  write_file(file("water.XYZ"), big);
  ASSERT_EQ(ofile(), 0);
  EXPECT_EQ(ofile_problem(), "water.XYZ line 1: 2600 atoms, at most 2500 can be read");
  EXPECT_EQ(srot.NATOMS, 0);
  EXPECT_TRUE(job_unreadable());
  put_water();
  EXPECT_FALSE(wfile());
  EXPECT_EQ(read_file(file("water.XYZ")), big);
  // The most the model holds still reads.
  write_file(file("water.XYZ"), "  2500 big\n" + atom_lines(2500));
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(srot.NATOMS, 2500);
  EXPECT_EQ(display.large, 1);
  write_file(file("water.XYZ"), "     5 short\n" + atom_lines(4));
  ASSERT_EQ(ofile(), 0);
  EXPECT_EQ(ofile_problem(), "water.XYZ line 5: the file ends after 4 of 5 atoms");
}

// A title that counts fewer atoms than the file holds: the counted atoms are read, and the file
// is never rewritten without the others until the user agrees; a file of just the counted atoms
// (blank lines after them included) is an ordinary job.
TEST_F(JobFile, AtomLinesBeyondTheCountKeepTheFileUntilAgreed) {
  const std::string held = "    10 chain\n" + atom_lines(3000);
  write_file(file("water.XYZ"), held);
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(srot.NATOMS, 10);
  EXPECT_EQ(ofile_lines_beyond().counted, 10);
  EXPECT_EQ(ofile_lines_beyond().held, 3000);
  EXPECT_EQ(lines_beyond_text(), "water.XYZ: its title counts 10 atoms, but the file holds 3000 atom lines");
  EXPECT_EQ(message_count(), 0);  // the neighbour notes would only repeat it
  EXPECT_FALSE(wfile());
  EXPECT_EQ(read_file(file("water.XYZ")), held);
  EXPECT_NE(last_message().find("holds 3000 atom lines;"), std::string::npos) << last_message();
  agree_to_shorten();
  ASSERT_TRUE(wfile());
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(srot.NATOMS, 10);
  EXPECT_EQ(ofile_lines_beyond().held, 0);
  EXPECT_EQ(split_lines(read_file(file("water.XYZ"))).size(), 11u);

  write_file(file("water.XYZ"), "     3 chain\n" + atom_lines(3) + "\n   \n");
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(ofile_lines_beyond().held, 0);
  EXPECT_TRUE(wfile());
}

// A line after the atoms that does not read as an atom line (a comment) is no atom: the job
// opens as any other and may be saved.
TEST_F(JobFile, CommentAfterTheAtomsIsNoAtomLine) {
  for (const char* tail : {"end of structure\n", "\n# end\n   \n", "-- end of structure --"}) {
    SCOPED_TRACE(tail);
    write_file(file("water.XYZ"), "     3 water\n" + atom_lines(3) + tail);
    ASSERT_EQ(ofile(), 1);
    EXPECT_EQ(srot.NATOMS, 3);
    EXPECT_EQ(ofile_lines_beyond().held, 0);
    EXPECT_TRUE(wfile());
  }
  // An atom line after such a comment still counts.
  write_file(file("water.XYZ"), "     3 water\n" + atom_lines(4) + "end of structure\n");
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(ofile_lines_beyond().held, 4);
}

// Whole numbers beyond their type: an MM3 type beyond an int refuses the line (it was read as 0
// and saved as 0); a title charge that is no whole number is ignored, and said so.
TEST_F(JobFile, NumbersBeyondTheirTypeAreRefusedOrTold) {
  const std::string atom2 = "     2  H1     1.000000    0.000000    0.000000";
  struct Case {
    const char* what;
    std::string text;
    int result;
    const char* said;  // in the problem (result 0) or the message (result 1)
  };
  const Case cases[] = {
      {"type 2147483648", "     2 water\n" + atom_lines(1) + atom2 + "  2147483648\n", 0,
       "water.XYZ line 3: the atom type is beyond the range of a whole number"},
      {"type -99999999999", "     2 water\n" + atom_lines(1) + atom2 + " -99999999999     1\n", 0,
       "water.XYZ line 3: the atom type is beyond the range of a whole number"},
      {"neighbour 2147483648", "     2 water\n" + atom_lines(1) + atom2 + "     5  2147483648\n",
       1, "neighbour numbers outside 1..2"},
      {"charge nan", "     2 water charge nan\n" + atom_lines(2), 1,
       "water.XYZ line 1: the charge \"nan\" is not a whole number; it is ignored"},
      {"chamul 1e30", "     2 water chamul1e30   1\n" + atom_lines(2), 1,
       "water.XYZ line 1: the charge \"1e30\" is not a whole number; it is ignored"},
      {"multiplicity Inf", "     2 water chamul   1 Inf\n" + atom_lines(2), 1,
       "water.XYZ line 1: the multiplicity \"Inf\" is not a whole number; it is ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_notify();
    write_file(file("water.XYZ"), c.text);
    ccpr[ccpr_word::total_charge] = 7.0f;
    ASSERT_EQ(ofile(), c.result);
    const std::string said = c.result == 0 ? ofile_problem() : last_message();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (c.result == 0) {
      put_water();
      EXPECT_FALSE(wfile());
      EXPECT_EQ(read_file(file("water.XYZ")), c.text);
    } else if (std::string(c.what) != "multiplicity Inf") {
      EXPECT_EQ(ccpr[ccpr_word::total_charge], 7.0f);
    }
  }
}

TEST_F(JobFile, MissingFileGivesTwo) {
  EXPECT_EQ(ofile(), 2);
  EXPECT_EQ(srot.NATOMS, 0);
  EXPECT_FALSE(job_unreadable());
}

TEST_F(JobFile, FindsTheFileWithoutRegardToCase) {
  write_file(file("WATER.xyz"), water_bytes);
  EXPECT_EQ(ofile(), 1);
  put_water();
  ASSERT_TRUE(wfile());
  EXPECT_EQ(read_file(file("WATER.xyz")), water_bytes);
  EXPECT_FALSE(fs::exists(file("water.XYZ")));
}

TEST_F(JobFile, BoxPointsAreAtomsAndCorners) {
  write_file(file("water.XYZ"), "     3 box\n"
                          "     1  BX3    1.000000    2.000000    3.000000   999\n"
                          "     2  BX9    4.000000    5.000000    6.000000   999\n"
                          "     3  cl1    0.000000    0.000000    0.000000    12\n");
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(label_text(srot.LABEL[1]), "BX3 ");
  EXPECT_EQ(srot.REC(box_slot + 3, 1), 1.0f);
  EXPECT_EQ(srot.REC(box_slot + 3, 2), 2.0f);
  EXPECT_EQ(srot.REC(box_slot + 3, 3), 3.0f);
  EXPECT_EQ(ccpr[ccpr_word::box_points], 1.0f);  // BX9 is an ordinary atom
  // A lower-case label is normalised before its radius is looked up.
  EXPECT_EQ(label_text(srot.LABEL[3]), "Cl1 ");
  EXPECT_FLOAT_EQ(srot.REC(3, rec_col::radius), 1.02f);
}

TEST_F(JobFile, NeighbourSlotsHaveNoHoles) {
  write_file(file("water.XYZ"),
       "     3 water\n"
       "     1  O1     0.000000    0.000000    0.119262     6  5000     2     3\n"
       "     2  H1     0.000000    0.763239   -0.477047    21     1     x     3\n"
       "     3  H2     0.000000   -0.763239   -0.477047    21     0     1\n");
  ASSERT_EQ(ofile(), 1);
  // 5000 is dropped and 2, 3 move up; "x" ends the list of atom 2; 0 is no atom.
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 2);
  EXPECT_EQ(neighbour(1, 1), 2);
  EXPECT_EQ(neighbour(1, 2), 3);
  EXPECT_EQ(sdevic.CONN(2, conn_col::count), 1);
  EXPECT_EQ(sdevic.CONN(3, conn_col::count), 1);
  EXPECT_EQ(neighbour(3, 1), 1);
  EXPECT_EQ(srot.NBONDS, 2);  // both bonds of O1 survive
  EXPECT_NE(last_message().find("outside 1..3"), std::string::npos);
}

// A neighbour number beyond the file's atoms (below the capacity) names no atom: it is dropped
// with one message for the whole file, and the next write leaves it out.
TEST_F(JobFile, NeighboursBeyondTheFileAreDroppedAndToldOnce) {
  write_file(file("water.XYZ"),
             "     2 water\n"
             "     1  O1     0.000000    0.000000    0.119262     6     5     2\n"
             "     2  H1     0.000000    0.763239   -0.477047    21     1     3    -4\n");
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 1);
  EXPECT_EQ(neighbour(1, 1), 2);
  EXPECT_EQ(neighbour(1, 2), 0);
  EXPECT_EQ(sdevic.CONN(2, conn_col::count), 1);
  EXPECT_EQ(neighbour(2, 1), 1);
  EXPECT_EQ(srot.NBONDS, 1);
  for (int b = 1; b <= srot.NBONDS; ++b) {
    EXPECT_LE(bonds.IB1[b], 2);
    EXPECT_LE(bonds.IB2[b], 2);
  }
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("3 neighbour numbers outside 1..2"), std::string::npos)
      << last_message();
  ASSERT_TRUE(wfile());
  reset_notify();
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(message_count(), 0);
  EXPECT_EQ(split_lines(read_file(file("water.XYZ")))[1],
            "     1  O1     0.000000    0.000000    0.119262     6     2");
}

TEST_F(JobFile, KeepsEightNeighboursAndIgnoresMore) {
  std::string text = "    11 crowded\n";
  char buf[160];
  std::snprintf(buf, sizeof buf, "%6d  %-4s%11.6f%12.6f%12.6f%6d", 1, "C1", 0.0, 0.0, 0.0, 1);
  std::string hub = buf;
  for (int j = 2; j <= 11; ++j)
    hub += std::string(5 - std::to_string(j).size() + 1, ' ') + std::to_string(j);
  text += hub + "\n";
  for (int i = 2; i <= 11; ++i) {
    std::snprintf(buf, sizeof buf, "%6d  %-4s%11.6f%12.6f%12.6f%6d%6d\n", i, "H", 1.0 * i, 0.0, 0.0,
                  5, 1);
    text += buf;
  }
  write_file(file("water.XYZ"), text);
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 8);
  EXPECT_EQ(neighbour(1, 8), 9);
  EXPECT_EQ(sdevic.CONN(1, conn_col::mark), 0);
  EXPECT_EQ(sdevic.CONN(1, conn_col::status), 2);
  EXPECT_NE(last_message().find("more than 8 neighbours"), std::string::npos);
  // Eight neighbours are written as nine integers after column 47 and read back whole.
  ASSERT_TRUE(wfile());
  const auto lines = split_lines(read_file(file("water.XYZ")));
  EXPECT_EQ(lines[1].size(), 47u + 9u * 6u);
  EXPECT_EQ(lines[2], "     2  H      2.000000    0.000000    0.000000     5     1");
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 8);
}

TEST_F(JobFile, OneAtomWithoutNeighboursHasTheTypeOnly) {
  srot.NATOMS = 1;
  srot.LABEL[1] = make_label("Ar1");
  sdevic.CONN(1, conn_col::type) = 53;
  ccpr[ccpr_word::total_charge] = -0.5f;  // halves round away from zero
  ccpr[ccpr_word::multiplicity] = 3.0f;
  ASSERT_TRUE(wfile());
  EXPECT_EQ(read_file(file("water.XYZ")), "     1 water chamul  -1   3\n"
                                      "     1  Ar1    0.000000    0.000000    0.000000    53\n");
}

// Tinker's own file: three-character labels in columns 9-11 and x in columns 12-23.
TEST_F(JobFile, TinkerFileReadsAndWritesBackItsAtomFields) {
  const std::string tinker = read_file(fs::path(DATA_DIR) / "chlorooctanol_tinker.xyz");
  write_file(file("water.XYZ"), tinker);
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(srot.NATOMS, 27);
  EXPECT_EQ(srot.NBONDS, 26);
  EXPECT_EQ(label_text(srot.LABEL[9]), "Cl  ");
  EXPECT_EQ(sdevic.CONN(27, conn_col::type), 21);
  EXPECT_FLOAT_EQ(srot.REC(9, 1), -1.475186f);
  ASSERT_TRUE(wfile());
  const auto in = split_lines(tinker);
  const auto out = split_lines(read_file(file("water.XYZ")));
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out[0], "    27 water chamul   0   1");
  for (size_t k = 1; k < in.size(); ++k) EXPECT_EQ(out[k], in[k]) << "atom line " << k;
}

TEST_F(JobFile, UnreadableFileIsNeverReplaced) {
  const std::string bad = "     5 short\n" + atom_lines(4);
  write_file(file("water.XYZ"), bad);
  ASSERT_EQ(ofile(), 0);
  EXPECT_TRUE(job_unreadable());
  put_water();
  EXPECT_FALSE(wfile());
  EXPECT_EQ(read_file(file("water.XYZ")), bad);
  EXPECT_NE(last_message().find("could not be read"), std::string::npos);
  // Once the file reads, it may be saved again.
  write_file(file("water.XYZ"), water_bytes);
  ASSERT_EQ(ofile(), 1);
  EXPECT_FALSE(job_unreadable());
  EXPECT_TRUE(wfile());
}

struct FitCase {
  int coord;
  float value;
  bool fits;
};

TEST_F(JobFile, RefusesCoordinatesThatDoNotFit) {
  const FitCase cases[] = {
      {1, 9999.99f, true},
      {1, 10000.0f, false},
      {1, -999.99f, true},
      {1, -1000.0f, false},
      {2, 99999.98f, true},
      {2, -10000.0f, false},
      {3, -9999.99f, true},
      {3, 100000.0f, false},
      {3, std::numeric_limits<float>::quiet_NaN(), false},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.coord) + " " + std::to_string(c.value));
    put_water();
    ASSERT_TRUE(wfile());  // a save in between: a failure after it is told again
    srot.REC(2, c.coord) = c.value;
    reset_notify();
    EXPECT_EQ(wfile(), c.fits);
    if (!c.fits) {
      EXPECT_EQ(read_file(file("water.XYZ")), water_bytes);
      EXPECT_NE(last_message().find("does not fit"), std::string::npos);
    } else {
      EXPECT_EQ(read_file(file("water.XYZ")).find('*'), std::string::npos);
    }
  }
}

// A failed write leaves the old file and says so once in a run of failures, since every
// repaint saves; a save or a read of the job in between makes the next failure heard again.
TEST_F(JobFile, FailedWriteLeavesTheOldFileAndIsToldOncePerRunOfFailures) {
  put_water();
  ASSERT_TRUE(wfile());
  EXPECT_FALSE(model_unsaved());
  srot.REC(1, 1) = 1.0f;
  reset_notify();
  {
    const test_support::FileSizeLimit full(8);  // the file cannot be written whole
    for (int save = 1; save <= 3; ++save) {
      EXPECT_FALSE(wfile());
      EXPECT_TRUE(model_unsaved());
    }
  }
  EXPECT_EQ(read_file(file("water.XYZ")), water_bytes);
  EXPECT_EQ(message_count(), 1);
  EXPECT_EQ(last_message(), "cannot write ./water.XYZ: the file grew beyond its size limit\r"
                            "The model is not saved.\r"
                            "It stays in memory: Save As can store it in another folder.");
  // Saved again: the next failure is told.
  ASSERT_TRUE(wfile());
  EXPECT_FALSE(model_unsaved());
  {
    const test_support::FileSizeLimit full(8);
    EXPECT_FALSE(wfile());
    EXPECT_EQ(message_count(), 2);
    // A read of the job's file also ends the run.
    ASSERT_EQ(ofile(), 1);
    EXPECT_FALSE(model_unsaved());
    EXPECT_FALSE(wfile());
    EXPECT_EQ(message_count(), 3);
  }
}

TEST_F(JobFile, CelxyzCopiesTheSlotAndCounts) {
  srot.REC(4, 1) = 1.5f;
  srot.REC(4, 3) = -2.0f;
  ccpr[ccpr_word::box_points] = 2.0f;
  celxyz(8, 4, srot.REC, ccpr);
  EXPECT_EQ(srot.REC(box_slot + 8, 1), 1.5f);
  EXPECT_EQ(srot.REC(box_slot + 8, 3), -2.0f);
  EXPECT_EQ(ccpr[ccpr_word::box_points], 3.0f);
}

}  // namespace
