// The viewer's tools without a window: the Setup rules and the crystal plane, coordination
// polyhedra, picking and molecule marking, the emphasis list as the viewer writes and reads it
// back, and dashed bonds added to the bond list file.
#include "model/notify.h"
#include "tests/support/test_support.h"
#include "tests/vixo/reader_fixture.h"
#include "vixo/emphasis.h"
#include "vixo/picking.h"
#include "vixo/polyhedra.h"
#include "vixo/reader.h"
#include "vixo/records.h"
#include "vixo/scene.h"
#include "vixo/setup_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace vixo;
using test_support::read_file;
using test_support::write_file;

// Viewer files with the tools' records emptied as well.
struct Tools : ViewerFiles {
  // The viewer keeps its state in globals, so each Tools object has to reset them; otherwise the
  // bonds, polyhedra or screen points of one test would leak into the next.
  Tools() {
    vcell = Vcell();
    vpolyhedra = Vpolyhedra();
    vlabels = Vlabels();
    vscreen = Vscreen();
    vmodel.nbonds = 0;
    pending_close = 0;
  }
  // A model of atoms at the given points, labels "C1", "C2", ... unless named.
  void atoms(const std::vector<Point>& at, const std::vector<std::string>& labels = {}) {
    vmodel.N = static_cast<int>(at.size());
    // The model arrays count atoms from 1 while the vectors count from 0, hence the i - 1 here and
    // in the label lookup.
    for (int i = 1; i <= vmodel.N; ++i) {
      const Point& p = at[static_cast<size_t>(i - 1)];
      vmodel.x[i] = p[0], vmodel.y[i] = p[1], vmodel.z[i] = p[2];
      // A label list shorter than the points is allowed: with two labels for three atoms, the
      // third becomes "C3".
      vmodel.label[i] =
          make_label(static_cast<size_t>(i) <= labels.size() ? labels[static_cast<size_t>(i - 1)]
                                                             : "C" + std::to_string(i));
      vmodel.emphasis[i] = vmodel.hidden[i] = 0.0f;
      vmodel.group[i] = 0;
    }
  }
  // Replaces the bond list rather than adding to it. The ends are stored exactly as given, so a
  // test can reverse a pair or add the dashed offset to both atoms.
  void bonds(const std::vector<std::pair<int, int>>& pairs) {
    vmodel.nbonds = 0;
    for (const auto& [a, b] : pairs) {
      ++vmodel.nbonds;
      vmodel.b1[vmodel.nbonds] = a;
      vmodel.b2[vmodel.nbonds] = b;
    }
  }
  // The atoms come back in ascending order, whatever order they were marked in, so tests can
  // compare with a sorted list.
  std::vector<int> emphasised() const {
    std::vector<int> marked;
    for (int i = 1; i <= vmodel.N; ++i)
      if (vmodel.emphasis[i] > 0.5f) marked.push_back(i);
    return marked;
  }
};

// With cell edges of 1 and right angles, fractional and Cartesian coordinates are the same
// numbers. The viewer treats such a file as having no real cell, which the tests below rely on.
const char* const cartesian_agl = "TITL  t\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
                                  "C1    1     0.0000   0.0000   0.0000 11.0   0.037\n"
                                  "VX1   1     1.0000   0.0000   0.0000 11.0   0.037\nHKLF 4\n";
const char* const fractional_agl = "TITL  t\nCELL 0.71069 10. 12. 14. 90. 90. 90.\nFVAR\n"
                                   "C1    1     0.2500   0.2500   0.2500 11.0   0.037\n"
                                   "C2    1     0.7500   0.7500   0.7500 11.0   0.037\nHKLF 4\n";

// --- Setup ----------------------------------------------------------------------------------

TEST(ViewerSetup, FieldsComeBackInTheirUnits) {
  struct Case {
    const char* what;
    const char* agl;
    double percent, distance;
    float size, factor, view;
  };
  // For a structure, 20 percent becomes size 0.2; for a map the same entry gives 0.1 together with
  // a point factor of 2. Distance 0 is stored as 999, 5 as 10, and 300.0005 as 300.
  for (const Case c : {Case{"structure", cartesian_agl, 20, 0, 0.2f, 1.0f, 999},
                       Case{"map", nullptr, 20, 5, 0.1f, 2.0f, 10},
                       Case{"far", cartesian_agl, 35, 300.0005, 0.35f, 1.0f, 300}}) {
    SCOPED_TRACE(c.what);
    Tools t;
    // A case without structure text gets a map file holding a single point instead.
    t.agl(c.agl ? c.agl : map_file(0, std::string(point(0, 0, 0, 0.05f))));
    read_structure(vview.reader_scale);
    SetupFields f = setup_fields_from_view();
    EXPECT_NEAR(f.label_size, 0.5, 1e-6);  // shown five times larger
    f.atom_percent = c.percent;
    f.view_distance = c.distance;
    f.slider = 40;
    apply_setup(f, setup_before());
    EXPECT_FLOAT_EQ(vview.atom_size, c.size);
    EXPECT_FLOAT_EQ(vview.map_point_factor, c.factor);
    EXPECT_DOUBLE_EQ(vview.view_distance_d, c.view);
    // The label size was left untouched in the dialog, so 0.5 must be divided by five again on the
    // way back; without that, each visit to Setup would enlarge the labels.
    EXPECT_FLOAT_EQ(vview.label_size, 0.1f);
    EXPECT_FLOAT_EQ(vview.emphasis_transparency, 0.4f);
    EXPECT_FLOAT_EQ(vview.polyhedra_transparency, 0.6f);  // outside the morphology mode
  }
}

TEST(ViewerSetup, CartesianStructureCannotShowCellOrPlane) {
  Tools t;
  t.agl(cartesian_agl);
  read_structure(vview.reader_scale);
  SetupFields f = setup_fields_from_view();
  f.unit_cell = 1, f.draw_plane = 1, f.h = 1, f.k = 1, f.l = 1;
  f.void_size = 0.9;
  // The return value is the number of reads the change calls for. Both requests are dropped for
  // this structure, so nothing has to be read again.
  EXPECT_EQ(apply_setup(f, setup_before()), 0);
  EXPECT_EQ(vview.unit_cell, 0);
  EXPECT_EQ(vview.plane_mode, 0);
  EXPECT_FLOAT_EQ(vmodel.radius[2], 0.9f);  // "VX" atoms take the void size
}

TEST(ViewerSetup, PolyhedraColoursOutsideTheSixteenAreRefused) {
  Tools t;
  SetupFields f = setup_fields_from_view();
  // One value just above the range and one just below it. Each is refused separately with its own
  // message, and the colour already in the view stays.
  f.td_colour = 17, f.oh_colour = 0;
  apply_setup(f, setup_before());
  EXPECT_EQ(vview.td_colour, 3);
  EXPECT_EQ(vview.oh_colour, 7);
  EXPECT_EQ(message_count(), 2);
  EXPECT_NE(last_message().find("\"Oh\" colour 0"), std::string::npos) << last_message();
  f.td_colour = 16, f.oh_colour = 1;
  apply_setup(f, setup_before());
  EXPECT_EQ(vview.td_colour, 16);
  EXPECT_EQ(vview.oh_colour, 1);
  // The count is still 2, so the limits 1 and 16 themselves are accepted silently.
  EXPECT_EQ(message_count(), 2);
}

TEST(ViewerSetup, MorphologyModeTurnsXtlOffAndKeepsTheTransparency) {
  Tools t;
  vstart.morphology = 1;
  SetupFields f = setup_fields_from_view();
  f.xtl = 1;
  f.polyhedra_transparency = 0.3;
  apply_setup(f, setup_before());
  EXPECT_EQ(vview.xtl, 0);
  EXPECT_FLOAT_EQ(vview.polyhedra_transparency, 0.3f);
  EXPECT_EQ(vview.crystal_bonds_on, 0);
}

TEST(ViewerSetup, PlanesByMillerIndices) {
  struct Case {
    int h, k, l, mode;
    std::vector<Point> corners;
  };
  // An index h cuts its axis at 1/h, and a zero index means the plane runs parallel to that axis.
  // For 2 1 0 the cuts are 0.5 on a and 1 on b; as l is 0, both are repeated at height 1 on c,
  // giving four corners and mode 2. With three non-zero indices there are three corners, mode 1,
  // and the fourth stays zero.
  for (const Case& c :
       {Case{0, 0, 0, 0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        Case{1, 1, 1, 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}},
        Case{1, 0, 0, 2, {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}}},
        Case{2, 1, 0, 2, {{0.5f, 0, 0}, {0, 1, 0}, {0.5f, 0, 1}, {0, 1, 1}}},
        Case{0, 2, 0, 2, {{0, 0.5f, 0}, {1, 0.5f, 0}, {0, 0.5f, 1}, {1, 0.5f, 1}}}}) {
    SCOPED_TRACE(testing::Message() << c.h << c.k << c.l);
    Arr1<Point, 4> corners;
    EXPECT_EQ(crystal_plane(c.h, c.k, c.l, corners), c.mode);
    for (int p = 1; p <= 4; ++p)
      for (size_t a = 0; a < 3; ++a)
        EXPECT_FLOAT_EQ(corners[p][a], c.corners[static_cast<size_t>(p - 1)][a]) << p;
  }
}

TEST(ViewerSetup, PlanePointsStayFractionalAndEveryReadConvertsACopy) {
  Tools t;
  t.agl(fractional_agl);
  read_structure(vview.reader_scale);
  SetupFields f = setup_fields_from_view();
  f.unit_cell = 1, f.draw_plane = 1, f.h = 1, f.k = 1, f.l = 1;
  // The cell display and the plane changed: two reads.
  const int reads = apply_setup(f, setup_before());
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(vview.plane_mode, 1);
  // Each index fills four columns of the title.
  EXPECT_EQ(vstart.title, "   1   1   1");
  for (int r = 0; r < reads; ++r) read_structure(vview.reader_scale);
  // Snapshot taken after the requested reads; one further read must reproduce it. If a read
  // converted the stored plane in place, the next would convert the converted points again and
  // they would drift.
  const Arr1<Point, 12> first = vcell.p;
  read_structure(vview.reader_scale);
  // In vcell.p the three plane corners follow the eight cell corners, so they are points 9 to 11.
  for (int p = 9; p <= 11; ++p)
    for (size_t a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(vcell.p[p][a], first[p][a]) << p;
  EXPECT_FLOAT_EQ(vcell.plane[1][0], 1.0f);
  // The intercept on a lies on the cell edge from corner 1 to corner 2.
  for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(vcell.p[9][a], vcell.p[2][a], 1e-5f);

  // New indices with the plane still on are read like a new plane; the same ones are not.
  f.h = 2;
  // The setup_before() of each call captures the state just before it. The first call sees h go
  // from 1 to 2 and asks for one read; the second finds the same indices already stored.
  EXPECT_EQ(apply_setup(f, setup_before()), 1);
  EXPECT_EQ(apply_setup(f, setup_before()), 0);
  EXPECT_FLOAT_EQ(vcell.plane[1][0], 0.5f);
}

// --- Polyhedra ------------------------------------------------------------------------------

// A centre M1 (atom 1) with corners at the given offsets, bonded in the given order.
void centre_with(Tools& t, const std::vector<Point>& corners, const std::vector<int>& order) {
  std::vector<Point> at = {{0, 0, 0}};
  std::vector<std::string> labels = {"M1"};
  for (const Point& p : corners) at.push_back(p), labels.push_back("O");
  t.atoms(at, labels);
  std::vector<std::pair<int, int>> pairs;
  // The centre is put alternately first and second in the pair, so a neighbour search that looks
  // at only one end of a bond would miss half the corners.
  for (size_t k = 0; k < order.size(); ++k)
    pairs.push_back(k % 2 == 0 ? std::pair{1, order[k]} : std::pair{order[k], 1});
  t.bonds(pairs);
}

// Opposite points stand next to each other, so after centre_with the facing atoms are 2 and 3, 4
// and 5, 6 and 7.
const std::vector<Point> octahedron = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                       {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};

// The centre lies at the origin, so two corners face each other exactly when their coordinates add
// up to zero.
bool opposite(int a, int b) {
  return std::fabs(vmodel.x[a] + vmodel.x[b]) + std::fabs(vmodel.y[a] + vmodel.y[b]) +
             std::fabs(vmodel.z[a] + vmodel.z[b]) <
         1e-6f;
}

TEST(ViewerPolyhedra, OnlyFourOrSixNeighboursMakeOne) {
  for (int n = 3; n <= 7; ++n) {
    SCOPED_TRACE(n);
    Tools t;
    std::vector<Point> corners(octahedron);
    corners.push_back({0.7f, 0.7f, 0});
    // Keeps the first n of seven points. With n = 4 they form a flat square around the centre, yet
    // it still counts as a tetrahedron: the number of neighbours decides, not their shape.
    corners.resize(static_cast<size_t>(n));
    std::vector<int> order;
    for (int k = 2; k <= n + 1; ++k) order.push_back(k);
    centre_with(t, corners, order);
    add_tetrahedra(make_label("M1"));
    add_octahedra(make_label("M1"));
    EXPECT_EQ(vpolyhedra.ntet, n == 4 ? 1 : 0);
    EXPECT_EQ(vpolyhedra.noct, n == 6 ? 1 : 0);
  }
}

TEST(ViewerPolyhedra, OctahedronCornersFaceEachOtherInAnyBondOrder) {
  // Must start sorted, because next_permutation stops after the last order in sequence and would
  // skip any that come before the start.
  std::vector<int> order = {2, 3, 4, 5, 6, 7};
  int tried = 0;
  do {
    // Takes orders 1, 38, 75 and so on up to 704, twenty in all. In a do loop, continue still
    // evaluates the condition, so the order advances for skipped ones too.
    if (++tried % 37 != 1) continue;  // a spread of the 720 orders
    Tools t;
    centre_with(t, octahedron, order);
    add_octahedra(make_label("M1"));
    ASSERT_EQ(vpolyhedra.noct, 1);
    const auto& c = vpolyhedra.oct[1];
    EXPECT_EQ(c[0], 1);
    EXPECT_TRUE(opposite(c[1], c[6])) << "C2 " << c[1] << " C7 " << c[6];
    EXPECT_TRUE(opposite(c[2], c[3])) << "C3 " << c[2] << " C4 " << c[3];
    EXPECT_TRUE(opposite(c[4], c[5])) << "C5 " << c[4] << " C6 " << c[5];
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ViewerPolyhedra, FortyFirstReplacesTheFortiethAndPpppClearsOneKind) {
  Tools t;
  centre_with(t, octahedron, {2, 3, 4, 5, 6, 7});
  for (int k = 0; k < 41; ++k) add_octahedra(make_label("M1"));
  EXPECT_EQ(vpolyhedra.noct, 40);
  // Rebuilds the model only; the forty octahedra recorded before stay in place.
  centre_with(t, {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}}, {2, 3, 4, 5});
  // The last slot is blanked as a marker. When the list is full a new octahedron goes there, so a
  // slot that is still zero afterwards proves that the "O" call added nothing.
  vpolyhedra.oct[40] = {};
  add_octahedra(make_label("O"));  // no atom of that name has six neighbours
  add_tetrahedra(make_label("M1"));
  EXPECT_EQ(vpolyhedra.noct, 40);
  EXPECT_EQ(vpolyhedra.oct[40][0], 0);
  EXPECT_EQ(vpolyhedra.ntet, 1);
  add_tetrahedra(make_label("pppp"));
  EXPECT_EQ(vpolyhedra.ntet, 0);
  EXPECT_EQ(vpolyhedra.noct, 40);
  add_octahedra(make_label("pppp"));
  EXPECT_EQ(vpolyhedra.noct, 0);
}

TEST(ViewerPolyhedra, TetrahedronCornersAreWoundOneWay) {
  // Both bond orders give corners 1, 2, 3 wound so that the centre lies on the same side.
  for (const std::vector<int>& order :
       {std::vector<int>{2, 3, 4, 5}, std::vector<int>{2, 3, 5, 4}}) {
    Tools t;
    centre_with(t, {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}}, order);
    add_tetrahedra(make_label("M1"));
    ASSERT_EQ(vpolyhedra.ntet, 1);
    const auto& c = vpolyhedra.tet[1];
    const Point t1 = {vmodel.x[c[0]], vmodel.y[c[0]], vmodel.z[c[0]]};
    const Point t2 = {vmodel.x[c[1]], vmodel.y[c[1]], vmodel.z[c[1]]};
    const Point t3 = {vmodel.x[c[2]], vmodel.y[c[2]], vmodel.z[c[2]]};
    const Point a = {t1[0] - t2[0], t1[1] - t2[1], t1[2] - t2[2]};
    const Point b = {t3[0] - t2[0], t3[1] - t2[1], t3[2] - t2[2]};
    // The vector from the second corner to the centre, which is the origin.
    const Point m = {-t2[0], -t2[1], -t2[2]};
    // The sign of (a x b) . m tells on which side of the face the centre lies. Atoms 2, 3, 4 in
    // that order give -4; exchanging the first and third gives 4, so the bond order cannot simply
    // be copied.
    const float triple = (a[1] * b[2] - a[2] * b[1]) * m[0] + (a[2] * b[0] - a[0] * b[2]) * m[1] +
                         (a[0] * b[1] - a[1] * b[0]) * m[2];
    EXPECT_GE(triple, 0.0f);
  }
}

// --- Picking --------------------------------------------------------------------------------

TEST(ViewerPicking, StrictToleranceAndTheLowerNumberWins) {
  Tools t;
  t.atoms({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  vscreen.n = 3;
  // Atoms 2 and 3 lie so close together that one cursor can reach both. At 0.5, 0.5 atom 3 is hit
  // exactly, but atom 2 is also in reach and wins by its lower number.
  vscreen.x[1] = 0.30f, vscreen.y[1] = 0.50f;
  vscreen.x[2] = 0.505f, vscreen.y[2] = 0.505f;
  vscreen.x[3] = 0.50f, vscreen.y[3] = 0.50f;
  struct Case {
    float x, y;
    int hit, atom;
  };
  for (const Case c : {Case{0.5f, 0.5f, 1, 2}, Case{0.51f, 0.51f, 1, 2}, Case{0.291f, 0.5f, 1, 1},
                       Case{0.5f, 0.4875f, 0, 3}, Case{0.7f, 0.7f, 0, 3}}) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    // hit starts at -1 so that a miss has to write 0, while n starts at 3 to show that a miss
    // leaves the caller's atom alone.
    int n = 3, hit = -1;
    pick_atom(n, hit, c.x, c.y);
    EXPECT_EQ(hit, c.hit);
    EXPECT_EQ(n, c.atom);  // kept when nothing was hit
  }
  // A cursor exactly one tolerance from the atom picks nothing (a tolerance exact in binary).
  vview.pick_tolerance = 0.0078125f;
  vscreen.n = 1;
  vscreen.x[1] = 0.25f, vscreen.y[1] = 0.25f;
  int n = 1, hit = -1;
  pick_atom(n, hit, 0.25f + 0.0078125f, 0.25f);
  EXPECT_EQ(hit, 0);
  // Moving y inside the tolerance does not help while x is still exactly at the limit.
  pick_atom(n, hit, 0.25f + 0.0078125f, 0.25f - 0.0078125f / 2);
  EXPECT_EQ(hit, 0);
  pick_atom(n, hit, 0.25f + 0.0078125f / 2, 0.25f);
  EXPECT_EQ(hit, 1);
}

TEST(ViewerPicking, MarkingFollowsBranchesButNotDashedBondsOrEmphasisedAtoms) {
  Tools t;
  // 1-2-3 with branches 2-4-5 and 4-6; 5 joined to 7 only by a dashed bond; 7-8; 9 apart.
  t.atoms(std::vector<Point>(9, Point{0, 0, 0}));
  // Some pairs name the farther atom first, so the walk has to follow a bond from either end.
  t.bonds({{1, 2}, {3, 2}, {2, 4}, {4, 5}, {6, 4}, {dashed + 5, dashed + 7}, {7, 8}});
  vmodel.emphasis[3] = 1.0f;
  mark_molecule(1, 1);
  // Atom 3 is in the list only because it was emphasised beforehand; 7 and 8 stay out because the
  // dashed bond is not followed.
  EXPECT_EQ(t.emphasised(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(vmodel.hidden[6], 1.0f);
  EXPECT_EQ(vmodel.hidden[3], 0.0f);  // already emphasised: never entered
  EXPECT_EQ(vmodel.hidden[7], 0.0f);

  // A second molecule stops at the emphasised atoms of the first.
  vmodel.emphasis[7] = 1.0f;
  // The starting atom is already emphasised here, yet 8 is still reached, so the check applies to
  // the atoms being entered and not to the start. The second argument 0 leaves the hidden flags
  // alone.
  mark_molecule(7, 0);
  EXPECT_EQ(t.emphasised(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(vmodel.hidden[8], 0.0f);
}

TEST(ViewerPicking, CappedIncrementStopsAt8000) {
  for (const auto& [in, out] : {std::pair{0, 1}, std::pair{7999, 8000}, std::pair{8000, 8000}}) {
    int count = in;
    capped_increment(count);
    EXPECT_EQ(count, out);
  }
}

TEST(ViewerPicking, DashedBondRewritesTheBondListWhole) {
  Tools t;
  t.agl(cartesian_agl);
  t.bgl(" 1 2\n");
  read_structure(vview.reader_scale);
  ASSERT_FALSE(dashed_bond_refusal());
  // A dashed bond from an atom to itself is accepted. Both ends are written with 10000 added, so
  // atom 2 becomes 10002.
  ASSERT_TRUE(add_dashed_bond(2, 2));
  ASSERT_TRUE(add_dashed_bond(1, 2));
  std::vector<std::pair<int, int>> pairs;
  for (const std::string& line : test_support::split_lines(read_file(t.tree.work / "job.BGL"))) {
    int a = 0, b = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &a, &b), 2) << line;
    pairs.emplace_back(a, b);
  }
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 2}, {10002, 10002}, {10001, 10002}}));
  // Reading the rewritten file again must give the same three bonds, with the offset still on the
  // dashed ones.
  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.nbonds, 3);
  EXPECT_EQ(vmodel.b1[3], 10001);
}

TEST(ViewerPicking, DashedBondIsRefusedWhenTheFileWouldLosePairs) {
  struct Case {
    const char* what;
    std::string bgl;
    const char* says;
  };
  std::string full;
  for (int k = 0; k < vixo::max_bonds; ++k) full += " 1 2\n";
  // Adding a bond rewrites the file from the list in memory, so pairs that were not read would
  // vanish from it. The first two cases hold one such pair each; in the third every pair was read
  // but there is no room for another.
  for (const Case& c : {Case{"more pairs than kept", full + " 2 1\n", "8121 pairs, 8120 were read"},
                        Case{"unreadable pair", " 1 2\n x y\n", "2 pairs, 1 were read"},
                        Case{"full list", full, "bond list is full"}}) {
    SCOPED_TRACE(c.what);
    Tools t;
    t.agl(cartesian_agl);
    t.bgl(c.bgl);
    read_structure(vview.reader_scale);
    // Drops whatever messages the read raised, so that the text checked below comes from the
    // refusal.
    reset_notify();
    const int bonds = vmodel.nbonds;
    EXPECT_FALSE(add_dashed_bond(1, 2));
    EXPECT_EQ(vmodel.nbonds, bonds);
    EXPECT_NE(last_message().find(c.says), std::string::npos) << last_message();
    EXPECT_EQ(read_file(t.tree.work / "job.BGL"), c.bgl);
  }
}

// --- The emphasis list ----------------------------------------------------------------------

TEST(ViewerEmphasisList, CreateEditReadTakesNumbersOfTwoCharactersOrMore) {
  struct Case {
    const char* list;
    std::vector<int> marked;
  };
  // A leading blank does not count as a character, so " 7" is ignored like "7". With ten atoms, 12
  // is out of range, and "8 9" marks only its first number. After the "first 3" line, 09 marks
  // nothing.
  for (const Case& c : {Case{"07\n", {7}}, Case{"7\n", {}}, Case{" 7\n", {}},
                        Case{"REM 7\n12\n10\n0\n-3\nC1\n8 9\n", {8, 10}},
                        Case{"02\nemphasise the first 3\n09\n", {1, 2, 3}}}) {
    SCOPED_TRACE(c.list);
    Tools t;
    t.atoms(std::vector<Point>(10, Point{0, 0, 0}));
    vmodel.emphasis[5] = 1.0f;  // cleared by the read
    write_file(t.tree.work / "job.FSA", c.list);
    read_edited_emphasis_list();
    EXPECT_EQ(t.emphasised(), c.marked);
    EXPECT_EQ(vview.emphasis_in_use, c.marked.empty() ? 0 : 1);
  }
}

TEST(ViewerEmphasisList, OverwrittenListIsReadBack) {
  Tools t;
  t.atoms(std::vector<Point>(12, Point{0, 0, 0}));
  for (int i : {3, 7, 12}) vmodel.emphasis[i] = 1.0f;
  ASSERT_TRUE(write_emphasis_numbers());
  // Numbers below ten get a leading zero; the reader ignores single characters, so a plain 3 or 7
  // would be lost on the way back.
  EXPECT_EQ(read_file(t.tree.work / "job.FSA"), "03\n07\n12\n");
  // Cleared so that the marks found afterwards can only come from the file.
  for (int i = 1; i <= 12; ++i) vmodel.emphasis[i] = 0.0f;
  read_edited_emphasis_list();
  EXPECT_EQ(t.emphasised(), (std::vector<int>{3, 7, 12}));
}

TEST(ViewerEmphasisList, TemplateHoldsOnlyComments) {
  Tools t;
  t.atoms(std::vector<Point>(30, Point{0, 0, 0}));
  ASSERT_TRUE(write_emphasis_template());
  const auto lines = test_support::read_lines(t.tree.work / "job.FSA");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 54u);
  EXPECT_EQ(lines[1].size(), 55u);
  EXPECT_EQ(lines[2], "REM Emphasise the first 23");
  // The model has 30 atoms, so if the "first 23" line were obeyed in spite of its REM, atoms would
  // be marked here.
  read_edited_emphasis_list();
  EXPECT_TRUE(t.emphasised().empty());
}

}  // namespace
