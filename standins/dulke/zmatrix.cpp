/*
 * Converts a fixed-column atom list into a Z-matrix text file, with run driving the steps in
 * order. read_fhz refuses bad input and fills a Molecule, zmatrix picks each atom's references
 * among the earlier atoms and measures against them, and zmatrix_lines lays the rows out as text.
 * The angle code divides by interatomic distances, so it depends on read_fhz having refused atoms
 * that coincide. Atom indices are 0-based in the working code and 1-based in Row, where 0 stands
 * for no reference.
 */
#include "standins/dulke/zmatrix.h"

#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <istream>
#include <ostream>

namespace dulke {

namespace {

constexpr const char* input_name = "dulke.fhz";
constexpr double rad = 180.0 / 3.14159265358979323846;
// Three atoms count as in line when the angle between them is within this of 0 or 180 degrees
// (its sine below 0.05, about 3 degrees): no dihedral can be measured against such a triple.
constexpr double in_line_sine = 0.05;
// Coordinates beyond this (Angstrom) are refused.
constexpr double max_coordinate = 1e6;
// Atoms closer than half the last decimal of the file's fields lie at one place.
constexpr double same_place = 0.5e-4;

struct V {
  double x, y, z;
};
V operator-(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(const V& a, const V& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const V& a) { return std::sqrt(dot(a, a)); }
V pos(const Atom& a) { return {a.x, a.y, a.z}; }

double distance(const Atom& i, const Atom& j) { return norm(pos(i) - pos(j)); }

// Angle i-j-k at j, degrees.
double angle(const Atom& i, const Atom& j, const Atom& k) {
  const V u = pos(i) - pos(j), v = pos(k) - pos(j);
  const double c = dot(u, v) / (norm(u) * norm(v));
  // Rounding can leave the cosine of a straight angle just outside the range, such as
  // 1.0000000000000002, and acos would then give NaN; the clamp prevents that.
  return std::acos(std::clamp(c, -1.0, 1.0)) * rad;
}

bool in_line(const Atom& i, const Atom& j, const Atom& k) {
  const V u = pos(i) - pos(j), v = pos(k) - pos(j);
  const double nu = norm(u), nv = norm(v);
  // A zero-length arm has no direction, so it counts as in line; this also keeps the division
  // below from being 0/0.
  if (nu == 0 || nv == 0) return true;
  // The cross product's length is nu * nv * sine, so one test covers both ends: 178 degrees has
  // sine 0.035 and is in line, 175 degrees has 0.087 and is not.
  return norm(cross(u, v)) / (nu * nv) < in_line_sine;
}

// Dihedral i-j-k-l, degrees in (-180, 180]: positive when, looking along j->k, l is turned
// clockwise from i.
double dihedral(const Atom& i, const Atom& j, const Atom& k, const Atom& l) {
  const V b1 = pos(j) - pos(i), b2 = pos(k) - pos(j), b3 = pos(l) - pos(k);
  const V n1 = cross(b1, b2), n2 = cross(b2, b3);
  const V m = cross(n1, b2);
  // m is as long as n1 times b2, because n1 is perpendicular to b2. Multiplying x by the length of
  // b2 gives both arguments the same scale, which atan2 cancels.
  const double x = dot(n1, n2) * norm(b2), y = dot(m, n2);
  double d = std::atan2(y, x) * rad;
  if (std::fabs(d) < 5e-5) d = 0;  // no "-0.0000"
  // Half of the fourth printed decimal is the margin here too: -179.99997 would print as
  // -180.0000, so it becomes 180 and a flat trans arrangement has one spelling.
  if (d <= -180 + 5e-5) d = 180;
  return d;
}

// The earlier atom (below `before`, not in `skip`) nearest to atom `to`, preferring one that is
// not in line with the pair (line1, line2) when those are given; 0-based, -1 when none.
int nearest(const std::vector<Atom>& at, int before, int to, std::initializer_list<int> skip,
            int line1 = -1, int line2 = -1) {
  // Two candidates run side by side: best obeys the in-line rule, best_any ignores it and is the
  // fallback when every candidate is in line. Strict comparisons let the lower index win a tie.
  int best = -1, best_any = -1;
  double d_best = 0, d_any = 0;
  for (int j = 0; j < before; ++j) {
    bool skipped = j == to;
    for (int s : skip) skipped = skipped || j == s;
    if (skipped) continue;
    const double d = distance(at[static_cast<size_t>(j)], at[static_cast<size_t>(to)]);
    if (best_any < 0 || d < d_any) best_any = j, d_any = d;
    if (line1 >= 0 && in_line(at[static_cast<size_t>(line1)], at[static_cast<size_t>(line2)],
                              at[static_cast<size_t>(j)]))
      continue;
    if (best < 0 || d < d_best) best = j, d_best = d;
  }
  return best >= 0 ? best : best_any;
}

}  // namespace

bool read_fhz(std::istream& in, Molecule& m, std::string& error) {
  // Anything left from an earlier call is dropped first. After a failure m may still hold the
  // atoms read up to the bad line.
  m = Molecule{};
  textio::Reader reader(in);
  std::string rec;
  if (reader.line(rec) != textio::Rd::Ok) {
    error = std::string(input_name) + ": the file is empty";
    return false;
  }
  // The title loses its outer blanks because it becomes part of the output file name. A blank
  // first line is accepted and gives an empty title, which output_name handles.
  m.title = rec.substr(0, static_cast<size_t>(textio::trimmed_length(rec)));
  while (!m.title.empty() && m.title.front() == ' ') m.title.erase(0, 1);
  while (reader.line(rec) == textio::Rd::Ok) {
    const std::string tag =
        std::string(input_name) + " line " + std::to_string(reader.line_number());
    if (textio::trimmed_length(rec) == 0) continue;
    // Tested after the blank-line skip and before parsing, so blank lines after atom 2500 do no
    // harm while a further atom line is an error.
    if (static_cast<int>(m.atoms.size()) == max_atoms) {
      error = tag + ": more than " + std::to_string(max_atoms) + " atoms, at most " +
              std::to_string(max_atoms) + " can be read";
      return false;
    }
    Atom a;
    // Blanks are dropped on either side, so "C " and " C" both give "C".
    for (char ch : textio::field(rec, 1, 2))
      if (ch != ' ') a.symbol += ch;
    double f[3] = {};
    for (int k = 0; k < 3; ++k) {
      // The fields start at columns 4, 13 and 22, nine columns each.
      const int first = 4 + 9 * k;
      std::string item;
      // An empty field is ruled out before the number reader is called, so a short line is an
      // error and cannot pass as a coordinate.
      const numbers::Got got = textio::trimmed_length(textio::field(rec, first, 9)) == 0
                                   ? numbers::Got::Bad
                                   : numbers::field_finite(rec, first, 9, f[k], item);
      if (got == numbers::Got::NotFinite) {
        error = tag + ": x, y and z must be numbers within 1000000 A";
        return false;
      }
      if (got != numbers::Got::Ok) {
        error = tag + ": x, y and z expected in columns 4-30";
        return false;
      }
    }
    // Beyond this the squared distances overflow; the modeller's F9.4 fields stay far below it.
    if (!std::isfinite(f[0]) || !std::isfinite(f[1]) || !std::isfinite(f[2]) ||
        std::max({std::fabs(f[0]), std::fabs(f[1]), std::fabs(f[2])}) > max_coordinate) {
      error = tag + ": x, y and z must be numbers within 1000000 A";
      return false;
    }
    if (a.symbol.empty()) {
      error = tag + ": the atom has no element symbol";
      return false;
    }
    a.x = f[0], a.y = f[1], a.z = f[2];
    // Angles at an atom that lies on another have no value.
    for (size_t j = 0; j < m.atoms.size(); ++j)
      if (distance(a, m.atoms[j]) < same_place) {
        // Both atom numbers in the message are 1-based; the new atom is not stored yet, hence
        // size() + 1.
        error = tag + ": atom " + std::to_string(m.atoms.size() + 1) + " lies at the place of atom " +
                std::to_string(j + 1);
        return false;
      }
    m.atoms.push_back(a);
  }
  if (m.atoms.empty()) {
    error = std::string(input_name) + ": no atoms";
    return false;
  }
  return true;
}

// Expects atoms that read_fhz accepted. Each search looks only below i, so a row refers only to
// rows above it. At i = 1, 2 and 3 there are just enough earlier atoms for one, two and three
// distinct references, so nearest does not return -1 in these calls.
std::vector<Row> zmatrix(const std::vector<Atom>& at) {
  std::vector<Row> rows(at.size());
  for (int i = 1; i < static_cast<int>(at.size()); ++i) {
    Row& r = rows[static_cast<size_t>(i)];
    const Atom& ai = at[static_cast<size_t>(i)];
    const int a = nearest(at, i, i, {});
    r.a = a + 1;
    r.distance = distance(ai, at[static_cast<size_t>(a)]);
    if (i < 2) continue;
    // The pair (i, a) steers the choice away from an atom that would make the angle at a straight,
    // since the dihedral would then be undefined.
    const int b = nearest(at, i, a, {i}, i, a);
    r.b = b + 1;
    r.angle = angle(ai, at[static_cast<size_t>(a)], at[static_cast<size_t>(b)]);
    if (i < 3) continue;
    // The same is done for the angle at b, with i and a excluded so that the four atoms are
    // distinct.
    const int c = nearest(at, i, b, {i, a}, a, b);
    r.c = c + 1;
    // nearest may have fallen back to an atom in line, so both triples are tested again; if either
    // is straight, the dihedral is written as 0.
    const bool defined = !in_line(ai, at[static_cast<size_t>(a)], at[static_cast<size_t>(b)]) &&
                         !in_line(at[static_cast<size_t>(a)], at[static_cast<size_t>(b)],
                                  at[static_cast<size_t>(c)]);
    r.dihedral = defined ? dihedral(ai, at[static_cast<size_t>(a)], at[static_cast<size_t>(b)],
                                    at[static_cast<size_t>(c)])
                         : 0.0;
  }
  return rows;
}

// rows must have an entry for each atom, as zmatrix returns them, because they are indexed
// together.
std::vector<std::string> zmatrix_lines(const Molecule& m, const std::vector<Row>& rows) {
  std::vector<std::string> out;
  out.push_back(fmt::format("{}  Z-matrix of {} atoms; distances in Angstrom, angles in degrees",
                            m.title, m.atoms.size()));
  out.push_back("");
  for (size_t i = 0; i < m.atoms.size(); ++i) {
    const Row& r = rows[i];
    std::string l = fmt::format("{:<2}", m.atoms[i].symbol);
    // For a carbon 1.52 from atom 1 this gives "C      1    1.52000".
    if (i >= 1) l += fmt::format("{:6d}{:11.5f}", r.a, r.distance);
    if (i >= 2) l += fmt::format("{:6d}{:11.4f}", r.b, r.angle);
    if (i >= 3) l += fmt::format("{:6d}{:11.4f}", r.c, r.dihedral);
    // Removes the padding of a one-letter symbol on the first line, where no numbers follow.
    l.resize(static_cast<size_t>(textio::trimmed_length(l)));
    out.push_back(l);
  }
  return out;
}

std::string output_name(const std::string& title) {
  // The title comes from the input file, so one with a path separator must not steer the output
  // elsewhere: "a/b" gives dulke_zmat.txt, "ethanol" gives ethanol_zmat.txt.
  if (title.empty() || title == "." || title == ".." ||
      title.find_first_of("/\\") != std::string::npos)
    return "dulke_zmat.txt";
  return title + "_zmat.txt";
}

int run(std::ostream& err) {
  std::ifstream in(host::resolve(input_name), std::ios::binary);
  if (!in) {
    err << "dulke: cannot open " << input_name << '\n';
    return 1;
  }
  Molecule m;
  std::string error;
  if (!read_fhz(in, m, error)) {
    err << "dulke: " << error << '\n';
    return 1;
  }
  const std::string name = output_name(m.title);
  std::string text;
  // The whole text is built before the file is touched, so input that fails to read leaves an
  // earlier result as it was.
  for (const std::string& l : zmatrix_lines(m, zmatrix(m.atoms))) text += l + '\n';
  if (!host::replace_file(name, text)) {
    err << "dulke: cannot write " << name << '\n';
    return 1;
  }
  return 0;
}

}  // namespace dulke
