/*
 * Builds small molecules through the build commands and checks the atoms, bond lengths,
 * force-field type numbers and neighbour lists that result. The fixture tests start from an empty
 * model, choose where to build with start_on_empty or start_on_hydrogen, and pass that Placement
 * to build_choice. The methane and build_on helpers then write the job file and read it back, so
 * what follows them sees the model as the file holds it. All of this works on the shared records
 * srot, sdevic and ccpr, so the order of the steps matters. The plain tests at the end call the
 * helper routines without a model.
 */
#include "build_fixture.h"
#include "tavrek/build/build_ops.h"

#include <array>
#include <vector>

namespace build_test {
namespace {

constexpr float rC = 0.76f, rCl = 1.02f;

TEST_F(BuildFolder, TetrahedralCarbonOnEmptyModelIsMethaneTurnedAboutX) {
  methane();
  ASSERT_EQ(srot.NATOMS, 5);
  EXPECT_EQ(label(1), "C");
  EXPECT_EQ(type(1), 1);
  EXPECT_EQ(count(1), 4);
  // The attachment point of the template becomes a hydrogen like the outer points.
  EXPECT_NEAR(dist(1, 2), 1.086f, 1e-4);
  // The outer points of the template lie 1.0956 and 1.0961 from its centre.
  EXPECT_NEAR(dist(1, 3), rC + 0.3256f, 1e-4);
  // Atom 2 came from the attachment point and has its own length, so the outer points start at 3.
  // Atom 3 is the 1.0956 point, at 0.76 + 0.3256 = 1.0856; the other two come out at 1.0861.
  for (int h = 3; h <= 5; ++h) {
    EXPECT_EQ(label(h), "H");
    EXPECT_EQ(type(h), 5);
    if (h > 3) {
      EXPECT_NEAR(dist(1, h), rC + 0.3261f, 1e-4);
    }
  }
  // The centre (0, 0, 1) turned 100 degrees about x.
  EXPECT_NEAR(srot.REC(1, 1), 0.0f, 1e-5);
  // Turning (0, 0, 1) by 100 degrees gives y = -sin 100 = -0.98481 and z = cos 100 = -0.17365.
  EXPECT_NEAR(srot.REC(1, 2), -0.98481f, 1e-4);
  EXPECT_NEAR(srot.REC(1, 3), -0.17365f, 1e-4);
  EXPECT_TRUE(table_is_sound());
}

TEST_F(BuildFolder, CarbonOnMethaneHydrogenGivesEthaneAndChlorineGivesChloromethane) {
  methane();
  // The carbon takes over slot 3 and its three hydrogens go to the end as 6 to 8, so atoms 4 and 5
  // keep their numbers.
  build_on(3, "C", 6);
  ASSERT_EQ(srot.NATOMS, 8);
  EXPECT_NEAR(dist(1, 3), 1.5316f, 5e-4);
  EXPECT_EQ(label(3), "C");
  EXPECT_EQ(count(3), 4);
  EXPECT_EQ(neighbour(3, 1), 1);
  EXPECT_NEAR(dist(3, 6), 1.0856f, 1e-4);
  for (int h = 6; h <= 8; ++h) {
    EXPECT_NEAR(dist(3, h), 1.0858f, 4e-4);
    // The new hydrogens stand tetrahedrally to the C-C bond.
    const float a = dist(1, 3), b = dist(3, h), c = dist(1, h);
    // Law of cosines for the angle at atom 3: with a = 1.5316 and b = 1.0858, a distance c of
    // about 2.153 gives 109.47 degrees.
    EXPECT_NEAR(std::acos((a * a + b * b - c * c) / (2 * a * b)) * 57.29578f, 109.47f, 0.2f);
  }
  EXPECT_TRUE(table_is_sound());

  build_on(6, "Cl", 1);
  EXPECT_EQ(label(6), "Cl");
  EXPECT_EQ(type(6), 12);
  EXPECT_NEAR(dist(3, 6), 1.7956f, 5e-4);
  EXPECT_EQ(srot.NATOMS, 8);
  EXPECT_EQ(ccpr[ccpr_word::built], 1.0f);
}

TEST_F(BuildFolder, ChlorineOnEmptyModel) {
  Placement rec;
  start_on_empty(rec);
  Label cl = make_label("cl");
  ASSERT_EQ(build_choice(rec, cl, 1), Built::Done);
  ASSERT_EQ(srot.NATOMS, 2);
  EXPECT_EQ(label(1), "Cl");
  EXPECT_EQ(label(2), "H1");
  EXPECT_EQ(srot.REC(1, 1), 0.0f);
  // No refresh has run, so this is the position build_choice itself set: 1.02 + 0.32 = 1.34 along
  // x.
  EXPECT_NEAR(srot.REC(2, 1), rCl + 0.32f, 1e-6);
  EXPECT_EQ(srot.REC(2, 2), 0.0f);
  EXPECT_EQ(type(1), 12);
  EXPECT_EQ(type(2), 5);
  EXPECT_TRUE(table_is_sound());
}

struct TypeCase {
  const char* element;
  int choice;
  int parent_type;  // given to the methane carbon before the click
  int want_type;
  int want_parent_type;
  int want_h_type;  // of the hydrogens the template adds, 0 when it adds none
};
// clang-format off
const TypeCase type_cases[] = {
    {"O", 1, 1, 7,  1, 0},   // carbonyl oxygen
    {"O", 1, 2, 7,  3, 0},   // on an alkene carbon the parent becomes a carbonyl carbon
    {"O", 1, 4, 82, 4, 0},   // on an sp carbon
    {"O", 3, 1, 6,  1, 21},  // hydroxyl
    {"N", 1, 1, 10, 1, 0},
    {"N", 2, 1, 8,  1, 23},
    {"N", 3, 1, 9,  1, 5},
    {"N", 5, 1, 8,  1, 23},  // amine
    {"C", 2, 1, 4,  1, 5},
    {"C", 4, 1, 2,  1, 5},
    {"C", 6, 1, 1,  1, 5},
    {"S", 3, 1, 15, 1, 5},
    {"Fe", 12, 1, 61, 1, 5},
};
// clang-format on

TEST_F(BuildFolder, PlacementTypes) {
  for (const TypeCase& c : type_cases) {
    SCOPED_TRACE(std::string(c.element) + " choice " + std::to_string(c.choice));
    // SetUp runs once for the whole table, and a first atom is refused on a model that has atoms,
    // so each row must empty the records before methane.
    srot = Srot{};
    sdevic = Sdevic{};
    methane();
    // Set after methane's re-read and before the build, which derives the new types from it.
    sdevic.CONN(1, conn_col::type) = c.parent_type;
    build_on(3, c.element, c.choice);
    EXPECT_EQ(type(3), c.want_type);
    EXPECT_EQ(type(1), c.want_parent_type);
    const int added = srot.NATOMS - 5;
    // Two template points add no atom: the centre replaces the hydrogen and the attachment point
    // is the parent's side. Choice 6 has five points and so adds three hydrogens.
    EXPECT_EQ(added, c.choice == 1 ? 0 : template_points(c.choice) - 2);
    for (int h = 6; h <= srot.NATOMS; ++h) EXPECT_EQ(type(h), c.want_h_type);
    EXPECT_EQ(count(3), 1 + added);
    EXPECT_TRUE(table_is_sound());
  }
}

TEST_F(BuildFolder, CpRingOnMetalHydrogen) {
  // Fe-H, the hydrogen along x.
  srot.NATOMS = 2;
  srot.LABEL[1] = make_label("Fe");
  srot.LABEL[2] = make_label("H");
  srot.REC(2, 1) = 1.6f;
  sdevic.CONN(1, conn_col::type) = 61;
  sdevic.CONN(2, conn_col::type) = 5;
  // Both directions of the bond and both counts are set by hand, as table_is_sound expects of
  // every pair.
  neighbour(1, 1) = 2;
  neighbour(2, 1) = 1;
  sdevic.CONN(1, conn_col::count) = sdevic.CONN(2, conn_col::count) = 1;
  refresh();

  Placement rec;
  ASSERT_TRUE(start_on_hydrogen(rec, 2));
  Label e = make_label("N");
  ASSERT_EQ(build_choice(rec, e, choice_cp_ring), Built::Done);
  // The ring choice overrides the element passed in: the N becomes C, and the stored choice
  // becomes 6.
  EXPECT_EQ(label_text(e), "C   ");
  EXPECT_EQ(ccpr[ccpr_word::build_choice], 6.0f);
  ASSERT_EQ(srot.NATOMS, 12);
  // The centroid takes the hydrogen's place, bonded only to the metal, on the Fe-H line.
  EXPECT_EQ(label(2), "Cn");
  EXPECT_EQ(type(2), 240);
  EXPECT_EQ(count(2), 1);
  EXPECT_EQ(neighbour(2, 1), 1);
  EXPECT_NEAR(srot.REC(2, 2), 0.0f, 1e-5);
  EXPECT_NEAR(srot.REC(2, 3), 0.0f, 1e-5);
  EXPECT_GT(srot.REC(2, 1), 1.6f);
  for (int k = 0; k < 5; ++k) {
    const int c = 3 + k, h = 8 + k;
    EXPECT_EQ(label(c), "C");
    EXPECT_EQ(type(c), 113);
    ASSERT_EQ(count(c), 3);
    // Ring neighbours wrap round: carbon 3 lists 4 and 7, carbon 7 lists 3 and 6.
    EXPECT_EQ(neighbour(c, 1), 3 + (k + 1) % 5);
    EXPECT_EQ(neighbour(c, 2), 3 + (k + 4) % 5);
    EXPECT_EQ(neighbour(c, 3), h);
    EXPECT_NEAR(dist(c, 2), 1.186f, 2e-3);              // on a circle about the centroid
    EXPECT_NEAR(srot.REC(c, 1), srot.REC(2, 1), 1e-4);  // in the plane normal to Fe-Cn
    // Side of a regular pentagon of radius 1.186: 2 x 1.186 x sin 36 = 1.394.
    EXPECT_NEAR(dist(c, 3 + (k + 1) % 5), 1.394f, 2e-3);
    EXPECT_EQ(label(h), "H");
    EXPECT_EQ(neighbour(h, 1), c);
    EXPECT_EQ(count(h), 1);
  }
  EXPECT_TRUE(table_is_sound());
}

TEST_F(BuildFolder, CpRingAndUnknownChoiceOnEmptyModelReopenTheDialog) {
  Placement rec;
  start_on_empty(rec);
  Label c = make_label("C");
  EXPECT_EQ(build_choice(rec, c, choice_cp_ring), Built::Reopen);
  EXPECT_EQ(srot.NATOMS, 0);
}

TEST_F(BuildFolder, FirstAtomsNeverOverwriteAModel) {
  methane();
  Placement rec;
  start_on_empty(rec);  // a stale empty-model start
  Label cl = make_label("Cl");
  EXPECT_EQ(build_choice(rec, cl, 1), Built::Refused);
  EXPECT_EQ(srot.NATOMS, 5);
  EXPECT_EQ(label(1), "C");
}

TEST_F(BuildFolder, IsolatedAtomBeyondTheAxisEnd) {
  Label o = make_label("O");
  ASSERT_EQ(add_isolated_atom(o), Built::Done);
  EXPECT_NEAR(srot.REC(1, 1), 2.0f + 0.66f, 1e-6);  // an empty model takes the axis end as 0
  refresh();
  // Read before the next build, which is measured from this axis end.
  const float axis = srot.REC(origin_slot + 1, 1);
  Placement rec;
  Label cl = make_label("Cl");
  ASSERT_EQ(build_choice(rec, cl, choice_isolated), Built::Done);
  EXPECT_NEAR(srot.REC(2, 1), axis + 2.0f + rCl, 1e-5);
  EXPECT_EQ(type(2), 12);
  EXPECT_EQ(count(2), 0);
}

TEST_F(BuildFolder, HydrogenOnItsParentIsRefusedWithoutNaN) {
  methane();
  // A bond of zero length has no direction to build along. start_on_hydrogen still accepts the
  // atom, so the refusal has to come from build_choice.
  for (int c = 1; c <= 3; ++c) srot.REC(3, c) = srot.REC(1, c);
  for (int choice : {1, 6, choice_cp_ring}) {
    SCOPED_TRACE(choice);
    reset_notify();
    Placement rec;
    ASSERT_TRUE(start_on_hydrogen(rec, 3));
    Label c = make_label("C");
    EXPECT_EQ(build_choice(rec, c, choice), Built::Refused);
    EXPECT_EQ(message_count(), 1);
    EXPECT_EQ(srot.NATOMS, 5);
    EXPECT_EQ(label(3), "H");
    EXPECT_TRUE(table_is_sound());
  }
}

TEST_F(BuildFolder, PlacementBeyondTheAtomCapacityIsRefused) {
  methane();
  srot.NATOMS = max_atoms - 1;  // room for one atom only
  Placement rec;
  ASSERT_TRUE(start_on_hydrogen(rec, 3));
  Label c = make_label("C");
  // The carbon reuses the hydrogen's slot but three more atoms are needed, two beyond the limit.
  EXPECT_EQ(build_choice(rec, c, 6), Built::Refused);
  EXPECT_EQ(srot.NATOMS, max_atoms - 1);
  EXPECT_NE(last_message().find("2500"), std::string::npos);
}

TEST(BuildOps, HydrogenTestIsByElementSymbol) {
  const std::pair<const char*, bool> cases[] = {
      {"H", true},    {"H1", true},  {"H12", true},  {"D", true},   {"D2", true},  {"Hg", false},
      {"Ho1", false}, {"Hf", false}, {"Dy2", false}, {"He", false}, {"C1", false}, {"Ds", false},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    // Starts at neither answer, so a call that left the flag unset would fail.
    int flag = -1;
    haid(flag, make_label(text));
    EXPECT_EQ(flag, want ? 1 : 0);
  }
}

TEST(BuildOps, HydrogenTypeOfCappedParent) {
  const std::array<std::pair<int, int>, 5> cases{{{6, 21}, {8, 23}, {15, 44}, {1, 5}, {2, 5}}};
  for (const auto& [parent, want] : cases) {
    int h = 5;
    // Goes in as 5, the plain hydrogen type, which parents 1 and 2 leave as it is.
    hachk(h, parent);
    EXPECT_EQ(h, want) << parent;
  }
}

TEST(BuildOps, PickNearestAtom) {
  const std::vector<float> sx{0.25f, 0.75f, 0.5f}, sy{0.5f, 0.5f, 0.5f};
  int atom = -1, hit = -1;
  pick_nearest_atom(3, sx, sy, 0.5f, 0.5f, 0.02f, atom, hit);
  EXPECT_EQ(atom, 3);
  EXPECT_EQ(hit, 1);
  // Exactly between atoms 1 and 3: the lower number wins.
  pick_nearest_atom(3, sx, sy, 0.375f, 0.5f, 0.02f, atom, hit);
  EXPECT_EQ(atom, 1);
  // The nearest atom is still reported, but at 0.125 away it lies outside the 0.02 reach, so it is
  // no hit.
  EXPECT_EQ(hit, 0);
  pick_nearest_atom(0, sx, sy, 0.25f, 0.5f, 0.02f, atom, hit);
  EXPECT_EQ(hit, 0);
}

}  // namespace
}  // namespace build_test
