// Bonding and molecule numbering against the all-pairs routines they replaced: a cell grid that
// misses a pair, or records partners in another order, changes every file written after it.
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/model.h"
#include "tests/model/element_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

int& mark(int i) { return sdevic.CONN(i, conn_col::mark); }

// The all-pairs bonding: every pair tested, in order.
void rebond_all_pairs() {
  srot.NBONDS = 0;
  workspace.marked_bond_count = 0;
  ccpr[ccpr_word::bond_list] = 1.0f;
  const int n = srot.NATOMS;
  std::vector<float> r(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    for (int c = conn_col::first_slot; c <= conn_col::status; ++c) sdevic.CONN(i, c) = 0;
    Label l = srot.LABEL[i];
    arad(l, r[static_cast<size_t>(i)], 0);
  }
  const float t = ccpr[ccpr_word::bond_tolerance];
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      const float dx = srot.REC(i, 1) - srot.REC(j, 1), dy = srot.REC(i, 2) - srot.REC(j, 2),
                  dz = srot.REC(i, 3) - srot.REC(j, 3);
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (!(r[static_cast<size_t>(i)] + r[static_cast<size_t>(j)] + t > d)) continue;
      int& ci = sdevic.CONN(i, conn_col::count);
      if (ci < max_neighbours) neighbour(i, ++ci) = j;
      int& cj = sdevic.CONN(j, conn_col::count);
      if (cj < max_neighbours) neighbour(j, ++cj) = i;
    }
}

// The numbering by repeated sweeps: every molecule clears every mark and sweeps from its seed
// until nothing grows, then looks for the next seed from atom 1.
void number_by_sweeps(int& b, int n) {
  const auto numbered = [](int k) { return srot.REC(k, rec_col::molecule) >= 0.5f; };
  const auto valid = [](int j) { return j >= 1 && j <= max_atoms; };
  if (numbered(n)) return;
  int seed = 1;
  float v = 1.0f;
  if (numbered(1)) {
    while (numbered(seed)) ++seed;
    v = std::round(srot.REC(seed - 1, rec_col::molecule)) + 1.0f;
  }
  for (;;) {
    b = seed;
    for (int k = 1; k <= n; ++k) mark(k) = 0;
    srot.REC(seed, rec_col::molecule) = v;
    for (int s = 1; s <= 8; ++s) {
      const int j = neighbour(seed, s);
      if (!valid(j)) continue;
      mark(j) = 1;
      srot.REC(j, rec_col::molecule) = v;
    }
    for (bool grew = true; grew;) {
      grew = false;
      for (int k = seed; k <= n; ++k) {
        if (mark(k) != 1) continue;
        for (int s = 1; s <= 8; ++s) {
          const int j = neighbour(k, s);
          if (!valid(j) || mark(j) == 1) continue;
          mark(j) = 1;
          srot.REC(j, rec_col::molecule) = v;
          grew = true;
        }
      }
    }
    seed = 0;
    for (int k = 1; k <= n && seed == 0; ++k)
      if (!numbered(k)) seed = k;
    if (seed == 0) break;
    v += 1.0f;
  }
  NMOLS() = static_cast<int>(v);
}

// n atoms of mixed elements at random in a box sized for `per_a3` atoms per cubic Angstrom:
// dense boxes fill all eight slots, sparse ones leave many molecules. Some atoms sit on top of
// others, and one has no finite coordinate; with `far_off` one lies far off, which widens the
// grid's cells until the box lies in one of them.
void random_model(int n, double per_a3, unsigned seed, bool far_off = true) {
  fresh_model();
  std::mt19937 gen(seed);
  const double side = std::cbrt(n / per_a3);
  std::uniform_real_distribution<float> pos(0.0f, static_cast<float>(side));
  const char* labels[] = {"C", "H", "O", "N", "Fe", "Cl", "Na"};
  std::uniform_int_distribution<int> pick(0, 6);
  for (int i = 1; i <= n; ++i) {
    srot.LABEL[i] = make_label(labels[pick(gen)] + std::to_string(i % 99 + 1));
    for (int c = 1; c <= 3; ++c) srot.REC(i, c) = pos(gen);
    if (i > 3 && i % 17 == 0)
      for (int c = 1; c <= 3; ++c) srot.REC(i, c) = srot.REC(i - 3, c);
  }
  if (n >= 10) {
    if (far_off) srot.REC(n / 2, 1) = 1.0e6f;
    srot.REC(n / 3, 2) = std::numeric_limits<float>::quiet_NaN();
  }
  srot.NATOMS = n;
}

std::vector<int> conn_table(int n) {
  std::vector<int> t;
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 12; ++c) t.push_back(sdevic.CONN(i, c));
  return t;
}

struct Numbering {
  std::vector<float> molecule;
  std::vector<int> marks;
  int b, nmols;
  bool operator==(const Numbering&) const = default;
};

Numbering numbering(int n, int b) {
  Numbering r{{}, {}, b, NMOLS()};
  for (int i = 1; i <= n; ++i) {
    r.molecule.push_back(srot.REC(i, rec_col::molecule));
    r.marks.push_back(mark(i));
  }
  return r;
}

struct Size {
  int atoms;
  double per_a3;
};
// The full capacity, then a small dense model in the work space bonding keeps between calls.
constexpr Size sizes[] = {{2, 0.1}, {40, 0.05}, {600, 0.02}, {600, 0.3}, {2500, 0.1}, {40, 0.3}};

}  // namespace

// Clouds that span many cells (partners found in neighbouring rows and cells, and in cell
// order, not by number), and with seed 2 one far-off atom that puts the cloud in one cell.
TEST(ConnectGrid, RebondMatchesAllPairs) {
  for (const Size& s : sizes)
    for (unsigned seed = 1; seed <= (s.atoms > 1000 ? 1u : 3u); ++seed) {
      SCOPED_TRACE(testing::Message() << s.atoms << " atoms, " << s.per_a3 << "/A3, seed " << seed);
      random_model(s.atoms, s.per_a3, seed, seed == 2);
      ccpr[ccpr_word::bond_tolerance] = seed == 3 ? 1.5f : 0.25f;
      rebond_all_pairs();
      const std::vector<int> expected = conn_table(s.atoms);
      for (int i = 1; i <= s.atoms; ++i)
        for (int c = 2; c <= 12; ++c) sdevic.CONN(i, c) = -7;  // all but the type, which stays
      rebond();
      EXPECT_EQ(conn_table(s.atoms), expected);
    }
}

TEST(ConnectGrid, RebondWithAToleranceThatReachesEverything) {
  random_model(30, 0.05, 4);
  ccpr[ccpr_word::bond_tolerance] = std::numeric_limits<float>::infinity();
  rebond_all_pairs();
  const std::vector<int> expected = conn_table(30);
  rebond();
  EXPECT_EQ(conn_table(30), expected);
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 8);
}

// Fresh numbering, numbering continued after atoms added to a numbered model, and one-way
// connections (a slot whose atom does not hold the other back).
TEST(ConnectGrid, MoleculeNumberingMatchesSweeps) {
  for (const Size& s : sizes)
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE(testing::Message() << s.atoms << " atoms, " << s.per_a3 << "/A3, variant "
                                      << variant);
      random_model(s.atoms, s.per_a3, 10u + static_cast<unsigned>(variant));
      rebond();
      const int n = s.atoms;
      if (variant == 1)
        for (int i = 1; i <= n / 2; ++i) srot.REC(i, rec_col::molecule) = static_cast<float>(1 + i % 5);
      if (variant == 2)
        for (int i = 1; i + 7 <= n; i += 5) {
          int& c = sdevic.CONN(i, conn_col::count);
          if (c < max_neighbours) neighbour(i, ++c) = n + 1 - i;
        }
      const Srot before_rec = srot;
      const Sdevic before_conn = sdevic;
      int b = 0;
      number_by_sweeps(b, n);
      const Numbering expected = numbering(n, b);
      srot = before_rec;
      sdevic = before_conn;
      Arr1<int, 7> L;
      int b2 = 0, count = n;
      dring(L, dring_number, b2, count);
      EXPECT_EQ(numbering(n, b2), expected);
      EXPECT_EQ(L[1], dring_number);
    }
}
