#include "standins/symmol/pointgroup.h"

#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>
#include <Eigen/SVD>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>
#include <utility>

namespace symmol {

namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

constexpr double pi = 3.14159265358979323846;
constexpr double parallel_cos = 0.995;  // axes within about 5.7 degrees are one axis
constexpr double perpendicular_cos = 0.1;
constexpr size_t max_group_order = 120;  // Ih, the largest group spanned by generators

struct MassEntry {
  const char* key;
  double mass;
};

// Standard atomic weights (IUPAC, abridged); D is kept apart from H.
// clang-format off
constexpr MassEntry mass_table[] = {
    {"H", 1.008},    {"He", 4.0026},  {"Li", 6.94},    {"Be", 9.0122},  {"B", 10.81},
    {"C", 12.011},   {"N", 14.007},   {"O", 15.999},   {"F", 18.998},   {"Ne", 20.180},
    {"Na", 22.990},  {"Mg", 24.305},  {"Al", 26.982},  {"Si", 28.085},  {"P", 30.974},
    {"S", 32.06},    {"Cl", 35.45},   {"Ar", 39.948},  {"K", 39.098},   {"Ca", 40.078},
    {"Sc", 44.956},  {"Ti", 47.867},  {"V", 50.942},   {"Cr", 51.996},  {"Mn", 54.938},
    {"Fe", 55.845},  {"Co", 58.933},  {"Ni", 58.693},  {"Cu", 63.546},  {"Zn", 65.38},
    {"Ga", 69.723},  {"Ge", 72.630},  {"As", 74.922},  {"Se", 78.971},  {"Br", 79.904},
    {"Kr", 83.798},  {"Rb", 85.468},  {"Sr", 87.62},   {"Y", 88.906},   {"Zr", 91.224},
    {"Nb", 92.906},  {"Mo", 95.95},   {"Tc", 98.0},    {"Ru", 101.07},  {"Rh", 102.91},
    {"Pd", 106.42},  {"Ag", 107.87},  {"Cd", 112.41},  {"In", 114.82},  {"Sn", 118.71},
    {"Sb", 121.76},  {"Te", 127.60},  {"I", 126.90},   {"Xe", 131.29},  {"Cs", 132.91},
    {"Ba", 137.33},  {"La", 138.91},  {"Ce", 140.12},  {"Pr", 140.91},  {"Nd", 144.24},
    {"Pm", 145.0},   {"Sm", 150.36},  {"Eu", 151.96},  {"Gd", 157.25},  {"Tb", 158.93},
    {"Dy", 162.50},  {"Ho", 164.93},  {"Er", 167.26},  {"Tm", 168.93},  {"Yb", 173.05},
    {"Lu", 174.97},  {"Hf", 178.49},  {"Ta", 180.95},  {"W", 183.84},   {"Re", 186.21},
    {"Os", 190.23},  {"Ir", 192.22},  {"Pt", 195.08},  {"Au", 196.97},  {"Hg", 200.59},
    {"Tl", 204.38},  {"Pb", 207.2},   {"Bi", 208.98},  {"Po", 209.0},   {"At", 210.0},
    {"Rn", 222.0},   {"Fr", 223.0},   {"Ra", 226.0},   {"Ac", 227.0},   {"Th", 232.04},
    {"Pa", 231.04},  {"U", 238.03},   {"D", 2.014},
};
// clang-format on

// The molecule about its centre. Atoms of each element are kept sorted by their distance from
// the centre: an operation keeps that distance, so an image's partner is searched only among
// atoms at about the same distance.
struct Mol {
  std::vector<Vector3d> x;
  std::vector<int> kind;  // element class
  std::vector<double> mass;
  std::vector<double> r;
  std::vector<std::vector<int>> by_kind;
  std::vector<std::array<double, 3>> xyz;  // x again, plain, for the inner loop of nearest()

  int size() const { return static_cast<int>(x.size()); }
  void index() {
    r.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) r[i] = x[i].norm();
    copy_xyz();
    const int kinds = kind.empty() ? 0 : *std::max_element(kind.begin(), kind.end()) + 1;
    by_kind.assign(static_cast<size_t>(kinds), {});
    for (int i = 0; i < size(); ++i) by_kind[static_cast<size_t>(kind[i])].push_back(i);
    for (auto& list : by_kind)
      std::sort(list.begin(), list.end(), [this](int a, int b) { return r[a] < r[b]; });
  }
  void copy_xyz() {
    xyz.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) xyz[i] = {x[i].x(), x[i].y(), x[i].z()};
  }
  // The same molecule in the frame whose axes are the columns of f.
  Mol in_frame(const Matrix3d& f) const {
    Mol m = *this;
    for (auto& p : m.x) p = f.transpose() * p;
    m.copy_xyz();
    return m;
  }
};

// The partner of an image p of atom i: the nearest atom of i's element within `limit`; -1 when
// there is none.
int nearest(const Mol& mol, int i, const Vector3d& p, double limit, double& dist) {
  const auto& list = mol.by_kind[static_cast<size_t>(mol.kind[i])];
  const double rp = p.norm();
  auto it = std::lower_bound(list.begin(), list.end(), rp - limit,
                             [&mol](int j, double v) { return mol.r[j] < v; });
  int best = -1;
  double best2 = limit * limit;
  const double px = p.x(), py = p.y(), pz = p.z();
  for (; it != list.end() && mol.r[*it] <= rp + limit; ++it) {
    const auto& q = mol.xyz[static_cast<size_t>(*it)];
    const double dx = q[0] - px, dy = q[1] - py, dz = q[2] - pz;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 <= best2) {
      best2 = d2;
      best = *it;
    }
  }
  dist = std::sqrt(best2);
  return best;
}

struct Match {
  bool ok = false;
  std::vector<int> perm;  // atom i goes to atom perm[i]
  double deviation = 0;
};

// The partner of each atom's image under g. Fails when an image has no partner within the
// limit or two images share one.
Match match(const Mol& mol, const Matrix3d& g, double limit) {
  Match m;
  const int n = mol.size();
  m.perm.assign(static_cast<size_t>(n), -1);
  std::vector<char> used(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    double d = 0;
    const int j = nearest(mol, i, g * mol.x[i], limit, d);
    if (j < 0 || used[j]) return m;
    used[j] = 1;
    m.perm[i] = j;
    m.deviation = std::max(m.deviation, d);
  }
  m.ok = true;
  return m;
}

// The orthogonal matrix with determinant det that best takes each atom onto its partner
// (least squares, through the singular value decomposition).
Matrix3d fit(const Mol& mol, const std::vector<int>& perm, int det) {
  Matrix3d h = Matrix3d::Zero();
  for (int i = 0; i < mol.size(); ++i) h += mol.x[perm[i]] * mol.x[i].transpose();
  const Eigen::JacobiSVD<Matrix3d> svd(h, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Matrix3d d = Matrix3d::Identity();
  if ((svd.matrixU() * svd.matrixV().transpose()).determinant() * det < 0) d(2, 2) = -1;
  return svd.matrixU() * d * svd.matrixV().transpose();
}

// The rotation that best takes the points `from` onto `to`.
Matrix3d best_rotation(const std::vector<Vector3d>& from, const std::vector<Vector3d>& to) {
  Matrix3d h = Matrix3d::Zero();
  for (size_t i = 0; i < from.size(); ++i) h += to[i] * from[i].transpose();
  const Eigen::JacobiSVD<Matrix3d> svd(h, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Matrix3d d = Matrix3d::Identity();
  if ((svd.matrixU() * svd.matrixV().transpose()).determinant() < 0) d(2, 2) = -1;
  return svd.matrixU() * d * svd.matrixV().transpose();
}

Matrix3d power(const Matrix3d& g, int k) {
  Matrix3d p = Matrix3d::Identity();
  for (int i = 0; i < k; ++i) p = g * p;
  return p;
}

// Axis of a proper rotation, pointing so that the turn about it is positive.
Vector3d rotation_axis(const Matrix3d& g) {
  const double c = std::clamp((g.trace() - 1) / 2, -1.0, 1.0);
  Vector3d v(g(2, 1) - g(1, 2), g(0, 2) - g(2, 0), g(1, 0) - g(0, 1));
  if (c > -0.5 && v.norm() > 1e-9) return v.normalized();
  // Near a half turn the antisymmetric part vanishes: take the eigenvector of eigenvalue 1.
  const Eigen::SelfAdjointEigenSolver<Matrix3d> es((g + g.transpose()) / 2);
  Vector3d a = es.eigenvectors().col(2);
  if (a.dot(v) < 0) a = -a;
  return a.normalized();
}

long long gcd(long long a, long long b) { return b == 0 ? a : gcd(b, a % b); }

// Order of a permutation: the least common multiple of its cycle lengths (capped).
int perm_order(const std::vector<int>& perm) {
  std::vector<char> seen(perm.size(), 0);
  long long order = 1;
  for (size_t i = 0; i < perm.size(); ++i) {
    if (seen[i]) continue;
    int len = 0;
    for (size_t j = i; !seen[j]; j = static_cast<size_t>(perm[j])) {
      seen[j] = 1;
      ++len;
    }
    order = order / gcd(order, len) * len;
    if (order > 100000) return 100000;
  }
  return static_cast<int>(order);
}

// An operation that the molecule carries, fitted to its own atom mapping.
struct Found {
  Matrix3d g;
  std::vector<int> perm;
  int det = 1;
  double deviation = 0;
};

// Columns e1 along a, e2 toward c, e3 = e1 x e2.
Matrix3d basis(const Vector3d& a, const Vector3d& c) {
  const Vector3d e1 = a.normalized();
  const Vector3d e2 = (c - c.dot(e1) * e1).normalized();
  Matrix3d m;
  m.col(0) = e1;
  m.col(1) = e2;
  m.col(2) = e1.cross(e2);
  return m;
}

// Every operation of the molecule. An operation is fixed by where it takes two reference atoms
// a and c that do not lie on one line with the centre; each pair of possible images (b, d) of
// the same elements, distances from the centre and distance a-c gives a proper and an improper
// trial, which is then fitted to the atom mapping it induces and accepted when every image lies
// within the tolerance of its partner.
std::vector<Found> find_operations(const Mol& mol, double tol, double set_tol) {
  const int n = mol.size();
  auto images = [&mol, set_tol](int i) {
    std::vector<int> list;
    for (int j : mol.by_kind[static_cast<size_t>(mol.kind[i])])
      if (std::fabs(mol.r[j] - mol.r[i]) <= set_tol) list.push_back(j);
    return list;
  };
  std::vector<size_t> count(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) count[i] = images(i).size();

  // a: far from the centre (so its direction is well defined) with the fewest possible images.
  const double rmax = *std::max_element(mol.r.begin(), mol.r.end());
  int a = -1;
  for (int i = 0; i < n; ++i) {
    if (mol.r[i] < 0.5 * rmax) continue;
    if (a < 0 || count[i] < count[a] || (count[i] == count[a] && mol.r[i] > mol.r[a])) a = i;
  }
  const Vector3d ua = mol.x[a] / mol.r[a];
  // c: far from the line through the centre and a, again with the fewest images.
  std::vector<double> off(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) off[j] = (mol.x[j] - mol.x[j].dot(ua) * ua).norm();
  const double off_max = *std::max_element(off.begin(), off.end());
  int c = -1;
  for (int j = 0; j < n; ++j) {
    if (off[j] < 0.5 * off_max) continue;
    if (c < 0 || count[j] < count[c] || (count[j] == count[c] && off[j] > off[c])) c = j;
  }

  std::vector<Found> found;
  found.push_back({Matrix3d::Identity(), {}, 1, 0.0});
  found[0].perm.resize(static_cast<size_t>(n));
  std::iota(found[0].perm.begin(), found[0].perm.end(), 0);
  if (off_max < 1e-9) return found;

  std::set<std::pair<int, std::vector<int>>> seen{{1, found[0].perm}};
  const Matrix3d src = basis(mol.x[a], mol.x[c]);
  const double dac = (mol.x[a] - mol.x[c]).norm();
  const double loose = 3 * tol;
  // Image pairs (b, d) of operations already found, per determinant: trying them again would
  // only find the same operation.
  std::set<std::pair<int, int>> covered[2];
  covered[0].insert({a, c});
  const std::vector<int> images_c = images(c);
  for (int b : images(a)) {
    for (int d : images_c) {
      if (b == d || std::fabs((mol.x[b] - mol.x[d]).norm() - dac) > 2 * tol) continue;
      if (mol.r[b] < 1e-9 || mol.x[d].cross(mol.x[b]).norm() < 1e-9 * mol.r[b]) continue;
      for (int det : {1, -1}) {
        if (covered[det < 0].count({b, d})) continue;
        Matrix3d dst = basis(mol.x[b], mol.x[d]);
        if (det < 0) dst.col(2) = -dst.col(2);
        Matrix3d g = dst * src.transpose();
        Match m = match(mol, g, loose);
        for (int pass = 0; pass < 2 && m.ok; ++pass) {
          g = fit(mol, m.perm, det);
          m = match(mol, g, pass == 0 ? loose : tol);
        }
        if (!m.ok || !seen.insert({det, m.perm}).second) continue;
        covered[det < 0].insert({m.perm[a], m.perm[c]});
        found.push_back({g, m.perm, det, m.deviation});
      }
    }
  }
  return found;
}

// What the found operations say: rotation axes with their highest order, mirror planes,
// inversion and improper axes.
struct Census {
  struct Axis {
    Vector3d u;
    int order = 0;
  };
  std::vector<Axis> axes;
  std::vector<Vector3d> mirrors;
  std::vector<Axis> impropers;  // improper rotations other than mirrors and inversion
  bool inversion = false;
};

Census take_census(const std::vector<Found>& ops) {
  Census c;
  for (const Found& f : ops) {
    const int p = perm_order(f.perm);
    // A planar molecule maps the same way under an operation and under it times the
    // molecular plane, so the operation's order is the permutation's or twice it.
    const int order = (power(f.g, p) - Matrix3d::Identity()).norm() < 1.0 ? p : 2 * p;
    if (f.det > 0) {
      if (order == 1) continue;
      const Vector3d u = rotation_axis(f.g);
      auto it = std::find_if(c.axes.begin(), c.axes.end(), [&u](const Census::Axis& a) {
        return std::fabs(a.u.dot(u)) >= parallel_cos;
      });
      if (it == c.axes.end())
        c.axes.push_back({u, order});
      else
        it->order = std::max(it->order, order);
    } else if (order == 2) {
      // Of order 2 an improper operation is the inversion (trace -3) or a mirror (trace 1).
      if (f.g.trace() < -1)
        c.inversion = true;
      else
        c.mirrors.push_back(rotation_axis(-f.g));
    } else {
      c.impropers.push_back({rotation_axis(-f.g), order});
    }
  }
  return c;
}

// A classification to be tried: symbol, frame and the group in that frame, given either by
// generators (cubic and icosahedral groups) or, for the axial groups, as the powers of one
// operation times a few others, so that a group of any order is listed without a search.
struct Candidate {
  std::string symbol;
  Matrix3d frame;
  std::vector<Matrix3d> generators;
  Matrix3d turn = Matrix3d::Identity();
  int turns = 0;  // 0: the group is spanned by the generators
  std::vector<Matrix3d> cosets{Matrix3d::Identity()};
};

Candidate axial(std::string symbol, const Matrix3d& frame, const Matrix3d& turn, int turns,
                std::vector<Matrix3d> cosets = {Matrix3d::Identity()}) {
  Candidate k{std::move(symbol), frame, {}, turn, turns, std::move(cosets)};
  return k;
}

Matrix3d rot_z(double angle) {
  return Eigen::AngleAxisd(angle, Vector3d::UnitZ()).toRotationMatrix();
}
Matrix3d mirror(const Vector3d& normal) {
  const Vector3d u = normal.normalized();
  return Matrix3d::Identity() - 2 * u * u.transpose();
}

Matrix3d right_handed(Matrix3d f) {
  if (f.determinant() < 0) f.col(2) = -f.col(2);
  return f;
}

// Frame with z along `z` and x toward the part of `hint` perpendicular to it.
Matrix3d axial_frame(const Vector3d& z, const Vector3d& hint) {
  const Vector3d ez = z.normalized();
  Vector3d ex = hint - hint.dot(ez) * ez;
  if (ex.norm() < 1e-6) {
    ex = std::fabs(ez.x()) < 0.9 ? Vector3d::UnitX() : Vector3d::UnitY();
    ex -= ex.dot(ez) * ez;
  }
  ex.normalize();
  Matrix3d f;
  f.col(0) = ex;
  f.col(1) = ez.cross(ex);
  f.col(2) = ez;
  return f;
}

// Direction of the first atom (input order) that lies well away from the axis z.
Vector3d off_axis_atom(const Mol& mol, const Vector3d& z) {
  const Vector3d ez = z.normalized();
  double best = 0;
  for (const auto& p : mol.x) best = std::max(best, (p - p.dot(ez) * ez).norm());
  for (const auto& p : mol.x)
    if ((p - p.dot(ez) * ez).norm() >= 0.5 * best && best > 1e-9) return p;
  return Vector3d::UnitX();
}

// Principal axes of inertia, smallest moment first (z along the largest).
Matrix3d inertia_frame(const Mol& mol) {
  Matrix3d t = Matrix3d::Zero();
  double total = std::accumulate(mol.mass.begin(), mol.mass.end(), 0.0);
  for (int i = 0; i < mol.size(); ++i) {
    const double m = total > 0 ? mol.mass[i] : 1.0;
    const Vector3d& p = mol.x[i];
    t += m * (p.squaredNorm() * Matrix3d::Identity() - p * p.transpose());
  }
  const Eigen::SelfAdjointEigenSolver<Matrix3d> es(t);
  return right_handed(es.eigenvectors());
}

// Three mutually perpendicular axes among those of the given order, as a right-handed frame.
std::optional<Matrix3d> orthogonal_triple(const Census& c, int order) {
  std::vector<Vector3d> list;
  for (const auto& a : c.axes)
    if (a.order == order) list.push_back(a.u);
  auto perp = [](const Vector3d& u, const Vector3d& v) {
    return std::fabs(u.dot(v)) < perpendicular_cos;
  };
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      for (size_t k = j + 1; k < list.size(); ++k)
        if (perp(list[i], list[j]) && perp(list[i], list[k]) && perp(list[j], list[k])) {
          Matrix3d m;
          m << list[i], list[j], list[k];
          const Eigen::JacobiSVD<Matrix3d> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
          return right_handed(svd.matrixU() * svd.matrixV().transpose());
        }
  return std::nullopt;
}

std::vector<Candidate> classify(const std::vector<Found>& ops, const Mol& mol, double tol) {
  const Census c = take_census(ops);
  const Matrix3d inv = -Matrix3d::Identity();
  const bool any_mirror = !c.mirrors.empty();

  int high = 0, top = 0;
  for (const auto& a : c.axes) {
    if (a.order >= 3) ++high;
    top = std::max(top, a.order);
  }
  if (high >= 2) {
    // Cubic and icosahedral groups, in a frame of three perpendicular two- or fourfold axes.
    Matrix3d c2z = Vector3d(-1, -1, 1).asDiagonal(), c2x = Vector3d(1, -1, -1).asDiagonal();
    Matrix3d c3;
    c3 << 0, 0, 1, 1, 0, 0, 0, 1, 0;  // about (1, 1, 1): x to y to z
    const bool has5 =
        std::any_of(c.axes.begin(), c.axes.end(), [](auto& a) { return a.order == 5; });
    const bool has4 =
        std::any_of(c.axes.begin(), c.axes.end(), [](auto& a) { return a.order == 4; });
    if (has5) {
      const auto f = orthogonal_triple(c, 2);
      if (!f) return {};
      const double phi = (1 + std::sqrt(5.0)) / 2;
      const bool full = c.inversion || any_mirror;
      std::vector<Candidate> out;
      // The two icosahedra that share the frame's twofold and threefold axes.
      for (const Vector3d& v : {Vector3d(0, 1, phi), Vector3d(0, phi, 1)}) {
        Candidate k{full ? "Ih" : "I", *f, {c2z, c2x, c3}};
        k.generators.push_back(Eigen::AngleAxisd(2 * pi / 5, v.normalized()).toRotationMatrix());
        if (full) k.generators.push_back(inv);
        out.push_back(k);
      }
      return out;
    }
    if (has4) {
      const auto f = orthogonal_triple(c, 4);
      if (!f) return {};
      Candidate k{"O", *f, {rot_z(pi / 2), c3}};
      if (c.inversion || any_mirror) {
        k.symbol = "Oh";
        k.generators.push_back(inv);
      }
      return {k};
    }
    const auto f = orthogonal_triple(c, 2);
    if (!f) return {};
    Candidate k{"T", *f, {c2z, c2x, c3}};
    if (c.inversion) {
      k.symbol = "Th";
      k.generators.push_back(inv);
    } else if (any_mirror) {
      k.symbol = "Td";
      k.generators.push_back(mirror(Vector3d(1, -1, 0)));
    }
    return {k};
  }

  if (!c.axes.empty()) {
    // The principal axis has the highest order; among twofold axes the one that carries a
    // fourfold improper axis (D2d, S4).
    auto coaxial_improper = [&c](const Vector3d& u, int order) {
      return std::any_of(c.impropers.begin(), c.impropers.end(), [&](const Census::Axis& s) {
        return s.order == order && std::fabs(s.u.dot(u)) >= parallel_cos;
      });
    };
    const Census::Axis* principal = nullptr;
    for (const auto& a : c.axes) {
      if (a.order != top) continue;
      if (!principal ||
          (!coaxial_improper(principal->u, 2 * top) && coaxial_improper(a.u, 2 * top)))
        principal = &a;
    }
    const int n = top;
    const Vector3d z = principal->u;
    const Census::Axis* perp_c2 = nullptr;
    for (const auto& a : c.axes)
      if (&a != principal && a.order % 2 == 0 && std::fabs(a.u.dot(z)) < perpendicular_cos) {
        perp_c2 = &a;
        break;
      }
    const bool sigma_h = std::any_of(c.mirrors.begin(), c.mirrors.end(), [&z](const Vector3d& m) {
      return std::fabs(m.dot(z)) >= parallel_cos;
    });
    // Of the mirrors that contain the axis, the one whose plane holds most atoms.
    const Vector3d* sigma_v = nullptr;
    int in_plane_best = -1;
    for (const auto& m : c.mirrors) {
      if (std::fabs(m.dot(z)) >= perpendicular_cos) continue;
      int in_plane = 0;
      for (const auto& p : mol.x)
        if (std::fabs(p.dot(m)) <= tol / 2) ++in_plane;
      if (in_plane > in_plane_best) {
        in_plane_best = in_plane;
        sigma_v = &m;
      }
    }
    const std::string num = std::to_string(n);
    const Matrix3d cn = rot_z(2 * pi / n);
    const Matrix3d sh = Vector3d(1, 1, -1).asDiagonal();
    const Matrix3d s2n = sh * rot_z(pi / n);
    const Matrix3d c2x = Vector3d(1, -1, -1).asDiagonal();
    if (perp_c2) {
      const Matrix3d f = axial_frame(z, perp_c2->u);
      if (sigma_h)
        return {axial("D" + num + "h", f, cn, n, {Matrix3d::Identity(), c2x, sh, c2x * sh})};
      // Dnd: the powers of S2n, alone and times the twofold axis x; the diagonal mirrors then
      // bisect the angles between neighbouring twofold axes.
      if (sigma_v) return {axial("D" + num + "d", f, s2n, 2 * n, {Matrix3d::Identity(), c2x})};
      return {axial("D" + num, f, cn, n, {Matrix3d::Identity(), c2x})};
    }
    const Matrix3d hint = axial_frame(z, off_axis_atom(mol, z));
    if (sigma_h) return {axial("C" + num + "h", hint, cn, n, {Matrix3d::Identity(), sh})};
    if (sigma_v) {
      const Matrix3d sx = Vector3d(-1, 1, 1).asDiagonal();
      return {axial("C" + num + "v", axial_frame(z, *sigma_v), cn, n, {Matrix3d::Identity(), sx})};
    }
    if (coaxial_improper(z, 2 * n)) return {axial("S" + std::to_string(2 * n), hint, s2n, 2 * n)};
    return {axial("C" + num, hint, cn, n)};
  }

  if (any_mirror) {
    const Vector3d& z = c.mirrors.front();
    return {axial("Cs", axial_frame(z, off_axis_atom(mol, z)), Vector3d(1, 1, -1).asDiagonal(), 2)};
  }
  if (c.inversion) return {axial("Ci", inertia_frame(mol), inv, 2)};
  return {axial("C1", inertia_frame(mol), Matrix3d::Identity(), 1)};
}

bool same(const Matrix3d& a, const Matrix3d& b) { return (a - b).cwiseAbs().maxCoeff() < 1e-6; }

// The group the generators span; empty when it would exceed the cubic and icosahedral groups.
std::vector<Matrix3d> closure(const std::vector<Matrix3d>& generators) {
  std::vector<Matrix3d> group{Matrix3d::Identity()};
  for (size_t i = 0; i < group.size(); ++i) {
    for (const Matrix3d& g : generators) {
      const Matrix3d p = g * group[i];
      if (std::none_of(group.begin(), group.end(),
                       [&p](const Matrix3d& q) { return same(p, q); })) {
        if (group.size() == max_group_order) return {};
        group.push_back(p);
      }
    }
  }
  return group;
}

// Average of each atom's images: atom i becomes the mean over g of g^-1 applied to the atom
// that g takes i to. When the mappings compose as the operations do, the result carries the
// group's symmetry. The first atom of each set of equivalent atoms keeps its mean and the others
// are its images, so that mirror partners come out as exact mirror images.
std::vector<Vector3d> symmetrise(const Mol& mol, const std::vector<Matrix3d>& group,
                                 const std::vector<Match>& maps) {
  const size_t n = mol.x.size();
  std::vector<Vector3d> mean(n, Vector3d::Zero());
  for (size_t k = 0; k < group.size(); ++k)
    for (size_t i = 0; i < n; ++i) mean[i] += group[k].transpose() * mol.x[maps[k].perm[i]];
  for (auto& p : mean) p /= static_cast<double>(group.size());
  std::vector<Vector3d> s(n);
  std::vector<char> done(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (done[i]) continue;
    for (size_t k = 0; k < group.size(); ++k) {
      const auto j = static_cast<size_t>(maps[k].perm[i]);
      if (done[j]) continue;
      s[j] = j == i ? mean[i] : Vector3d(group[k] * mean[i]);
      done[j] = 1;
    }
  }
  return s;
}

struct Outcome {
  Matrix3d frame;
  std::vector<Matrix3d> group;
  std::vector<Match> maps;
  std::vector<Vector3d> s;
  double worst = 0;  // largest deviation of any operation
};

// Tries a classification: the frame is turned until the molecule best fits its symmetrised
// form, then every operation of the ideal group must map the molecule within the tolerance.
std::optional<Outcome> evaluate(const Mol& mol, const Candidate& k, double tol) {
  Outcome out;
  out.group = k.turns == 0 ? closure(k.generators) : std::vector<Matrix3d>{};
  Matrix3d power_k = Matrix3d::Identity();
  for (int t = 0; t < k.turns; ++t, power_k = k.turn * power_k)
    for (const Matrix3d& s : k.cosets) out.group.push_back(power_k * s);
  if (out.group.empty()) return std::nullopt;
  out.frame = k.frame;
  constexpr int refinements = 3;
  bool settled = false;
  for (int pass = 0;; ++pass) {
    const bool last = settled || pass == refinements;
    const Mol y = mol.in_frame(out.frame);
    out.maps.clear();
    out.worst = 0;
    for (const Matrix3d& g : out.group) {
      out.maps.push_back(match(y, g, last ? tol : 2 * tol));
      if (!out.maps.back().ok) return std::nullopt;
      out.worst = std::max(out.worst, out.maps.back().deviation);
    }
    out.s = symmetrise(y, out.group, out.maps);
    if (last) {
      // The mappings must compose like the operations, or the average is not symmetric.
      const double scale = 1e-7 * (1 + *std::max_element(y.r.begin(), y.r.end()));
      for (size_t k2 = 0; k2 < out.group.size(); ++k2)
        for (int i = 0; i < y.size(); ++i)
          if ((out.group[k2] * out.s[i] - out.s[out.maps[k2].perm[i]]).norm() > scale)
            return std::nullopt;
      return out;
    }
    const Matrix3d q = best_rotation(out.s, y.x);
    settled = (q - Matrix3d::Identity()).norm() < 1e-12;
    out.frame = out.frame * q;
  }
}

std::string operation_name(const Matrix3d& g) {
  int order = 1;
  for (Matrix3d p = g; order < 100000 && !same(p, Matrix3d::Identity()); p = g * p) ++order;
  if (g.determinant() > 0) return order == 1 ? "E" : "C" + std::to_string(order);
  if (same(g, -Matrix3d::Identity())) return "i";
  if (order == 2) return "sigma";
  // S_m of order m; an S_n with n odd has order 2n and holds the plane instead of inversion.
  if (order % 4 == 0 || same(power(g, order / 2), -Matrix3d::Identity()))
    return "S" + std::to_string(order);
  return "S" + std::to_string(order / 2);
}

Operation describe(const Matrix3d& g, double deviation) {
  Operation op;
  op.name = operation_name(g);
  op.m = g;
  op.deviation = deviation;
  op.axis = Vector3d::Zero();
  if (op.name == "E" || op.name == "i") return op;
  op.axis = g.determinant() > 0 ? rotation_axis(g) : rotation_axis(-g);
  return op;
}

// Rank for the listing: E, rotations by falling order, i, mirrors, improper rotations.
int rank(const Operation& op) {
  if (op.name == "E") return 0;
  if (op.name[0] == 'C') return 1000 - std::stoi(op.name.substr(1));
  if (op.name == "i") return 2000;
  if (op.name == "sigma") return 3000;
  return 4000 + std::stoi(op.name.substr(1));
}

}  // namespace

std::string element_key(const std::string& label) {
  std::string l = label;
  l.resize(4, ' ');
  if (l.compare(0, 3, "CEN") == 0) return "CEN";
  std::string key;
  key += static_cast<char>(std::toupper(static_cast<unsigned char>(l[0])));
  if (l[1] >= ':') key += static_cast<char>(std::tolower(static_cast<unsigned char>(l[1])));
  return key;
}

double atomic_mass(const std::string& key) {
  for (const auto& e : mass_table)
    if (key == e.key) return e.mass;
  return 0;
}

Result find_point_group(const std::vector<Atom>& atoms, double tolerance, double set_tolerance) {
  Result res;
  Mol mol;
  std::vector<std::string> keys;
  double total = 0;
  Vector3d weighted = Vector3d::Zero(), plain = Vector3d::Zero();
  for (const Atom& a : atoms) {
    const std::string key = element_key(a.label);
    auto it = std::find(keys.begin(), keys.end(), key);
    mol.kind.push_back(static_cast<int>(it - keys.begin()));
    if (it == keys.end()) keys.push_back(key);
    const Vector3d p(a.x, a.y, a.z);
    mol.x.push_back(p);
    mol.mass.push_back(atomic_mass(key));
    total += mol.mass.back();
    weighted += mol.mass.back() * p;
    plain += p;
  }
  // Without a known mass (centroids only) the plain centre serves.
  res.centre = total > 0 ? Vector3d(weighted / total) : Vector3d(plain / mol.size());
  for (auto& p : mol.x) p -= res.centre;
  mol.index();

  // Linear: every atom within half the tolerance of the line through the centre along which
  // the atoms spread most (a half turn about the line moves an atom twice its distance).
  Matrix3d scatter = Matrix3d::Zero();
  for (const auto& p : mol.x) scatter += p * p.transpose();
  const Eigen::SelfAdjointEigenSolver<Matrix3d> es(scatter);
  const Vector3d line = es.eigenvectors().col(2);
  const bool linear = std::all_of(mol.x.begin(), mol.x.end(), [&](const Vector3d& p) {
    return (p - p.dot(line) * line).norm() <= tolerance / 2;
  });
  if (linear) {
    res.linear = true;
    res.frame = axial_frame(line, es.eigenvectors().col(0));
    const Mol y = mol.in_frame(res.frame);
    const Match inv = match(y, -Matrix3d::Identity(), tolerance);
    res.symbol = inv.ok ? "D(inf)h" : "C(inf)v";
    res.operations.push_back(describe(Matrix3d::Identity(), 0));
    if (inv.ok) res.operations.push_back(describe(-Matrix3d::Identity(), inv.deviation));
    for (int i = 0; i < y.size(); ++i) {
      const double z = inv.ok ? (y.x[i].z() - y.x[inv.perm[i]].z()) / 2 : y.x[i].z();
      res.symmetrised.emplace_back(0, 0, std::fabs(z) < 1e-9 ? 0.0 : z);
      res.displacement = std::max(res.displacement, (res.symmetrised.back() - y.x[i]).norm());
    }
    return res;
  }

  std::vector<Found> found = find_operations(mol, tolerance, set_tolerance);
  for (;;) {
    std::optional<Outcome> best;
    std::string symbol;
    for (const Candidate& k : classify(found, mol, tolerance)) {
      auto out = evaluate(mol, k, tolerance);
      if (out && (!best || out->worst < best->worst)) {
        best = std::move(out);
        symbol = k.symbol;
      }
    }
    if (best) {
      res.symbol = symbol;
      res.frame = best->frame;
      const Mol y = mol.in_frame(best->frame);
      for (size_t k = 0; k < best->group.size(); ++k)
        res.operations.push_back(describe(best->group[k], best->maps[k].deviation));
      std::stable_sort(res.operations.begin(), res.operations.end(),
                       [](const Operation& a, const Operation& b) { return rank(a) < rank(b); });
      res.symmetrised = best->s;
      // Rounding noise on symmetry elements would print as -0.000000.
      for (auto& p : res.symmetrised)
        for (int k = 0; k < 3; ++k)
          if (std::fabs(p[k]) < 1e-9) p[k] = 0;
      for (int i = 0; i < y.size(); ++i)
        res.displacement = std::max(res.displacement, (best->s[i] - y.x[i]).norm());
      return res;
    }
    // The operations found do not make up a group within the tolerance: give up the one that
    // fits worst and classify again. The identity alone always gives C1.
    if (found.size() < 2) return res;  // not reached: C1 always fits
    auto worst =
        std::max_element(found.begin() + 1, found.end(),
                         [](const Found& a, const Found& b) { return a.deviation < b.deviation; });
    found.erase(worst);
  }
}

}  // namespace symmol
