#pragma once
// Molecular flatness: the least-squares plane through the atoms of the flatness input, the
// molecule's length L (largest atom-atom distance), its height H (spread of the deviations from
// the plane), H/L, and the angles of the length direction and of the plane to the cell axes.
#include "model/arr1.h"

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace tobrel {

constexpr int max_atoms = 200;  // atoms of one molecule, not counting the three cell axes

struct Entry {
  std::string label;  // columns 1-4 of the input line, blank padded to four characters
  float x = 0, y = 0, z = 0;
};

struct Input {
  Arr1<Entry, max_atoms> atoms;
  int n = 0;                  // atoms read
  std::array<Entry, 3> axes;  // cell axes a, b, c: the last three entry lines
  float m = 0;                // minimum cell dimension; 0 when no line gives it
};

// Reads the flatness input: a line of 16 or more characters (trailing blanks aside) is an entry,
// label in columns 1-4 and x, y, z free format after it; a shorter one gives the minimum cell
// dimension. False with a one-line message (file and line) on bad input, a value that is not a
// finite number, or too many atoms.
bool read_input(std::istream& in, Input& input, std::string& error);

// The plane a*x + b*y + c*z = d.
struct Plane {
  float a = 0, b = 0, c = 0, d = 0;
};

float distb(float x1, float y1, float z1, float x2, float y2, float z2);
// Signed deviation of a point from the plane: negative when a*x + b*y + c*z exceeds d.
float dista(const Plane& p, float x, float y, float z);

// Least-squares plane through the atoms (at least three): the normal is the eigenvector of the
// smallest eigenvalue of the scatter matrix, so the fit does not depend on how the molecule is
// turned; the side it points to follows the cross products of the scatter rows (below).
Plane lsq_plane(const Input& input);

struct Result {
  Plane plane;
  int above = 0, below = 0;  // atoms of largest and smallest deviation (first of equals)
  float dev_max = 0, dev_min = 0, dev_mean = 0;
  int li = 0, lj = 0;  // the length pair, li < lj
  float L = 0, H = 0, HL = 0;
  std::array<float, 3> length_angles{};  // length direction to a, b, c, folded into -90..90
  std::array<float, 3> plane_angles{};   // plane normal to a, b, c
};

// False with a message when the atoms give no plane or no length (fewer than three atoms, all
// atoms on one point), or when coordinates near the float limit make the plane, a deviation or
// the length overflow.
bool flatness(const Input& input, Result& result, std::string& error);

// The lines of flatness.lst, without line ends. A number too wide for its field widens it.
std::vector<std::string> report_lines(const Input& input, const Result& result);

// The program: tobrel.lst to flatness.lst in the current folder. 0 when the report is written;
// 1 with a one-line message on err, and an earlier report left as it was.
int run(std::ostream& err);

}  // namespace tobrel
