#include "standins/symmol/pointgroup.h"
#include "standins/symmol/symmol.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using Eigen::Matrix3d;
using Eigen::Vector3d;

namespace {

symmol::Input load(const std::string& name) {
  std::ifstream in(std::string(DATA_DIR) + "/" + name, std::ios::binary);
  symmol::Input input;
  std::string error;
  EXPECT_TRUE(in && symmol::read_input(in, input, error)) << name << ": " << error;
  return input;
}

// Every operation of the result takes the symmetrised molecule exactly onto itself, each atom
// onto an atom of its own element, and the symmetrised atoms stay within the tolerance of the
// input atoms (turned back from the frame).
void expect_exact_symmetry(const symmol::Input& input, const symmol::Result& r, double tol) {
  ASSERT_EQ(r.symmetrised.size(), input.atoms.size());
  EXPECT_NEAR((r.frame.transpose() * r.frame - Matrix3d::Identity()).norm(), 0, 1e-9);
  EXPECT_NEAR(r.frame.determinant(), 1, 1e-9);
  const size_t n = input.atoms.size();
  for (const auto& op : r.operations) {
    SCOPED_TRACE(op.name);
    EXPECT_LE(op.deviation, tol);
    for (size_t i = 0; i < n; ++i) {
      const Vector3d image = op.m * r.symmetrised[i];
      double best = 1e9;
      for (size_t j = 0; j < n; ++j)
        if (symmol::element_key(input.atoms[j].label) == symmol::element_key(input.atoms[i].label))
          best = std::min(best, (image - r.symmetrised[j]).norm());
      EXPECT_LT(best, 1e-9) << input.atoms[i].label;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const auto& a = input.atoms[i];
    const Vector3d back = r.frame * r.symmetrised[i] + r.centre;
    EXPECT_LE((back - Vector3d(a.x, a.y, a.z)).norm(), tol) << a.label;
  }
}

}  // namespace

// Standard geometries (experimental bond lengths and angles), each turned by 40 degrees about
// (1, 2, 3) and shifted, so that nothing depends on how the molecule lies in the file.
TEST(PointGroup, FindsTheGroupOfKnownMolecules) {
  struct Case {
    const char* file;
    const char* symbol;
    size_t order;  // operations listed (E, and i for D(inf)h, for the linear groups)
  };
  const Case cases[] = {
      {"water.inp", "C2v", 4},
      {"water_distorted.inp", "C2v", 4},  // O-H 0.957 and 0.990, 102 degrees, one H off plane
      {"ammonia.inp", "C3v", 6},
      {"methane.inp", "Td", 24},
      {"ethane_staggered.inp", "D3d", 12},
      {"ethane_eclipsed.inp", "D3h", 12},
      {"benzene.inp", "D6h", 24},
      {"sf6.inp", "Oh", 48},
      {"co2.inp", "D(inf)h", 2},
      {"hcn.inp", "C(inf)v", 1},
      {"allene.inp", "D2d", 8},
      {"hydrogen_peroxide.inp", "C2", 2},
      {"difluoroethylene_trans.inp", "C2h", 4},
      {"chfclbr.inp", "C1", 1},
      {"dichlorodifluoroethane_ci.inp", "Ci", 2},  // meso CHFCl-CHFCl, anti
      {"s4_skeleton.inp", "S4", 4},                // C(C)4 with one F per arm, turned alike
      {"b12h12.inp", "Ih", 120},
      {"c60.inp", "Ih", 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const symmol::Input input = load(c.file);
    const symmol::Result r =
        symmol::find_point_group(input.atoms, input.tolerance, input.set_tolerance);
    EXPECT_EQ(r.symbol, c.symbol);
    EXPECT_EQ(r.operations.size(), c.order);
    expect_exact_symmetry(input, r, input.tolerance);
  }
}

// Methane with every coordinate moved by up to 0.13 A: not every Td operation fits within the
// tolerance any more. The group named must still hold for every one of its operations, and
// the symmetrised coordinates must carry it exactly.
TEST(PointGroup, StrainedMoleculeGetsAGroupThatHolds) {
  const symmol::Input input = load("methane_strained.inp");
  const symmol::Result r =
      symmol::find_point_group(input.atoms, input.tolerance, input.set_tolerance);
  EXPECT_NE(r.symbol, "Td");
  EXPECT_NE(r.symbol, "C1");
  expect_exact_symmetry(input, r, input.tolerance);
}

// The tolerance decides: the distorted water keeps only its plane at 0.01 A.
TEST(PointGroup, TightToleranceKeepsOnlyWhatTheDistortionLeaves) {
  const symmol::Input input = load("water_distorted.inp");
  const symmol::Result r = symmol::find_point_group(input.atoms, 0.01, 0.01);
  EXPECT_EQ(r.symbol, "Cs");
  const symmol::Result ideal = symmol::find_point_group(load("water.inp").atoms, 0.01, 0.01);
  EXPECT_EQ(ideal.symbol, "C2v");
}

// Symmetrised distorted water in its frame: O on the twofold axis z, the molecule in the yz
// plane, the hydrogens exact mirror images; the largest move is that of the most displaced atom.
TEST(PointGroup, SymmetrisedDistortedWaterIsExactlyC2v) {
  const symmol::Input input = load("water_distorted.inp");
  const symmol::Result r =
      symmol::find_point_group(input.atoms, input.tolerance, input.set_tolerance);
  ASSERT_EQ(r.symbol, "C2v");
  const Vector3d &o = r.symmetrised[0], &h1 = r.symmetrised[1], &h2 = r.symmetrised[2];
  EXPECT_EQ(o.x(), 0);
  EXPECT_EQ(o.y(), 0);
  EXPECT_EQ(h1.x(), 0);
  EXPECT_EQ(h2.x(), 0);
  EXPECT_EQ(h1.y(), -h2.y());
  EXPECT_EQ(h1.z(), h2.z());
  // The two O-H bonds become equal, between the two input lengths 0.957 and 0.990.
  const double oh = (h1 - o).norm();
  EXPECT_GT(oh, 0.957);
  EXPECT_LT(oh, 0.990);
  EXPECT_GT(r.displacement, 0.005);
  EXPECT_LT(r.displacement, 0.05);
}

namespace {

bool same(const Matrix3d& a, const Matrix3d& b) { return (a - b).cwiseAbs().maxCoeff() < 1e-9; }

std::vector<Matrix3d> span(const std::vector<Matrix3d>& gens) {
  std::vector<Matrix3d> g{Matrix3d::Identity()};
  for (size_t i = 0; i < g.size(); ++i)
    for (const auto& s : gens) {
      const Matrix3d p = s * g[i];
      bool known = false;
      for (const auto& q : g) known = known || same(p, q);
      if (!known) g.push_back(p);
    }
  return g;
}

Matrix3d turn(Vector3d axis, double degrees) {
  return Eigen::AngleAxisd(degrees * M_PI / 180, axis.normalized()).toRotationMatrix();
}

}  // namespace

// A group given by generators, applied to two general points (C and H atoms) and a centre
// atom, makes a molecule of exactly that group; the finder must name it.
TEST(PointGroup, NamesTheGroupOfGeneralOrbits) {
  const Matrix3d inv = -Matrix3d::Identity();
  const Matrix3d sh = Vector3d(1, 1, -1).asDiagonal();
  const Matrix3d sv = Vector3d(1, -1, 1).asDiagonal();
  const Matrix3d c2x = turn({1, 0, 0}, 180);
  const Matrix3d c2z = turn({0, 0, 1}, 180), c3d = turn({1, 1, 1}, 120);
  auto cz = [](int n) { return turn({0, 0, 1}, 360.0 / n); };
  const double phi = (1 + std::sqrt(5.0)) / 2;
  const Matrix3d c5 = turn({0, 1, phi}, 72);
  auto mirror = [](Vector3d n) {
    n.normalize();
    return Matrix3d(Matrix3d::Identity() - 2 * n * n.transpose());
  };
  const double d = M_PI / 2 + M_PI / 8;  // a diagonal mirror of D4d, between two twofold axes
  struct Case {
    const char* symbol;
    std::vector<Matrix3d> gens;
  };
  const std::vector<Case> cases = {
      {"C3", {cz(3)}},
      {"C5v", {cz(5), sv}},
      {"C3h", {cz(3), sh}},
      {"C4h", {cz(4), sh}},
      {"S6", {sh * turn({0, 0, 1}, 60)}},
      {"S8", {sh * turn({0, 0, 1}, 45)}},
      {"D2", {c2z, c2x}},
      {"D2h", {c2z, c2x, sh}},
      {"D5", {cz(5), c2x}},
      {"D5h", {cz(5), c2x, sh}},
      {"D4d", {cz(4), c2x, mirror({std::cos(d), std::sin(d), 0})}},
      {"Cs", {sh}},
      {"T", {c2z, c2x, c3d}},
      {"Th", {c2z, c2x, c3d, inv}},
      {"Td", {c2z, c2x, c3d, mirror({1, -1, 0})}},
      {"O", {turn({0, 0, 1}, 90), c3d}},
      {"I", {c2z, c2x, c3d, c5}},
      {"Ih", {c2z, c2x, c3d, c5, inv}},
  };
  const Matrix3d tilt = turn({2, -1, 3}, 33);  // the molecule lies askew in the file
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const std::vector<Matrix3d> group = span(c.gens);
    std::vector<symmol::Atom> atoms{{"Fe1", 0.3, -0.2, 0.1}};
    const Vector3d p(1.1, 0.37, 0.52), q(2.9, 0.6, 1.45);
    for (const auto& [label, point] : {std::pair{"C", p}, std::pair{"H", q}})
      for (const auto& g : group) {
        const Vector3d v = tilt * (g * point) + Vector3d(0.3, -0.2, 0.1);
        atoms.push_back({label, v.x(), v.y(), v.z()});
      }
    const symmol::Result r = symmol::find_point_group(atoms, 0.05, 0.05);
    EXPECT_EQ(r.symbol, c.symbol);
    EXPECT_EQ(r.operations.size(), group.size());
  }
}

TEST(PointGroup, ElementKeysFollowTheLabelRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"C12", "C"}, {"Cl3", "Cl"}, {"CL1", "Cl"}, {"c1", "C"},     {"CA1", "Ca"},
      {"H", "H"},   {"D1", "D"},   {"Fe", "Fe"},  {"CEN1", "CEN"},
  };
  for (const auto& [label, key] : cases) EXPECT_EQ(symmol::element_key(label), key) << label;
  EXPECT_NEAR(symmol::atomic_mass("Cl"), 35.45, 0.01);
  EXPECT_NE(symmol::atomic_mass("D"), symmol::atomic_mass("H"));
  EXPECT_EQ(symmol::atomic_mass("CEN"), 0);
}

// Deuterium is not hydrogen: HDO keeps only its plane, HD has no centre of symmetry.
TEST(PointGroup, IsotopesAreDifferentAtoms) {
  symmol::Input input = load("water.inp");
  input.atoms[2].label = "D1";
  EXPECT_EQ(symmol::find_point_group(input.atoms, 0.3, 0.3).symbol, "Cs");

  struct Case {
    std::vector<symmol::Atom> atoms;
    const char* symbol;
  };
  const Case diatomics[] = {
      {{{"H1", 0.1, 0.2, 0.3}, {"H2", 0.5, 0.6, 0.1}}, "D(inf)h"},
      {{{"H1", 0.1, 0.2, 0.3}, {"D1", 0.5, 0.6, 0.1}}, "C(inf)v"},
      {{{"H1", 0, 0, 0}, {"Cl1", 0, 0, 1.275}}, "C(inf)v"},
  };
  for (const Case& c : diatomics) {
    SCOPED_TRACE(c.symbol);
    const symmol::Result r = symmol::find_point_group(c.atoms, 0.3, 0.3);
    EXPECT_EQ(r.symbol, c.symbol);
    EXPECT_TRUE(r.linear);
    // On the z axis of the frame, at the original distance from each other.
    const auto &a = c.atoms[0], &b = c.atoms[1];
    EXPECT_NEAR((r.symmetrised[0] - r.symmetrised[1]).norm(),
                std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), 1e-9);
    EXPECT_EQ(r.symmetrised[0].x(), 0);
    EXPECT_EQ(r.symmetrised[1].y(), 0);
  }
}
