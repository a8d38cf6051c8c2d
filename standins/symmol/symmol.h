#pragma once
// The point-group program: SYMMOL.INP of the current folder in; the point group (SYMMOL.OUT),
// the symmetrised coordinates (SYMMETRZ.OUT) and a listing (SYMMOL.LST) out.
#include "standins/symmol/pointgroup.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace symmol {

constexpr int max_atoms = 2500;

struct Input {
  double tolerance = 0.3;      // image to partner (Angstrom)
  double set_tolerance = 0.3;  // distances from the centre of atoms taken as equivalent
  std::vector<Atom> atoms;     // Cartesian coordinates (Angstrom)
};

// SYMMOL.INP as the modeller writes it:
//   "  1.  1.  1.  90.  90.  90."    cell a, b, c, alpha, beta, gamma
//   " 1 1 .300000 .300000"           two flags (not used) and the two tolerances
//   "C1   1  1.23456 -0.50000  0.00000"   one atom a line, "(A4,' 1',3F9.5)"
// The coordinates are fractional to the cell, so the unit cube with right angles gives them in
// Angstrom. Coordinates are read by columns (7-15, 16-24, 25-33), since a nine-column field
// can be full and run into the next. Blank lines are skipped. False with a one-line message
// (file and line) on bad input, fewer than 2 or more than max_atoms atoms, a coordinate that is
// not finite or lies beyond 1e6 A, and two atoms at one place (closer than 1e-4 A).
bool read_input(std::istream& in, Input& input, std::string& error);

// The first line of SYMMOL.OUT: the symbol in 7 columns, then the largest move on
// symmetrising (Angstrom) as F8.4.
std::string result_line(const Result& result);
// The lines of SYMMETRZ.OUT: per atom in input order the label in columns 1-4, two blanks and
// the symmetrised x, y, z in the symmetry frame; none past the result's coordinates.
std::vector<std::string> symmetrised_lines(const Input& input, const Result& result);
// The lines of SYMMOL.LST: the group, its operations with their deviations, the frame and the
// symmetrised coordinates.
std::vector<std::string> listing_lines(const Input& input, const Result& result);

// The program. Results of an earlier run are removed first; 0 when all three files are
// written, 1 with a one-line message on err and no result files left behind.
int run(std::ostream& err);

}  // namespace symmol
