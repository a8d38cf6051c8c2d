/*
 * Tests the commands that take atoms, bonds and marked connections out of the shared model, and
 * the purge that empties a whole job. Each test fills the global tables with put or the fixture's
 * builders, runs one command, then reads the same globals back. Atoms are numbered from 1 without
 * gaps, so a deletion renumbers every later atom, and the expected numbers follow from that.
 * table_is_sound checks the neighbour table after the edits, and the last test runs the commands
 * in sequence on one growing model.
 */
#include "build_fixture.h"
#include "model/jobfiles.h"
#include "tavrek/build/fragments.h"
#include "tavrek/build/removal.h"

#include <functional>
#include <string>
#include <vector>

namespace build_test {
namespace {

// Atoms with labels, positions and bonds, types by amtyp.
struct Piece {
  const char* label;
  float x, y, z;
};
// Replaces the whole model. Atoms get the numbers 1, 2, 3 in list order, and links refers to them
// by those numbers. A pair must be listed once only, since nothing here looks for a bond already
// made.
void put(std::initializer_list<Piece> atoms, std::initializer_list<std::pair<int, int>> links) {
  srot.NATOMS = 0;
  for (const Piece& a : atoms) {
    const int i = ++srot.NATOMS;
    srot.LABEL[i] = make_label(a.label);
    srot.REC(i, 1) = a.x;
    srot.REC(i, 2) = a.y;
    srot.REC(i, 3) = a.z;
    // The counts are raised from zero below, so neighbours left by an earlier model would
    // otherwise stay in the row.
    for (int c = 1; c <= 12; ++c) sdevic.CONN(i, c) = 0;
    amtyp(srot.LABEL[i], sdevic.CONN(i, conn_col::type));
  }
  for (const auto& [a, b] : links) {
    // Raising the count first yields the slot to fill: the first bond of an atom goes to slot 1.
    // Writing both ends keeps the table symmetric.
    neighbour(a, ++sdevic.CONN(a, conn_col::count)) = b;
    neighbour(b, ++sdevic.CONN(b, conn_col::count)) = a;
  }
}

// Two waters: O1 H1 H2, O2 H3 H4.
void two_waters() {
  put({{"O1", 0, 0, 0},
       {"H1", 0.96f, 0, 0},
       {"H2", -0.24f, 0.93f, 0},
       {"O2", 5, 0, 0},
       {"H3", 5.96f, 0, 0},
       {"H4", 4.76f, 0.93f, 0}},
      {{1, 2}, {1, 3}, {4, 5}, {4, 6}});
}

int hydrogens() {
  int n = 0;
  for (int i = 1; i <= srot.NATOMS; ++i) n += is_hydrogen(srot.LABEL[i]) ? 1 : 0;
  return n;
}

TEST_F(BuildFolder, DelMolDeletesTheMoleculeOfThePickedAtom) {
  two_waters();
  // The pick is a hydrogen, yet its whole water goes. Atoms 4, 5 and 6 become 1, 2 and 3, and the
  // neighbour entries must follow.
  ASSERT_TRUE(del_mol(2));
  ASSERT_EQ(srot.NATOMS, 3);
  EXPECT_EQ(label(1), "O2");
  EXPECT_EQ(neighbour(1, 1), 2);
  EXPECT_EQ(neighbour(1, 2), 3);
  EXPECT_TRUE(table_is_sound());
  EXPECT_EQ(ccpr[ccpr_word::built], 1.0f);
  // An atom without neighbours is a molecule of its own.
  put({{"Na", 0, 0, 0}, {"Cl", 3, 0, 0}}, {});
  ASSERT_TRUE(del_mol(1));
  ASSERT_EQ(srot.NATOMS, 1);
  EXPECT_EQ(label(1), "Cl");
}

TEST_F(BuildFolder, RmHDeletesOneHydrogenAndNothingElse) {
  two_waters();
  // Atom 1 is an oxygen, so the command refuses it and the model stays at six atoms for the next
  // call.
  EXPECT_FALSE(rm_h(1));
  ASSERT_TRUE(rm_h(2));
  EXPECT_EQ(srot.NATOMS, 5);
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(neighbour(1, 1), 2);  // H2 moved down into slot 1, no hole
  EXPECT_EQ(neighbour(3, 1), 4);  // later references drop by one
  EXPECT_TRUE(table_is_sound());
  // The label starts with H, so a test of the first letter alone would delete the metal.
  put({{"Hg", 0, 0, 0}, {"Cl", 2.3f, 0, 0}}, {{1, 2}});
  EXPECT_FALSE(rm_h(1));  // mercury is no hydrogen
  EXPECT_EQ(srot.NATOMS, 2);
}

TEST_F(BuildFolder, D2HRelabelsDeuteriumOnly) {
  // Dy2 also starts with D, but a letter follows it. The digit of D1 has to survive the
  // relabelling.
  put({{"D1", 0, 0, 0}, {"D", 1, 0, 0}, {"Dy2", 3, 0, 0}, {"O1", 0.5f, 0.7f, 0}}, {});
  EXPECT_TRUE(d2h());
  EXPECT_EQ(label(1), "H1");
  EXPECT_EQ(label(2), "H");
  EXPECT_EQ(label(3), "Dy2");
  EXPECT_EQ(label(4), "O1");
  // Nothing is left to relabel, and the result says so.
  EXPECT_FALSE(d2h());
}

TEST_F(BuildFolder, DelBondCapsBothEnds) {
  methane();
  build_on(3, "C", 6);  // ethane: carbons 1 and 3
  // Ethane has 8 atoms. The cut removes none and adds one hydrogen to each end, so the caps are
  // atoms 9 and 10.
  ASSERT_TRUE(del_bond(1, 3));
  ASSERT_EQ(srot.NATOMS, 10);
  EXPECT_TRUE(table_is_sound());
  for (int c : {1, 3}) {
    ASSERT_EQ(count(c), 4);
    for (int s = 1; s <= 4; ++s) EXPECT_TRUE(is_hydrogen(srot.LABEL[neighbour(c, s)]));
  }
  // The cap lies at the sum of the radii, 0.76 for carbon and 0.32 for hydrogen, which is 1.08.
  EXPECT_NEAR(dist(1, 9), 0.76f + 0.32f, 1e-5);
  EXPECT_NEAR(dist(3, 10), 0.76f + 0.32f, 1e-5);
  EXPECT_EQ(type(9), 5);
  reset_notify();
  // The bond is already cut, so the same pair is now refused with a message.
  EXPECT_FALSE(del_bond(1, 3));
  EXPECT_EQ(last_message(), "Atoms not Adjacent");
  EXPECT_FALSE(del_bond(1, 2));  // a hydrogen is no end of Del.Bond
}

TEST_F(BuildFolder, DelBondOpensARing) {
  ASSERT_EQ(add_fragment(2), fragment_whole_model);  // cyclohexane with its marker: C6H12
  ASSERT_TRUE(del_bond(1, 2));
  // The ring's 18 atoms gain one hydrogen at each cut end: 20 atoms, 14 of them hydrogens.
  EXPECT_EQ(srot.NATOMS, 20);
  EXPECT_EQ(hydrogens(), 14);
  EXPECT_TRUE(table_is_sound());
  Arr1<int, 7> L;
  // n goes in as the number of atoms and comes back changed; 1 is the answer when the bond is in
  // no ring.
  int b = 3, n = srot.NATOMS;
  dring(L, 2, b, n);
  EXPECT_EQ(n, 1);  // no ring any more
}

TEST_F(BuildFolder, NonHydrogenDeleteOfPropaneCentreLeavesTwoMethanes) {
  methane();
  build_on(3, "C", 6);  // ethane
  build_on(4, "C", 6);  // propane: C1 centre with C3 and C4
  // Each build turns one hydrogen into a carbon and adds three hydrogens: 5, 8, then 11 atoms.
  ASSERT_EQ(srot.NATOMS, 11);
  ASSERT_EQ(label(4), "C");
  EXPECT_EQ(delete_non_h(2), Deleted::Ignored);  // a hydrogen
  ASSERT_EQ(delete_non_h(1), Deleted::Done);
  // The centre goes with its two hydrogens, and each outer carbon gets a cap: 11 - 3 + 2 = 10.
  ASSERT_EQ(srot.NATOMS, 10);
  EXPECT_TRUE(table_is_sound());
  int carbons = 0;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    if (is_hydrogen(srot.LABEL[i])) continue;
    ++carbons;
    ASSERT_EQ(count(i), 4);
    for (int s = 1; s <= 4; ++s) EXPECT_TRUE(is_hydrogen(srot.LABEL[neighbour(i, s)]));
  }
  EXPECT_EQ(carbons, 2);
  // The new hydrogen of each carbon lies where the carbon saw the centre, rC - 0.32 nearer.
  EXPECT_NEAR(dist(1, 9), 1.5316f - 0.44f, 5e-4);
}

TEST_F(BuildFolder, DeletingTheLastAtomAsksBeforeResettingTheKeyFile) {
  std::ofstream(work("mol.KEY")) << "parameters c:\\tovb\\mm3\ncharge -1 0.5\n";
  put({{"Cl", 0, 0, 0}}, {});
  ASSERT_EQ(delete_non_h(1), Deleted::LastAtom);
  EXPECT_EQ(srot.NATOMS, 0);
  EXPECT_NE(reset_key_question().find("mol.KEY"), std::string::npos);
  // The deletion has emptied the model but must leave the key file alone, charge line included,
  // until reset_key_file is called.
  EXPECT_EQ(read_file(work("mol.KEY")), "parameters c:\\tovb\\mm3\ncharge -1 0.5\n");
  ASSERT_TRUE(reset_key_file());
  EXPECT_EQ(read_file(work("mol.KEY")), key_parameter_line() + "\n#verbose\n");
}

TEST_F(BuildFolder, MkConnAndRmConnLeaveNoHole) {
  two_waters();
  ASSERT_TRUE(mk_conn(1, 4));
  ASSERT_TRUE(mk_conn(2, 5));
  // The order of the two atoms does not matter, and an atom cannot be connected to itself. Neither
  // refusal may raise the count of marks.
  EXPECT_FALSE(mk_conn(4, 1));  // already connected
  EXPECT_FALSE(mk_conn(3, 3));
  EXPECT_EQ(workspace.marked_bond_count, 2);
  EXPECT_EQ(count(1), 3);
  EXPECT_TRUE(table_is_sound());
  // A hydrogen made before the connection is removed leaves O1's connection in the middle slot.
  ASSERT_TRUE(rm_h(3));
  // The marks hold atom numbers too. Had this one stayed at 4, rm_conn would look for the wrong
  // atom.
  EXPECT_EQ(marked_bonds.pair(1, 2), 3);  // O2 is atom 3 now
  EXPECT_EQ(neighbour(1, 2), 3);
  // Both marked connections go, while the bonds to the hydrogens stay: O1 keeps one neighbour and
  // O2 keeps two.
  rm_conn();
  EXPECT_EQ(workspace.marked_bond_count, 0);
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(neighbour(1, 1), 2);
  EXPECT_EQ(count(3), 2);
  EXPECT_TRUE(table_is_sound());

  for (int k = 1; k <= 8; ++k) {
    // A fresh pair for each k, because a pair already connected would be refused whatever the
    // count. Presetting k - 1 makes this call the k-th connection.
    put({{"C", 0, 0, 0}, {"C", 1, 0, 0}}, {});
    workspace.marked_bond_count = k - 1;
    EXPECT_EQ(mk_conn(1, 2), k <= 8);
  }
  put({{"C", 0, 0, 0}, {"C", 1, 0, 0}}, {});
  workspace.marked_bond_count = 8;
  reset_notify();
  EXPECT_FALSE(mk_conn(1, 2));  // a ninth connection
  // The refusal has to come before the neighbour table is touched.
  EXPECT_EQ(count(1), 0);
  EXPECT_EQ(message_count(), 1);
}

TEST_F(BuildFolder, RmCentRemovesCentroids) {
  put({{"Fe", 0, 0, 0}, {"H", 1.6f, 0, 0}, {"Cl", -2.3f, 0, 0}}, {{1, 2}, {1, 3}});
  Placement rec;
  ASSERT_TRUE(start_on_hydrogen(rec, 2));
  Label c = make_label("C");
  ASSERT_EQ(build_choice(rec, c, choice_cp_ring), Built::Done);
  srot.LABEL[4] = make_label("Ch");
  ASSERT_TRUE(rm_cent());
  EXPECT_EQ(srot.NATOMS, 12);
  // Type 240 marks a centroid, and none may remain.
  for (int i = 1; i <= srot.NATOMS; ++i) EXPECT_NE(type(i), 240);
  EXPECT_EQ(count(1), 1);  // the iron keeps its chlorine only
  // Atom 3 was the chlorine before. A C here shows that a lower number was freed and the later
  // atoms moved down.
  EXPECT_EQ(label(3), "C");
  EXPECT_TRUE(table_is_sound());
  EXPECT_FALSE(rm_cent());
}

TEST_F(BuildFolder, PurgeEmptiesTheJob) {
  methane();
  ccpr[ccpr_word::user_level] = 1.0f;
  // At this user level the job name decides: mol may not be purged and would ask first, while
  // ptest may be purged without a question.
  EXPECT_FALSE(purge_allowed());
  EXPECT_TRUE(purge_asks());
  EXPECT_EQ(purge_question(), "Do you really want to purge all files\rfor the mol job");
  ASSERT_TRUE(set_job_name("ptest"));
  refresh();
  EXPECT_TRUE(purge_allowed());
  EXPECT_FALSE(purge_asks());
  std::ofstream(work("ptest.gbw")) << "x";
  std::ofstream(work("ptest_orca.pdb")) << "x";
  std::ofstream(work("ptest.KEY")) << "parameters x\ncharge 1 1.0\n";
  // An ending the purge does not take, to show that it does not delete everything that starts with
  // the job name.
  std::ofstream(work("ptest.keep")) << "x";
  ccpr[ccpr_word::total_charge] = -2;
  ccpr[ccpr_word::multiplicity] = 3;
  ASSERT_TRUE(open_job_log(false));
  purge();
  EXPECT_EQ(srot.NATOMS, 0);
  EXPECT_EQ(srot.NBONDS, 0);
  EXPECT_EQ(ccpr[ccpr_word::total_charge], 0.0f);
  EXPECT_EQ(ccpr[ccpr_word::multiplicity], 1.0f);
  for (const char* f : {"ptest.XYZ", "ptest.gbw", "ptest_orca.pdb"})
    EXPECT_FALSE(fs::exists(work(f)));
  EXPECT_TRUE(fs::exists(work("ptest.keep")));
  // The key file is not deleted but written anew, so its old charge line is gone.
  EXPECT_EQ(read_file(work("ptest.KEY")), key_parameter_line() + "\n#verbose\n");
  EXPECT_EQ(last_status(4), "   0");
  // Closed before it is read, so that the purge's line has reached the file. The log itself
  // outlives the purge.
  close_job_log();
  EXPECT_NE(read_file(work("ptest.GEO")).find(" Purge Used\n"), std::string::npos);
}

TEST_F(BuildFolder, TotalCharge) {
  ccpr[ccpr_word::total_charge] = -1.6f;
  // Rounded to the nearest whole number; cutting off the fraction would give -1.
  EXPECT_EQ(total_charge_start(), -2);
  store_total_charge(3);
  EXPECT_EQ(ccpr[ccpr_word::total_charge], 3.0f);
}

// Every command keeps the neighbour lists symmetric and without holes.
TEST_F(BuildFolder, NeighbourTablesStaySoundAfterEveryEdit) {
  const auto on = [](int h, const char* e, int choice) {
    Placement rec;
    if (!start_on_hydrogen(rec, h)) return false;
    Label l = make_label(e);
    return build_choice(rec, l, choice) == Built::Done;
  };
  // Edits renumber atoms, so a hydrogen is looked up when its step runs. An atom without one gives
  // 0.
  const auto first_h_of = [](int a) {
    for (int s = 1; s <= count(a); ++s)
      if (is_hydrogen(srot.LABEL[neighbour(a, s)])) return neighbour(a, s);
    return 0;
  };
  struct Step {
    const char* name;
    std::function<bool()> run;
  };
  // The order matters: each step edits the model the earlier ones left, and fixed numbers such as
  // 1 and 3 hold only in this sequence.
  const Step steps[] = {
      {"methane",
       [] {
         Placement rec;
         start_on_empty(rec);
         Label c = make_label("C");
         return build_choice(rec, c, 6) == Built::Done;
       }},
      {"ethane", [&] { return on(3, "C", 6); }},
      {"chlorine", [&] { return on(2, "Cl", 1); }},
      {"hydroxyl", [&] { return on(4, "O", 3); }},
      {"octahedral", [&] { return on(first_h_of(3), "S", 12); }},
      {"phenyl", [&] { return on(first_h_of(1), "C", 15); }},
      {"isolated", [] { return add_isolated_atom(make_label("Na")) == Built::Done; }},
      {"mk.conn", [] { return mk_conn(1, srot.NATOMS); }},
      {"methanol group", [] { return add_fragment(4) == fragment_appended; }},
      {"mk.bond", [&] { return mk_bond(first_h_of(3), srot.NATOMS); }},
      {"rm.h",
       [] {
         // Walks down from the last atom to the nearest hydrogen, as the highest number need not
         // be one.
         int h = srot.NATOMS;
         while (h > 0 && !is_hydrogen(srot.LABEL[h])) --h;
         return rm_h(h);
       }},
      {"del.bond", [] { return del_bond(1, 3); }},
      {"rm.conn",
       [] {
         rm_conn();
         return true;
       }},
      {"cp ring", [&] { return on(first_h_of(3), "C", choice_cp_ring); }},
      {"rm.cent", [] { return rm_cent(); }},
      {"non-H delete", [] { return delete_non_h(1) == Deleted::Done; }},
      {"d2h",
       [] {
         // Puts one deuterium label in place, since d2h returns false when it finds nothing to
         // change.
         srot.LABEL[srot.NATOMS - 1] = make_label("D7");
         return d2h();
       }},
      {"del.mol", [] { return del_mol(1); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Stops at the first failure, because the later steps would start from the wrong model.
    ASSERT_TRUE(s.run()) << last_message();
    ASSERT_TRUE(table_is_sound());
    refresh();  // the job file gives back the same tables
    ASSERT_TRUE(table_is_sound());
  }
}

}  // namespace
}  // namespace build_test
