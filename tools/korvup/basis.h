#pragma once
// Slater-type basis functions of the graphics file and the cubic grid they are sampled on;
// the reference evaluator that sums them point by point, plane by plane.
#include "tools/korvup/graph.h"

#include <Eigen/Core>

#include <vector>

namespace korvup {

// One atom's share of the basis, with lengths in angstrom.
struct AtomBasis {
  double x = 0, y = 0, z = 0;
  int n = 1;       // principal quantum number of s and p
  int nd = 1;      // of the d functions: n - 1 from the fourth row on
  int count = 1;   // functions carried, 1 to 9: the first `count` of s px py pz d1..d5
  int offset = 0;  // position of its first function in the running count over the atoms
  double zs = 0, zp = 0, zd = 0;  // exponents per angstrom
  double Ns = 0, Np = 0, Nd = 0;  // normalisation with the angular factors
};

// r to an integer power, negative powers included (r > 0 then).
inline double ipow(double r, int k) {
  double p = 1;
  for (int e = k < 0 ? -k : k; e > 0; --e) p *= r;
  return k < 0 ? 1 / p : p;
}

// Converts the exponents to angstrom units and forms every atom's normalisation factors.
std::vector<AtomBasis> prepare_basis(const OrbitalData& d);
int basis_count(const std::vector<AtomBasis>& atoms);  // M: functions over all atoms

// The values of the atom's functions at offset (dx, dy, dz) from its nucleus into out[0..count).
// At the nucleus itself the p and d functions are 0 (their limit along every direction averaged),
// and s is finite.
void atom_functions(const AtomBasis& a, double dx, double dy, double dz, double* out);

// The cube: N points a side over the box of edge E around (cx, cy, cz); points on the faces.
struct GridSpec {
  int N = 2;
  double cx = 0, cy = 0, cz = 0, E = 2;
  double H() const { return E / 2; }
  double h() const { return E / (N - 1); }
  // Point (i, j, k): i the y index, j the x index, k the z index, each 1 to N.
  double x(int j) const { return cx - H() + (j - 1) * h(); }
  double y(int i) const { return cy - H() + (i - 1) * h(); }
  double z(int k) const { return cz - H() + (k - 1) * h(); }
  // Position of (i, j, k) in the values of a cube: x slowest, then y, then z.
  long long index(int i, int j, int k) const {
    return (static_cast<long long>(j - 1) * N + (i - 1)) * N + (k - 1);
  }
  long long points() const { return static_cast<long long>(N) * N * N; }
};

// What is sampled: orbital IPSI (> 0) with coefficient vector V, or the density (IPSI = 0)
// with density matrix P; both indexed by the running basis count.
struct Field {
  int IPSI = 0;
  Eigen::VectorXd V;
  Eigen::MatrixXd P;
};

// Fills plane k (plane(i, j) at (i - 1) + (j - 1) N) with the value of every point: the sum
// over the basis in double precision, rounded to single.
void evaluate_basis_grid(int k, const GridSpec& g, std::vector<float>& plane, const Field& f,
                         const std::vector<AtomBasis>& atoms);

// The whole cube, plane by plane from k = N down to 1, in cube order (GridSpec::index).
std::vector<float> evaluate_reference(const GridSpec& g, const Field& f,
                                      const std::vector<AtomBasis>& atoms);

}  // namespace korvup
