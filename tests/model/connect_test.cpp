/*
 * Checks how connections between atoms are made, listed, removed and followed. rebond fills the
 * neighbour slots from distances and radii, lbond turns the slots into the flat bond list, and
 * dring walks them to mark one side of a bond or to number molecules. They share global tables
 * indexed from 1, so a test fills srot and sdevic, calls the function and reads the globals back;
 * the bond list follows a change of the slots only after lbond.
 */
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/notify.h"
#include "tests/model/element_tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Connect : public ::testing::Test {
protected:
  void SetUp() override {
    fresh_model();
    reset_notify();
  }
  static void atom(int i, const char* label, float x = 0, float y = 0, float z = 0) {
    srot.NATOMS = std::max(srot.NATOMS, i);
    srot.LABEL[i] = make_label(label);
    srot.REC(i, 1) = x;
    srot.REC(i, 2) = y;
    srot.REC(i, 3) = z;
  }
  // A connection is held in the slots of both atoms. Raising the count first gives the next free
  // slot: from count 0 the partner goes to slot 1.
  static void link(int a, int b) {
    neighbour(a, ++sdevic.CONN(a, conn_col::count)) = b;
    neighbour(b, ++sdevic.CONN(b, conn_col::count)) = a;
  }
  static std::vector<int> marked() {
    std::vector<int> m;
    for (int i = 1; i <= srot.NATOMS; ++i)
      if (sdevic.CONN(i, conn_col::mark) == 1) m.push_back(i);
    return m;
  }
};

TEST_F(Connect, RebondUsesRadiiPlusTolerance) {
  const std::pair<float, int> cases[] = {{1.60f, 1}, {1.77f, 0}};  // 0.76 + 0.76 + 0.25 = 1.77
  // The second pass starts with the connection made by the first, so its count of 0 also shows
  // that rebond drops old neighbours.
  for (const auto& [d, count] : cases) {
    SCOPED_TRACE(d);
    atom(1, "C1");
    atom(2, "C2", d);
    sdevic.CONN(1, conn_col::type) = 1;
    rebond();
    EXPECT_EQ(sdevic.CONN(1, conn_col::count), count);
    EXPECT_EQ(sdevic.CONN(2, conn_col::count), count);
    EXPECT_EQ(sdevic.CONN(1, conn_col::type), 1);  // the type is kept
    EXPECT_EQ(srot.NBONDS, 0);
    EXPECT_EQ(ccpr[ccpr_word::bond_list], 1.0f);
  }
}

TEST_F(Connect, RebondGivesNoAtomMoreThanEight) {
  atom(1, "C1");
  // Nine hydrogens 1.0 from the carbon, none within reach of another.
  const float r = 0.57735f;
  // The diagonals have length 1.0 as well, since 3 * r * r = 1. The closest hydrogens, such as (1,
  // 0, 0) and (r, r, r), are sqrt(2 - 2r) = 0.92 apart.
  const float dirs[9][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},   {0, -1, 0}, {0, 0, 1},
                            {0, 0, -1}, {r, r, r},  {-r, -r, r}, {r, -r, -r}};
  for (int k = 2; k <= 10; ++k) atom(k, "H", dirs[k - 2][0], dirs[k - 2][1], dirs[k - 2][2]);
  ccpr[ccpr_word::bond_tolerance] = 0.0f;
  rebond();
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 8);
  EXPECT_EQ(neighbour(1, 8), 9);
  EXPECT_EQ(neighbour(10, 1), 1);  // the ninth still lists the full atom
  lbond();
  // Atom 10 lists atom 1 but not the reverse; this one-sided entry must not come out as a pair
  // with the higher number first.
  for (int n = 1; n <= srot.NBONDS; ++n) EXPECT_LT(bonds.IB1[n], bonds.IB2[n]);
}

TEST_F(Connect, RebondOnOneAtom) {
  atom(1, "O1");
  neighbour(1, 1) = 7;
  sdevic.CONN(1, conn_col::count) = 1;
  rebond();
  lbond();
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 0);
  EXPECT_EQ(neighbour(1, 1), 0);
  EXPECT_EQ(srot.NBONDS, 0);
}

TEST_F(Connect, LbondListsEachBondOnce) {
  for (int i = 1; i <= 5; ++i) atom(i, "C");
  link(3, 5);
  link(1, 2);
  lbond();
  ASSERT_EQ(srot.NBONDS, 2);
  EXPECT_EQ(bonds.IB1[1], 1);
  EXPECT_EQ(bonds.IB2[1], 2);
  EXPECT_EQ(bonds.IB1[2], 3);
  EXPECT_EQ(bonds.IB2[2], 5);
}

TEST_F(Connect, LbondStopsAtTheCapacity) {
  for (int i = 1; i <= max_atoms; ++i) {
    atom(i, "C");
    // Only the lower atom of a pair lists the other, which is enough for lbond. With 2500 atoms
    // this makes 2 * 2498 + 1 = 4997 pairs, more than the 4000 the list takes.
    for (int k = 1; k <= 2 && i + k <= max_atoms; ++k) {
      neighbour(i, k) = i + k;
      sdevic.CONN(i, conn_col::count) = k;
    }
  }
  lbond();
  EXPECT_EQ(srot.NBONDS, max_bonds);
  EXPECT_NE(last_message().find("more than 4000 bonds"), std::string::npos);
}

TEST_F(Connect, RemovingAConnectionLeavesNoHole) {
  for (int i = 1; i <= 4; ++i) atom(i, "C");
  link(1, 2);
  link(1, 3);
  link(1, 4);
  remove_connection(3, 1);
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 2);
  EXPECT_EQ(neighbour(1, 1), 2);
  EXPECT_EQ(neighbour(1, 2), 4);
  EXPECT_EQ(neighbour(1, 3), 0);
  EXPECT_EQ(sdevic.CONN(3, conn_col::count), 0);
  lbond();
  EXPECT_EQ(srot.NBONDS, 2);
  EXPECT_EQ(bonds.IB2[2], 4);
}

// Cyclohexane: ring carbons 1-6, two hydrogens on each (7-18).
void cyclohexane() {
  for (int i = 1; i <= 18; ++i) srot.LABEL[i] = make_label(i <= 6 ? "C" : "H");
  srot.NATOMS = 18;
  auto link2 = [](int a, int b) {
    neighbour(a, ++sdevic.CONN(a, conn_col::count)) = b;
    neighbour(b, ++sdevic.CONN(b, conn_col::count)) = a;
  };
  // Atom 6 closes the ring: 6 % 6 + 1 = 1. Ring bonds go in before the hydrogens, so atoms 1 and 2
  // hold each other in slot 1, where the ring test looks.
  for (int i = 1; i <= 6; ++i) link2(i, i % 6 + 1);
  for (int i = 1; i <= 6; ++i) {
    link2(i, 5 + 2 * i);
    link2(i, 6 + 2 * i);
  }
}

TEST_F(Connect, DringFindsTheRingOfCyclohexane) {
  cyclohexane();
  Arr1<int, 7> L;
  int b = 2, n = srot.NATOMS;
  // n goes in as the atom count and comes back as the result: 2 for a bond in a ring, 1 for a bond
  // that splits the molecule, 0 for atoms not bonded. Here the walk from atom 2 comes round to
  // atom 1, so all 18 atoms are marked.
  dring(L, 1, b, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(marked().size(), 18u);
  EXPECT_EQ(L[1], 1);
  EXPECT_EQ(L[2], 2);
  EXPECT_EQ(neighbour(1, 1), 2);  // the bond is put back
  EXPECT_EQ(neighbour(2, 1), 1);
}

TEST_F(Connect, DringMarksTheMethylSideOfToluene) {
  // Ring carbons 1-6, methyl carbon 7 on atom 1, ring hydrogens 8-12, methyl hydrogens 13-15.
  for (int i = 1; i <= 15; ++i) atom(i, i <= 7 ? "C" : "H");
  for (int i = 1; i <= 6; ++i) link(i, i % 6 + 1);
  link(1, 7);
  for (int i = 2; i <= 6; ++i) link(i, 6 + i);
  for (int h = 13; h <= 15; ++h) link(7, h);
  Arr1<int, 7> L;
  int b = 7, n = srot.NATOMS;
  dring(L, 1, b, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(marked(), (std::vector<int>{7, 13, 14, 15}));
  EXPECT_EQ(L[3], 7);  // the first atom the sweeps reached
}

TEST_F(Connect, DringOnAtomsNotBondedChangesNothing) {
  cyclohexane();
  // An earlier mark that must survive the call: atoms 1 and 4 lie across the ring and share no
  // bond.
  sdevic.CONN(9, conn_col::mark) = 1;
  Arr1<int, 7> L;
  int b = 4, n = srot.NATOMS;
  dring(L, 1, b, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(marked(), std::vector<int>{9});
}

TEST_F(Connect, DringMarksAMolecule) {
  cyclohexane();
  atom(19, "Ar");
  Arr1<int, 7> L;
  int b = 7, n = srot.NATOMS;
  // With dring_mark in place of an atom, n keeps the atom count. Argon has no connection, hence 18
  // marks among 19 atoms.
  dring(L, dring_mark, b, n);
  EXPECT_EQ(n, 19);
  EXPECT_EQ(marked().size(), 18u);  // atom 7 too: its carbon lists it
}

TEST_F(Connect, NumbersThreeWaters) {
  for (int w = 0; w < 3; ++w) {
    atom(3 * w + 1, "O");
    atom(3 * w + 2, "H");
    atom(3 * w + 3, "H");
    link(3 * w + 1, 3 * w + 2);
    link(3 * w + 1, 3 * w + 3);
  }
  Arr1<int, 7> L;
  int b = 0, n = srot.NATOMS;
  dring(L, dring_number, b, n);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(srot.REC(i, rec_col::molecule), (i - 1) / 3 + 1) << i;
  EXPECT_EQ(NMOLS(), 3);
  // b comes back as the first atom of the last molecule: 3 * 2 + 1 = 7.
  EXPECT_EQ(b, 7);
  // Numbered already: returns at once.
  srot.REC(1, rec_col::molecule) = 5.0f;
  b = 0;
  dring(L, dring_number, b, n);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(srot.REC(1, rec_col::molecule), 5.0f);
}

// A ligand held only in the metal's eighth slot belongs to the complex, not to a molecule of its own.
TEST_F(Connect, NumbersEightCoordinateComplexAsOneMolecule) {
  atom(1, "W");
  for (int k = 2; k <= 9; ++k) {
    atom(k, "F");
    link(1, k);
  }
  ASSERT_EQ(sdevic.CONN(1, conn_col::first_slot + 7), 9);
  Arr1<int, 7> L;
  int b = 0, n = srot.NATOMS;
  dring(L, dring_number, b, n);
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(srot.REC(i, rec_col::molecule), 1.0f) << i;
  EXPECT_EQ(NMOLS(), 1);
}

TEST_F(Connect, BondsRestorePutsTheListBack) {
  Arr1<int, max_bonds> a, b;
  a[1] = 2;
  b[1] = 9;
  Arr1<Label, max_slots> labels;
  bonds_restore(1, a, b, labels);
  EXPECT_EQ(srot.NBONDS, 1);
  EXPECT_EQ(bonds.IB1[1], 2);
  EXPECT_EQ(bonds.IB2[1], 9);
}

}  // namespace
