/*
 * Turns the $CUBE group of a Firefly PUNCH file into a text map of atoms and grid points,
 * pppdens.AGL, and a list of bonded atom pairs, pppdens.BGL. run reads the request and the cube,
 * scales the values, chooses grid points, formats both texts in memory and then writes them.
 * Scaling has to come before the choice, because the thresholds tried are hundredths of the scaled
 * range. Points travel as flat indices into the values, with z running fastest, then y, then x;
 * lobe_outline produces them and map_text turns them back into coordinates. The helpers report
 * failure through a return value and a message, which run prints before returning 1.
 */
#include "tools/milast/densmap.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tools/common/fields.h"
#include "tools/common/files.h"

#include <fmt/format.h>

#include <algorithm>  // std::all_of, std::min, std::minmax_element, std::sort, std::upper_bound
#include <array>
#include <cmath>  // std::fabs, std::isfinite, std::sqrt, std::lround
#include <fstream>
#include <map>
#include <numeric>  // std::iota
#include <ostream>

namespace milast {

namespace {

using textio::Rd;
using tools_common::cut80;
using tools_common::in_folder;

// clang-format off
constexpr std::array<std::string_view, max_element> symbols = {
    "H ", "He", "Li", "Be", "B ", "C ", "N ", "O ", "F ", "Ne", "Na", "Mg", "Al", "Si", "P ",
    "S ", "Cl", "Ar", "K ", "Ca", "Sc", "Ti", "V ", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y ", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I ", "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W ", "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U "};
// Entry Z - 1 belongs to element Z, in the order of symbols; bond_text compares sums of these with
// distances in angstrom, so they share that unit.
constexpr std::array<float, max_element> radii = {
    0.46f, 0.72f, 0.79f, 0.41f, 0.82f, 0.77f, 0.75f, 0.73f, 0.72f, 1.2f,  1.16f, 0.86f, 1.18f,
    1.17f, 1.06f, 1.02f, 0.99f, 1.2f,  1.52f, 1.14f, 1.44f, 1.32f, 1.25f, 1.27f, 1.46f, 1.2f,
    1.26f, 1.2f,  1.38f, 1.31f, 1.26f, 1.22f, 1.2f,  1.16f, 1.14f, 1.5f,  1.75f, 1.32f, 1.62f,
    1.48f, 1.37f, 1.45f, 1.56f, 1.26f, 1.35f, 1.31f, 1.53f, 1.48f, 1.44f, 1.41f, 1.4f,  1.36f,
    1.33f, 1.25f, 1.88f, 1.49f, 1.17f, 1.15f, 1.13f, 1.12f, 1.12f, 1.1f,  1.09f, 1.08f, 1.06f,
    1.05f, 1.04f, 1.03f, 1.02f, 1.01f, 1.0f,  1.49f, 1.38f, 1.46f, 1.59f, 1.28f, 1.37f, 1.28f,
    1.43f, 1.51f, 1.52f, 1.47f, 1.46f, 1.46f, 1.45f, 1.6f,  1.94f, 1.62f, 1.26f, 1.19f, 1.15f,
    1.59f};
// clang-format on

// Reads n (at most 6) values from one record, list-directed.
Rd read_values(std::string_view record, int n, float* v) {
  switch (n) {
  case 1: return textio::list_read(record, {&v[0]});
  case 2: return textio::list_read(record, {&v[0], &v[1]});
  case 3: return textio::list_read(record, {&v[0], &v[1], &v[2]});
  case 4: return textio::list_read(record, {&v[0], &v[1], &v[2], &v[3]});
  case 5: return textio::list_read(record, {&v[0], &v[1], &v[2], &v[3], &v[4]});
  default: return textio::list_read(record, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]});
  }
}

bool finite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

// A number outside the table makes at throw; Z = 0 wraps to a huge index and is caught too.
// read_cube lets only 1 to max_element through, so its atoms do not reach that case here or in
// bond_radius.
std::string_view symbol(int Z) { return symbols.at(static_cast<size_t>(Z - 1)); }
float bond_radius(int Z) { return radii.at(static_cast<size_t>(Z - 1)); }

bool read_request(std::istream& in, Request& request, std::string& error) {
  textio::Reader rd(in);
  if (rd.list({&request.s, &request.unused, &request.size}) != Rd::Ok) {
    error = "pppdens.KEW: cannot read the three values of the grid request";
    return false;
  }
  return true;
}

// The group, as Firefly punches it (values six to a record, 13 columns each):
//  $CUBE
//  <comment>
//  Density
//     3   -4.000000   -4.000000   -4.000000
//    20    0.400000    0.000000    0.000000
//    ...
//     8    8.000000    0.000000    0.000000    0.221665
//  0.12345E-01 0.23456E-01 ...
//  $END
// Origin, steps and atoms are in bohr.
Got read_cube(std::istream& in, int point_limit, Cube& cube, std::string& error) {
  textio::Reader rd(in);
  std::string line;
  auto bad = [&](const std::string& what) {
    error = "PUNCH line " + std::to_string(rd.line_number()) + ": " + what;
    return Got::Bad;
  };
  for (;;) {
    if (rd.line(line) != Rd::Ok) return Got::NoCube;
    cut80(line);
    if (line.size() >= 6 && line.compare(1, 5, "$CUBE") == 0) break;
  }
  if (rd.line(line) != Rd::Ok || rd.line(line) != Rd::Ok) return bad("the $CUBE group ends early");
  cut80(line);
  // The word " Orbitals" takes nine columns; text reaching past column 18 is taken as a list of
  // more than one orbital, and the group is turned down before its numbers are read.
  if (line.starts_with(" Orbitals") && textio::trimmed_length(line) > 18) return Got::Orbitals;

  int natoms = 0;
  float ox = 0, oy = 0, oz = 0, ignored = 0;
  if (rd.list({&natoms, &ox, &oy, &oz}) != Rd::Ok)
    return bad("cannot read the atom count and the origin");
  // Of each axis record only the count and the step along its own axis are kept, so the grid axes
  // are taken as parallel to x, y and z.
  if (rd.list({&cube.nx, &cube.dx}) != Rd::Ok) return bad("cannot read the x points and step");
  if (rd.list({&cube.ny, &ignored, &cube.dy}) != Rd::Ok)
    return bad("cannot read the y points and step");
  if (rd.list({&cube.nz, &ignored, &ignored, &cube.dz}) != Rd::Ok)
    return bad("cannot read the z points and step");
  if (!finite({ox, oy, oz})) return bad("the origin is not a finite number");
  if (!finite({cube.dx, cube.dy, cube.dz})) return bad("a step is not a finite number");
  if (natoms < 0) return bad("a negative atom count");
  // Atoms share the map's entries with the grid points, and the threshold loop of choose_points
  // relies on the atoms alone fitting.
  if (natoms > point_limit)
    return bad(std::to_string(natoms) + " atoms; the map holds at most " +
               std::to_string(point_limit) + " entries");
  if (cube.nx < 1 || cube.ny < 1 || cube.nz < 1) return bad("a grid without points");
  // The bound must come before the reserve below, which sets aside room for as many values as the
  // header claims.
  if (cube.nx > max_grid_values || cube.ny > max_grid_values || cube.nz > max_grid_values ||
      cube.points() > max_grid_values)
    return bad("a grid of " + std::to_string(cube.nx) + " x " + std::to_string(cube.ny) + " x " +
               std::to_string(cube.nz) + " values; at most " + std::to_string(max_grid_values) +
               " can be read");
  cube.ox = ox * bohr;
  cube.oy = oy * bohr;
  cube.oz = oz * bohr;
  cube.dx *= bohr;
  cube.dy *= bohr;
  cube.dz *= bohr;

  cube.atoms.clear();
  for (int a = 0; a < natoms; ++a) {
    // Read as a real, so that 8 and 8.0 both name oxygen; 8.5 rounds to 9, differs from it by 0.5
    // and is refused. The charge is read only to reach the coordinates.
    double z_number = 0;
    float charge = 0, x = 0, y = 0, z = 0;
    if (rd.list({&z_number, &charge, &x, &y, &z}) != Rd::Ok)
      return bad("cannot read atom " + std::to_string(a + 1));
    if (!finite({x, y, z}))
      return bad("a coordinate of atom " + std::to_string(a + 1) + " is not a finite number");
    const long Z = std::lround(z_number);
    if (Z < 1 || Z > max_element || std::fabs(z_number - static_cast<double>(Z)) > 1e-6)
      return bad(fmt::format("atomic number {:g} is not one of 1 to {}", z_number, max_element));
    cube.atoms.push_back({static_cast<int>(Z), x * bohr, y * bohr, z * bohr});
  }

  cube.values.clear();
  cube.values.reserve(static_cast<size_t>(cube.points()));
  for (;;) {
    if (rd.line(line) != Rd::Ok) return bad("the $CUBE group ends before \" $END\"");
    cut80(line);
    if (line.starts_with(" $END")) break;
    // The count comes from the width of the record: 78 columns are 6 values, 26 are 2. A line of
    // fewer than 13 columns counts as empty and is passed over.
    const int n = textio::trimmed_length(line) / 13;
    if (n == 0) continue;
    if (static_cast<long long>(cube.values.size()) + n > cube.points())
      return bad("more values than the grid of " + std::to_string(cube.points()) + " points");
    // The zeros matter on a short record: the test for finite values looks at all six entries,
    // though only the first n are kept.
    float v[6] = {};
    if (read_values(line, n, v) != Rd::Ok)
      return bad("cannot read " + std::to_string(n) + " grid values");
    if (!finite({v[0], v[1], v[2], v[3], v[4], v[5]}))
      return bad("a grid value is not a finite number");
    cube.values.insert(cube.values.end(), v, v + n);
  }
  if (static_cast<long long>(cube.values.size()) != cube.points())
    return bad(std::to_string(cube.values.size()) + " values for a grid of " +
               std::to_string(cube.points()) + " points");
  return Got::Ok;
}

// Brings the largest magnitude to 0.95 and keeps the signs: values from -0.2 to 0.1 are multiplied
// by 4.75 and become -0.95 to 0.475. The fixed thresholds of the search and the F10.5 field of the
// map rest on this range.
void scale(std::span<float> values) {
  if (values.empty()) return;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  float m = *hi;
  if (-*lo > m) m = -*lo;
  if (!(m > 0)) return;  // every value zero: nothing to scale
  const float factor = 0.95f / m;
  for (float& v : values) v *= factor;
}

// Finds a threshold at which the atoms and the points above it in magnitude number between lower
// and limit; failing that, the lowest threshold tried that does not exceed limit, or 1. The values
// must have been scaled.
float threshold_search(std::span<const float> values, int atoms, int limit, int lower) {
  // A grid smaller than the lower bound is sorted once by magnitude, and each count is then a
  // search in the sorted values; a larger grid is counted afresh at each threshold tried.
  std::vector<float> sorted;
  const bool small = static_cast<long long>(values.size()) < lower;
  if (small) {
    sorted.reserve(values.size());
    for (float v : values) sorted.push_back(std::fabs(v));
    std::sort(sorted.begin(), sorted.end());
  }
  auto above = [&](float t) -> long long {
    if (small) return sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), t);
    long long c = 0;
    for (float v : values)
      if (std::fabs(v) > t) ++c;
    return c;
  };
  // Hundredths keep the steps exact, so a threshold tried again is recognised.
  std::map<int, long long> count;
  // Steps of +2 and -5 change parity, so coming back down tries new hundredths. If 2 and 4 give
  // too many points and 6 too few, the search goes on to 1, 3 and 5; should 1 and 3 give too many
  // and 5 too few, 0 ends the loop and 0.05 is returned.
  int h = 2;
  while (h >= 1 && h <= 100 && !count.contains(h)) {
    const float t = static_cast<float>(h) / 100.0f;
    const long long c = atoms + above(t);
    count[h] = c;
    if (c > limit)
      h += 2;
    else if (c < lower)
      h -= 5;
    else
      return t;
  }
  // The map is in rising order and a higher threshold never counts more points, so the first entry
  // that fits keeps the most.
  for (const auto& [tried, c] : count)
    if (c <= limit) return static_cast<float>(tried) / 100.0f;
  return 1.0f;  // above every scaled value: only the atoms remain
}

// Walks each column of constant x and y along z and records where a lobe is entered and the first
// point after it. With t = 0.1, the column 0, 0.2, 0.3, 0.05 gives its points 1 and 3, counted
// from 0; the inner 0.3 is left out. A lobe that reaches the end of a column has no closing point.
std::vector<long long> lobe_outline(const Cube& cube, float t) {
  std::vector<long long> out;
  const long long nz = cube.nz;
  for (long long column = 0; column < static_cast<long long>(cube.nx) * cube.ny; ++column) {
    bool P = false, N = false;
    for (long long m = column * nz; m < (column + 1) * nz; ++m) {
      const float v = cube.values[static_cast<size_t>(m)];
      if (P) {
        // A value exactly at t neither opens nor closes a lobe. A drop straight from above t to
        // below -t records this point as the end of the positive lobe; the negative one opens at
        // the next point if that is still below -t.
        if (v < t) out.push_back(m), P = false;
      } else if (N) {
        if (v > -t) out.push_back(m), N = false;
      } else if (v > t) {
        out.push_back(m), P = true;
      } else if (v < -t) {
        out.push_back(m), N = true;
      }
    }
  }
  return out;
}

bool choose_points(const Cube& cube, const Request& request, std::vector<long long>& points,
                   std::string& error) {
  const int limit = request.point_limit();
  const auto atoms = static_cast<long long>(cube.atoms.size());
  if (request.s == 0) {
    if (atoms + cube.points() > limit) {
      error = "pppdens.KEW asks for every grid point: " + std::to_string(cube.points()) +
              " points with the atoms exceed the " + std::to_string(limit) + " entries of a map";
      return false;
    }
    points.resize(static_cast<size_t>(cube.points()));
    std::iota(points.begin(), points.end(), 0LL);
    return true;
  }
  const float t = threshold_search(cube.values, static_cast<int>(atoms), limit);
  // An outline may hold more points than the search counted; raise the threshold until it fits.
  for (long h = std::lround(t * 100.0f);; h += 2) {
    // A lobe one point thick yields two outline points, itself and the one after, which is how the
    // outline can outgrow the count. The loop ends once h reaches 100: no scaled value exceeds
    // that threshold, so the outline is empty, and the atoms fit by the check in read_cube.
    points = lobe_outline(cube, static_cast<float>(h) / 100.0f);
    if (atoms + static_cast<long long>(points.size()) <= limit || h >= 100) return true;
  }
}

bool map_text(const Cube& cube, const Request& request, std::span<const long long> points,
              std::string& out, std::string& error, std::string_view title,
              std::string_view record) {
  using tools_common::fits_f;
  using tools_common::too_wide;
  // Single precision, as the map records it; the same sums in double name a value that the
  // single-precision one could not hold.
  const float xmax = cube.ox + static_cast<float>(cube.nx - 1) * cube.dx;
  const float ymax = cube.oy + static_cast<float>(cube.ny - 1) * cube.dy;
  const float zmax = cube.oz + static_cast<float>(cube.nz - 1) * cube.dz;
  const auto far = [](float o, int n, float d) {
    return static_cast<double>(o) + static_cast<double>(n - 1) * static_cast<double>(d);
  };
  const char* const axis[3] = {"x", "y", "z"};
  const float step[3] = {cube.dx, cube.dy, cube.dz};
  const float lo[3] = {cube.ox, cube.oy, cube.oz}, hi[3] = {xmax, ymax, zmax};
  const double hi_exact[3] = {far(cube.ox, cube.nx, cube.dx), far(cube.oy, cube.ny, cube.dy),
                              far(cube.oz, cube.nz, cube.dz)};
  // F10.5 leaves four characters before the point and F12.8 three, so a box bound of -100 is
  // refused while a step of 100 passes. The width tests all come before out is touched.
  for (int c = 0; c < 3; ++c) {
    if (!fits_f(step[c], 10, 5)) {
      error = too_wide("pppdens.AGL", std::string("the ") + axis[c] + " step (Angstrom)", step[c],
                       10, 5);
      return false;
    }
    if (!fits_f(lo[c], 12, 8)) {
      error = too_wide("pppdens.AGL", std::string("the ") + axis[c] + " minimum of the box", lo[c],
                       12, 8);
      return false;
    }
    if (!fits_f(hi[c], 12, 8)) {
      error = too_wide("pppdens.AGL", std::string("the ") + axis[c] + " maximum of the box",
                       hi_exact[c], 12, 8);
      return false;
    }
  }
  if (!tools_common::fits_i(request.s, 5)) {
    error = tools_common::too_wide_i("pppdens.KEW", "the lobe switch", request.s, 5);
    return false;
  }
  for (size_t a = 0; a < cube.atoms.size(); ++a) {
    const Atom& at = cube.atoms[a];
    const float xyz[3] = {at.x, at.y, at.z};
    for (int c = 0; c < 3; ++c)
      if (!fits_f(xyz[c], 10, 5)) {
        error = too_wide("pppdens.AGL", fmt::format("atom {}'s {}", a + 1, axis[c]), xyz[c], 10, 5);
        return false;
      }
  }
  // Map points lie between the box bounds, whose field (F12.8) is narrower than theirs (F10.5)
  // in the digits before the point, and their values are scaled to 0.95 at most: they fit.

  out.assign(title);
  out += '\n';
  out += textio::fmt("('    QDXMP'/'CELL   0.71069  1. 1. 1. 90. 90. 90.'/'REM  NSTEP ',3F10.5,I5)",
                     {cube.dx, cube.dy, cube.dz, request.s});
  out += '\n';
  out += textio::fmt("('REM MIN',6F12.8)", {cube.ox, xmax, cube.oy, ymax, cube.oz, zmax});
  out += '\n';
  if (!record.empty()) {
    out += record;
    out += '\n';
  }
  out += "FVAR\n";
  const textio::Format atom("(A2,'   2   ',3F10.5,'  .05')");
  for (const Atom& a : cube.atoms) {
    out += atom.write({symbol(a.Z), a.x, a.y, a.z});
    out += '\n';
  }
  // The I10 is never reached: four values end the record.
  const textio::Format positive("('O1    1  ',4F10.5,I10)");
  const textio::Format other("('N1    1  ',4F10.5,I10)");
  const long long nyz = static_cast<long long>(cube.ny) * cube.nz;
  for (long long m : points) {
    // Undoes m = i * ny * nz + j * nz + k. With ny = 4 and nz = 5, point 33 is i = 1, j = 2, k =
    // 3.
    const auto i = static_cast<float>(m / nyz);
    const auto j = static_cast<float>((m / cube.nz) % cube.ny);
    const auto k = static_cast<float>(m % cube.nz);
    const float v = cube.values[static_cast<size_t>(m)];
    const float x = cube.ox + i * cube.dx, y = cube.oy + j * cube.dy, z = cube.oz + k * cube.dz;
    // The sign picks the record's label; a value of zero, possible when all points are listed,
    // goes with the negative ones.
    out += (v > 0 ? positive : other).write({x, y, z, v});
    out += '\n';
  }
  out += textio::fmt("(A6)", {"HKLF 4"});
  out += '\n';
  out += textio::list_write({"IX IY IZ ", cube.nx, cube.ny, cube.nz});
  out += '\n';
  return true;
}

bool bond_text(const Cube& cube, std::string& text, std::string& error) {
  // Pairs (i, j) for i = 1..n and j = 2..n: atom 1 appears only first, every other pair twice.
  const int n = std::min(static_cast<int>(cube.atoms.size()), max_bond_atoms);
  int bonds = 0;
  text.clear();
  for (int i = 1; i <= n; ++i) {
    const Atom& a = cube.atoms[static_cast<size_t>(i - 1)];
    for (int j = 2; j <= n; ++j) {
      if (j == i) continue;
      const Atom& b = cube.atoms[static_cast<size_t>(j - 1)];
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Two carbons are bonded below 0.77 + 0.77 + 0.25 = 1.79 angstrom; at exactly the limit they
      // are not.
      if (d >= bond_radius(a.Z) + bond_radius(b.Z) + 0.25f) continue;
      // Both orders of a pair count towards the maximum: three atoms all within reach give (1,2),
      // (1,3), (2,3) and (3,2), four bonds.
      if (++bonds > max_bonds) {
        error = "more than " + std::to_string(max_bonds) + " bonds between the first " +
                std::to_string(n) + " atoms";
        return false;
      }
      text += textio::list_write({i, j});
      text += '\n';
    }
  }
  return true;
}

int run(const std::string& folder, std::ostream& err) {
  const std::string agl = in_folder(folder, "pppdens.AGL");
  const std::string bgl = in_folder(folder, "pppdens.BGL");
  // The viewer shows whatever pppdens.AGL holds: a failed run must not leave the last map.
  host::remove(agl);
  host::remove(bgl);
  auto fail = [&err](const std::string& message) {
    err << "milast: " << message << '\n';
    return 1;
  };
  std::string error;
  Request request;
  {
    std::ifstream kew(host::resolve(in_folder(folder, "pppdens.KEW")), std::ios::binary);
    if (!kew) return fail("cannot open pppdens.KEW");
    if (!read_request(kew, request, error)) return fail(error);
  }
  Cube cube;
  {
    std::ifstream punch(host::resolve(in_folder(folder, "PUNCH")), std::ios::binary);
    if (!punch) return fail("cannot open PUNCH");
    switch (read_cube(punch, request.point_limit(), cube, error)) {
    case Got::Ok: break;
    case Got::NoCube: return fail("PUNCH holds no $CUBE group");
    case Got::Orbitals: return fail("the $CUBE group of PUNCH lists more than one orbital");
    case Got::Bad: return fail(error);
    }
  }
  scale(cube.values);
  std::vector<long long> points;
  if (!choose_points(cube, request, points, error)) return fail(error);
  // Both texts are complete before either file is written, so a refusal up to here writes neither.
  std::string map, bonds;
  if (!map_text(cube, request, points, map, error)) return fail(error);
  if (!bond_text(cube, bonds, error)) return fail(error);
  // The bond list first: a new pppdens.AGL then always has its bonds beside it.
  if (!host::replace_file(bgl, bonds)) return fail("cannot write pppdens.BGL");
  if (!host::replace_file(agl, map)) {
    // Without its map the bond list is withdrawn, so that it does not stand alone.
    host::remove(bgl);
    return fail("cannot write pppdens.AGL");
  }
  return 0;
}

}  // namespace milast
