#pragma once
// The ORCA optimisation listing converter: the final (or latest) coordinates and every
// geometry-convergence table of an optimisation listing, and for a run that has not converged a
// SHELX-style structure file of the latest coordinates.
#include <iosfwd>
#include <string>
#include <vector>

namespace quenda {

constexpr int max_atoms = 5000;
constexpr int line_width = 120;  // listing lines are read into, and tables copied at, 120 columns

struct Atom {
  std::string label;  // columns 3-4 of the coordinate line
  float x = 0, y = 0, z = 0;
};

struct Scan {
  bool optimisation = false;  // "* Geometry Optimization Run" met
  bool converged = false;     // "THE OPTIMIZATION HAS CONVERGED" met
  int natoms = 0;             // from "Number of atoms ....", 0 when absent
  int cycle = 0;              // last "GEOMETRY OPTIMIZATION CYCLE" number
  // The coordinates to write: the block after the final energy evaluation of a converged run, or
  // the last complete cycle block of one that has not converged. A block cut off by the end of
  // the listing is not taken.
  bool have_coordinates = false;
  int coordinate_cycle = 0;  // cycle of that block (the last cycle for a converged run)
  std::vector<Atom> atoms;
  // Each "|Geometry convergence|" table: its marker line and the 7 lines after it (fewer when
  // the listing ends inside it), blank padded to 120 columns.
  std::vector<std::vector<std::string>> tables;
};

// Reads a whole listing into lines cut or blank padded to 120 columns.
std::vector<std::string> read_listing(std::istream& in);

// Applies the markers to the listing and takes the coordinates and tables. False with a
// one-line message (naming `file` and the line) when a number the markers lead to is missing, or
// the atom count exceeds max_atoms.
bool scan_listing(const std::vector<std::string>& lines, const std::string& file, Scan& scan,
                  std::string& error);

// Contents of <name>.oro and <name>.ins, lines ending with '\n'.
std::string oro_text(const Scan& scan);
std::string ins_text(const std::string& name, const Scan& scan);

// The program; args are the arguments after the program name, the first the job name. A missing
// listing prints "Orca file not found" and the file name on out. 0 when the files are written; 1
// with a one-line message on err otherwise (nothing is written then).
int quenda_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quenda
