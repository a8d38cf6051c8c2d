#pragma once
// The inputs of korvup: the density-grid request pppdens.KEW and the MOPAC graphics file
// graph.dat (atoms, Slater exponents, orbital coefficients and their transformation block).
#include <Eigen/Core>

#include <array>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvup {

constexpr int max_atoms = 200;   // atoms of graph.dat
constexpr int max_basis = 500;   // basis functions, and molecular orbitals
constexpr int max_points = 128;  // grid points along each axis
constexpr int max_z = 118;       // atomic numbers with a place in the periodic table
constexpr double max_coordinate = 1e6;  // angstrom, either way from the origin

// A failure that ends the run: one line for standard error, no cube file written.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// pppdens.KEW: one list-directed record of seven integers.
struct Request {
  int S = 0;          // 10000 + orbital (10000: total density); 1: HOMO; other values: density
  int grid_size = 0;  // read, not used
  int one = 0;        // read, not used
  int N = 0;          // grid points along each axis
  int L = 0;          // < 0: transformation block stored as a lower triangle
  int kind = 0;       // plot kind, read, not used
  int A = 0;          // lines of pppdens.atl copied into the cube
};

// Reads the request; Failure when the file is missing or short, or N is outside 2..128.
Request read_request(const std::string& path);

// The orbital data of one graphics file. Atom arrays and matrices are 0-based: atom a of the
// file is index a - 1, basis function i is row i - 1.
struct OrbitalData {
  int NATOMS = 0, NORBS = 0, NELECS = 0;
  int F = 0;  // != 0: d exponents scaled by 0.4; == 1: orbitals numbered from the other end
  int R = 0;  // orbital count of that reversed numbering
  std::vector<std::array<double, 3>> xyz;      // angstrom
  std::vector<int> last, first;                // basis-function range of each atom, as stored
  std::vector<double> zeta_s, zeta_p, zeta_d;  // per bohr, as read (zeta_d scaled when F != 0)
  std::vector<int> Z, n;                       // atomic number and principal quantum number
  Eigen::MatrixXd c;  // c(i, m): basis function i in orbital m, after the transformation
  // What a MOPAC 2016 graphics file may hold after its inverse block: the occupation of each
  // orbital of c (empty when the file has none), and the second set of a UHF run with its
  // occupations, transformed as c is (empty when the file holds one set).
  std::vector<double> occ;
  std::vector<double> occ_beta;
  Eigen::MatrixXd c_beta;
};

// Principal quantum number of the valence shell of element Z (1..118), 0 outside the table.
int principal_quantum_number(int Z);

// Reads graph.dat from `in` (named `name` in messages); L < 0 selects the lower-triangle
// layout of the transformation block, after which the occupations and the second set are read
// when the file goes on. Capacities, basis counts and atomic numbers are checked
// here; any bad or short record, or a number that is not finite, throws Failure naming the
// line.
OrbitalData read_orbital_data(std::istream& in, int L, const std::string& name = "graph.dat");

}  // namespace korvup
