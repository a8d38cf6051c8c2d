#include "tests/korvup/fixtures.h"
#include "tools/korvup/basis.h"
#include "tools/korvup/fast_grid.h"
#include "tools/korvup/korvup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace korvup;
using korvup_test::FixAtom;

namespace {

OrbitalData read_fixture(const std::vector<FixAtom>& atoms, int nelecs, std::mt19937& rng,
                         bool random_block) {
  int no = 0;
  for (const auto& a : atoms) no += a.count;
  const Eigen::MatrixXd c = korvup_test::random_matrix(no, rng);
  Eigen::MatrixXd T = Eigen::MatrixXd::Identity(no, no);
  if (random_block) T += 0.2 * korvup_test::random_matrix(no, rng);
  std::istringstream in(korvup_test::graph_text(atoms, nelecs, 0, 0, c, T, false));
  return read_orbital_data(in, 0);
}

GridSpec grid_for(const OrbitalData& d, int N) {
  return plot_grid(parse_plot_keywords(request_line(10000), d), N);
}

// Same value to 1e-6 of its size; values below 1e-9 of the largest count as agreeing when
// they differ by no more than that (the fast evaluator leaves out contributions below 1e-10).
void expect_close(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  double top = 0;
  for (float w : want) top = std::max(top, std::abs(double(w)));
  ASSERT_GT(top, 0.0);
  int bad = 0;
  for (size_t p = 0; p < want.size(); ++p) {
    const double tol = 1e-6 * std::abs(double(want[p])) + 1e-9 * top;
    if (std::abs(double(got[p]) - double(want[p])) > tol && ++bad <= 5)
      ADD_FAILURE() << "point " << p << ": " << got[p] << " against " << want[p];
  }
  EXPECT_EQ(bad, 0);
}

// s, p and d atoms of several rows, two with odd basis counts. The bounding box is centred on
// the origin, where a second-row atom with d functions sits: its d radial part has a negative
// power of r, so an odd N puts a grid point where only the nucleus rule gives a value.
const std::vector<FixAtom> mixed = {
    {0.0, 0.0, 0.0, 9, 1.8, 1.7, 1.0, 6},      // C with d (n = 2)
    {1.1, 0.2, -0.3, 1, 1.2, 0.0, 0.0, 1},     // H
    {-0.9, 1.3, 0.4, 9, 2.0, 1.6, 1.2, 16},    // S with d (n = 3)
    {0.5, -1.4, 1.0, 9, 2.2, 1.9, 1.4, 35},    // Br with d (n = 4, d from n = 3)
    {-1.2, -0.8, -1.6, 9, 2.3, 1.9, 1.5, 53},  // I (n = 5, d from n = 4)
    {1.6, 1.4, 1.5, 2, 1.5, 1.4, 0.0, 7},      // N with only s and px
    {-1.6, 0.1, 1.6, 6, 1.7, 1.5, 1.1, 15},    // P with s, p and two d
};

}  // namespace

TEST(SlaterBasis, HydrogenOneSMatchesTheClosedForm) {
  // zeta 1 per bohr is 1 / 0.529167 per angstrom; N = 0.282095 (2 zeta)^1.5 / sqrt(2!):
  // (3.779528)^1.5 = 7.347781, / 1.414214 = 5.195655, x 0.282095 = 1.465670 at the nucleus,
  // and 1.465670 exp(-r / 0.529167): 0.221474 at 1 A, 0.101245 at sqrt 2, 0.055529 at sqrt 3.
  OrbitalData d;
  d.NATOMS = d.NORBS = d.NELECS = 1;
  d.xyz = {{0, 0, 0}};
  d.last = d.first = {1};
  d.zeta_s = d.zeta_p = d.zeta_d = {1.0};
  d.Z = {1};
  d.n = {1};
  const auto atoms = prepare_basis(d);
  struct Case {
    double dx, dy, dz, want;
  };
  const Case cases[] = {
      {0, 0, 0, 1.465670}, {1, 0, 0, 0.221474}, {0, 1, -1, 0.101245}, {1, 1, 1, 0.055529}};
  for (const Case& c : cases) {
    double phi = 0;
    atom_functions(atoms[0], c.dx, c.dy, c.dz, &phi);
    EXPECT_NEAR(phi, c.want, 5e-7);
  }
}

TEST(SlaterBasis, FunctionsOfOneAtomMatchTheirFormulas) {
  // A sulfur (n = 3, d also n = 3) at the origin, exponents 1.5, 1.2, 0.9 per bohr; the point
  // (0.3, -0.4, 1.2), r = 1.3 A. With z' = z / 0.529167 and N(n) = (2 z')^(n + 1/2) / sqrt((2n)!):
  AtomBasis a;
  OrbitalData d;
  d.NATOMS = 1;
  d.NORBS = 9;
  d.xyz = {{0, 0, 0}};
  d.last = {9};
  d.first = {1};
  d.zeta_s = {1.5};
  d.zeta_p = {1.2};
  d.zeta_d = {0.9};
  d.Z = {16};
  d.n = {3};
  a = prepare_basis(d)[0];
  const double dx = 0.3, dy = -0.4, dz = 1.2, r = 1.3;
  const auto norm = [](double z, int n, double fact) {
    return std::pow(2 * z / 0.529167, n + 0.5) / std::sqrt(fact);
  };
  const double s = norm(1.5, 3, 720) * double(0.282095f) * r * r * std::exp(-1.5 / 0.529167 * r);
  const double rp = norm(1.2, 3, 720) * double(0.4886f) * r * std::exp(-1.2 / 0.529167 * r);
  const double rd = norm(0.9, 3, 720) * double(1.092547f) * std::exp(-0.9 / 0.529167 * r);
  const double want[9] = {s,
                          dx * rp,
                          dy * rp,
                          dz * rp,
                          (dx * dx - dy * dy) * 0.5 * rd,
                          (2 * dz * dz - dx * dx - dy * dy) * 0.2886751346 * rd,
                          dx * dy * rd,
                          dx * dz * rd,
                          dy * dz * rd};
  double phi[9];
  atom_functions(a, dx, dy, dz, phi);
  for (int f = 0; f < 9; ++f) EXPECT_NEAR(phi[f], want[f], 1e-12 * std::abs(want[f]) + 1e-15) << f;
}

TEST(SlaterBasis, OddCountsStayInsideTheirOwnFunctions) {
  // An atom of 2 functions (s, px) followed by a hydrogen: the hydrogen keeps position 3, and
  // the last atom's 2 functions end the basis at 5.
  OrbitalData d;
  d.NATOMS = 3;
  d.NORBS = 5;
  d.xyz = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  d.first = {1, 3, 4};
  d.last = {2, 3, 5};
  d.zeta_s = d.zeta_p = d.zeta_d = {1.0, 1.0, 1.0};
  d.Z = {6, 1, 6};
  d.n = {2, 1, 2};
  const auto atoms = prepare_basis(d);
  EXPECT_EQ(atoms[1].offset, 2);
  EXPECT_EQ(atoms[2].offset, 3);
  EXPECT_EQ(basis_count(atoms), 5);
  GridSpec g;
  g.N = 3;
  Field f;
  f.IPSI = 1;
  f.V = Eigen::VectorXd::Zero(5);
  f.V[4] = 1;  // only the px of the last atom: odd in x about it, so about the box centre
  const auto cube = evaluate_reference(g, f, atoms);
  EXPECT_FLOAT_EQ(cube[g.index(2, 1, 2)], -cube[g.index(2, 3, 2)]);
  EXPECT_NE(cube[g.index(2, 3, 2)], 0.0f);
}

TEST(FastGrid, MatchesTheReferenceForOrbitalsAndDensity) {
  std::mt19937 rng(7);
  const OrbitalData d = read_fixture(mixed, 30, rng, true);
  const auto atoms = prepare_basis(d);
  const GridSpec g = grid_for(d, 9);
  ASSERT_EQ(g.x(5), 0.0);  // the centre point is the carbon's nucleus
  ASSERT_EQ(g.y(5), 0.0);
  ASSERT_EQ(g.z(5), 0.0);
  for (int IPSI : {0, 1, 17, d.NORBS}) {
    SCOPED_TRACE(IPSI);
    const Field f = make_field(d, IPSI);
    const auto ref = evaluate_reference(g, f, atoms);
    FastOptions opt;
    opt.threads = 3;
    opt.block = 4;  // blocks cut at the faces: 9 = 4 + 4 + 1
    expect_close(evaluate_fast(g, f, atoms, opt), ref);
    opt.threads = 1;
    opt.block = 16;
    expect_close(evaluate_fast(g, f, atoms, opt), ref);
    opt.portable = true;  // the Eigen product that serves processors without AVX2
    expect_close(evaluate_fast(g, f, atoms, opt), ref);
  }
}

TEST(FastGrid, LeavesOutFarFunctionsWithoutChangingValues) {
  // Two fragments 14 A apart: blocks at one end leave the other fragment out, and every value
  // still matches the reference.
  const std::vector<FixAtom> apart = {
      {-7.0, 0.0, 0.0, 4, 1.6, 1.5, 1.0, 6},
      {-6.0, 0.6, 0.3, 1, 1.2, 0.0, 0.0, 1},
      {7.0, 0.0, 0.0, 9, 2.0, 1.7, 1.2, 16},
      {6.1, -0.5, -0.4, 1, 1.2, 0.0, 0.0, 1},
  };
  std::mt19937 rng(17);
  const OrbitalData d = read_fixture(apart, 10, rng, false);
  const auto atoms = prepare_basis(d);
  const GridSpec g = grid_for(d, 17);
  for (int IPSI : {0, 3, 9}) {
    SCOPED_TRACE(IPSI);
    const Field f = make_field(d, IPSI);
    FastStats stats;
    FastOptions opt;
    opt.block = 4;
    opt.stats = &stats;
    expect_close(evaluate_fast(g, f, atoms, opt), evaluate_reference(g, f, atoms));
    EXPECT_LT(stats.kept, stats.offered);  // something was left out
  }
}

TEST(FastGrid, DensityIsTheOccupationWeightedSumOfSquaredOrbitals) {
  std::mt19937 rng(5);
  const OrbitalData d = read_fixture(mixed, 31, rng, false);  // odd: one orbital singly occupied
  const auto atoms = prepare_basis(d);
  const GridSpec g = grid_for(d, 6);
  const auto occ = occupations(d);
  ASSERT_EQ(occ[15], 1);
  ASSERT_EQ(occ[14], 2);
  ASSERT_EQ(occ[16], 0);
  std::vector<double> sum(g.points(), 0.0);
  for (int k = 1; k <= 16; ++k) {
    const auto psi = evaluate_fast(g, make_field(d, k), atoms);
    for (size_t p = 0; p < sum.size(); ++p) sum[p] += occ[k - 1] * double(psi[p]) * psi[p];
  }
  std::vector<float> want(sum.begin(), sum.end());
  expect_close(evaluate_fast(g, make_field(d, 0), atoms), want);
}

TEST(FastGrid, OrbitalValuesKeepTheirSignAndTheGridIsSymmetric) {
  // One p atom at the centre: pz is odd in z, so point k and N + 1 - k have opposite values.
  OrbitalData d;
  d.NATOMS = 1;
  d.NORBS = 4;
  d.xyz = {{0.4, -0.2, 0.7}};
  d.last = {4};
  d.first = {1};
  d.zeta_s = {1.6};
  d.zeta_p = {1.4};
  d.zeta_d = {1.0};
  d.Z = {6};
  d.n = {2};
  const auto atoms = prepare_basis(d);
  GridSpec g;
  g.N = 8;
  g.cx = 0.4;
  g.cy = -0.2;
  g.cz = 0.7;
  g.E = 4;
  Field f;
  f.IPSI = 4;
  f.V = Eigen::Vector4d(0, 0, 0, 1);
  const auto plus = evaluate_fast(g, f, atoms);
  f.V = -f.V;
  const auto minus = evaluate_fast(g, f, atoms);
  for (int j = 1; j <= 8; ++j)
    for (int i = 1; i <= 8; ++i)
      for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(plus[g.index(i, j, k)], -minus[g.index(i, j, k)]);
        EXPECT_FLOAT_EQ(plus[g.index(i, j, k)], -plus[g.index(i, j, 9 - k)]);
      }
}
