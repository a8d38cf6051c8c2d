/*
 * Evaluates Slater-type functions, and an orbital or density built from them, on a cubic grid by
 * direct summation. prepare_basis must run first: it sets each atom's exponents, factors and
 * offset, and the offsets give every function its place in one running list that also indexes V
 * and P. For each point evaluate_basis_grid has atom_functions fill that list and then sums over
 * it, and evaluate_reference gathers the planes into a cube.
 */
#include "tools/korvup/basis.h"

#include <cmath>

namespace korvup {

namespace {

// sqrt((2n)!) for n = 1 to 10.
const double* sqrt_even_factorials() {
  // Built once, on the first call; t is static as well, so the returned pointer stays valid.
  static const auto table = [] {
    static double t[11] = {};
    double f = 1;
    for (int n = 1; n <= 10; ++n) {
      // f steps from (2n - 2)! to (2n)!: 2, then 2 * 3 * 4 = 24. Entry 0 stays 0 and must not be
      // used as a divisor, so n has to lie in 1 to 10.
      f *= (2.0 * n - 1) * (2.0 * n);
      t[n] = std::sqrt(f);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::vector<AtomBasis> prepare_basis(const OrbitalData& d) {
  const double* sf = sqrt_even_factorials();
  std::vector<AtomBasis> atoms(d.NATOMS);
  int offset = 0;
  for (int i = 0; i < d.NATOMS; ++i) {
    AtomBasis& a = atoms[i];
    a.x = d.xyz[i][0];
    a.y = d.xyz[i][1];
    a.z = d.xyz[i][2];
    a.n = d.n[i];
    // The d functions of the fourth to seventh rows belong to the shell below.
    a.nd = a.n > 3 ? a.n - 1 : a.n;
    a.count = d.last[i] - d.first[i] + 1;
    // Counts of 4, 1 and 9 give offsets 0, 4 and 5.
    a.offset = offset;
    offset += a.count;
    // Exponents per bohr to per angstrom.
    a.zs = d.zeta_s[i] / 0.529167;
    a.zp = d.zeta_p[i] / 0.529167;
    a.zd = d.zeta_d[i] / 0.529167;
    // The angular factors and 2.01 are single-precision constants: the cubes other tools
    // compare against were made with exactly these values.
    const int kd = static_cast<int>(2.01f * static_cast<float>(a.nd)) / 2;
    a.Ns = std::pow(2 * a.zs, a.n + 0.5) / sf[a.n] * 0.282095f;
    a.Np = std::pow(2 * a.zp, a.n + 0.5) / sf[a.n] * 0.4886f;
    // kd comes out equal to nd: for nd = 3, 6.03 is cut to 6 and halved to 3.
    a.Nd = std::pow(2 * a.zd, a.nd + 0.5) / sf[kd] * 1.092547f;
  }
  return atoms;
}

int basis_count(const std::vector<AtomBasis>& atoms) {
  // Holds because offsets grow in atom order: the last atom at offset 5 with 9 functions makes 14.
  return atoms.empty() ? 0 : atoms.back().offset + atoms.back().count;
}

void atom_functions(const AtomBasis& a, double dx, double dy, double dz, double* out) {
  const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Handled apart because the powers n - 2 and nd - 3 below can be negative, which would divide by
  // zero.
  if (r == 0) {
    out[0] = a.n == 1 ? a.Ns : 0.0;
    for (int f = 1; f < a.count; ++f) out[f] = 0;
    return;
  }
  out[0] = a.Ns * ipow(r, a.n - 1) * std::exp(-a.zs * r);
  if (a.count == 1) return;
  // One power of r less than for s, since dx, dy or dz supplies it; the d functions leave two to
  // their quadratic factors.
  const double rp = a.Np * ipow(r, a.n - 2) * std::exp(-a.zp * r);
  double v[9];
  v[1] = dx * rp;
  v[2] = dy * rp;
  v[3] = dz * rp;
  if (a.count > 4) {
    const double rd = a.Nd * ipow(r, a.nd - 3) * std::exp(-a.zd * r);
    v[4] = (dx * dx - dy * dy) * 0.5 * rd;
    v[5] = (2 * dz * dz - dx * dx - dy * dy) * 0.2886751346 * rd;
    v[6] = dx * dy * rd;
    v[7] = dx * dz * rd;
    v[8] = dy * dz * rd;
  }
  // Copies just the functions the atom has; writing more would run into the next atom's part of
  // the list.
  for (int f = 1; f < a.count; ++f) out[f] = v[f];
}

void evaluate_basis_grid(int k, const GridSpec& g, std::vector<float>& plane, const Field& f,
                         const std::vector<AtomBasis>& atoms) {
  const int N = g.N;
  const int M = basis_count(atoms);
  std::vector<double> phi(M);
  plane.assign(static_cast<size_t>(N) * N, 0.0f);
  const double z = g.z(k);
  for (int j = 1; j <= N; ++j) {
    const double x = g.x(j);
    for (int i = 1; i <= N; ++i) {
      const double y = g.y(i);
      for (const AtomBasis& a : atoms) atom_functions(a, x - a.x, y - a.y, z - a.z, &phi[a.offset]);
      double value = 0;
      if (f.IPSI > 0) {
        for (int b = 0; b < M; ++b) value += f.V[b] * phi[b];
      } else {
        // Each pair once: 2 (sum over q < p of P(p, q) phi(p) phi(q) + 0.5 sum of P(p, p)
        // phi(p)^2).
        double off = 0, diag = 0;
        for (int p = 0; p < M; ++p) {
          // Reads only the lower triangle, so P must be symmetric. With two functions of value 1
          // and P all ones, off = 1 and diag = 2 give 4, the full double sum.
          for (int q = 0; q < p; ++q) off += f.P(p, q) * phi[p] * phi[q];
          diag += f.P(p, p) * phi[p] * phi[p];
        }
        value = 2 * (off + 0.5 * diag);
      }
      plane[(i - 1) + static_cast<size_t>(j - 1) * N] = static_cast<float>(value);
    }
  }
}

std::vector<float> evaluate_reference(const GridSpec& g, const Field& f,
                                      const std::vector<AtomBasis>& atoms) {
  std::vector<float> cube(g.points());
  std::vector<float> plane;
  for (int k = g.N; k >= 1; --k) {
    evaluate_basis_grid(k, g, plane, f, atoms);
    // The plane has y fastest, the cube z fastest, so the values of one plane land N apart.
    for (int j = 1; j <= g.N; ++j)
      for (int i = 1; i <= g.N; ++i)
        cube[g.index(i, j, k)] = plane[(i - 1) + static_cast<size_t>(j - 1) * g.N];
  }
  return cube;
}

}  // namespace korvup
