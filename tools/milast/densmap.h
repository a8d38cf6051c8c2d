#pragma once
// The density map program: the $CUBE group of a Firefly punch file (PUNCH) and the grid request
// pppdens.KEW become the density map file pppdens.AGL and its bond list pppdens.BGL, which the
// viewer shows and fovrik converts.
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace milast {

constexpr float bohr = 0.529661f;               // Angstrom per bohr, as the map records it
constexpr long long max_grid_values = 2000000;  // values of one cube group held in memory
constexpr int max_bond_atoms = 200;             // the first atoms, which are bonded
constexpr int max_bonds = 8120;                 // pairs the viewer's bond list holds
constexpr int lower_points = 2000;              // map entries the threshold search aims above
constexpr int max_element = 92;                 // elements of the symbol and radius tables

// The grid request: lobe switch s (0 every grid point, else lobe outlines), a value not used,
// and the size selector (1 allows 20000 map entries, any other value 8100).
struct Request {
  int s = 0;
  int unused = 0;
  int size = 0;
  int point_limit() const { return size == 1 ? 20000 : 8100; }
};

struct Atom {
  int Z = 0;
  float x = 0, y = 0, z = 0;  // Angstrom
};

// One cube group in Angstrom; values in the group's order, x outermost and z innermost.
struct Cube {
  int nx = 0, ny = 0, nz = 0;
  float ox = 0, oy = 0, oz = 0;
  float dx = 0, dy = 0, dz = 0;
  std::vector<Atom> atoms;
  std::vector<float> values;
  long long points() const { return static_cast<long long>(nx) * ny * nz; }
};

// Two-character element symbol ("H ", "He") and bonding radius in Angstrom, Z 1 to max_element.
std::string_view symbol(int Z);
float bond_radius(int Z);

// Reads the three integers of the request (list-directed); false with a message when the
// record is missing or malformed.
bool read_request(std::istream& in, Request& request, std::string& error);

enum class Got { Ok, NoCube, Orbitals, Bad };
// Reads the first $CUBE group of a punch file, converting the origin, steps and atoms to
// Angstrom. NoCube when there is none; Orbitals when it lists more than one orbital; Bad with
// a message (line number given) for a malformed or truncated group, a number that is not
// finite, an atomic number outside 1 to max_element, more atoms than `point_limit` or more values
// than max_grid_values.
Got read_cube(std::istream& in, int point_limit, Cube& cube, std::string& error);

// Scales the values so that the largest magnitude becomes 0.95; values all zero stay as they are.
void scale(std::span<float> values);

// The lobe threshold for scaled values: from 0.02, up by 0.02 while atoms plus the points with
// |value| > t exceed `limit`, down by 0.05 while they are fewer than `lower`, until the count
// lies between. The threshold is kept in hundredths and never reaches zero; when no threshold
// gives a count in the window (a grid too small to reach `lower`, or steps that would go round
// in a circle), the answer is the lowest threshold tried whose count does not exceed `limit`.
// A grid of fewer than `lower` values is sorted once and every count taken from that sort.
float threshold_search(std::span<const float> values, int atoms, int limit,
                       int lower = lower_points);

// Grid indices (0-based, grid order) of the lobe outline at threshold t: in every z column, the
// points where it enters and leaves the regions |value| > t.
std::vector<long long> lobe_outline(const Cube& cube, float t);

// The grid indices that the map file gets: every point for s = 0, else the lobe outline at the
// searched threshold (raised by 0.02 while the outline with the atoms exceeds the limit). False
// with a message when every point is asked for and they do not fit the limit.
bool choose_points(const Cube& cube, const Request& request, std::vector<long long>& points,
                   std::string& error);

// The text of pppdens.AGL for the chosen points, with its title line and, when given, one more
// record before "FVAR" (korvu's electron count). The viewer and fovrik read the map by its
// columns and record lengths, so a number too wide for its field (a step or atom coordinate of
// 10000 Angstrom, a box bound of 1000 or -100, a lobe switch beyond I5) is not written: false
// with a message naming it.
bool map_text(const Cube& cube, const Request& request, std::span<const long long> points,
              std::string& text, std::string& error,
              std::string_view title = "TITL Orbital/Density MAP Firefly",
              std::string_view record = {});
// The text of pppdens.BGL (false with a message when the pairs exceed max_bonds).
bool bond_text(const Cube& cube, std::string& text, std::string& error);

// The program in `folder` (empty: the current folder). Old pppdens.AGL and pppdens.BGL are
// removed first, so a failed run leaves neither behind for the viewer to show as this map. 0 when
// both are written; 1 with a one-line message on err otherwise.
int run(const std::string& folder, std::ostream& err);

}  // namespace milast
