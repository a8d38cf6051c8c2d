/*
 * Checks distances, angles and dihedrals of picked atoms, the lines they write to the job log, and
 * the helpers for cells, bond stretching and rotation. The measuring functions take their points
 * from the global gvari and return the value through their first argument, which keeps its old
 * value if the geometry is undefined. The log text is compared after the log is closed, so a test
 * that goes on measuring opens it again.
 */
#include "model/ccpr.h"
#include "model/geometry.h"
#include "model/units.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Picks (0,0,0), (1,0,0), (1,1,0), (1,1,1) labelled C1..C4, and the job log on a file.
class Geometry : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(job_log().open_replace(log_.string()));
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
    for (int k = 1; k <= 4; ++k) {
      for (int c = 1; c <= 3; ++c) gvari.XYZP(k, c) = p[k - 1][c - 1];
      // The atom numbers 11 to 14 must differ, because dangle does nothing when two picks are the
      // same atom.
      gvari.atom[k] = 10 + k;
      gvari.label[k] = make_label("C" + std::to_string(k));
    }
    // Degrees per radian, 180 / pi; the angles are expected in degrees.
    gvari.degree = 57.29578f;
  }
  void TearDown() override { job_log().close(); }
  std::string log_text() {
    job_log().close();
    return test_support::read_file(log_);
  }
  // Declared before log_, whose initialiser uses it: members are built in the order of
  // declaration.
  const test_support::TempFolder temp_;
  const fs::path log_ = temp_.path() / "geo.GEO";
};

TEST_F(Geometry, DistanceAngleDihedralAndTheirLogLines) {
  float d = 0, a = 0, phi = 0;
  dist(d, 1);
  angle(a, 1);
  dangle(phi, 1);
  EXPECT_FLOAT_EQ(d, 1.0f);
  EXPECT_NEAR(a, 90.0f, 1e-4f);
  EXPECT_NEAR(phi, 90.0f, 1e-4f);
  const std::string pick1 = "     C1     0.00000  0.00000  0.00000\n";
  const std::string pick2 = "     C2     1.00000  0.00000  0.00000\n";
  const std::string pick3 = "     C3     1.00000  1.00000  0.00000\n";
  const std::string pick4 = "     C4     1.00000  1.00000  1.00000\n";
  EXPECT_EQ(log_text(), pick1 + pick2 + "     Distance  C1  -C2    1.00000\n \n" + pick1 + pick2 +
                            pick3 + "     Angle     C1  -C2  -C3    90.000\n \n" + pick1 + pick2 +
                            pick3 + pick4 + "     Dihedral  C1  -C2  -C3  -C4    90.000\n \n");
}

TEST_F(Geometry, DihedralSignFollowsTheFourthPick) {
  gvari.XYZP(4, 3) = -1.0f;
  float phi = 0;
  dangle(phi, 0);
  EXPECT_NEAR(phi, -90.0f, 1e-4f);
  ASSERT_TRUE(job_log().open_append(log_.string()));
  dangle(phi, 2);
  EXPECT_EQ(log_text(), "     Dihedral  C1  -C2  -C3  -C4   -90.000\n \n");
}

TEST_F(Geometry, DihedralKeepsItsValueWhenUndefined) {
  float phi = 12.5f;
  gvari.atom[4] = gvari.atom[2];  // the same atom twice: nothing at all
  dangle(phi, 1);
  EXPECT_EQ(phi, 12.5f);
  EXPECT_EQ(log_text(), "");

  ASSERT_TRUE(job_log().open_replace(log_.string()));
  gvari.atom[4] = 14;
  // Pick 3 moves to (2, 0, 0), so the first three picks span no plane. Unlike the repeated atom
  // above, this case still writes its lines, with the old value.
  gvari.XYZP(3, 1) = 2.0f;  // picks 1, 2, 3 on a line
  gvari.XYZP(3, 2) = 0.0f;
  dangle(phi, 1);
  EXPECT_EQ(phi, 12.5f);
  std::string text = log_text();
  // Four pick lines, the result and the blank line after it.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
  EXPECT_NE(text.find("     Dihedral  C1  -C2  -C3  -C4    12.500\n"), std::string::npos);

  ASSERT_TRUE(job_log().open_replace(log_.string()));
  for (int c = 1; c <= 3; ++c) gvari.XYZP(2, c) = gvari.XYZP(1, c);  // two picks at one place
  dangle(phi, 0);
  EXPECT_EQ(phi, 12.5f);
  EXPECT_EQ(log_text(), "     Dihedral  C1  -C2  -C3  -C4    12.500\n \n");
}

TEST_F(Geometry, AngleOfCoincidentPicksStaysUnchanged) {
  // With picks 2 and 3 at one place the angle has no second arm. angle then writes nothing, where
  // dangle would log the old value.
  for (int c = 1; c <= 3; ++c) gvari.XYZP(3, c) = gvari.XYZP(2, c);
  float a = 33.0f;
  angle(a, 1);
  EXPECT_EQ(a, 33.0f);
  EXPECT_EQ(log_text(), "");
}

TEST(GeometryHelpers, Arccos) {
  const float cases[][3] = {{1.5f, 0.0f, 1.0f},
                            {-1.0f, 180.0f, -1.0f},
                            {0.0f, 90.0f, 0.0f},
                            {0.5f, 60.0f, 0.5f},
                            {-2.0f, 180.0f, -1.0f}};
  // arccos takes its argument by reference and pulls it into -1 to 1 first, so a cosine slightly
  // out of range from rounding gives 0 or 180 and no NaN: 1.5 becomes 1.0 and gives 0.
  for (const auto& c : cases) {
    float x = c[0];
    EXPECT_NEAR(arccos(x), c[1], 1e-4f) << c[0];
    EXPECT_EQ(x, c[2]);
  }
}

TEST(GeometryHelpers, CellMatrix) {
  Arr1<float, 9> cell;
  cell[1] = 2;
  cell[2] = 3;
  cell[3] = 4;
  cell[7] = cell[8] = cell[9] = 90;
  Arr2<float, 3, 3> m;
  matl(cell, m);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(m(r, c), r == c ? r + 1.0f : 0.0f, 1e-5f);
  // Column 2 is the edge b of length 3: its y part is 3 * sin 60 = 2.598 and its z part 3 * cos 60
  // = 1.5.
  cell[7] = 60;  // b leaves the y axis towards z
  matl(cell, m);
  EXPECT_NEAR(m(2, 2), 3 * 0.8660254f, 1e-5f);
  EXPECT_NEAR(m(3, 2), 1.5f, 1e-5f);
  const float p[3] = {0, 0, 0}, q[3] = {3, 4, 0};
  EXPECT_FLOAT_EQ(sdist(p, q), 5.0f);
}

TEST(GeometryHelpers, BextnStretchesTheBond) {
  const float p1[3] = {0.0f, 0.0f, 0.0f}, p2[3] = {0.0f, 0.6f, 0.8f};  // 1.0 apart
  for (int c = 1; c <= 3; ++c) {
    gvari.XYZP(1, c) = p1[c - 1];
    gvari.XYZP(2, c) = p2[c - 1];
  }
  const float qz = bextn(0.1f);
  // bextn leaves a shift in pick slot 3, here (0, -0.06, -0.08), against the direction of the
  // bond. Taking it from p2 gives (0, 0.66, 0.88), which is 1.1 from p1. The returned 0.72 is 0.8
  // - 0.08.
  EXPECT_NEAR(qz, 0.72f, 1e-6f);
  float moved[3];
  for (int c = 1; c <= 3; ++c) moved[c - 1] = p2[c - 1] - gvari.XYZP(3, c);
  EXPECT_NEAR(sdist(p1, moved), 1.1f, 1e-6f);
}

TEST(GeometryHelpers, RotateAboutBondTurnsTheMarkedSide) {
  srot = Srot{};
  sdevic = Sdevic{};
  srot.NATOMS = 4;
  const float p[4][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
  for (int i = 1; i <= 4; ++i)
    for (int c = 1; c <= 3; ++c) srot.REC(i, c) = p[i - 1][c - 1];
  sdevic.CONN(3, conn_col::mark) = 1;
  ccpr[ccpr_word::bond_rot_step] = 90.0f;
  // The axis runs from atom 1 to atom 2, along z. A step of 90 degrees takes atom 3 from (1, 0, 1)
  // to (0, 1, 1), counterclockwise when seen from the tip of the axis.
  rotate_about_bond(1, 2);
  EXPECT_NEAR(srot.REC(3, 1), 0.0f, 1e-6f);
  EXPECT_NEAR(srot.REC(3, 2), 1.0f, 1e-6f);
  EXPECT_NEAR(srot.REC(3, 3), 1.0f, 1e-6f);
  EXPECT_EQ(srot.REC(4, 1), 1.0f);  // not marked
}

}  // namespace
