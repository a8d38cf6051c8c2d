#pragma once
// The Fourier map program: the density map file pppdens.AGL becomes PPTEST.FOU, the grid file of
// an outside map viewer (a header, the grid section by section, the atom list).
#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace fovrik {

constexpr int max_atoms = 2000;
constexpr long long max_grid_values = 2097152;

struct Atom {
  std::string name;  // columns 1-4 of the atom record, blank padded
  float x = 0, y = 0, z = 0;
};

struct Map {
  bool firefly = false;         // "Fire" in columns 26-29 of a header record
  std::array<float, 3> step{};  // dx, dy, dz
  std::array<float, 6> box{};   // minimum and maximum of x, then of y, then of z
  std::vector<Atom> atoms;
  std::vector<float> values;  // in the order of the value records
};

// Reads a density map file: the header up to "REM MIN", the atom records, then one value per
// record up to "HKLF 4" (a map without value records ends at "HKLF 4" after its atoms). False with
// a message (line number given) when the file ends early, a number cannot be read or is not
// finite or does not fit the F15.8 fields of the Fourier map file (its viewer reads them by
// columns), or the atoms or values exceed max_atoms or max_grid_values.
bool read_map(std::istream& in, Map& map, std::string& error);

// Points along one axis: NINT((maximum - minimum) / step) + 1, the quotient in single
// precision, halves away from zero.
long long grid_count(float minimum, float maximum, float step);

// The atom name as the Fourier map file carries it: characters 2-4 below 'A' become blanks.
std::string atom_name(std::string_view name);

// The text of PPTEST.FOU; false with a message when the box and steps give no grid or a grid
// larger than max_grid_values.
bool fou_text(const Map& map, std::string& text, std::string& error);

// The program in `folder` (empty: the current folder): pppdens.AGL to PPTEST.FOU. 0 when the
// file is written; 1 with a one-line message on err and PPTEST.FOU untouched otherwise.
int run(const std::string& folder, std::ostream& err);

}  // namespace fovrik
