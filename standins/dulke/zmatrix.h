#pragma once
// The Z-matrix converter: the atoms that the modeller's "Write Z-matrix fhz" leaves in
// dulke.fhz become a Z-matrix (distances, angles and dihedrals to earlier atoms) in a text file
// beside the job, <job>_zmat.txt, which the modeller opens in the text viewer.
#include <iosfwd>
#include <string>
#include <vector>

namespace dulke {

constexpr int max_atoms = 2500;

struct Atom {
  std::string symbol;  // one or two letters
  double x = 0, y = 0, z = 0;
};
struct Molecule {
  std::string title;  // the job name
  std::vector<Atom> atoms;
};

// dulke.fhz:
//   "ethanol"                                 the job name
//   "C   -0.0474   0.5535   0.0000"           one atom a line, (A2,A1,3F9.4)
// Coordinates are read by columns (4-12, 13-21, 22-30), since full nine-column fields run
// together. Blank lines are skipped. False with a one-line message (file and line) on bad
// input, a coordinate that is not finite or lies beyond 1e6 A, two atoms at one place (closer
// than 0.5e-4 A), no atoms or more than max_atoms.
bool read_fhz(std::istream& in, Molecule& m, std::string& error);

// One row per atom: reference atoms (1-based) and values. Atom 1 has none, atom 2 a distance,
// atom 3 a distance and an angle, every later atom also a dihedral.
struct Row {
  int a = 0, b = 0, c = 0;
  double distance = 0, angle = 0, dihedral = 0;
};
// The distance reference is the nearest earlier atom, the angle reference the earlier atom
// nearest to it that is not in line with the two, and the dihedral reference likewise for the
// angle reference; in a linear chain the dihedral is 0.
std::vector<Row> zmatrix(const std::vector<Atom>& atoms);

// The file's lines: a title line, a blank line, then per atom its symbol and the references
// with their values (distances in Angstrom to 5 decimals, angles in degrees to 4).
std::vector<std::string> zmatrix_lines(const Molecule& m, const std::vector<Row>& rows);

// The output name for a title: "<title>_zmat.txt", or "dulke_zmat.txt" when the title is empty
// or would name another folder.
std::string output_name(const std::string& title);

// The program: dulke.fhz of the current folder in, the Z-matrix file out. 0 when written, 1 with
// a one-line message on err.
int run(std::ostream& err);

}  // namespace dulke
