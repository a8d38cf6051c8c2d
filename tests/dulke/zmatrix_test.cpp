/*
 * Tests the Z-matrix converter by turning its output back into a molecule and comparing the
 * shapes, and checks its reader, its output name and the finished program besides. The round trip
 * runs from the reader through the converter and its text lines to parse and build, which places
 * the atoms in row order, so a row can refer just to atoms before it. Because distances are
 * compared, the frame that build picks does not matter. Bad input must give the exact message, and
 * the program test runs the binary in a temporary folder.
 */
#include "platform/host/host.h"
#include "standins/dulke/zmatrix.h"
#include "tests/support/test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using P = std::array<double, 3>;

P sub(const P& a, const P& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const P& a, const P& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P cross(const P& a, const P& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must not be zero, since its length divides; build therefore tests for atoms in line
// before it takes the unit of their cross product.
P unit(const P& a) {
  const double n = std::sqrt(dot(a, a));
  return {a[0] / n, a[1] / n, a[2] / n};
}
double dist(const P& a, const P& b) { return std::sqrt(dot(sub(a, b), sub(a, b))); }

// References are atom numbers from 1. The first row names none, the second has a distance and the
// third an angle too; what a row leaves out stays 0.
struct ZRow {
  std::string symbol;
  int a = 0, b = 0, c = 0;
  double r = 0, theta = 0, phi = 0;
};

// The rows of a written Z-matrix file (after its title and blank line).
std::vector<ZRow> parse(const std::vector<std::string>& lines) {
  std::vector<ZRow> rows;
  for (size_t k = 2; k < lines.size(); ++k) {
    std::istringstream in(lines[k]);
    ZRow z;
    in >> z.symbol >> z.a >> z.r >> z.b >> z.theta >> z.c >> z.phi;
    rows.push_back(z);
  }
  return rows;
}

// Cartesian coordinates built back from the Z-matrix, placing each atom by its distance, angle
// and dihedral (the natural-extension reference frame).
std::vector<P> build(const std::vector<ZRow>& rows) {
  const double rad = 3.14159265358979323846 / 180;
  std::vector<P> x;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ZRow& z = rows[i];
    if (i == 0) {
      x.push_back({0, 0, 0});
      continue;
    }
    const P C = x[static_cast<size_t>(z.a - 1)];
    if (i == 1) {
      x.push_back({0, 0, z.r});
      continue;
    }
    const P B = x[static_cast<size_t>(z.b - 1)];
    const P bc = unit(sub(C, B));
    P n, m;
    if (i == 2) {
      // The third atom has no dihedral, so any plane through the bond will do. The helper axis
      // must not be nearly parallel to bc, or the cross product vanishes: for bc along z it is x,
      // for bc along x it is y.
      P any = std::fabs(bc[0]) < 0.9 ? P{1, 0, 0} : P{0, 1, 0};
      n = unit(cross(any, bc));
    } else {
      const P A = x[static_cast<size_t>(z.c - 1)];
      const P ab = cross(sub(B, A), bc);
      // 1e-12 is a squared length: below it A, B and C are in line and give no plane. A
      // perpendicular is then chosen freely, which keeps the distances as long as the atoms placed
      // so far lie on that line.
      n = dot(ab, ab) < 1e-12 ? unit(cross(std::fabs(bc[0]) < 0.9 ? P{1, 0, 0} : P{0, 1, 0}, bc))
                              : unit(ab);
    }
    // bc, m and n form a right-handed frame with m on the side of A, so a dihedral of 0 puts the
    // new atom on A's side and 180 opposite.
    m = cross(n, bc);
    const double t = z.theta * rad, p = z.phi * rad;
    // An angle of 180 gives d = (r, 0, 0), straight on beyond C; one of 90 gives no part along the
    // bond.
    const P d = {-z.r * std::cos(t), z.r * std::sin(t) * std::cos(p),
                 z.r * std::sin(t) * std::sin(p)};
    x.push_back({C[0] + d[0] * bc[0] + d[1] * m[0] + d[2] * n[0],
                 C[1] + d[0] * bc[1] + d[1] * m[1] + d[2] * n[1],
                 C[2] + d[0] * bc[2] + d[1] * m[2] + d[2] * n[2]});
  }
  return x;
}

dulke::Molecule read_fixture(const char* name) {
  std::ifstream in(fs::path(DATA_DIR) / name);
  dulke::Molecule m;
  std::string error;
  EXPECT_TRUE(dulke::read_fhz(in, m, error)) << error;
  return m;
}

// The Z-matrix must give back the molecule: every interatomic distance, not only the ones it
// names, comes out as it was.
void expect_same_shape(const dulke::Molecule& m) {
  // The check goes through the printed lines, not the rows in memory, so the rounding of the
  // written columns counts as well; the 2e-4 below leaves room for it.
  const std::vector<std::string> lines = dulke::zmatrix_lines(m, dulke::zmatrix(m.atoms));
  const std::vector<ZRow> rows = parse(lines);
  // The loop indexes rows, x and the atoms together, so unequal counts must end the check here.
  ASSERT_EQ(rows.size(), m.atoms.size());
  const std::vector<P> x = build(rows);
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(rows[i].symbol, m.atoms[i].symbol);
    for (size_t j = i + 1; j < x.size(); ++j) {
      const P a = {m.atoms[i].x, m.atoms[i].y, m.atoms[i].z};
      const P b = {m.atoms[j].x, m.atoms[j].y, m.atoms[j].z};
      EXPECT_NEAR(dist(x[i], x[j]), dist(a, b), 2e-4) << "atoms " << i + 1 << " and " << j + 1;
    }
  }
}

TEST(Zmatrix, EthanolComesBackFromItsZmatrix) {
  const dulke::Molecule m = read_fixture("ethanol.fhz");
  ASSERT_EQ(m.title, "ethanol");
  ASSERT_EQ(m.atoms.size(), 9u);
  expect_same_shape(m);
  // The references follow the bonds: C2 on C1, O3 on C2, the hydroxyl H on O3.
  const std::vector<dulke::Row> rows = dulke::zmatrix(m.atoms);
  // rows counts from 0 but a from 1: rows[1].a == 1 says that the second atom is measured from the
  // first.
  EXPECT_EQ(rows[1].a, 1);
  EXPECT_NEAR(rows[1].distance, 1.51204, 1e-4);  // C-C
  EXPECT_EQ(rows[2].a, 2);
  EXPECT_NEAR(rows[2].distance, 1.43106, 1e-4);  // C-O
  EXPECT_EQ(rows[3].a, 3);
  EXPECT_NEAR(rows[3].distance, 0.97100, 1e-4);  // O-H
  EXPECT_NEAR(rows[3].dihedral, 180.0, 1e-3);    // the hydroxyl H anti to the methyl C
}

TEST(Zmatrix, MoleculesWithAtomsInLineComeBack) {
  // Acetylene (all in line), then a chain whose first three atoms are in line.
  const char* files[] = {
      "HCCH\nH    0.0000   0.0000  -1.6640\nC    0.0000   0.0000  -0.6020\n"
      "C    0.0000   0.0000   0.6020\nH    0.0000   0.0000   1.6640\n",
      "chain\nC    0.0000   0.0000   0.0000\nC    0.0000   0.0000   1.2000\n"
      "N    0.0000   0.0000   2.3500\nC    1.0000   0.0000  -0.6000\nO    1.0000   1.1000  "
      "-1.2000\n",
  };
  for (const char* f : files) {
    SCOPED_TRACE(f);
    std::istringstream in(f);
    dulke::Molecule m;
    std::string error;
    ASSERT_TRUE(dulke::read_fhz(in, m, error)) << error;
    expect_same_shape(m);
  }
}

struct BadCase {
  const char* text;
  const char* error;
};
const BadCase bad_cases[] = {
    {"", "dulke.fhz: the file is empty"},
    {"job\n", "dulke.fhz: no atoms"},
    {"job\nC    1.0000   2.0000\n", "dulke.fhz line 2: x, y and z expected in columns 4-30"},
    {"job\nC  *********   2.0000   3.0000\n",
     "dulke.fhz line 2: x, y and z expected in columns 4-30"},
    {"job\n     1.0000   2.0000   3.0000\n", "dulke.fhz line 2: the atom has no element symbol"},
    {"job\nC    0.0000   0.0000   0.0000\nC       nan   0.0000   0.0000\n",
     "dulke.fhz line 3: x, y and z must be numbers within 1000000 A"},
    {"job\nC    0.0000   0.0000   0.0000\nC    0.0000     1e200   0.0000\n",
     "dulke.fhz line 3: x, y and z must be numbers within 1000000 A"},
    {"job\nC    0.0000   0.0000   0.0000\nO    1.2000   0.0000   0.0000\n\n"
     "H    1.2000   0.0000   0.0000\n",
     "dulke.fhz line 5: atom 3 lies at the place of atom 2"},
};

TEST(Zmatrix, RefusesBadInputWithTheLine) {
  for (const BadCase& c : bad_cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    dulke::Molecule m;
    std::string error;
    EXPECT_FALSE(dulke::read_fhz(in, m, error));
    EXPECT_EQ(error, c.error);
  }
  std::string many = "job\n";
  for (int i = 0; i <= dulke::max_atoms; ++i)
    many += fmt::format("C  {:9.4f}   2.0000   3.0000\n", i * 1.5);
  std::istringstream in(many);
  dulke::Molecule m;
  std::string error;
  EXPECT_FALSE(dulke::read_fhz(in, m, error));
  EXPECT_EQ(error, "dulke.fhz line 2502: more than 2500 atoms, at most 2500 can be read");
}

TEST(Zmatrix, FullFieldsRunTogetherAndCrLfAreRead) {
  // Three columns for the symbol and nine for each coordinate: x and y touch with no blank
  // between, so splitting at blanks would fail.
  std::istringstream in("big\r\nCl -999.9999-100.5000 100.2500\r\n");
  dulke::Molecule m;
  std::string error;
  ASSERT_TRUE(dulke::read_fhz(in, m, error)) << error;
  ASSERT_EQ(m.atoms.size(), 1u);
  EXPECT_EQ(m.title, "big");
  EXPECT_EQ(m.atoms[0].symbol, "Cl");
  EXPECT_DOUBLE_EQ(m.atoms[0].x, -999.9999);
  EXPECT_DOUBLE_EQ(m.atoms[0].y, -100.5);
  EXPECT_DOUBLE_EQ(m.atoms[0].z, 100.25);
}

TEST(Zmatrix, OutputStaysInTheJobFolder) {
  EXPECT_EQ(dulke::output_name("ethanol"), "ethanol_zmat.txt");
  for (const char* t : {"", ".", "..", "../x", "a/b", "a\\b"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(dulke::output_name(t), "dulke_zmat.txt");
  }
}

TEST(Zmatrix, ProgramWritesTheFileBesideTheJob) {
  const test_support::TempFolder temp;
  const fs::path dir = temp.path();
  fs::copy_file(fs::path(DATA_DIR) / "ethanol.fhz", dir / "dulke.fhz");
  const host::RunOptions o = test_support::output_to_file(dir);
  const host::RunResult r = host::run({DULKE_BIN}, o);
  EXPECT_EQ(r.exit_code, 0);
  const std::vector<std::string> lines = test_support::read_lines(dir / "ethanol_zmat.txt");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "ethanol  Z-matrix of 9 atoms; distances in Angstrom, angles in degrees");
  EXPECT_EQ(lines[2], "C");
  EXPECT_EQ(lines[3].substr(0, 19), "C      1    1.51204");

  // A link in the file's place is replaced by a file of the folder, never written through.
  const test_support::TempFolder elsewhere;
  test_support::write_file(elsewhere.path() / "kept.txt", "outside\n");
  fs::remove(dir / "ethanol_zmat.txt");
  fs::create_symlink(elsewhere.path() / "kept.txt", dir / "ethanol_zmat.txt");
  EXPECT_EQ(host::run({DULKE_BIN}, o).exit_code, 0);
  EXPECT_EQ(test_support::read_file(elsewhere.path() / "kept.txt"), "outside\n");
  EXPECT_FALSE(fs::is_symlink(dir / "ethanol_zmat.txt"));
  EXPECT_EQ(test_support::read_lines(dir / "ethanol_zmat.txt"), lines);

  fs::remove(dir / "dulke.fhz");
  EXPECT_EQ(host::run({DULKE_BIN}, o).exit_code, 1);
  std::ifstream msg(dir / "out.txt");
  std::string m;
  std::getline(msg, m);
  EXPECT_EQ(m, "dulke: cannot open dulke.fhz");
}

}  // namespace
