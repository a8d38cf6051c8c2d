// tavrek9's build commands on the model: building from an empty model and on a hydrogen, Add.H,
// the geometry setters re-measured, and the edit commands, each followed by the checks that the
// connectivity stays whole.
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/geometry.h"
#include "model/joblog.h"
#include "model/model.h"
#include "tavrek9/build9.h"
#include "tavrek9/rules.h"
#include "tavrek9/tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

float distance(int a, int b) {
  float s = 0;
  for (int c = 1; c <= 3; ++c) s += std::pow(srot.REC(a, c) - srot.REC(b, c), 2.0f);
  return std::sqrt(s);
}

float angle_of(int a, int b, int c) {
  set_picks9({a, b, c});
  float v = 0;
  pick_angle(v);
  return v;
}

float dihedral_of(int a, int b, int c, int d) {
  set_picks9({a, b, c, d});
  float v = -999;
  dangle(v, 0);
  return v;
}

// Neighbours symmetric, no holes, numbers within NATOMS, no pair twice, and the bond list equal
// to the one lbond builds.
void expect_whole() {
  const int n = srot.NATOMS;
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE(i);
    const int c = sdevic.CONN(i, conn_col::count);
    ASSERT_GE(c, 0);
    ASSERT_LE(c, max_neighbours);
    for (int s = 1; s <= max_neighbours; ++s) {
      const int j = neighbour(i, s);
      if (s > c) {
        EXPECT_EQ(j, 0) << "slot " << s << " beyond the count";
        continue;
      }
      ASSERT_GE(j, 1) << "hole in slot " << s;
      ASSERT_LE(j, n);
      EXPECT_NE(j, i);
      int back = 0, twice = 0;
      for (int t = 1; t <= sdevic.CONN(j, conn_col::count); ++t) back += neighbour(j, t) == i;
      for (int t = 1; t <= c; ++t) twice += neighbour(i, t) == j;
      EXPECT_EQ(back, 1) << i << " - " << j << " one way";
      EXPECT_EQ(twice, 1);
    }
  }
  const int nb = srot.NBONDS;
  std::vector<std::pair<int, int>> had;
  for (int b = 1; b <= nb; ++b) had.emplace_back(bonds.IB1[b], bonds.IB2[b]);
  lbond();
  ASSERT_EQ(srot.NBONDS, nb);
  for (int b = 1; b <= nb; ++b) {
    EXPECT_EQ(bonds.IB1[b], had[static_cast<size_t>(b - 1)].first);
    EXPECT_EQ(bonds.IB2[b], had[static_cast<size_t>(b - 1)].second);
  }
}

class Build9Test : public ::testing::Test {
protected:
  void SetUp() override {
    ccpr9_defaults();
    srelim();
    mdata();
    set_job_name("t");
    rot.drive = 'c';
    for (int i = 1; i <= max_atoms; ++i)
      for (int c = 1; c <= 12; ++c) sdevic.CONN(i, c) = 0;
    srot.NATOMS = 0;
    srot.NBONDS = 0;
    connections9.clear();
    build9_enter('c');
  }

  // Methane from the empty model: C is atom 1, its hydrogens 2 to 5.
  void methane() {
    build9.first_atom = 1;
    ASSERT_EQ(build_atom9(make_label("C"), 6), Built9::Done);
    build9.first_atom = 0;
  }
  // The hydrogen h replaced by a new atom of the choice.
  Built9 on_hydrogen(int h, const char* element, int choice) {
    build9.work = Placement{};
    build9.work.hydrogen = h;
    build9.work.parent = neighbour(h, 1);
    build9.work.parent_type = sdevic.CONN(neighbour(h, 1), conn_col::type);
    return build_atom9(make_label(element), choice);
  }
  // Ethane: C1 with H 3, 4, 5; C2 with H 6, 7, 8.
  void ethane() {
    methane();
    ASSERT_EQ(on_hydrogen(2, "C", 6), Built9::Done);
  }
  // Atom i at (x, y, z) labelled, no neighbours.
  static void atom(int i, const char* label, float x, float y, float z) {
    store_built_atom(i, make_label(label), {x, y, z}, radius9(make_label(label)));
    srot.NATOMS = std::max(srot.NATOMS, i);
  }
  static void bond(int a, int b) {
    neighbour(a, ++sdevic.CONN(a, conn_col::count)) = b;
    neighbour(b, ++sdevic.CONN(b, conn_col::count)) = a;
  }

  test_support::SuiteTree tree;
};

TEST_F(Build9Test, MethaneFromTheEmptyModelHasFourEqualBonds) {
  // An empty model takes neither a terminal atom nor a ring: the dialog opens again.
  build9.first_atom = 1;
  EXPECT_EQ(build_atom9(make_label("C"), 1), Built9::Reopen);
  EXPECT_EQ(build_atom9(make_label("C"), 13), Built9::Reopen);
  EXPECT_EQ(srot.NATOMS, 0);
  methane();
  ASSERT_EQ(srot.NATOMS, 5);
  EXPECT_EQ(label_text(srot.LABEL[1]), "C   ");
  for (int h = 2; h <= 5; ++h) {
    SCOPED_TRACE(h);
    EXPECT_EQ(label_text(srot.LABEL[h]), "H   ");
    EXPECT_NEAR(distance(1, h), 1.09f, 0.01f);  // r(C) 0.77 + 0.32, the first hydrogen too
    for (int g = h + 1; g <= 5; ++g) EXPECT_NEAR(angle_of(h, 1, g), 109.47f, 0.5f);
  }
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 4);
  EXPECT_EQ(srot.NBONDS, 4);
  expect_whole();
}

TEST_F(Build9Test, EthaneTakesTheHydrogensNumber) {
  ethane();
  ASSERT_EQ(srot.NATOMS, 8);
  EXPECT_EQ(label_text(srot.LABEL[2]), "C   ");
  EXPECT_NEAR(distance(1, 2), 1.54f, 0.015f);
  for (int h = 6; h <= 8; ++h) {
    EXPECT_EQ(neighbour(h, 1), 2);
    EXPECT_NEAR(distance(2, h), 1.09f, 0.01f);
    EXPECT_NEAR(angle_of(1, 2, h), 109.47f, 0.5f);
  }
  EXPECT_EQ(neighbour(2, 1), 1);
  expect_whole();
}

TEST_F(Build9Test, TerminalAtomEndsAtTheSumOfTheRadii) {
  methane();
  ASSERT_EQ(on_hydrogen(3, "CL", 1), Built9::Done);
  EXPECT_EQ(label_text(srot.LABEL[3]), "Cl  ");
  EXPECT_EQ(srot.NATOMS, 5);
  EXPECT_NEAR(distance(1, 3), radius9(make_label("C")) + radius9(make_label("Cl")), 0.01f);
  expect_whole();
}

TEST_F(Build9Test, BuildingBeyondTheCapacityIsRefused) {
  methane();
  srot.NATOMS = max_atoms - 1;  // atoms 6.. stand for a full model
  EXPECT_EQ(on_hydrogen(2, "C", 6), Built9::Refused);
  EXPECT_EQ(srot.NATOMS, max_atoms - 1);
  EXPECT_EQ(label_text(srot.LABEL[2]), "H   ");
}

TEST_F(Build9Test, AddHydrogens) {
  // Propane's middle carbon stripped of its hydrogens takes two; a methyl carbon stripped takes
  // three; each lies 1.08 from its atom.
  ethane();
  ASSERT_EQ(on_hydrogen(6, "C", 6), Built9::Done);  // C1-C2-C6
  ASSERT_TRUE(rm_h9(8));
  ASSERT_TRUE(rm_h9(7));
  ASSERT_EQ(sdevic.CONN(2, conn_col::count), 2);
  const int before = srot.NATOMS;
  EXPECT_FALSE(add_h9(2, 3));  // three hydrogens need one neighbour
  EXPECT_FALSE(add_h9(1, 2));  // two need two
  EXPECT_FALSE(add_h9(1, 1));  // C1 has four neighbours
  EXPECT_FALSE(add_h9(3, 1));  // a hydrogen
  EXPECT_EQ(srot.NATOMS, before);
  ASSERT_TRUE(add_h9(2, 2));
  ASSERT_EQ(srot.NATOMS, before + 2);
  const int m1 = neighbour(2, 1);
  float dh[2];
  for (int k = 0; k < 2; ++k) {
    const int h = before + 1 + k;
    EXPECT_NEAR(distance(2, h), 1.08f, 1e-3f);
    // The dihedral is taken about the midpoint of the two neighbours, placed as atom 2500.
    for (int c = 1; c <= 3; ++c)
      srot.REC(max_atoms, c) = 0.5f * (srot.REC(neighbour(2, 1), c) + srot.REC(neighbour(2, 2), c));
    dh[k] = dihedral_of(m1, max_atoms, 2, h);
  }
  EXPECT_NEAR(dh[0], 90.0f, 10.0f);
  EXPECT_NEAR(dh[1], -90.0f, 10.0f);
  expect_whole();

  // The methyl at the end: strip C6 to one neighbour and add three.
  const int c6 = 6;
  while (sdevic.CONN(c6, conn_col::count) > 1) ASSERT_TRUE(rm_h9(neighbour(c6, 2)));
  const int n0 = srot.NATOMS;
  ASSERT_TRUE(add_h9(c6, 3));
  for (int h = n0 + 1; h <= n0 + 3; ++h) {
    EXPECT_NEAR(distance(c6, h), 1.08f, 1e-3f);
    EXPECT_NEAR(angle_of(neighbour(c6, 1), c6, h), 110.0f, 0.5f);
  }
  EXPECT_NEAR(angle_of(n0 + 1, c6, n0 + 2), angle_of(n0 + 2, c6, n0 + 3), 0.1f);
  expect_whole();
}

// Each 5-degree trial of the two hydrogens is measured with its listing in the job log: the four
// picks (the neighbour, the midpoint M, the atom, the hydrogen) and the dihedral. Each series
// steps by 5 degrees and stops at the first value within 10 degrees of +90, then of -90; the
// hydrogens are placed at the last values listed, also when the first of them is atom 1999, the
// number M is listed with.
TEST_F(Build9Test, TwoHydrogenTrialsAreListedInTheJobLog) {
  for (const bool filled : {false, true}) {
    SCOPED_TRACE(filled);
    SetUp();
    ethane();
    ASSERT_EQ(on_hydrogen(6, "C", 6), Built9::Done);  // C1-C2-C6
    ASSERT_TRUE(rm_h9(8));
    ASSERT_TRUE(rm_h9(7));
    if (filled)
      for (int i = srot.NATOMS + 1; i <= 1998; ++i)
        atom(i, "AR", 50.0f + static_cast<float>(i), 0, 0);
    ASSERT_TRUE(open_job_log(false));
    const int before = srot.NATOMS;
    ASSERT_TRUE(add_h9(2, 2));
    close_job_log();
    const std::vector<std::string> log = test_support::read_lines(tree.at("work/t.GEO"));
    std::vector<float> values;
    for (size_t i = 0; i < log.size(); ++i) {
      if (!log[i].starts_with("     Dihedral  ")) continue;
      SCOPED_TRACE(log[i]);
      EXPECT_EQ(log[i].substr(15, 19), "C   -M   -C   -H   ");
      ASSERT_GE(i, 4u);
      for (size_t p = 0; p < 4; ++p)
        EXPECT_EQ(log[i - 4 + p].substr(5, 1), std::string(1, "CMCH"[p]));
      EXPECT_EQ(log[i + 1], " ");
      values.push_back(std::stof(log[i].substr(34)));
    }
    const auto near = [](float v, float target) { return std::fabs(v - target) <= 10.0f; };
    const auto first_end =
        std::find_if(values.begin(), values.end(), [&](float v) { return near(v, 90.0f); });
    ASSERT_NE(first_end, values.end());
    const std::vector<float> one(values.begin(), first_end + 1), two(first_end + 1, values.end());
    ASSERT_FALSE(two.empty());
    for (size_t k = 0; k + 1 < two.size(); ++k) EXPECT_FALSE(near(two[k], -90.0f)) << k;
    EXPECT_TRUE(near(two.back(), -90.0f));
    for (const auto* series : {&one, &two})
      for (size_t k = 1; k < series->size(); ++k) {
        const float step = std::remainder((*series)[k] - (*series)[k - 1], 360.0f);
        EXPECT_NEAR(std::fabs(step), 5.0f, 0.01f) << k;
      }
    for (int c = 1; c <= 3; ++c)
      srot.REC(max_atoms, c) = 0.5f * (srot.REC(neighbour(2, 1), c) + srot.REC(neighbour(2, 2), c));
    EXPECT_NEAR(dihedral_of(neighbour(2, 1), max_atoms, 2, before + 1), one.back(), 0.01f);
    EXPECT_NEAR(dihedral_of(neighbour(2, 1), max_atoms, 2, before + 2), two.back(), 0.01f);
  }
}

TEST_F(Build9Test, TwoHydrogensOnALinearAtomEnd) {
  // Symmetric (the atom on the midpoint of its neighbours) and off-centre (neighbours, midpoint
  // and atom on one line): no dihedral to aim at, and the command still ends.
  for (float right : {1.2f, 1.0f}) {
    SCOPED_TRACE(right);
    SetUp();
    atom(1, "C", 0, 0, 0);
    atom(2, "O", -1.2f, 0, 0);
    atom(3, "O", right, 0, 0);
    bond(1, 2);
    bond(1, 3);
    lbond();
    ASSERT_TRUE(add_h9(1, 2));
    ASSERT_EQ(srot.NATOMS, 5);
    EXPECT_NEAR(distance(1, 4), 1.08f, 1e-3f);
    EXPECT_NEAR(distance(1, 5), 1.08f, 1e-3f);
    EXPECT_GT(distance(4, 5), 1.0f);
    expect_whole();
  }
  // An atom without neighbours has no side to put a hydrogen on.
  SetUp();
  atom(1, "C", 0, 0, 0);
  EXPECT_FALSE(add_h9(1, 1));
  EXPECT_EQ(srot.NATOMS, 1);
}

TEST_F(Build9Test, GeometryIsReMeasured) {
  struct Case {
    const char* what;
    int kind;  // 2 distance, 3 angle, 4 dihedral
    float start, value, want;
  } cases[] = {
      {"C-C to 2.0", 2, 0, 2.0f, 2.0f},          {"negative length", 2, 0, -1.6f, 1.6f},
      {"angle", 3, 0, 120.0f, 120.0f},           {"dihedral 60 from 90", 4, 90.0f, 60.0f, 60.0f},
      {"dihedral -150", 4, 0, -150.0f, -150.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ethane();
    const std::array<float, 3> c1{srot.REC(1, 1), srot.REC(1, 2), srot.REC(1, 3)};
    const std::array<float, 3> h3{srot.REC(3, 1), srot.REC(3, 2), srot.REC(3, 3)};
    const float cc = distance(1, 2), ch = distance(2, 6);
    float got = 0;
    if (c.kind == 2) {
      ASSERT_EQ(set_distance9(1, 2, c.value), Edit9::Done);
      got = distance(1, 2);
    } else if (c.kind == 3) {
      ASSERT_EQ(set_angle9(3, 1, 2, c.value), Edit9::Done);
      got = angle_of(3, 1, 2);
    } else {
      ASSERT_EQ(set_dihedral9(3, 1, 2, 6, c.start), Edit9::Done);
      ASSERT_NEAR(dihedral_of(3, 1, 2, 6), c.start, 0.05f);
      ASSERT_EQ(set_dihedral9(3, 1, 2, 6, c.value), Edit9::Done);
      got = dihedral_of(3, 1, 2, 6);
    }
    EXPECT_NEAR(got, c.want, 0.01f);
    // Only the second atom's side moves; its own bonds keep their lengths.
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(srot.REC(1, k + 1), c1[static_cast<size_t>(k)]);
      EXPECT_FLOAT_EQ(srot.REC(3, k + 1), h3[static_cast<size_t>(k)]);
    }
    if (c.kind != 2) {
      EXPECT_NEAR(distance(1, 2), cc, 1e-4f);
    }
    EXPECT_NEAR(distance(2, 6), ch, 1e-4f);
    expect_whole();
  }
}

TEST_F(Build9Test, BondRotationTurnsOneSide) {
  ethane();
  Arr1<int, 7> L;
  int b = 2, n = srot.NATOMS;
  dring(L, 1, b, n);
  ASSERT_EQ(n, 1);
  const float before = dihedral_of(3, 1, 2, 6), cc = distance(1, 2);
  turn_side9(1, 2, 10.0f);
  float change = dihedral_of(3, 1, 2, 6) - before;
  if (change > 180) change -= 360;
  if (change < -180) change += 360;
  EXPECT_NEAR(std::fabs(change), 10.0f, 0.05f);
  EXPECT_NEAR(distance(1, 2), cc, 1e-5f);
}

TEST_F(Build9Test, GeometryRefusalsChangeNothing) {
  // Cyclopropane's carbons with one hydrogen each, and an unbonded pair.
  atom(1, "C", 0, 0, 0);
  atom(2, "C", 1.5f, 0, 0);
  atom(3, "C", 0.75f, 1.3f, 0);
  atom(4, "H", -0.8f, -0.6f, 0);
  bond(1, 2), bond(2, 3), bond(3, 1), bond(1, 4);
  lbond();
  const Srot before = srot;
  EXPECT_EQ(set_distance9(1, 2, 1.6f), Edit9::InRing);
  EXPECT_EQ(set_angle9(3, 1, 2, 70), Edit9::InRing);
  EXPECT_EQ(set_dihedral9(4, 1, 2, 3, 30), Edit9::InRing);
  EXPECT_EQ(set_distance9(4, 2, 2.0f), Edit9::NotAdjacent);
  // A change below 0.001 Angstrom is not made.
  EXPECT_EQ(set_distance9(1, 4, distance(1, 4) + 0.0005f), Edit9::Unchanged);
  for (int i = 1; i <= 4; ++i)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(srot.REC(i, c), before.REC(i, c));
}

TEST_F(Build9Test, EditCommandsKeepTheConnectivityWhole) {
  ethane();
  // Rm.H of C1's neighbour 3 (slot 2): the slots after it move down.
  const int slot2 = neighbour(1, 2);
  ASSERT_TRUE(rm_h9(slot2));
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 3);
  expect_whole();
  // Mk.Conn twice on one pair connects once; Add.Bond after it; Del.Conn leaves no hole.
  EXPECT_EQ(add_bond9(1, 6, true), Edit9::Done);
  EXPECT_EQ(add_bond9(6, 1, true), Edit9::Unchanged);
  EXPECT_EQ(connections9.size(), 1u);
  EXPECT_EQ(add_bond9(1, 7, false), Edit9::Done);
  expect_whole();
  del_conn9();
  EXPECT_TRUE(connections9.empty());
  for (int s = 1; s <= sdevic.CONN(1, conn_col::count); ++s) EXPECT_NE(neighbour(1, s), 6);
  EXPECT_EQ(neighbour(1, sdevic.CONN(1, conn_col::count)), 7);
  expect_whole();
  // Del.Bond caps both carbons at r + 0.32.
  const int n = srot.NATOMS;
  ASSERT_EQ(del_bond9(1, 2), Edit9::Done);
  EXPECT_EQ(srot.NATOMS, n + 2);
  EXPECT_NEAR(distance(1, n + 1), 1.09f, 1e-3f);
  EXPECT_NEAR(distance(2, n + 2), 1.09f, 1e-3f);
  expect_whole();
  EXPECT_EQ(del_bond9(1, 2), Edit9::NotAdjacent);
  // Mk.Bond on hydrogens of the two carbons bonds them again.
  const int h1 = neighbour(1, 1) == 7 ? neighbour(1, 2) : neighbour(1, 1), h2 = neighbour(2, 2);
  ASSERT_TRUE(is_hydrogen(srot.LABEL[h1]));
  ASSERT_TRUE(mk_bond9(h1, h2));
  EXPECT_EQ(srot.NATOMS, n);
  expect_whole();
  // Delete Non-H atom: C2's hydrogens go, C1 is capped.
  int c2 = 0;
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (i != 1 && srot.LABEL[i][0] == 'C') c2 = i;
  ASSERT_EQ(delete_non_h9(c2), Deleted9::Done);
  expect_whole();
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (i != 1) {
      EXPECT_EQ(label_text(srot.LABEL[i]), "H   ");
    }
  // Del.Mol takes the rest; the last deletion reports it.
  del_mol9(2);
  EXPECT_EQ(srot.NATOMS, 0);
}

TEST_F(Build9Test, CapacitiesAndMolecules) {
  // Eight neighbours are the most an atom holds.
  atom(1, "Fe", 0, 0, 0);
  for (int k = 2; k <= 10; ++k) atom(k, "H", static_cast<float>(k), 0, 0);
  for (int k = 2; k <= 9; ++k) ASSERT_EQ(add_bond9(1, k, false), Edit9::Done);
  EXPECT_EQ(add_bond9(1, 10, false), Edit9::Full);
  EXPECT_EQ(add_bond9(10, 1, true), Edit9::Full);
  EXPECT_TRUE(connections9.empty());
  expect_whole();

  // Duplicate: the copy 10 along x, slots raised only where they hold an atom.
  SetUp();
  ethane();
  ASSERT_TRUE(duplicate());
  ASSERT_EQ(srot.NATOMS, 16);
  EXPECT_FLOAT_EQ(srot.REC(9, 1), srot.REC(1, 1) + 10.0f);
  EXPECT_EQ(neighbour(9, 5), 0);
  expect_whole();
  // Clear to Mol. 1 keeps molecule 1 only, and never brings atoms back.
  ccpr[t9w::molecule_atoms] = 8;
  clear_to_mol1();
  EXPECT_EQ(srot.NATOMS, 8);
  expect_whole();
  ccpr[t9w::molecule_atoms] = 16;
  clear_to_mol1();
  EXPECT_EQ(srot.NATOMS, 8);
  // A copy beyond 2500 atoms is refused.
  srot.NATOMS = 1300;
  EXPECT_FALSE(duplicate());
  EXPECT_EQ(srot.NATOMS, 1300);
}

TEST_F(Build9Test, DeletingTheLastAtomAndPurge) {
  atom(1, "C", 0, 0, 0);
  EXPECT_EQ(delete_non_h9(1), Deleted9::LastAtom);
  EXPECT_EQ(srot.NATOMS, 0);
  ethane();
  tree.write("work/t.KEY", "parameters x\nCHARGE -1 0.5\n");
  tree.write("work/t.MAT", "m\n");
  ccpr[t9w::molecule_atoms] = 3;
  purge9();
  EXPECT_EQ(srot.NATOMS, 0);
  EXPECT_EQ(srot.NBONDS, 0);
  EXPECT_EQ(ccpr[t9w::molecule_atoms], 0.0f);
  EXPECT_FALSE(tree.has("work/t.MAT"));
  const auto key = test_support::read_lines(tree.work / "t.KEY");
  ASSERT_EQ(key.size(), 2u);
  EXPECT_EQ(key[1], "#verbose");
}

}  // namespace
