#include "tools/korvup/graph.h"

#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <fmt/format.h>

#include <cmath>    // std::fabs, std::isfinite
#include <fstream>  // std::ifstream

namespace korvup {

namespace {

// One list-directed read that must succeed; the message names the file and the record. A value
// that is no finite number is refused with `refusal` (what + " is not a finite number" when
// empty).
void need(textio::Reader& rd, std::initializer_list<textio::Target> targets,
          const std::string& name, const char* what, const std::string& refusal = "") {
  const textio::Rd st = rd.list(targets);
  if (st == textio::Rd::End)
    throw Failure(fmt::format("{}: ends early, while reading {}", name, what));
  std::string item;
  if (st == textio::Rd::Err &&
      numbers::read_finite(rd.record(), targets, item) == numbers::Got::NotFinite)
    throw Failure(
        fmt::format("{} line {}: {}", name, rd.line_number(),
                    refusal.empty() ? std::string(what) + " is not a finite number" : refusal));
  if (st == textio::Rd::Err)
    throw Failure(fmt::format("{} line {}: {} is not a number", name, rd.line_number(), what));
}

// A number read that must be finite; the message names the file and the record.
void check_finite(const std::string& name, int line, const char* what, double value) {
  if (!std::isfinite(value))
    throw Failure(fmt::format("{} line {}: {} is not a finite number", name, line, what));
}

void check_range(const std::string& name, int line, const char* what, long long value, int lo,
                 int hi) {
  if (value < lo || value > hi)
    throw Failure(
        fmt::format("{} line {}: {} {}, must be {} to {}", name, line, what, value, lo, hi));
}

// K occupations, one a record, when the file goes on; false at its end.
bool read_occupations(textio::Reader& rd, int K, std::vector<double>& occ,
                      const std::string& name) {
  double v = 0;
  const textio::Rd st = rd.list({&v});
  if (st == textio::Rd::End) return false;
  std::string item;
  if (st == textio::Rd::Err &&
      numbers::read_finite(rd.record(), {&v}, item) == numbers::Got::NotFinite)
    throw Failure(
        fmt::format("{} line {}: an occupation is not a finite number", name, rd.line_number()));
  if (st == textio::Rd::Err)
    throw Failure(fmt::format("{} line {}: an occupation is not a number", name, rd.line_number()));
  occ.assign(1, v);
  for (int m = 1; m < K; ++m) {
    need(rd, {&v}, name, "an occupation");
    check_finite(name, rd.line_number(), "an occupation", v);
    occ.push_back(v);
  }
  for (double o : occ)
    if (o < 0 || o > 2)
      throw Failure(fmt::format("{}: occupation {} is outside 0 to 2", name, o));
  return true;
}

}  // namespace

Request read_request(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("pppdens.KEW: cannot open the grid request");
  textio::Reader rd(in);
  Request q;
  need(rd, {&q.S, &q.grid_size, &q.one, &q.N, &q.L, &q.kind, &q.A}, "pppdens.KEW",
       "the seven request values");
  check_range("pppdens.KEW", 1, "grid points per axis", q.N, 2, max_points);
  if (q.A < 0) throw Failure(fmt::format("pppdens.KEW line 1: atom count {} is negative", q.A));
  return q;
}

int principal_quantum_number(int Z) {
  // Rows of the periodic table: the valence shell of every element, noble gases included.
  // Sodium to chlorine take 3, the principal quantum number of the valence shell that MOPAC's
  // basis uses for them: with 2 their 3s and 3p functions would get the radial shape (and the
  // normalisation) of 2s and 2p functions, and their orbitals would be plotted wrongly.
  if (Z < 1 || Z > max_z) return 0;
  if (Z <= 2) return 1;
  if (Z <= 10) return 2;
  if (Z <= 18) return 3;
  if (Z <= 36) return 4;
  if (Z <= 54) return 5;
  if (Z <= 86) return 6;
  return 7;
}

OrbitalData read_orbital_data(std::istream& in, int L, const std::string& name) {
  textio::Reader rd(in);
  OrbitalData d;
  need(rd, {&d.NATOMS, &d.NORBS, &d.NELECS, &d.F, &d.R}, name, "the counts of the first record");
  check_range(name, 1, "atom count", d.NATOMS, 1, max_atoms);
  check_range(name, 1, "basis-function count", d.NORBS, 1, max_basis);
  // Every electron needs a place in the occupations of the NORBS orbitals.
  check_range(name, 1, "electron count", d.NELECS, 0, 2 * d.NORBS);
  // Orbitals numbered from the other end count down from R.
  if (d.F == 1) check_range(name, 1, "reversed orbital count", d.R, 0, max_basis);

  const int na = d.NATOMS;
  d.xyz.resize(na);
  for (auto& p : d.xyz) {
    need(rd, {&p[0], &p[1], &p[2]}, name, "atom coordinates",
         fmt::format("an atom coordinate must be a number within {:.0f} A", max_coordinate));
    // The grid spans the atoms in single precision; the map writes them so.
    for (double v : p)
      if (!(std::fabs(v) <= max_coordinate))
        throw Failure(fmt::format("{} line {}: an atom coordinate must be a number within {:.0f} A",
                                  name, rd.line_number(), max_coordinate));
  }

  d.last.resize(na);
  d.first.resize(na);
  int total = 0;
  for (int a = 0; a < na; ++a) {
    need(rd, {&d.last[a], &d.first[a]}, name, "a basis-function range");
    // An atom carries s; s and p; or s, p and five d functions: at most 9 functions.
    const long long count = static_cast<long long>(d.last[a]) - d.first[a] + 1;
    check_range(name, rd.line_number(), "basis functions on one atom", count, 1, 9);
    total += static_cast<int>(count);
  }
  if (total != d.NORBS)
    throw Failure(fmt::format("{}: the atoms carry {} basis functions, the first record says {}",
                              name, total, d.NORBS));

  d.zeta_s.resize(na);
  d.zeta_p.resize(na);
  d.zeta_d.resize(na);
  d.Z.resize(na);
  d.n.resize(na);
  for (int a = 0; a < na; ++a) {
    need(rd, {&d.zeta_s[a], &d.zeta_p[a], &d.zeta_d[a], &d.Z[a]}, name,
         "exponents and atomic number", "an exponent is not a finite number");
    for (double v : {d.zeta_s[a], d.zeta_p[a], d.zeta_d[a]})
      check_finite(name, rd.line_number(), "an exponent", v);
    check_range(name, rd.line_number(), "atomic number", d.Z[a], 1, max_z);
    if (d.F != 0) d.zeta_d[a] *= 0.4f;  // single-precision constant, as the stored files assume
  }
  for (int a = 0; a < na; ++a) d.n[a] = principal_quantum_number(d.Z[a]);

  const int no = d.NORBS;
  d.c.resize(no, no);
  for (int m = 0; m < no; ++m)
    for (int i = 0; i < no; ++i) {
      need(rd, {&d.c(i, m)}, name, "an orbital coefficient");
      check_finite(name, rd.line_number(), "an orbital coefficient", d.c(i, m));
    }

  Eigen::MatrixXd T(no, no);
  if (L >= 0) {
    for (int j = 0; j < no; ++j)
      for (int i = 0; i < no; ++i) {
        need(rd, {&T(i, j)}, name, "the transformation block",
             "a value of the transformation block is not a finite number");
        check_finite(name, rd.line_number(), "a value of the transformation block", T(i, j));
      }
  } else {
    // Lower triangle row by row; the first value's record also carries the text "INV".
    for (int i = 0; i < no; ++i)
      for (int j = 0; j <= i; ++j) {
        need(rd, {&T(i, j)}, name, "the transformation block",
             "a value of the transformation block is not a finite number");
        check_finite(name, rd.line_number(), "a value of the transformation block", T(i, j));
        T(j, i) = T(i, j);
      }
  }
  // c'(j, m) = sum over k of T(k, j) c(k, m); the product is formed apart from c.
  d.c = (T.transpose() * d.c).eval();
  if (L < 0 && read_occupations(rd, no, d.occ, name)) {
    if (read_occupations(rd, no, d.occ_beta, name)) {
      Eigen::MatrixXd b(no, no);
      for (int m = 0; m < no; ++m)
        for (int i = 0; i < no; ++i) {
          need(rd, {&b(i, m)}, name, "a coefficient of the second set");
          check_finite(name, rd.line_number(), "a coefficient of the second set", b(i, m));
        }
      d.c_beta = T.transpose() * b;
    }
  }
  return d;
}

}  // namespace korvup
