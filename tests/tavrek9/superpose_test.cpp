// The quaternion superposition against known turns and against a Kabsch fit by singular value
// decomposition, and the fit file fit_<nn>.XYZ.
#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/textio/textio.h"
#include "tavrek9/rules.h"
#include "tavrek9/superpose.h"
#include "tests/support/test_support.h"
#include "tests/tavrek9/kabsch.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Points = std::vector<Vec3>;

Eigen::Matrix3d turn(Eigen::Vector3d axis, double degrees) {
  return Eigen::AngleAxisd(degrees * M_PI / 180.0, axis.normalized()).toRotationMatrix();
}

Points moved(const Eigen::Matrix3d& M, const Points& A, double scale = 1.0) {
  Points B;
  for (const Vec3& a : A) {
    const Eigen::Vector3d b = scale * M * Eigen::Vector3d(a[0], a[1], a[2]);
    B.push_back({static_cast<float>(b.x()), static_cast<float>(b.y()), static_cast<float>(b.z())});
  }
  return B;
}

Points centred(Points P) {
  Vec3 c{};
  for (const Vec3& p : P)
    for (size_t k = 0; k < 3; ++k) c[k] += p[k] / static_cast<float>(P.size());
  for (Vec3& p : P)
    for (size_t k = 0; k < 3; ++k) p[k] -= c[k];
  return P;
}

Eigen::Matrix3d as_eigen(const Mat3& R) {
  Eigen::Matrix3d M;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) M(i - 1, j - 1) = at(R, i, j);
  return M;
}

using kit9_test::kabsch;

float fit(const Points& A, const Points& B, Mat3& R) {
  float e = -1;
  fitest(static_cast<int>(A.size()), A, B, R, e);
  return e;
}

// B is A turned (and scaled); R must turn B back onto A: R = T^T, with the deviation the scale
// leaves. The tetrahedron's turn about its 3-fold axis makes every diagonal element of the key
// matrix zero, so the sweeps start on a zero diagonal sum.
TEST(Superposition, KnownTurnsAreUndone) {
  const Points irregular = centred({{1.2f, 0.1f, -0.3f}, {-0.4f, 1.5f, 0.2f}, {0.3f, -0.8f, 1.1f},
                                    {-1.1f, -0.6f, -0.7f}, {0.5f, 0.4f, 0.9f}});
  const float r = 2.0f / std::sqrt(3.0f);  // an equilateral triangle of side 2
  const Points triangle = {{r, 0, 0}, {-r / 2, 1.0f, 0}, {-r / 2, -1.0f, 0}};
  const Points tetrahedron = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const Eigen::Vector3d random_axis(u(gen), u(gen), u(gen));
  const double random_angle = 180.0 * u(gen);
  const Eigen::Vector3d z(0, 0, 1), x(1, 0, 0);
  struct Case {
    const char* name;
    Points A;
    Eigen::Matrix3d T;
    double scale, e;
  } cases[] = {
      {"90 about z", irregular, turn(z, 90), 1.0, 0.0},
      {"30 about z, three points", triangle, turn(z, 30), 1.0, 0.0},
      {"180 about x", irregular, turn(x, 180), 1.0, 0.0},
      {"random turn", irregular, turn(random_axis, random_angle), 1.0, 0.0},
      {"tetrahedron 3-fold", tetrahedron, turn(Eigen::Vector3d(1, 1, 1), 120), 1.0, 0.0},
      {"1.1 times, turned", triangle, turn(Eigen::Vector3d(1, 2, 3), 50), 1.1, 0.1154701},
      {"A = B", irregular, Eigen::Matrix3d::Identity(), 1.0, 0.0},
  };
  for (const Case& c : cases) {
    const Points B = moved(c.T, c.A, c.scale);
    Mat3 R;
    const float e = fit(c.A, B, R);
    const Eigen::Matrix3d got = as_eigen(R);
    EXPECT_NEAR(e, c.e, 2e-6) << c.name;
    EXPECT_TRUE(got.isApprox(c.T.transpose(), 1e-5)) << c.name << "\n" << got;
    EXPECT_NEAR(got.determinant(), 1.0, 1e-5) << c.name;
    for (size_t k = 0; k < c.A.size(); ++k) {
      const Eigen::Vector3d back = got * Eigen::Vector3d(B[k][0], B[k][1], B[k][2]) / c.scale;
      EXPECT_NEAR((back - Eigen::Vector3d(c.A[k][0], c.A[k][1], c.A[k][2])).norm(), 0.0, 1e-5) << c.name;
    }
  }
}

// A zero diagonal sum makes the first ratio infinite: the sweeps go on and end on a diagonal
// matrix with its eigenvalues in ascending order.
TEST(Superposition, JacobiSortsTheEigenvaluesOfAZeroDiagonalMatrix) {
  DMat4 K{};
  K[1][2] = 2.0;  // [[0 2] [2 0]] and [[0 1] [1 0]]: eigenvalues -2, -1, 1, 2
  K[3][4] = 1.0;
  std::array<double, 5> d{};
  DMat4 V{};
  int nrot = 16;
  jacobi(K, d, V, nrot);
  EXPECT_LE(nrot, 16);
  const double want[] = {-2, -1, 1, 2};
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(d[static_cast<size_t>(i)], want[i - 1], 1e-12) << i;
  // Column 4 belongs to 2: (1, 1, 0, 0) / sqrt 2 up to its sign.
  EXPECT_NEAR(std::fabs(V[1][4]), std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(V[1][4], V[2][4], 1e-12);
}

// Noisy sets, mirror images among them: the same rotation and deviation as the SVD fit.
TEST(Superposition, AgreesWithKabschOnNoisySets) {
  std::mt19937 gen(2026);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::normal_distribution<double> noise(0.0, 0.15);
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 3 + trial % 9 * 3;
    Points A;
    for (int k = 0; k < n; ++k)
      A.push_back({static_cast<float>(3 * u(gen)), static_cast<float>(3 * u(gen)), static_cast<float>(3 * u(gen))});
    A = centred(A);
    Eigen::Matrix3d T = turn(Eigen::Vector3d(u(gen), u(gen), u(gen)), 180 * u(gen));
    if (trial % 5 == 4) T = -T;  // a mirror image: no proper rotation lays it on A
    Points B = moved(T, A);
    for (Vec3& b : B)
      for (float& c : b) c += static_cast<float>(noise(gen));
    B = centred(B);
    Mat3 R;
    const float e = fit(A, B, R);
    Eigen::Matrix3d Rk;
    double ek = 0;
    kabsch(A, B, Rk, ek);
    EXPECT_NEAR(e, ek, 1e-5) << "trial " << trial;
    EXPECT_LT((as_eigen(R) - Rk).cwiseAbs().maxCoeff(), 1e-5) << "trial " << trial;
  }
}

TEST(Superposition, EachFitLogsQuaterfit) {
  test_support::CurrentFolder here;
  set_job_name("sup");
  ASSERT_TRUE(open_job_log(false));
  const Points A = {{1, 0, 0}, {0, 1, 0}, {-1, -1, 0}};
  Mat3 R;
  fit(A, A, R);
  fit(A, A, R);
  close_job_log();
  const auto lines = test_support::read_lines(here.at("sup.GEO"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], " Quaterfit");
  EXPECT_EQ(lines[2], " Quaterfit");
}

TEST(FitFile, NamesCarryTwoDigitsAtLeast) {
  const std::pair<int, const char*> cases[] = {
      {1, "fit_01.XYZ"}, {3, "fit_03.XYZ"}, {10, "fit_10.XYZ"}, {99, "fit_99.XYZ"}, {100, "fit_100.XYZ"}};
  for (const auto& [nn, name] : cases) EXPECT_EQ(fit_file_name(nn), name);
}

struct Atom {
  const char* label;
  float x, y, z;
  int type;
  std::vector<int> neighbours;
};

std::string xyz_file(const std::vector<Atom>& atoms) {
  std::string out = textio::fmt("(I6)", {static_cast<int>(atoms.size())}) + "  fits\n";
  int i = 0;
  for (const Atom& a : atoms) {
    const Label l = make_label(a.label);
    std::vector<textio::Value> v = {++i, label_text(l), a.x, a.y, a.z, a.type};
    for (int n : a.neighbours) v.push_back(n);
    out += textio::Format("(I6,2X,A4,F11.6,2F12.6," + std::to_string(1 + a.neighbours.size()) + "I6)").write(v) + "\n";
  }
  return out;
}

// The job `name` of these atoms read, then fit file number `fit` written of the atoms after
// molecule 1's first `molecule_atoms`: false when either step fails.
bool write_fit(test_support::CurrentFolder& here, const std::string& name,
               const std::vector<Atom>& atoms, int molecule_atoms, int fit) {
  here.write(name + ".XYZ", xyz_file(atoms));
  set_job_name(name);
  if (ofile() != 1) return false;
  ccpr[t9w::view_coordinates] = 0.0f;
  ccpr[t9w::molecule_atoms] = static_cast<float>(molecule_atoms);
  ccpr[79] = static_cast<float>(fit);  // the fit file's number
  return wfilef();
}

// Twelve atoms, molecule 1 the first seven, fit 3: fit_03.XYZ holds atoms 8 to 12 numbered 1
// to 5, their neighbours renumbered the same way.
TEST(FitFile, HoldsMoleculeTwoRenumbered) {
  test_support::CurrentFolder here;
  std::vector<Atom> atoms;
  for (int i = 1; i <= 7; ++i)
    atoms.push_back({"C", 1.5f * static_cast<float>(i), 0, 0, 1,
                     i == 1 ? std::vector<int>{2} : i == 7 ? std::vector<int>{6} : std::vector<int>{i - 1, i + 1}});
  atoms.push_back({"C8", 1.5f, -2.25f, 0.125f, 1, {9}});
  atoms.push_back({"C9", 2.0f, -3.0f, -0.5f, 1, {8, 10, 11, 12}});
  for (const char* h : {"H10", "H11", "H12"}) atoms.push_back({h, 2.5f, -3.5f, -1.0f, 5, {9}});
  ASSERT_TRUE(write_fit(here, "fits", atoms, 7, 3));
  const auto lines = test_support::read_lines(here.at("fit_03.XYZ"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "     5  fit_03");
  EXPECT_EQ(lines[1], "     1  C8     1.500000   -2.250000    0.125000     1     2");
  EXPECT_EQ(lines[2], "     2  C9     2.000000   -3.000000   -0.500000     1     1     3     4     5");
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(std::stoi(lines[static_cast<size_t>(i)].substr(0, 6)), i);
}

// An atom with eight neighbours keeps all eight.
TEST(FitFile, WritesAnEightNeighbourAtomWhole) {
  test_support::CurrentFolder here;
  std::vector<Atom> atoms = {{"C1", 0, 0, 0, 1, {}}, {"X1", 0, 0, 0, 1, {3, 4, 5, 6, 7, 8, 9, 10}}};
  for (int i = 0; i < 8; ++i)
    atoms.push_back({"F", static_cast<float>(i), 1, 0, 11, {2}});
  ASSERT_TRUE(write_fit(here, "eight", atoms, 1, 1));
  ASSERT_EQ(sdevic.CONN(2, conn_col::count), 8);
  const auto lines = test_support::read_lines(here.at("fit_01.XYZ"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "     9  fit_01");
  EXPECT_EQ(lines[1].substr(47), "     1     2     3     4     5     6     7     8     9");
}

// The fit file is written by the job structure file's writer, so the modeller reads it as a job:
// a bond into molecule 1 is left out (before, a neighbour -1), and a coordinate that does not fit
// its columns leaves no file (before, asterisks that no reader takes).
TEST(FitFile, ReadsBackAsAJob) {
  test_support::CurrentFolder here;
  std::vector<Atom> atoms;
  for (int i = 1; i <= 7; ++i) atoms.push_back({"C", 1.5f * static_cast<float>(i), 0, 0, 1, {}});
  atoms[5].neighbours = {8};
  atoms.push_back({"C8", 1.5f, -2.25f, 0.125f, 1, {6, 9}});
  atoms.push_back({"C9", 2.0f, -3.0f, -0.5f, 1, {8}});
  ASSERT_TRUE(write_fit(here, "fits", atoms, 7, 1));
  EXPECT_EQ(test_support::read_lines(here.at("fit_01.XYZ"))[1],
            "     1  C8     1.500000   -2.250000    0.125000     1     2");
  reset_notify();
  set_job_name("fit_01");
  ASSERT_EQ(ofile(), 1);
  EXPECT_EQ(srot.NATOMS, 2);
  EXPECT_EQ(message_count(), 0) << last_message();

  set_job_name("fits");
  ASSERT_EQ(ofile(), 1);
  srot.REC(9, rec_col::x) = 20000.0f;
  ccpr[79] = 2.0f;
  EXPECT_FALSE(wfilef());
  EXPECT_FALSE(here.has("fit_02.XYZ"));
}

}  // namespace
