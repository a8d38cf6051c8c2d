#include "model/ccpr.h"
#include "model/colours.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/joblog.h"
#include "model/merge.h"
#include "model/model.h"
#include "model/notify.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::split_lines;
using test_support::write_file;

// A suite root of its own with the job "water" in <root>/work, the current folder.
class JobFolder : public ::testing::Test {
protected:
  void SetUp() override {
    fresh_model();
    rot.drive = 'c';
    ASSERT_TRUE(set_job_name("water"));
    reset_notify();
  }
  void TearDown() override { close_job_log(); }
  fs::path work(const std::string& name) const { return tree_.work / name; }

  test_support::SuiteTree tree_{test_support::Colours::None};
  const fs::path& root_ = tree_.root;
};

// Atom i with its label, coordinates, radius, MM3 type and neighbours.
void put_atom(int i, const char* label, float x, float y, float z, float radius, int type,
              std::vector<int> neighbours = {}) {
  srot.NATOMS = std::max(srot.NATOMS, i);
  srot.LABEL[i] = make_label(label);
  srot.REC(i, rec_col::x) = x;
  srot.REC(i, rec_col::y) = y;
  srot.REC(i, rec_col::z) = z;
  srot.REC(i, rec_col::radius) = radius;
  sdevic.CONN(i, conn_col::type) = type;
  for (size_t k = 0; k < neighbours.size(); ++k)
    neighbour(i, static_cast<int>(k) + 1) = neighbours[k];
  sdevic.CONN(i, conn_col::count) = static_cast<int>(neighbours.size());
  sdevic.CONN(i, conn_col::status) = 2;
}

// A carbon, a hydrogen, an oxygen and a centre labelled "Cn1".
void put_four_atoms() {
  put_atom(1, "C1", 0.0f, 0.0f, 0.0f, 0.76f, 1, {2, 3});
  put_atom(2, "H1", 1.09f, 0.0f, 0.0f, 0.31f, 5, {1});
  put_atom(3, "O1", -0.3f, 0.9f, 0.0f, 0.66f, 6, {1});
  put_atom(4, "Cn1", 0.0f, 0.0f, 0.5f, 0.0f, 1);
  lbond();
}

TEST_F(JobFolder, InsSymmolAndTobrelFiles) {
  put_four_atoms();
  wfile_companions();
  // The radius column is 0.05 times the radius in single precision: 0.05f * 0.31f prints 0.016
  // where the double product would print 0.015.
  EXPECT_EQ(read_file(work("water.INS")), "TITL  water\n"
                                      "CELL 0.71069 1. 1. 1. 90. 90. 90.\n"
                                      "LATT -1\n"
                                      "SFAC  C   H   O   Cn\n"
                                      "FVAR\n"
                                      "C1    1     0.0000   0.0000   0.0000 11.0   0.038\n"
                                      "H1    1     1.0900   0.0000   0.0000 11.0   0.016\n"
                                      "O1    1    -0.3000   0.9000   0.0000 11.0   0.033\n"
                                      "CEN   1     0.0000   0.0000   0.5000 11.0   0.000\n"
                                      "HKLF 4\n");
  EXPECT_EQ(read_file(work("SYMMOL.INP")), "  1.  1.  1.  90.  90.  90.\n"
                                       " 1 1 .300000 .300000\n"
                                       "C1   1  0.00000  0.00000  0.00000\n"
                                       "H1   1  1.09000  0.00000  0.00000\n"
                                       "O1   1 -0.30000  0.90000  0.00000\n"
                                       "Cn1  1  0.00000  0.00000  0.50000\n");
  EXPECT_EQ(read_file(work("tobrel.lst")), "C1      0.0000    0.0000    0.0000\n"
                                       "H1      1.0900    0.0000    0.0000\n"
                                       "O1     -0.3000    0.9000    0.0000\n"
                                       "Cn1     0.0000    0.0000    0.5000\n"
                                       "A1      1.0000    0.0000    0.0000\n"
                                       "B1      0.0000    1.0000    0.0000\n"
                                       "C1      0.0000    0.0000    1.0000\n");
  EXPECT_EQ(last_status(4), "   4");
  EXPECT_EQ(last_status(6), "   2");
}

TEST_F(JobFolder, SmallModels) {
  write_file(work("SYMMOL.INP"), "old input\n");
  put_atom(1, "O1", 0.0f, 0.0f, 0.0f, 0.66f, 6, {2});
  put_atom(2, "H1", 0.96f, 0.0f, 0.0f, 0.31f, 21, {1});
  wfile_companions();
  // Two atoms: no point list for the flatness program and the old SYMMOL input stays.
  EXPECT_EQ(read_file(work("tobrel.lst")), "A1      1.0000    0.0000    0.0000\n"
                                       "B1      0.0000    1.0000    0.0000\n"
                                       "C1      0.0000    0.0000    1.0000\n");
  EXPECT_EQ(read_file(work("SYMMOL.INP")), "old input\n");
  EXPECT_TRUE(fs::exists(work("water.INS")));

  // One atom leaves no SHELX-style file, and the shut-down copy leaves no stale one either.
  copy_ins_to_agl();
  EXPECT_EQ(read_file(work("water.AGL")), read_file(work("water.INS")));
  srot.NATOMS = 1;
  sdevic.CONN(1, conn_col::count) = 0;
  wfile_companions();
  EXPECT_FALSE(fs::exists(work("water.INS")));
  copy_ins_to_agl();
  EXPECT_FALSE(fs::exists(work("water.AGL")));

  // No atoms: titles and fixed lines only.
  srot.NATOMS = 0;
  wfile_companions();
  EXPECT_EQ(read_file(work("water.INS")),
            "TITL  water\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nLATT -1\nSFAC\nFVAR\nHKLF 4\n");
}

TEST_F(JobFolder, KeyFileIsWrittenOnceAndNeverReplaced) {
  put_four_atoms();
  ASSERT_TRUE(wfile());
  const std::string mm3 = (root_ / "tovb" / "mm3").string();
  EXPECT_EQ(read_file(work("water.KEY")), "parameters " + mm3 + "\n#verbose\n");

  write_file(work("water.KEY"), "parameters /elsewhere/mm3\nCHARGE -1 0.5\n");
  ASSERT_TRUE(wfile());
  ASSERT_TRUE(wfile());
  EXPECT_EQ(read_file(work("water.KEY")), "parameters /elsewhere/mm3\nCHARGE -1 0.5\n");
}

// A job name that looks like a drive ("c:x") still names files of the current folder.
TEST_F(JobFolder, JobNameNeverReachesOutsideTheFolder) {
  ASSERT_TRUE(set_job_name("c:x"));
  put_four_atoms();
  ASSERT_TRUE(wfile());
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(srot.NATOMS, 4);
  copy_ins_to_agl();
  for (const char* f : {"c:x.XYZ", "c:x.INS", "c:x.KEY", "c:x.AGL"})
    EXPECT_TRUE(fs::exists(work(f))) << f;
  for (const char* f : {"x.XYZ", "x.INS", "x.KEY", "x.AGL"})
    EXPECT_FALSE(fs::exists(root_ / f)) << f;
}

TEST_F(JobFolder, MovieFrameRelabelsTheAtoms) {
  const char* labels[] = {"C1", "C5", "H9", "O1", "Cl2", "N1"};
  for (int i = 1; i <= 6; ++i) put_atom(i, labels[i - 1], 0.1f * i, -1.25f, 0.0f, 0.7f, 1);
  winsf("0012");
  const char* want[] = {"C1  ", "C2  ", "H1  ", "O1  ", "Cl2 ", "N3  "};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(label_text(srot.LABEL[i]), want[i - 1]) << i;
  EXPECT_EQ(read_file(work("MV012.INS")), "TITL  0012\n"
                                      "CELL 0.71069 1. 1. 1. 90. 90. 90.\n"
                                      "LATT -1\n"
                                      "FVAR\n"
                                      "C1    1      0.1000   -1.2500    0.0000 11.0 .05\n"
                                      "C2    1      0.2000   -1.2500    0.0000 11.0 .05\n"
                                      "H1    1      0.3000   -1.2500    0.0000 11.0 .05\n"
                                      "O1    1      0.4000   -1.2500    0.0000 11.0 .05\n"
                                      "Cl2   1      0.5000   -1.2500    0.0000 11.0 .05\n"
                                      "N3    1      0.6000   -1.2500    0.0000 11.0 .05\n"
                                      "HKLF 4\n");
}

TEST_F(JobFolder, MovieFrameKeepsBoxPointsCentresAndDummies) {
  const char* labels[] = {"C1", "BX3", "H4", "CEN1", "Dum2", "O7"};
  for (int i = 1; i <= 6; ++i) put_atom(i, labels[i - 1], 0.0f, 0.0f, 0.0f, 0.7f, 1);
  winsf("0001");
  // They take no number either: the oxygen is the first of the shared counter.
  const char* want[] = {"C1  ", "BX3 ", "H1  ", "CEN1", "Dum2", "O1  "};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(label_text(srot.LABEL[i]), want[i - 1]) << i;
  const std::string frame = read_file(work("MV001.INS"));
  EXPECT_NE(frame.find("\nBX3   1  "), std::string::npos);
  EXPECT_NE(frame.find("\nCEN1  1  "), std::string::npos);
  EXPECT_NE(frame.find("\nDum2  1  "), std::string::npos);
}

TEST_F(JobFolder, MovieFrameCountersStopAtTheirLimits) {
  for (int i = 1; i <= 101; ++i) put_atom(i, "Na1", 0.0f, 0.0f, 0.0f, 1.0f, 1);
  put_atom(102, "Cl1", 0.0f, 0.0f, 0.0f, 1.0f, 1);
  winsf("MV01");
  EXPECT_EQ(label_text(srot.LABEL[10]), "Na10");
  EXPECT_EQ(label_text(srot.LABEL[101]), "Na99");
  EXPECT_EQ(label_text(srot.LABEL[102]), "Cl99");
  EXPECT_TRUE(fs::exists(work("MV001.INS")));
}

TEST_F(JobFolder, Wfile2DropsTheMarkedBondsAndKeepsTheOthers) {
  // Atom 1 lists 2, 3 and 4; the marked bond 1-3 sits in the middle of its slots.
  put_atom(1, "C1", 0.0f, 0.0f, 0.0f, 0.76f, 1, {2, 3, 4});
  put_atom(2, "H1", 1.0f, 0.0f, 0.0f, 0.31f, 5, {1});
  put_atom(3, "H2", 0.0f, 1.0f, 0.0f, 0.31f, 5, {1});
  put_atom(4, "H3", 0.0f, 0.0f, 1.0f, 0.31f, 5, {1});
  marked_bonds.pair(1, 1) = 3;
  marked_bonds.pair(1, 2) = 1;
  workspace.marked_bond_count = 1;
  wfile2(3);
  EXPECT_EQ(workspace.marked_bond_count, 0);
  std::istringstream xyz(read_file(work("waterYP.XYZ")));
  std::string line;
  std::getline(xyz, line);
  EXPECT_EQ(line, "     4  waterYP");
  std::getline(xyz, line);
  EXPECT_EQ(line.substr(47), "     1     2     4");
  std::getline(xyz, line);
  std::getline(xyz, line);
  EXPECT_EQ(line.substr(47), "     5");
  EXPECT_EQ(read_file(work("waterYP.INS")).substr(0, 14), "TITL  waterYP\n");
}

TEST_F(JobFolder, JobLogIsCreatedAndAppendedAtAReturnStart) {
  ASSERT_TRUE(open_job_log(false));
  job_log().write(" measured");
  close_job_log();
  ASSERT_TRUE(open_job_log(true));
  job_log().write(" after return");
  close_job_log();
  EXPECT_EQ(read_file(work("water.GEO")), " Tavrek water\n measured\n after return\n");

  // A log whose last record lacks its line end gets one before the next record.
  write_file(work("water.GEO"), " Tavrek water\n cut");
  ASSERT_TRUE(open_job_log(true));
  job_log().write(" next");
  close_job_log();
  EXPECT_EQ(read_file(work("water.GEO")), " Tavrek water\n cut\n next\n");

  // A return start without a log starts one.
  fs::remove(work("water.GEO"));
  ASSERT_TRUE(open_job_log(true));
  close_job_log();
  EXPECT_EQ(read_file(work("water.GEO")), " Tavrek water\n");

  // An ordinary start replaces it.
  ASSERT_TRUE(open_job_log(false));
  close_job_log();
  EXPECT_EQ(read_file(work("water.GEO")), " Tavrek water\n");
}

TEST_F(JobFolder, BondListAndAtomTypeList) {
  put_atom(1, "C1", 0.0f, 0.0f, 0.0f, 0.76f, 1, {2});
  put_atom(2, "H1", 1.0f, 0.0f, 0.0f, 0.31f, 5, {1, 3, 4});
  put_atom(3, "H2", 0.0f, 1.0f, 0.0f, 0.31f, 5, {2});
  put_atom(4, "H3", 0.0f, 0.0f, 1.0f, 0.31f, 5, {2});
  lbond();
  write_bgl();
  std::istringstream bgl(read_file(work("water.BGL")));
  std::vector<std::pair<int, int>> pairs;
  for (std::string line; std::getline(bgl, line);) {
    EXPECT_EQ(line.front(), ' ');  // list-directed records begin with a blank
    std::istringstream f(line);
    int a = 0, b = 0;
    ASSERT_TRUE(f >> a >> b);
    pairs.emplace_back(a, b);
  }
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {2, 4}}));

  srot.NATOMS = 2;
  write_aty();
  EXPECT_EQ(read_file(work("water_aty.lst")), "Atom type list\nC1           1\nH1           5\n");

  srot.NATOMS = 0;
  srot.NBONDS = 0;
  write_bgl();
  EXPECT_EQ(read_file(work("water.BGL")), "");
}

// Water in the current job: O1 at the origin, largest x 0.96, with a charges log.
void put_current_water() {
  put_atom(1, "O1", 0.0f, 0.0f, 0.0f, 0.66f, 6, {2, 3});
  put_atom(2, "H1", 0.96f, 0.0f, 0.0f, 0.31f, 21, {1});
  put_atom(3, "H2", -0.24f, 0.93f, 0.0f, 0.31f, 21, {1});
  srot.REC(origin_slot + 1, rec_col::x) = 1.05f * 0.96f;
  lbond();
}

// The other water: x from -1.0 to 1.0, title with chamul 1 2.
const char* const other_water =
    "     3  other chamul   1   2\n"
    "     1  O1     0.000000    0.000000    0.000000     6     2     3\n"
    "     2  H1     1.000000    0.000000    0.000000    21     1\n"
    "     3  h2    -1.000000    0.500000    0.000000    21     1\n";

TEST_F(JobFolder, MergeTwoWatersWithChargesAndKeyLines) {
  put_current_water();
  ASSERT_TRUE(wfile());
  write_file(work("water_chg.log"),
       "#MOP atom charges\nO1       -0.6600\nH1        0.3300\nH2        0.3300\n");
  write_file(work("water.KEY"), "parameters /suite/tovb/mm3\n#verbose\n");
  write_file(root_ / "lib" / "other.XYZ", other_water);
  write_file(root_ / "lib" / "other_chg.log",
       "#MOP atom charges\nO1       -0.8000\nH1        0.4000\nH2        0.4000\n");
  write_file(root_ / "lib" / "other.key",
       "parameters c:\\tovb\\mm3\ncharge -1 -0.8\ncharge 5 -0.25\nx\n\tverbose\n");

  ASSERT_TRUE(merge_job((root_ / "lib" / "other.XYZ").string()));
  ASSERT_EQ(srot.NATOMS, 6);
  // Placed beside the model: the smallest new x is 1.05 times the old largest x plus 0.5.
  EXPECT_FLOAT_EQ(srot.REC(6, rec_col::x), 1.05f * 0.96f + 0.5f);
  EXPECT_FLOAT_EQ(srot.REC(5, rec_col::x) - srot.REC(4, rec_col::x), 1.0f);
  EXPECT_EQ(label_text(srot.LABEL[6]), "H2  ");
  EXPECT_EQ(neighbour(4, 1), 5);
  EXPECT_EQ(neighbour(4, 2), 6);
  EXPECT_EQ(sdevic.CONN(4, conn_col::count), 2);
  EXPECT_EQ(sdevic.CONN(5, conn_col::type), 21);
  EXPECT_EQ(srot.NBONDS, 4);
  EXPECT_EQ(ccpr[ccpr_word::total_charge], 1.0f);
  EXPECT_EQ(ccpr[ccpr_word::multiplicity], 2.0f);
  EXPECT_EQ(read_file(work("water.XYZ")).substr(0, 6), "     6");

  EXPECT_EQ(read_file(work("water_chg.log")),
            "#MOP atom charges\nO1       -0.6600\nH1        0.3300\nH2        0.3300\n"
            "O1       -0.8000\nH1        0.4000\nH2        0.4000\n");
  // The atom charge -1 becomes atom 4; the type charge 5 stays; parameters and short lines go.
  EXPECT_EQ(read_file(work("water.KEY")), "parameters /suite/tovb/mm3\n#verbose\n"
                                      "CHARGE    -4   -0.8000\nCHARGE 5 -0.25\n VERBOSE\n");
}

// The other job's neighbour numbers count within its own atoms: one beyond them (or below 1) is
// dropped, once told, instead of naming an atom after the merged ones.
TEST_F(JobFolder, MergeDropsNeighboursBeyondTheOtherFile) {
  put_current_water();
  write_file(root_ / "lib" / "other.XYZ",
             "     2  other\n"
             "     1  O1     0.000000    0.000000    0.000000     6     5     2\n"
             "     2  H1     1.000000    0.000000    0.000000    21     1    -1\n");
  reset_notify();
  ASSERT_TRUE(merge_job((root_ / "lib" / "other.XYZ").string()));
  ASSERT_EQ(srot.NATOMS, 5);
  EXPECT_EQ(sdevic.CONN(4, conn_col::count), 1);
  EXPECT_EQ(neighbour(4, 1), 5);
  EXPECT_EQ(sdevic.CONN(5, conn_col::count), 1);
  EXPECT_EQ(neighbour(5, 1), 4);
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("2 neighbour numbers outside 1..2"), std::string::npos)
      << last_message();
}

TEST_F(JobFolder, MergeRecordsThePathInTheJobLog) {
  ASSERT_TRUE(open_job_log(false));
  write_file(root_ / "lib" / "other.XYZ", other_water);
  const std::string path = (root_ / "lib" / "other.XYZ").string();
  ASSERT_TRUE(merge_job(path));
  close_job_log();
  EXPECT_EQ(read_file(work("water.GEO")), " Tavrek water\n " + path + "\n Loaded\n");
}

TEST_F(JobFolder, MergeIntoAnEmptyModelTakesTheOtherKeyFile) {
  write_file(work("water.KEY"), "parameters old\n");
  write_file(work("water_chg.log"), "#MOP atom charges\n");
  write_file(root_ / "lib" / "other.XYZ", other_water);
  write_file(root_ / "lib" / "other.key", "parameters x\nCHARGE -1 -0.8\n");
  write_file(root_ / "lib" / "other_chg.log", "#MOP atom charges\nO1       -0.8000\n");
  ASSERT_TRUE(merge_job((root_ / "lib" / "other.XYZ").string()));
  EXPECT_EQ(srot.NATOMS, 3);
  EXPECT_FLOAT_EQ(srot.REC(3, rec_col::x), 0.0f);  // smallest x moved to the empty model's axis end
  EXPECT_EQ(read_file(work("water.KEY")), "parameters x\nCHARGE -1 -0.8\n");
  EXPECT_EQ(read_file(work("water_chg.log")), "#MOP atom charges\n");
}

// A CHARGE value of the other key file that is no finite number (or an atom number beyond an
// int) is refused with its line before anything is merged: model, structure file, key file and
// charges log stay as they were.
TEST_F(JobFolder, MergeRefusesAKeyFileChargeThatIsNoFiniteNumber) {
  // The key lines are read upper-cased: the refused value is named as read.
  for (const auto& [charge, value] : {std::pair{"CHARGE -1 NaN", "NAN"},
                                      std::pair{"charge 5 -Infinity", "-INFINITY"},
                                      std::pair{"CHARGE -99999999999 0.5", "-99999999999"}}) {
    SCOPED_TRACE(charge);
    srot = Srot{};
    sdevic = Sdevic{};
    put_current_water();
    ASSERT_TRUE(wfile());
    write_file(work("water_chg.log"), "#MOP atom charges\nO1       -0.6600\n");
    write_file(work("water.KEY"), "parameters p\n");
    const std::string xyz = read_file(work("water.XYZ"));
    write_file(root_ / "lib" / "other.XYZ", other_water);
    write_file(root_ / "lib" / "other.key", std::string("parameters x\n") + charge + "\n");
    write_file(root_ / "lib" / "other_chg.log", "#\nO1       -0.8000\n");
    reset_notify();

    EXPECT_FALSE(merge_job((root_ / "lib" / "other.XYZ").string()));
    EXPECT_EQ(srot.NATOMS, 3);
    EXPECT_EQ(read_file(work("water.XYZ")), xyz);
    EXPECT_EQ(read_file(work("water.KEY")), "parameters p\n");
    EXPECT_EQ(read_file(work("water_chg.log")), "#MOP atom charges\nO1       -0.6600\n");
    ASSERT_EQ(message_count(), 1);
    EXPECT_EQ(last_message(), (root_ / "lib" / "other.key").string() +
                                  " line 2: the CHARGE value \"" + std::string(value) +
                                  "\" is not a finite number; nothing was merged.");
  }
}

TEST_F(JobFolder, MergeOfAnUnreadableJobChangesNothing) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no such file
  };
  const Case cases[] = {
      {"absent", nullptr},
      {"short", "     3  other\n     1  O1     0.000000    0.000000    0.000000     6\n"},
      {"bad field", "     1  other\n     1  O1     0.0000x0    0.000000    0.000000     6\n"},
      {"bad count", "  x    other\n"},
      {"too many", "  2498  other\n"},
      {"not a number", "     1  other\n     1  O1          nan    0.000000    0.000000     6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    srot = Srot{};
    sdevic = Sdevic{};
    put_current_water();
    ASSERT_TRUE(wfile());
    write_file(work("water_chg.log"), "#MOP atom charges\nO1       -0.6600\n");
    write_file(work("water.KEY"), "parameters p\n");
    const std::string xyz = read_file(work("water.XYZ"));
    fs::remove_all(root_ / "lib");
    if (c.text) write_file(root_ / "lib" / "other.XYZ", c.text);
    write_file(root_ / "lib" / "other.key", "CHARGE -1 -0.8\n");
    write_file(root_ / "lib" / "other_chg.log", "#\nO1       -0.8000\n");
    reset_notify();

    EXPECT_FALSE(merge_job((root_ / "lib" / "other.XYZ").string()));
    EXPECT_EQ(srot.NATOMS, 3);
    EXPECT_EQ(sdevic.CONN(1, conn_col::count), 2);
    EXPECT_EQ(read_file(work("water.XYZ")), xyz);
    EXPECT_EQ(read_file(work("water.KEY")), "parameters p\n");
    EXPECT_EQ(read_file(work("water_chg.log")), "#MOP atom charges\nO1       -0.6600\n");
    EXPECT_EQ(message_count(), 1);
  }
}

// A file with atom lines beyond its title's count: the counted atoms are added, as the title
// says, and the user is told that the others were not.
TEST_F(JobFolder, MergeTakesTheTitleCountAndTellsTheRest) {
  put_current_water();
  ASSERT_TRUE(wfile());
  write_file(root_ / "lib" / "other.XYZ",
             "     1  other\n     1  O1     0.000000    0.000000    0.000000     6\n"
             "     2  H1     1.000000    0.000000    0.000000    21\n"
             "     3  H2    -1.000000    0.000000    0.000000    21\n"
             "end of structure\n");
  reset_notify();
  ASSERT_TRUE(merge_job((root_ / "lib" / "other.XYZ").string()));
  EXPECT_EQ(srot.NATOMS, 4);
  EXPECT_EQ(read_file(work("water.XYZ")).substr(0, 6), "     4");
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("its title counts 1 atoms, but the file holds 3 atom lines; the "
                                "title's 1 atoms were added, the other 2 were not"),
            std::string::npos)
      << last_message();
}

// The other job's atom lines mean what they mean to the job reader: a coordinate field without a
// decimal point has six implied decimals ("    1500000" in F11.6 is 1.5).
TEST_F(JobFolder, MergeReadsCoordinatesAsTheJobReaderDoes) {
  put_current_water();
  ASSERT_TRUE(wfile());
  write_file(root_ / "lib" / "other.XYZ",
             "     2  other\n"
             "     1  C1      1500000    0.000000    0.000000     1     2\n"
             "     2  C2    -1.500000    0.000000    0.000000     1     1\n");
  ASSERT_TRUE(merge_job((root_ / "lib" / "other.XYZ").string()));
  ASSERT_EQ(srot.NATOMS, 5);
  EXPECT_FLOAT_EQ(srot.REC(4, rec_col::x) - srot.REC(5, rec_col::x), 3.0f);
  EXPECT_FALSE(model_unsaved());
  EXPECT_EQ(split_lines(read_file(work("water.XYZ"))).size(), 6u);
}

TEST_F(JobFolder, MergeOfNoAtomsIntoAnEmptyModelKeepsTheKeyFile) {
  write_file(work("water.KEY"), "parameters mine\n");
  write_file(root_ / "lib" / "other.XYZ",
       "     1  other\n     1  O1     0.0000x0    0.000000    0.000000\n");
  write_file(root_ / "lib" / "other.key", "parameters theirs\n");
  EXPECT_FALSE(merge_job((root_ / "lib" / "other.XYZ").string()));
  EXPECT_EQ(srot.NATOMS, 0);
  EXPECT_EQ(read_file(work("water.KEY")), "parameters mine\n");
}

// Job files that are symbolic links to files outside the job folder: every writer replaces the
// link with a file of the folder and leaves the file outside as it was. Before, the job log,
// .BGL, _aty.lst, .INS, .AGL, SYMMOL.INP, tobrel.lst, RGB.LST, the movie frames and the files
// the host copied or joined were written through the link.
TEST_F(JobFolder, WritersReplaceLinksAndNeverWriteThroughThem) {
  write_file(root_ / "lib" / "other.XYZ", other_water);
  write_file(root_ / "lib" / "other_chg.log", "#MOP atom charges\nO1       -0.8000\n");
  struct Case {
    const char* file;
    std::function<void()> write;
    const char* begins;  // what the folder's new file begins with
  };
  const Case cases[] = {
      {"water.XYZ", [] { wfile(); }, "     4 water"},
      {"water.INS", [] { wfile_companions(); }, "TITL  water"},
      {"SYMMOL.INP", [] { wfile_companions(); }, "  1.  1.  1."},
      {"tobrel.lst", [] { wfile_companions(); }, "C1  "},
      {"water.GEO", [] { EXPECT_TRUE(open_job_log(false)); close_job_log(); }, " Tavrek water"},
      // The return start keeps the old records: read through the link, written to the folder.
      {"water.GEO", [] { EXPECT_TRUE(open_job_log(true)); job_log_line("next"); close_job_log(); },
       "outside\n next\n"},
      {"water.BGL", [] { write_bgl(); }, "           1           2"},
      {"water_aty.lst", [] { write_aty(); }, "Atom type list"},
      {"water.KEY", [] { EXPECT_TRUE(write_default_key("water.KEY")); }, "parameters "},
      {"water.AGL", [] { copy_ins_to_agl(); }, "TITL  water"},
      {"MV012.INS", [] { winsf("0012"); }, "TITL  0012"},
      {"RGB.LST", [] { load_colour_map(); }, ""},
      {"water_chg.log",
       [this] { EXPECT_TRUE(merge_job((root_ / "lib" / "other.XYZ").string())); },
       "outside\nO1       -0.8000\n"},
      // The host's copy and join, as the engine modes and outside programs use them.
      {"water.LST", [] { EXPECT_TRUE(host::copy("water.XYZ", "water.LST")); }, "     4 water"},
      {"orb_comp.lst", [] { EXPECT_TRUE(host::join({"water.XYZ", "water.KEY"}, "orb_comp.lst")); },
       "     4 water"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fresh_model();
    put_four_atoms();
    ASSERT_TRUE(wfile());
    const fs::path outside = root_ / "outside" / c.file;
    write_file(outside, "outside\n");
    fs::remove(work(c.file));
    fs::create_symlink(outside, work(c.file));
    c.write();
    EXPECT_EQ(read_file(outside), "outside\n");
    EXPECT_FALSE(fs::is_symlink(work(c.file)));
    EXPECT_TRUE(read_file(work(c.file)).starts_with(c.begins)) << read_file(work(c.file));
  }
}

// A job log that cannot be replaced (a full disk) is not opened and keeps its records.
TEST_F(JobFolder, JobLogThatCannotBeReplacedKeepsItsRecords) {
  write_file(work("water.GEO"), " Tavrek water\n measured\n");
  {
    const test_support::FileSizeLimit full(8);
    EXPECT_FALSE(open_job_log(true));
    EXPECT_FALSE(open_job_log(false));
  }
  job_log_line("lost");
  EXPECT_EQ(read_file(work("water.GEO")), " Tavrek water\n measured\n");
}

}  // namespace

// A full disk at the end: the job's structure file, its .INS and the viewer's copy .AGL change
// together or not at all, and the failure is told; a new job log never leaves an older one empty
// and a failed copy for the viewer is told. Before, .XYZ was new beside an old .INS and .AGL,
// nothing was told, and the job log was left at 0 bytes.
TEST_F(JobFolder, FullDiskLeavesTheJobFilesAndLogAsTheyWere) {
  put_atom(1, "C1", 0.0f, 0.0f, 0.0f, 0.76f, 1);
  put_atom(2, "H1", 1.09f, 0.0f, 0.0f, 0.31f, 5);
  ASSERT_TRUE(wfile());
  copy_ins_to_agl();
  write_file(work("water.GEO"), " Tavrek water\n last week's run\n");
  std::map<std::string, std::string> before;
  for (const char* f : {"water.XYZ", "water.INS", "water.AGL", "water.KEY"})
    before[f] = read_file(work(f));
  // A model newer than its files. Two atoms: the .XYZ fits the room left, the .INS beside it,
  // with its header lines, does not.
  srot.REC(2, rec_col::x) = 1.1f;
  const long long room = static_cast<long long>(before["water.XYZ"].size()) + 20;
  ASSERT_GT(before["water.INS"].size(), static_cast<size_t>(room));
  reset_notify();
  {
    test_support::FileSizeLimit full(room);
    EXPECT_FALSE(save_job_files(Companions::Modeller));
  }
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("water.INS"), std::string::npos) << last_message();
  for (const auto& [f, text] : before) EXPECT_EQ(read_file(work(f)), text) << f;
  for (const auto& e : fs::directory_iterator(tree_.work))
    EXPECT_FALSE(e.path().extension() == ".new" || e.path().extension() == ".tmp") << e.path();
  // With room the same save puts all of them in place.
  EXPECT_TRUE(save_job_files(Companions::Modeller));
  EXPECT_NE(read_file(work("water.XYZ")), before["water.XYZ"]);
  EXPECT_NE(read_file(work("water.INS")), before["water.INS"]);
  EXPECT_EQ(read_file(work("water.AGL")), read_file(work("water.INS")));

  {
    test_support::FileSizeLimit full(5);
    EXPECT_FALSE(open_job_log(false));
  }
  EXPECT_EQ(read_file(work("water.GEO")), " Tavrek water\n last week's run\n");

  const std::string agl = read_file(work("water.AGL"));
  write_file(work("water.INS"), std::string(static_cast<size_t>(room) + 10, 'x') + "\n");
  reset_notify();
  {
    test_support::FileSizeLimit full(room);
    copy_ins_to_agl();
  }
  EXPECT_EQ(read_file(work("water.AGL")), agl);
  EXPECT_NE(last_message().find("water.AGL is left as it was"), std::string::npos) << last_message();
}
