// Relative moves and FitMol in process under the script backend: the slide and its contacts,
// the INACTIVE range of the key file, picking molecules, and FitMol on one atom.
#include "model/ccpr.h"
#include "model/joblog.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "tavrek9/draw.h"
#include "tavrek9/moves.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/session.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"
#include "tests/support/test_support.h"
#include "tests/tavrek9/four_xyz.h"
#include "tests/tavrek9/kit9.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace {

using kit9_test::four_xyz;

class Tavrek9Moves : public ::testing::Test {
protected:
  ~Tavrek9Moves() override { close_job_log(); }
  // The kit on `script`, the job `job` read from `xyz`.
  void start(const std::string& script) {
    kit9_test::start_kit(tree, script);
  }
  void load(const std::string& job, const std::string& xyz) {
    kit9_test::fresh_session();
    tree.write("work/" + job + ".xyz", xyz);
    set_job_name(job);
    open_job_log(false);
    ASSERT_EQ(ofile9(), 1);
  }
  std::string job_log() {
    close_job_log();
    const std::string text = test_support::read_file(tree.work / (job_name() + ".GEO"));
    open_job_log(true);
    return text;
  }
  std::string transcript() const { return test_support::read_file(tree.root / "log.txt"); }
  float x(int i) const { return srot.REC(i, rec_col::x); }
  test_support::SuiteTree tree;
};

// Slide steps until a contact or the last fixed atom is passed (1000 at most): the last step.
SlideStep slide_to_stop(const Moving& m, const std::vector<float>& r) {
  int steps = 0;
  SlideStep s;
  do {
    s = slide_step(m, r, true);
    ++steps;
  } while (s.touch.empty() && !s.passed && steps < 1000);
  return s;
}

Moving moving_last(int n) {
  Moving m(static_cast<size_t>(n) + 1, 0);
  m[static_cast<size_t>(n)] = 1;
  return m;
}

}  // namespace

// The slide pairs moving with fixed atoms: C4 comes to C1 although C2 and C3, in the two halves
// of the atom list, touch from the start.
TEST_F(Tavrek9Moves, SlidePairsMovingWithFixedAtoms) {
  start("");
  load("four", four_xyz);
  const Moving m = moving_last(4);
  const std::vector<float> r = contact_radii(4);
  EXPECT_FLOAT_EQ(r[1], 1.7f);
  const SlideStep s = slide_to_stop(m, r);
  ASSERT_EQ(s.touch.size(), 1u);
  EXPECT_EQ(s.touch[0].i, 1);
  EXPECT_EQ(s.touch[0].j, 4);
  EXPECT_LE(s.touch[0].d - s.touch[0].rsum, 0.2f + 1e-5f);
  EXPECT_GT(s.touch[0].d - s.touch[0].rsum, 0.1f - 1e-5f);
  EXPECT_NEAR(x(4), 3.6f, 0.11f);
  const Near near = near_contacts(m, r);
  EXPECT_EQ(near.pairs, 1);
  EXPECT_EQ(near.fixed_atoms, 1);
}

// The contacts of a slide step against every moving-fixed pair tested in turn, on random
// structures: the cell grid must miss no pair and invent none.
TEST(Tavrek9Slide, ContactsMatchAllPairs) {
  struct Size {
    int atoms;
    float side, limit;
  } sizes[] = {{3, 2, 0.2f}, {100, 12, 0.2f}, {800, 25, 1.0f}, {800, 40, 0.0f}, {2500, 30, 0.2f}};
  std::mt19937 gen(7);
  for (const Size& z : sizes) {
    SCOPED_TRACE(testing::Message() << z.atoms << " atoms in " << z.side << " A, limit " << z.limit);
    std::uniform_real_distribution<float> pos(0, z.side), rad(0.3f, 2.0f);
    srot.NATOMS = z.atoms;
    Moving m(static_cast<size_t>(z.atoms) + 1, 0);
    std::vector<float> r(static_cast<size_t>(z.atoms) + 1, 0.0f);
    for (int i = 1; i <= z.atoms; ++i) {
      for (int c = 1; c <= 3; ++c) srot.REC(i, c) = pos(gen);
      m[static_cast<size_t>(i)] = static_cast<char>(i % 3 == 0);
      r[static_cast<size_t>(i)] = rad(gen);
    }
    if (z.atoms > 10) srot.REC(5, 2) = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::tuple<int, int, float>> expected;
    for (int a = 1; a <= z.atoms; ++a)
      for (int b = a + 1; b <= z.atoms; ++b) {
        if (m[static_cast<size_t>(a)] == m[static_cast<size_t>(b)]) continue;
        const float reach = r[static_cast<size_t>(a)] + r[static_cast<size_t>(b)] + z.limit;
        const float dx = srot.REC(a, 1) - srot.REC(b, 1), dy = srot.REC(a, 2) - srot.REC(b, 2),
                    dz = srot.REC(a, 3) - srot.REC(b, 3);
        if (!(std::abs(dx) <= reach && dx * dx + dy * dy + dz * dz <= reach * reach)) continue;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d - (r[static_cast<size_t>(a)] + r[static_cast<size_t>(b)]) < z.limit) expected.emplace_back(a, b, d);
      }
    std::vector<std::tuple<int, int, float>> got;
    for (const Touch& t : touching(m, r, z.limit, false)) got.emplace_back(t.i, t.j, t.d);
    EXPECT_EQ(got, expected);
    if (z.atoms > 10) {
      EXPECT_FALSE(expected.empty());
    }
  }
}

// A moving atom that never comes near stops once it has passed every fixed atom.
TEST_F(Tavrek9Moves, ContactlessSlideEnds) {
  start("");
  std::string xyz = four_xyz;
  xyz.replace(xyz.rfind("0.000000    0.000000     1"), 8, "20.00000");  // C4 at y 20
  load("four", xyz);
  const Moving m = moving_last(4);
  const std::vector<float> r = contact_radii(4);
  const SlideStep s = slide_to_stop(m, r);
  EXPECT_TRUE(s.touch.empty());
  EXPECT_TRUE(s.passed);
  // Past C1 by more than the contact reach, and not much further.
  EXPECT_LT(x(4), -1.7f - 1.7f - 0.2f);
  EXPECT_GT(x(4), -1.7f - 1.7f - 0.2f - 0.11f);
}

TEST_F(Tavrek9Moves, InactiveRange) {
  start("");
  struct Case {
    const char* key;
    bool ok;
    int first, last;
  } cases[] = {
      {"parameters mm3\nINACTIVE -5 9\n", true, 5, 9},
      {"inactive -1 20\n", true, 1, 20},
      {"INACTIVE 5 9\n", false, 0, 0},
      {"INACTIVE -5 9999\n", false, 0, 0},
      {"INACTIVE -9 5\n", false, 0, 0},
      {"INACTIVE -5\n", false, 0, 0},
      {"parameters mm3\n", false, 0, 0},
  };
  for (const Case& c : cases) {
    tree.write("work/job.KEY", c.key);
    int first = 0, last = 0;
    EXPECT_EQ(inactive_range("job.KEY", 20, first, last), c.ok) << c.key;
    if (c.ok) {
      EXPECT_EQ(first, c.first) << c.key;
      EXPECT_EQ(last, c.last) << c.key;
    }
  }
  int first = 0, last = 0;
  EXPECT_FALSE(inactive_range("none.KEY", 20, first, last));
}

// Picking C4, a right click, then Z: C4 slides to C1; the job log has the contact and the share
// of atoms in contact; the job file holds the new position.
TEST_F(Tavrek9Moves, PickedMoleculeSlidesIntoContact) {
  start("");
  load("four", four_xyz);
  redraw();
  const auto at = screen.at[4];
  start("click 1 " + std::to_string(at[0]) + " " + std::to_string(at[1]) +
        "\nclick 3 0.5 0.5\nkey Z\n");
  mmove();
  EXPECT_NEAR(x(4), 3.6f, 0.11f);
  EXPECT_FLOAT_EQ(x(1), 0.0f);
  const std::string log = job_log();
  EXPECT_NE(log.find(" Mols Touch"), std::string::npos) << log;
  EXPECT_NE(log.find("C1"), std::string::npos) << log;
  EXPECT_NE(log.find("Atoms in contact 50.0%"), std::string::npos) << log;
  const std::string t = transcript();
  EXPECT_NE(t.find("menu 30002"), std::string::npos);
  EXPECT_NE(t.rfind("menu 30001"), std::string::npos);
  EXPECT_GT(t.rfind("menu 30001"), t.find("menu 30002"));
  EXPECT_EQ(sdevic.CONN(4, conn_col::mark), 0);
  // The job file was written with the moved atom.
  ASSERT_EQ(ofile9(), 1);
  EXPECT_NEAR(x(4), 3.6f, 0.11f);
}

// Picking an atom of the only molecule ends the mode at once; Step-10 then Tx+ moves the
// marked atoms 0.2 A along x.
TEST_F(Tavrek9Moves, PickingAndSteps) {
  start("");
  load("water", test_support::water_xyz);
  redraw();
  auto at = screen.at[1];
  start("click 1 " + std::to_string(at[0]) + " " + std::to_string(at[1]) + "\n");
  mmove();
  EXPECT_FLOAT_EQ(x(1), 0.0f);
  EXPECT_EQ(transcript().find("Move Mol."), std::string::npos);

  load("four", four_xyz);
  redraw();
  at = screen.at[4];
  start("click 1 " + std::to_string(at[0]) + " " + std::to_string(at[1]) +
        "\nclick 3 0.5 0.5\nmenu 40010\nmenu 40023\nkey q\nmenu 40035\n");
  mmove();
  EXPECT_NEAR(x(4), 8.4f, 1e-5f);
  EXPECT_FLOAT_EQ(x(1), 0.0f);
  EXPECT_FLOAT_EQ(ccpr[t9w::rot_step], 5.0f);
}

// After a move the centre of the model's bounding box is the view origin and the axes end 1.05
// times its largest x, y and z; Update Files then writes the model about that centre, once: a
// second Update Files turns it without moving it again.
TEST_F(Tavrek9Moves, MoveCentresTheViewOnTheBoundingBox) {
  start("");
  std::string xyz = four_xyz;
  xyz.replace(xyz.find("7.500000    0.000000"), 20, "7.500000    2.000000");  // C3 at z 2
  load("four", xyz);
  redraw();
  const auto at = screen.at[4];
  start("click 1 " + std::to_string(at[0]) + " " + std::to_string(at[1]) +
        "\nclick 3 0.5 0.5\nmenu 40010\nmenu 40023\nmenu 40035\n");
  mmove();
  ASSERT_NEAR(x(4), 8.2f, 1e-5f);
  const Vec3 centre{4.1f, 3.75f, 1.0f}, ends{1.05f * 8.2f, 1.05f * 7.5f, 1.05f * 2.0f};
  for (size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_NEAR(view.O[c], centre[c], 1e-5f);
    EXPECT_NEAR(view.axis_point[c + 1][c], ends[c], 1e-5f);
    EXPECT_FLOAT_EQ(view.axis_point[0][c], 0.0f);
  }
  const auto from = [](int i, const Vec3& o) {
    return std::hypot(srot.REC(i, 1) - o[0], srot.REC(i, 2) - o[1], srot.REC(i, 3) - o[2]);
  };
  std::vector<float> off(5);
  for (int i = 1; i <= 4; ++i) off[static_cast<size_t>(i)] = from(i, centre);
  for (int pass = 1; pass <= 2; ++pass) {
    bake_view9();
    for (int i = 1; i <= 4; ++i)
      EXPECT_NEAR(from(i, {0, 0, 0}), off[static_cast<size_t>(i)], 1e-4f) << "pass " << pass << " atom " << i;
  }
}

// FitMol of one atom: each step slides the copy into contact and logs 100 per cent with the
// counts 1 and 1; the model keeps its one atom, the job file too, and <job>.MAT is gone.
TEST_F(Tavrek9Moves, FitMolOfOneAtom) {
  start("answer ok\n");
  load("one", "     1 one\n     1  C1     0.000000    0.000000    0.000000     1\n");
  tree.write("work/one.MAT", "old view\n");
  const FitMolResult r = zmmove(false);
  EXPECT_FALSE(r.refused);
  EXPECT_FLOAT_EQ(r.best, 100.0f);
  EXPECT_EQ(srot.NATOMS, 1);
  EXPECT_FALSE(tree.has("work/one.MAT"));
  const std::string log = job_log();
  EXPECT_EQ(log.find(" axis 3 step  1 +ve\n"), log.find(" axis"));
  EXPECT_NE(log.find("\n axis 3 step -5 -ve\n"), std::string::npos) << log.substr(0, 400);
  EXPECT_NE(log.find("\n axis 2 step 22 +ve\n"), std::string::npos);
  EXPECT_NE(log.find("Atoms in contact 100.0%    1    1\n"), std::string::npos) << log.substr(0, 400);
  EXPECT_NE(log.find("\n Mols Touch\nC1   C1    3.6"), std::string::npos) << log.substr(0, 400);
  EXPECT_NE(log.find("Max Atoms in contact ****%"), std::string::npos);
  // 4 phases of 22 steps, each with one contact.
  int touches = 0;
  for (size_t at = log.find("Mols Touch"); at != std::string::npos; at = log.find("Mols Touch", at + 1)) ++touches;
  EXPECT_EQ(touches, 88);
  ASSERT_EQ(ofile9(), 1);
  EXPECT_EQ(srot.NATOMS, 1);
}

// The copy of a FitMol step: 18 A along x, its filled neighbour slots raised by the atom count,
// the empty ones left empty.
TEST_F(Tavrek9Moves, FitMolCopy) {
  start("");
  load("water", test_support::water_xyz);
  fitmol_copy(3);
  ASSERT_EQ(srot.NATOMS, 6);
  EXPECT_FLOAT_EQ(x(4), x(1) + 18.0f);
  EXPECT_EQ(label_text(srot.LABEL[5]), label_text(srot.LABEL[2]));
  EXPECT_EQ(sdevic.CONN(4, conn_col::count), 2);
  EXPECT_EQ(neighbour(4, 1), 5);
  EXPECT_EQ(neighbour(4, 2), 6);
  EXPECT_EQ(neighbour(5, 1), 4);
  for (int s = 3; s <= max_neighbours; ++s) EXPECT_EQ(neighbour(4, s), 0) << s;
  for (int s = 2; s <= max_neighbours; ++s) EXPECT_EQ(neighbour(6, s), 0) << s;
  EXPECT_EQ(sdevic.CONN(4, conn_col::type), sdevic.CONN(1, conn_col::type));
}

// A molecule of more than 1250 atoms cannot be doubled: FitMol refuses and changes nothing.
TEST_F(Tavrek9Moves, FitMolRefusesWhatCannotBeDoubled) {
  start("answer ok\n");
  std::string xyz = "  1251 big\n";
  for (int i = 1; i <= 1251; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "%6d  C%-3d%11.6f%12.6f%12.6f%6d\n", i, i % 1000, 2.0 * (i % 40),
                  2.0 * (i / 40 % 40), 2.0 * (i / 1600), 1);
    xyz += line;
  }
  load("big", xyz);
  const FitMolResult r = zmmove(false);
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(srot.NATOMS, 1251);
  EXPECT_NE(transcript().find("at most 1250 atoms"), std::string::npos);
}
