#pragma once
// korvup: an orbital or the electron density of a MOPAC run, from pppdens.KEW, graph.dat and
// pppdens.atl, sampled on a cube and written as the Gaussian cube file mo_<n>.cub.
#include "tools/korvup/basis.h"
#include "tools/korvup/graph.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace korvup {

// The three-character file number of orbital m (0 to 999) with leading zeros: "007", "000".
std::string file_number(int m);
// The 80-character request line: " DMAT PSI" and the orbital in I4, or " DMAT  HOMO ", or " DMAT ".
std::string request_line(int S);

// The default box: centred on the middle of the atoms' bounding box, with an edge 2.0 angstrom
// longer than its widest extent; and the orbital choice IPSI from the request line.
struct Plot {
  double cx = 0, cy = 0, cz = 0, E = 2;
  int IPSI = 0;    // 0: the total density
  int number = 0;  // the orbital as requested, before any reversed numbering
};
Plot parse_plot_keywords(const std::string& line, const OrbitalData& d);
// The cube over the plot's box, N points a side.
GridSpec plot_grid(const Plot& p, int N);

// The first number at or after column `start` (1-based) of the line: optional minus sign,
// up to ten digits, optional point and up to ten decimals; 0.0 when none follows.
double next_real_in_line(std::string_view line, int start);

// Occupations: 2 for the first NELECS / 2 orbitals, 1 for the next when NELECS is odd.
std::vector<int> occupations(const OrbitalData& d);

// The values sampled: orbital IPSI of c, or the density matrix of the occupied orbitals.
Field make_field(const OrbitalData& d, int IPSI);

// What a request samples. A MOPAC 2016 graphics file (L < 0) with plot kind 1 gives the spin
// density rho_alpha - rho_beta of the two sets of a UHF run, with plot kind 2 the electron
// density of the occupied orbitals of both sets, from the occupations the file holds; Failure,
// saying why, when the file lacks the second set or the occupations. Any other request gives
// make_field(d, IPSI) (MOPAC 6's files carry their spin or density vector as the orbitals).
Field request_field(const Request& q, const OrbitalData& d, int IPSI);

// The values on the grid (evaluate_fast); Failure when any is not a finite number, as numbers of
// graph.dat too large for the grid's single precision make it.
std::vector<float> grid_values(const GridSpec& g, const Field& f,
                               const std::vector<AtomBasis>& atoms);

// The cube's origin and steps in bohr as its header writes them (single precision), and the same
// in double for messages.
struct CubeHeader {
  float origin[3] = {}, step[3] = {};
  double origin_exact[3] = {}, step_exact[3] = {};
};
CubeHeader cube_header(const GridSpec& g);

// Outside viewers read the cube by columns: Failure, naming the value, when the atom count (I5),
// an origin or step (F12.6) or a value of the short last line (F15.6) does not fit its field.
void check_cube_fields(const GridSpec& g, int A, const std::vector<float>& values);

// The cube file's text, handed to `out` piece by piece as it is formatted (a piece is valid
// during the call only); Failure before any piece when check_cube_fields refuses. `atom_lines`
// are the lines of pppdens.atl copied into it.
void write_cube(const GridSpec& g, int A, const std::vector<std::string>& atom_lines,
                const std::vector<float>& values, const std::function<void(std::string_view)>& out);
// The same text whole.
std::string cube_text(const GridSpec& g, int A, const std::vector<std::string>& atom_lines,
                      const std::vector<float>& values);

// Reads the first A lines of pppdens.atl, each cut or padded to 53 characters; Failure naming
// the line when one holds a number that is not finite.
std::vector<std::string> read_atom_lines(const std::string& path, int A);

// The program, in `folder`: 0 when the cube file is written; otherwise one line on `err`,
// no cube file written, and 1.
int korvup_main(const std::string& folder, std::ostream& err);

}  // namespace korvup
