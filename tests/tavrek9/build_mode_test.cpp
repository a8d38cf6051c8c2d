// tavrek9's build mode under the script backend: the first atom from an empty model, a click on a
// hydrogen, a distance set through dialog 107, the question before the key file of an emptied
// model is reset, and the ways out.
#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "tavrek9/build9.h"
#include "tavrek9/build_mode9.h"
#include "tavrek9/draw.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/session.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"
#include "tests/support/test_support.h"
#include "tests/tavrek9/kit9.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

float distance(int a, int b) {
  float s = 0;
  for (int c = 1; c <= 3; ++c) s += std::pow(srot.REC(a, c) - srot.REC(b, c), 2.0f);
  return std::sqrt(s);
}

class BuildMode9 : public ::testing::Test {
protected:
  // The kit on a script; the model and the job name stay as they are.
  void start(const std::string& script) {
    kit9_test::start_kit(tree, script);
    kit9_test::fresh_session();
    ccpr[t9w::drive_code] = 'c';
    mdata();
    rot.drive = 'c';
    set_job_name("t");
  }
  // A job read and drawn as the build mode draws it at its entry: the window position of atom a.
  std::string at(int a) {
    const auto& w = screen.at[static_cast<size_t>(a)];
    return std::to_string(w[0]) + " " + std::to_string(w[1]);
  }
  void load(const std::string& xyz) {
    start("");
    tree.write("work/t.xyz", xyz);
    set_job_name("t");
    ASSERT_EQ(ofile9(), 1);
    update9();
  }
  std::string transcript() { return test_support::read_file(tree.at("log.txt")); }
  // The kit on a new script, with the settings, the view and the model as they are.
  void script(const std::string& text) {
    kit9_test::start_kit(tree, text);
    kit::the().status_parts({400, 1200, 620, 1200, 620, 1200, 1000, 600, 3000, 2000});
  }
  // The window positions of the drawn atoms.
  static std::vector<std::array<float, 2>> drawn() {
    return {screen.at.begin() + 1, screen.at.begin() + 1 + srot.NATOMS};
  }
  static void expect_same_picture(const std::vector<std::array<float, 2>>& a,
                                  const std::vector<std::array<float, 2>>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(a[i][0], b[i][0], 2e-3f) << "atom " << i + 1;
      EXPECT_NEAR(a[i][1], b[i][1], 2e-3f) << "atom " << i + 1;
    }
  }
  // Ethane from an empty model: a carbon from Build Options, a second on its hydrogen 2.
  void build_ethane() {
    srot.NATOMS = 0;
    start("dialog 102\nset 1021 C\nset 1048 1\nok\nmenu 40056\n");
    mbuild();
    update9();
    start("down 1 " + at(2) + "\ndialog 102\nset 1021 C\nset 1048 1\nok\nmenu 40056\n");
    mbuild();
    ASSERT_EQ(srot.NATOMS, 8);
    update9();
  }

  test_support::SuiteTree tree;
};

TEST_F(BuildMode9, EmptyModelOpensBuildOptionsAndBuildsMethane) {
  srot.NATOMS = 0;
  // A terminal atom cannot start a model: the dialog opens again.
  start("dialog 102\nset 1021 C\nset 1051 1\nok\n"
        "dialog 102\nset 1021 C\nset 1048 1\nok\n"
        "menu 40056\n");
  mbuild();
  ASSERT_EQ(srot.NATOMS, 5);
  EXPECT_EQ(label_text(srot.LABEL[1]), "C   ");
  const auto lines = test_support::read_lines(tree.work / "t.XYZ");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(0, 6), "     5");
  const std::string log = transcript();
  EXPECT_NE(log.find("menu 30003"), std::string::npos);
  EXPECT_LT(log.find("menu 30003"), log.rfind("menu 30001"));
  EXPECT_NE(log.find("toolbar 30103"), std::string::npos);
}

TEST_F(BuildMode9, ClickedHydrogenBecomesTheNewAtom) {
  srot.NATOMS = 0;
  start("dialog 102\nset 1021 C\nset 1048 1\nok\nmenu 40056\n");
  mbuild();
  ASSERT_EQ(srot.NATOMS, 5);
  update9();
  // A right click on empty space leaves the build mode.
  start("down 1 " + at(2) + "\ndialog 102\nset 1021 C\nset 1048 1\nok\ndown 3 0.2 0.2\n");
  mbuild();
  ASSERT_EQ(srot.NATOMS, 8);
  EXPECT_EQ(label_text(srot.LABEL[2]), "C   ");
  EXPECT_NEAR(distance(1, 2), 1.54f, 0.015f);
  EXPECT_NE(transcript().rfind("menu 30001"), std::string::npos);
}

TEST_F(BuildMode9, DistanceEndsAtTheValueEntered) {
  ASSERT_NO_FATAL_FAILURE(build_ethane());
  const std::string c1 = at(1), c2 = at(2);
  start("menu 40039\ndown 1 " + c1 + "\ndown 1 " + c2 +
        "\ndialog 107\nset 1008 2.0\nok\nkey 27\nmenu 40056\n");
  mbuild();
  EXPECT_NEAR(distance(1, 2), 2.0f, 1e-3f);
  EXPECT_NE(transcript().find("dialog 107"), std::string::npos);
}

// Mk.Conn then Del.Conn from the menu, Rm.H, the Add.H dialog left by Exit, and Purge, which
// empties the model and offers Build Options at once.
TEST_F(BuildMode9, MenuCommandsReachTheModel) {
  ASSERT_NO_FATAL_FAILURE(build_ethane());
  const int bonds_before = srot.NBONDS;
  start("menu 40002\ndown 1 " + at(3) + "\ndown 1 " + at(6) + "\nmenu 40056\n");
  mbuild();
  EXPECT_EQ(srot.NBONDS, bonds_before + 1);
  EXPECT_EQ(connections9.size(), 1u);
  update9();
  start("menu 40063\nmenu 40003\ndown 1 " + at(7) +
        "\nmenu 40045\ndialog 112\nexit 2\nmenu 40005\ndialog 102\ncancel\nmenu 40056\n");
  mbuild();
  EXPECT_TRUE(connections9.empty());
  EXPECT_EQ(srot.NATOMS, 0);
  const std::string log = transcript();
  EXPECT_NE(log.find("dialog 112"), std::string::npos);
  EXPECT_EQ(test_support::read_lines(tree.work / "t.KEY").size(), 2u);
}

TEST_F(BuildMode9, DeletingTheLastAtomAsksBeforeTheKeyIsReset) {
  struct Case {
    const char* answer;
    bool reset;
  } cases[] = {{"no", false}, {"yes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    load("     1  one\n     1  C     0.000000    0.000000    0.000000     1\n");
    ASSERT_EQ(srot.NATOMS, 1);
    tree.write("work/t.KEY", "parameters mine\nCHARGE -1 0.5\n");
    const std::string a = at(1);
    start("menu 40007\ndown 1 " + a + "\nanswer " + c.answer +
          "\ndialog 102\ncancel\nmenu 40056\n");
    mbuild();
    EXPECT_EQ(srot.NATOMS, 0);
    const std::string key = tree.read("work/t.KEY");
    EXPECT_EQ(key.find("CHARGE") == std::string::npos, c.reset) << key;
  }
}

TEST_F(BuildMode9, KeysAndCloseBoxLeave) {
  for (const char* way : {"key S", "key 258", "close"}) {
    SCOPED_TRACE(way);
    load(test_support::water_xyz);
    start(std::string(way) + "\n");
    mbuild();
    EXPECT_EQ(srot.NATOMS, 3);
    EXPECT_NE(transcript().rfind("menu 30001"), std::string::npos);
  }
}

// Start Build Mode after turns in the display loop: the turn is written into the coordinates, so
// a click picks the atom where it is drawn and the job file read afresh draws the same picture.
// The bond list file is written again and the point group and status parts 7-8 are cleared.
TEST_F(BuildMode9, EntryKeepsATurnOfTheDisplayLoop) {
  load(test_support::water_xyz);
  view_turn(1, 50.0f);
  view_turn(2, 40.0f);
  redraw();
  const auto turned = drawn();
  const std::string o1 = at(1);
  std::filesystem::remove(tree.work / "t.BGL");
  ccpr[t9w::not_c1] = 1.0f;
  script("down 1 " + o1 + "\nmenu 40056\n");
  start_build_mode9();
  const std::string log = transcript();
  EXPECT_NE(log.find("status 8 \"O1"), std::string::npos) << log;
  EXPECT_NE(log.find("status 9 \"Build Mode Idle\""), std::string::npos) << log;
  EXPECT_NE(log.find("status 7 \" \""), std::string::npos) << log;
  EXPECT_EQ(ccpr[t9w::not_c1], 0.0f);
  EXPECT_TRUE(tree.has("work/t.BGL"));
  ASSERT_EQ(ofile9(), 1);
  expect_same_picture(drawn(), turned);
}

// A drag on empty space turns the model by the rotation step and writes the turn itself; Invert
// then mirrors the model in memory only (x negated), so the file holds the mirrored turn only when
// Save Rotated Coordinates writes it. Water lies in the y-z plane and the default view looks
// along y, so a sideways drag turns it about z: every bond keeps its z and its length in x-y,
// which turns by the step.
TEST_F(BuildMode9, SaveRotatedCoordinatesWritesTheModelAsShown) {
  load(test_support::water_xyz);
  const std::array<float, 3> bond{srot.REC(2, 1) - srot.REC(1, 1), srot.REC(2, 2) - srot.REC(1, 2),
                                   srot.REC(2, 3) - srot.REC(1, 3)};
  ccpr[t9w::rot_step] = 30.0f;
  script("down 1 0.3 0.3\nmove 1.3 0.3\nup 1 1.3 0.3\nmenu 40008\nanswer yes\nmenu 40034\n"
         "menu 40056\n");
  mbuild();
  const auto after = drawn();
  ASSERT_EQ(ofile9(), 1);
  const std::array<float, 3> now{srot.REC(1, 1) - srot.REC(2, 1), srot.REC(2, 2) - srot.REC(1, 2),
                                 srot.REC(2, 3) - srot.REC(1, 3)};
  EXPECT_NEAR(now[2], bond[2], 1e-4f);
  EXPECT_NEAR(std::hypot(now[0], now[1]), std::hypot(bond[0], bond[1]), 1e-4f);
  const float turn = std::atan2(now[1], now[0]) - std::atan2(bond[1], bond[0]);
  EXPECT_NEAR(std::fabs(std::remainder(turn * 57.29578f, 360.0f)), 30.0f, 0.01f);
  // The file read afresh draws what the build mode showed last.
  expect_same_picture(drawn(), after);
}

// Molecule 1 grows with what is built on it; Duplicate and Add.Mol then add molecule 2 beside
// it, so Fitting pairs the atoms with their copies and fits them.
TEST_F(BuildMode9, FittingAfterBuildingOnMolecule1) {
  for (const char* add : {"duplicate", "add.mol"}) {
    SCOPED_TRACE(add);
    load(test_support::water_xyz);
    ccpr[t9w::molecule_atoms] = 3.0f;  // as the display loop records the model at its start
    ccpr[t9w::molecule_bonds] = 2.0f;
    script("down 1 " + at(2) + "\ndialog 102\nset 1021 C\nset 1048 1\nok\nmenu 40056\n");
    mbuild();
    ASSERT_EQ(srot.NATOMS, 6);
    EXPECT_EQ(ccpr[t9w::molecule_atoms], 6.0f);
    EXPECT_EQ(ccpr[t9w::molecule_bonds], static_cast<float>(srot.NBONDS));
    std::filesystem::copy_file(tree.work / "t.xyz", tree.work / "other.XYZ",
                               std::filesystem::copy_options::overwrite_existing);
    script(std::string(add) == "duplicate"
               ? "menu 40037\nmenu 40056\n"
               : "menu 40022\nfile " + (tree.work / "other.XYZ").string() + "\nmenu 40056\n");
    mbuild();
    ASSERT_EQ(srot.NATOMS, 12);
    ASSERT_EQ(ccpr[t9w::molecule_atoms], 6.0f);
    update9();
    std::string picks = "menu 40038\n";
    for (int a = 1; a <= 3; ++a) picks += "down 1 " + at(a) + "\ndown 1 " + at(a + 6) + "\n";
    script(picks + "down 3 0.2 0.2\nmenu 40056\n");
    mbuild();
    const std::string log = transcript();
    EXPECT_EQ(log.find("Molecules are mixed in list"), std::string::npos) << log;
    EXPECT_EQ(ccpr[t9w::fitted], 1.0f);
    EXPECT_TRUE(tree.has("work/fit_01.XYZ"));
    std::filesystem::remove(tree.work / "fit_01.XYZ");
  }
}

}  // namespace

// Fitting is the build mode's command 38: with molecule 1 the whole model it has no second
// molecule to fit and says so.
TEST_F(BuildMode9, FittingIsReachedFromTheMenu) {
  srot.NATOMS = 0;
  start("dialog 102\nset 1021 C\nset 1048 1\nok\nmenu 40056\n");
  mbuild();
  update9();
  start("menu 40038\nanswer ok\nmenu 40056\n");
  ccpr[t9w::molecule_atoms] = static_cast<float>(srot.NATOMS);
  mbuild();
  EXPECT_NE(transcript().find("I4=0"), std::string::npos) << transcript();
}
