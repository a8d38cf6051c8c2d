#include "build_fixture.h"
#include "model/geometry.h"
#include "platform/textio/textio.h"
#include "tavrek/build/fragments.h"
#include "tavrek/build/geom_edit.h"

#include <functional>
#include <string>

namespace build_test {
namespace {

// The library's methanol as the job: C1 O1 H1 H2 H3 H4, H4 on the oxygen.
class GeomFolder : public BuildFolder {
protected:
  void SetUp() override {
    BuildFolder::SetUp();
    ASSERT_EQ(add_fragment(4), fragment_whole_model);
    refresh();
    ASSERT_TRUE(open_job_log(false));
  }
  std::string log() {
    close_job_log();
    std::string text = read_file(work("mol.GEO"));
    EXPECT_TRUE(open_job_log(true));
    return text;
  }
};

TEST_F(GeomFolder, DistanceOfCarbonAndOxygenWithTheElectronegativityCorrection) {
  GeomSeries g;
  geom_start(g);
  geom_pick(g, 1);
  // The group starts half an Angstrom beyond the axis end (0): its lowest x, -0.364666, moves
  // to 0.5.
  EXPECT_EQ(last_status(9), " C1    0.865  0.000  0.000   1   1");
  geom_pick(g, 2);
  // Oxygen has the higher atomic number and comes first; 1.427 - 1.42 = 0.007, the
  // electronegativities 3.61 and 2.544 differ by 1.066, and -0.085 x 1.066^1.36 = -0.093.
  EXPECT_EQ(last_status(9), " O1   C1    1.427 CovSum  1.42 dEn 1.07 pc -0.09");
  const std::string text = log();
  EXPECT_NE(text.find(" Atom Picked\n     C1     0.86467  0.00000  0.00000\n"), std::string::npos);
  EXPECT_NE(text.find(" Distance Calculation\n"), std::string::npos);
  EXPECT_NE(text.find("J.Mol.Struct.128(1985)21-27"), std::string::npos);
  EXPECT_NE(text.find(" pc = -1.*0.085(ABS(X(1)-X(2)))**1.36\n"), std::string::npos);
  EXPECT_NE(text.find("\n O1   C1    1.427 CovSum 1.42 diff  0.01 dAEN 1.07   pc-0.09\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(display.marked_count, 2);
}

TEST_F(GeomFolder, HydrogenCarbonDistanceAngleAndDihedral) {
  GeomSeries g;
  geom_start(g);
  geom_pick(g, 3);
  geom_pick(g, 1);
  // Carbon comes first; hydrogen's valence is not checked, so the line ends with the
  // electronegativity difference |2.544 - 2.3|.
  EXPECT_EQ(last_status(9), " C1   H1    1.094 CovSum  1.07 dEn 0.24");
  geom_pick(g, 2);
  const float a = dist(3, 1), b = dist(1, 2), c = dist(3, 2);
  const float hco = std::acos((a * a + b * b - c * c) / (2 * a * b)) * 57.29578f;
  const std::string angle_line = last_status(9);
  EXPECT_EQ(angle_line.substr(0, 16), " H1   C1   O1   ");
  EXPECT_NEAR(std::stof(angle_line.substr(16)), hco, 2e-3);
  geom_pick(g, 6);
  const std::string dihedral = last_status(9);
  EXPECT_EQ(dihedral.substr(0, 17), " H1  C1  O1  H4  ");
  EXPECT_NEAR(std::fabs(std::stof(dihedral.substr(17))), 180.0f, 0.01f);  // staggered, anti
  // A fifth pick starts a new series with the single-atom line.
  geom_pick(g, 2);
  EXPECT_EQ(g.picks, 1);
  EXPECT_EQ(display.marked_count, 1);
  EXPECT_EQ(last_status(9).substr(0, 5), " O1  ");
  const std::string text = log();
  EXPECT_NE(text.find(" Angle Calculation\n"), std::string::npos);
  EXPECT_NE(text.find(angle_line + "\n"), std::string::npos);
  EXPECT_NE(text.find(" Dihedral Calculation\n"), std::string::npos);
}

// Status lines of the bond-length analysis: normal valences get the correction, others the
// electronegativity difference only between different elements.
TEST_F(BuildFolder, BondLengthAnalysisCases) {
  struct Case {
    const char* name;
    std::function<void()> build;
    int a, b;
    const char* want;
  };
  const Case cases[] = {
      {"ethane C-C, both carbons with four neighbours",
       [] {
         methane();
         build_on(3, "C", 6);
       },
       1, 3, " C    C     1.532 CovSum  1.52 dEn 0.00 pc -0.00"},
      {"carbonyl C=O, the oxygen with one neighbour",
       [] {
         methane();
         build_on(3, "O", 1);
       },
       3, 1, " O    C     1.436 CovSum  1.42 dEn 1.07"},
      {"benzene C-C, three neighbours each", [] { add_fragment(1); }, 1, 2,
       " C1   C2    1.397 CovSum  1.52 dEn "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    srot = Srot{};
    sdevic = Sdevic{};
    c.build();
    GeomSeries g;
    geom_start(g);
    geom_pick(g, c.a);
    geom_pick(g, c.b);
    EXPECT_EQ(last_status(9), c.want);
  }
}

// A chain C1-C2-C3-C4 with the dihedral 90 and a hydrogen on C4.
void chain() {
  const float p[5][3] = {
      {0, 0, 0}, {1.5f, 0, 0}, {1.5f, 1.5f, 0}, {1.5f, 1.5f, 1.5f}, {1.5f, 2.5f, 1.5f}};
  const char* labels[5] = {"C1", "C2", "C3", "C4", "H1"};
  srot.NATOMS = 5;
  for (int i = 1; i <= 5; ++i) {
    srot.LABEL[i] = make_label(labels[i - 1]);
    for (int c = 1; c <= 3; ++c) srot.REC(i, c) = p[i - 1][c - 1];
    sdevic.CONN(i, conn_col::type) = i == 5 ? 5 : 1;
  }
  const int links[4][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 5}};
  for (const auto& l : links) {
    neighbour(l[0], ++sdevic.CONN(l[0], conn_col::count)) = l[1];
    neighbour(l[1], ++sdevic.CONN(l[1], conn_col::count)) = l[0];
  }
}

TEST_F(BuildFolder, BondRotationTurnsTheDihedralFrom90To60) {
  chain();
  ASSERT_NEAR(dihedral_of(1, 2, 3, 4), 90.0f, 1e-3);
  ccpr[ccpr_word::rot_step] = 30.0f;
  BondRotation r;
  bond_rotate_start(r, rotate_turn);
  EXPECT_EQ(last_status(9), "Pick 4 atoms 3,4 move (cursors)");
  EXPECT_EQ(bond_rotate_pick(r, 1), RotStep::Picked);
  EXPECT_EQ(bond_rotate_pick(r, 5), RotStep::Ignored);  // no hydrogen as the bond's atom
  EXPECT_EQ(bond_rotate_pick(r, 2), RotStep::Picked);
  EXPECT_EQ(bond_rotate_pick(r, 3), RotStep::Picked);
  // The fourth pick makes the first turn at once.
  EXPECT_EQ(bond_rotate_pick(r, 4), RotStep::Turning);
  EXPECT_NEAR(dihedral_of(1, 2, 3, 4), 60.0f, 1e-3);
  EXPECT_NEAR(std::stof(last_status(9).substr(17)), 60.0f, 1e-3);
  EXPECT_NEAR(dist(3, 4), 1.5f, 1e-5);
  EXPECT_NEAR(dist(4, 5), 1.0f, 1e-5);
  EXPECT_EQ(srot.REC(1, 1), 0.0f);  // the other side stays
  bond_turn(r, -1);
  bond_turn(r, -1);
  EXPECT_NEAR(dihedral_of(1, 2, 3, 4), 120.0f, 1e-3);
}

TEST_F(BuildFolder, BondRotationRefusesRingAndOpenPairs) {
  ASSERT_EQ(add_fragment(2), fragment_whole_model);  // cyclohexane: C1..C6 in a ring
  BondRotation r;
  bond_rotate_start(r, rotate_turn);
  for (int a : {3, 1, 2}) ASSERT_EQ(bond_rotate_pick(r, a), RotStep::Picked);
  const float before = srot.REC(3, 1);
  EXPECT_EQ(bond_rotate_pick(r, 4), RotStep::Refused);
  EXPECT_EQ(last_message(), "Atoms in Ring");
  EXPECT_EQ(srot.REC(3, 1), before);

  bond_rotate_start(r, rotate_turn);
  for (int a : {1, 2, 4}) ASSERT_EQ(bond_rotate_pick(r, a), RotStep::Picked);
  EXPECT_EQ(bond_rotate_pick(r, 5), RotStep::Refused);
  EXPECT_EQ(last_message(), "Atoms not Adjacent");
  EXPECT_EQ(display.marked_count, 0);
}

TEST_F(BuildFolder, MarkBondWritesTheMarkingFiles) {
  ASSERT_EQ(add_fragment(2), fragment_whole_model);  // 18 atoms
  srot.REC(5, rec_col::scan_mark) = 1.0f;            // an earlier marking
  BondRotation r;
  ASSERT_TRUE(mark_bond(r, 1));
  EXPECT_EQ(srot.REC(5, rec_col::scan_mark), 0.0f);
  EXPECT_EQ(last_status(9), "Pick 2 adjacent atoms");
  EXPECT_EQ(bond_rotate_pick(r, 12), RotStep::Picked);
  EXPECT_EQ(srot.REC(12, rec_col::scan_mark), 1.0f);
  EXPECT_EQ(last_status(10), "Atom St.");
  EXPECT_FALSE(fs::exists(work("ICONA.DAT")));  // nothing is written before the end
  EXPECT_EQ(bond_rotate_pick(r, 7), RotStep::Marked);
  EXPECT_EQ(read_file(work("ICONA.DAT")), textio::list_write({12}) + "\n");
  EXPECT_EQ(read_file(work("ICONV.DAT")), textio::list_write({12, 7}) + "\n");
  EXPECT_EQ(read_file(work("IDHED.DAT")), "");
  EXPECT_EQ(display.bond_a[1], 7);
  EXPECT_EQ(display.bond_b[1], 12);
  EXPECT_EQ(display.highlight, 1);
  EXPECT_EQ(srot.REC(12, rec_col::scan_mark), 0.0f);  // a bond marking clears it at its end

  ASSERT_TRUE(mark_bond(r, 2));
  for (int a : {7, 1, 2}) ASSERT_EQ(bond_rotate_pick(r, a), RotStep::Picked);
  // Hydrogen 7 on carbon 1 - bond 1-2 - hydrogen 13 of carbon 2 (read from the file).
  int h_on_2 = 0;
  for (int s = 1; s <= count(2); ++s)
    if (is_hydrogen(srot.LABEL[neighbour(2, s)])) h_on_2 = neighbour(2, s);
  ASSERT_EQ(bond_rotate_pick(r, h_on_2), RotStep::Refused);  // a ring bond
  // The marking was cut short: no marking file is left for an engine to read.
  for (const char* f : {"ICONA.DAT", "ICONV.DAT", "IDHED.DAT"}) EXPECT_FALSE(fs::exists(work(f)));
  EXPECT_EQ(srot.REC(7, rec_col::scan_mark), 0.0f);

  ASSERT_TRUE(mark_bond(r, 3) == false);
  EXPECT_EQ(display.highlight, 0);
}

TEST_F(BuildFolder, DihedralMarkingKeepsTheScanMarkAndAbortLeavesNoFiles) {
  chain();
  BondRotation r;
  ASSERT_TRUE(mark_bond(r, 2));
  for (int a : {1, 2, 3}) ASSERT_EQ(bond_rotate_pick(r, a), RotStep::Picked);
  ASSERT_EQ(bond_rotate_pick(r, 5), RotStep::Marked);
  EXPECT_EQ(read_file(work("IDHED.DAT")), textio::list_write({1, 2, 3, 5}) + "\n");
  EXPECT_EQ(srot.REC(1, rec_col::scan_mark), 1.0f);
  EXPECT_EQ(display.highlight, 2);
  EXPECT_EQ(display.bond_a[2], 2);
  EXPECT_EQ(display.bond_b[2], 3);

  ASSERT_TRUE(mark_bond(r, 2));
  ASSERT_EQ(bond_rotate_pick(r, 4), RotStep::Picked);
  ASSERT_EQ(bond_rotate_pick(r, 3), RotStep::Picked);
  bond_rotate_abort(r);  // Escape after two picks
  for (const char* f : {"ICONA.DAT", "ICONV.DAT", "IDHED.DAT"}) EXPECT_FALSE(fs::exists(work(f)));
  EXPECT_EQ(srot.REC(4, rec_col::scan_mark), 0.0f);
}

TEST(GeomEdit, PickedPointRoutines) {
  gvari = Gvari{};
  const float pts[3][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
  for (int k = 1; k <= 3; ++k)
    for (int c = 1; c <= 3; ++c) gvari.XYZP(k, c) = pts[k - 1][c - 1];
  float d = 0, a = -1;
  distd(d);
  EXPECT_FLOAT_EQ(d, 1.0f);
  ASSERT_TRUE(angle_silent(a));
  EXPECT_NEAR(a, 90.0f, 1e-4);
  Arr2<float, 3, 3> m;
  ASSERT_TRUE(aextn(90.0f, m));  // about z: x goes to y
  const float x[3] = {1, 0, 0};
  float y[3];
  cartp(m, x, y);
  EXPECT_NEAR(y[0], 0.0f, 1e-6);
  EXPECT_NEAR(y[1], 1.0f, 1e-6);
  // Three points on a line: no angle for coincident points, no axis for the turn.
  for (int c = 1; c <= 3; ++c) gvari.XYZP(3, c) = 2.0f * pts[0][c - 1];
  EXPECT_FALSE(aextn(90.0f, m));
  cartp(m, x, y);
  EXPECT_EQ(y[0], 1.0f);
  for (int c = 1; c <= 3; ++c) gvari.XYZP(3, c) = pts[1][c - 1];
  a = 42;
  EXPECT_FALSE(angle_silent(a));
  EXPECT_EQ(a, 42);
  float p1[3] = {0, 0, 0}, p2[3] = {0, 2, 0};
  EXPECT_FLOAT_EQ(bextend(p1, p2, 0.5f), 2.0f);
  EXPECT_FLOAT_EQ(p2[1], 2.5f);
  EXPECT_FLOAT_EQ(bextend(p1, p1, 1.0f), 0.0f);
}

}  // namespace
}  // namespace build_test
