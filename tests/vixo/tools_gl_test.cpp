// The viewer's tools on scripts of events, in this process through EGL: Setup with a new
// colour map, polyhedra asked for by name, dashed bonds and emphasis by clicks, the rotation
// mode of the pick modes, and positioned labels.
#include "model/notify.h"
#include "tests/vixo/gl_fixture.h"
#include "vixo/events.h"
#include "vixo/labels.h"
#include "vixo/picking.h"
#include "vixo/setup_dialog.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using namespace vixo;
using test_support::read_file;
using test_support::write_file;

// Atoms on a line, "C1", "C2", ..., 1 A apart along x and 0.5 A along y.
std::string line_of_atoms(int n) {
  std::string agl = "TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n";
  char record[80];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(record, sizeof record, "C%-3d  1  %9.4f%9.4f%9.4f 11.0   0.037\n", i,
                  static_cast<double>(i), static_cast<double>(i) * 0.5, 0.0);
    agl += record;
  }
  return agl + "HKLF 4\n";
}

// 250 atoms: 1-5 on a line, 6-200 at one point and 201-250 at another.
std::string two_hundred_and_fifty() {
  std::string agl = "TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n";
  char record[80];
  for (int i = 1; i <= 250; ++i) {
    const double x = i <= 5 ? 2.0 * i : i <= 200 ? -10.0 : 10.0;
    const double y = i <= 5 ? 1.0 * i : i <= 200 ? 5.0 : -5.0;
    std::snprintf(record, sizeof record, "C%-3d  1  %9.4f%9.4f%9.4f 11.0   0.037\n", i, x, y, 0.0);
    agl += record;
  }
  return agl + "HKLF 4\n";
}

using Spot = std::pair<float, float>;

class ViewerTools : public ViewerGl {
protected:
  void SetUp() override {
    register_tool_dialogs();
    vpolyhedra = Vpolyhedra();
    vlabels = Vlabels();
    vscreen = Vscreen();
    pending_close = 0;
  }
  // Where a pick mode finds the atoms of the structure (index 0 unused); empty without EGL.
  std::vector<Spot> spots() {
    if (!start()) return {};
    read_structure(vview.reader_scale);
    draw_scene();
    project_atoms();
    std::vector<Spot> at = {{0, 0}};
    for (int i = 1; i <= vmodel.N; ++i) at.emplace_back(vscreen.x[i], vscreen.y[i]);
    finish();
    return at;
  }
  static std::string click(const Spot& p, int button = 1) {
    char line[80];
    std::snprintf(line, sizeof line, "click %d %.6f %.6f\n", button, static_cast<double>(p.first),
                  static_cast<double>(p.second));
    return line;
  }
  static std::string down(const Spot& p) {
    char line[80];
    std::snprintf(line, sizeof line, "down 1 %.6f %.6f\n", static_cast<double>(p.first),
                  static_cast<double>(p.second));
    return line;
  }
  // Starts on the script with the structure read and drawn; false without EGL.
  bool begin(const std::string& script) {
    if (!start(script)) return false;
    read_structure(vview.reader_scale);
    draw_scene();
    return true;
  }
  int shown(const std::string& text) const {
    int n = 0;
    const std::string t = transcript();
    for (size_t p = t.find(text); p != std::string::npos; p = t.find(text, p + 1)) ++n;
    return n;
  }
};

#define BEGIN(script)                                                                              \
  if (!begin(script)) GTEST_SKIP() << transcript();

TEST_F(ViewerTools, NewColourMapShowsSetupAgainWithTheTypedValues) {
  files.agl(line_of_atoms(3));
  write_file(files.tree.paldir / "RASMAP2.DEF", [] {
    std::string map;
    for (int c = 1; c <= 16; ++c) map += std::to_string(c) + " 10 20 " + std::to_string(c) + "\n";
    return map;
  }());
  BEGIN("menu 40001\ndialog 101\nset 1002 1\nset 1005 30\nset 1017 0.5\nok\ndialog 101\nok\n");
  viewer_loop();
  finish();
  EXPECT_EQ(shown("dialog 101 \"Setup\" shown modal"), 2) << transcript();
  EXPECT_EQ(vview.colour_map, 2);
  EXPECT_FLOAT_EQ(vpalette.B[16], 16.0f / 255.0f);
  // The second show kept what was typed in the first.
  EXPECT_FLOAT_EQ(vview.atom_size, 0.3f);
  EXPECT_FLOAT_EQ(vview.dash_length, 0.5f);
  EXPECT_EQ(shown("status 5 \"Asize 0.66\""), 1);
}

TEST_F(ViewerTools, PolyhedraByAtomNameAndRemoved) {
  files.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
            "Mn1   1     0.0000   0.0000   0.0000 11.0   0.037\n"
            "O1    1     2.0000   0.0000   0.0000 11.0   0.037\n"
            "O2    1    -2.0000   0.0000   0.0000 11.0   0.037\n"
            "O3    1     0.0000   2.0000   0.0000 11.0   0.037\n"
            "O4    1     0.0000  -2.0000   0.0000 11.0   0.037\n"
            "O5    1     0.0000   0.0000   2.0000 11.0   0.037\n"
            "O6    1     0.0000   0.0000  -2.0000 11.0   0.037\nHKLF 4\n");
  files.bgl("1 2\n3 1\n1 4\n1 5\n6 1\n1 7\n");
  BEGIN("menu 40001\ndialog 101\nset 1021 1\nok\ndialog 105\nset 1009 mn1\nok\n"
        "menu 40001\ndialog 101\nset 1024 1\nok\ndialog 105\nset 1009 Mn1\nok\n");
  viewer_loop();
  EXPECT_EQ(vpolyhedra.noct, 1);
  EXPECT_EQ(vpolyhedra.ntet, 0);  // six neighbours make no tetrahedron
  finish();
  BEGIN("menu 40001\ndialog 101\nset 1025 1\nok\n");
  viewer_loop();
  finish();
  EXPECT_EQ(vpolyhedra.noct, 0);
}

TEST_F(ViewerTools, DashedBondsByClicksRewriteTheBondList) {
  files.agl(line_of_atoms(4));
  files.bgl(" 1 2\n 2 3\n");
  const std::vector<Spot> at = spots();
  if (at.empty()) GTEST_SKIP() << "no EGL on this machine";
  // A pair, a pair of one atom with itself, a missed second pick, then the right button; Setup
  // opens again.
  BEGIN("menu 40001\ndialog 101\nset 1018 1\nset 1056 1\nok\n" + click(at[1]) + click(at[4]) +
        click(at[3]) + click(at[3]) + click(at[2]) + "click 1 0.02 0.98\n" +
        "down 3 0.5 0.5\ndialog 101\nok\n");
  viewer_loop();
  finish();
  EXPECT_EQ(shown("dialog 101 \"Setup\" shown modal"), 2) << transcript();
  EXPECT_EQ(shown("status 2 \"1 Pick Atom Pairs Rt.Click to end\""), 1) << transcript();
  EXPECT_EQ(test_support::split_lines(read_file(files.tree.work / "job.BGL")).size(), 4u);
  std::vector<std::pair<int, int>> pairs;
  for (const std::string& line :
       test_support::split_lines(read_file(files.tree.work / "job.BGL"))) {
    int a = 0, b = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &a, &b), 2) << line;
    pairs.emplace_back(a, b);
  }
  EXPECT_EQ(pairs,
            (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {10001, 10004}, {10003, 10003}}));
}

TEST_F(ViewerTools, PickedAtomsAreEmphasisedUntilTheRightButton) {
  files.agl(line_of_atoms(4));
  const std::vector<Spot> at = spots();
  if (at.empty()) GTEST_SKIP() << "no EGL on this machine";
  BEGIN("menu 40023\n" + click(at[2]) + click(at[4]) + click(at[1], 3) + click(at[3]));
  viewer_loop();
  finish();
  EXPECT_EQ(vmodel.emphasis[2] + vmodel.emphasis[4], 2.0f);
  EXPECT_EQ(vmodel.emphasis[1] + vmodel.emphasis[3], 0.0f);  // after the right button: the loop
  EXPECT_EQ(vview.emphasis_in_use, 1);
  EXPECT_EQ(shown("status 1 \"C4  \""), 1) << transcript();
}

TEST_F(ViewerTools, InvisibleMoleculeThenClearAllEmphasis) {
  files.agl(line_of_atoms(4));
  files.bgl(" 1 2\n 3 4\n");
  write_file(files.tree.work / "job.FSA", "EMPHASISE THE FIRST 1\n");
  const std::vector<Spot> at = spots();
  if (at.empty()) GTEST_SKIP() << "no EGL on this machine";
  // "Molecule invisible": a pick in the second molecule hides it, and Setup opens again.
  BEGIN("dialog 101\nset 1018 1\nset 1057 1\nok\n" + click(at[4]) +
        "down 3 0.5 0.5\ndialog 101\nok\n");
  setup_command();
  EXPECT_EQ(shown("status 3 \"Molecule Selected\""), 1) << transcript();
  EXPECT_EQ(shown("dialog 101 \"Setup\" shown modal"), 2) << transcript();
  finish();
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(vmodel.emphasis[i], i >= 3 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(vmodel.hidden[i], i >= 3 ? 1.0f : 0.0f) << i;
  }
  EXPECT_EQ(vview.invisible, 0);  // cleared by the Setup that opened again

  // "Clear All Emphasis" undoes everything and deletes the list.
  ASSERT_TRUE(start("dialog 101\nset 1018 1\nset 1060 1\nok\n"));
  vview.atom_size = 0.5f;
  setup_command();
  finish();
  EXPECT_FALSE(std::filesystem::exists(files.tree.work / "job.FSA"));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(vmodel.emphasis[i] + vmodel.hidden[i], 0.0f) << i;
  EXPECT_EQ(vview.emphasis_in_use, 0);
  EXPECT_FLOAT_EQ(vview.atom_size, 0.2f);
}

// "Unit Cell" switched on reads the structure again; the emphasis stays, so a later "Overwrite
// emphasis file" writes the emphasised atom (before: an empty list).
TEST_F(ViewerTools, SetupReadAgainKeepsTheEmphasisForTheListWriter) {
  files.agl("TITL x\nCELL 0.71069 10. 10. 10. 90. 90. 90.\nFVAR\n"
            "C1    1     0.1000   0.1000   0.1000 11.0   0.037\n"
            "C2    1     0.2000   0.1000   0.1000 11.0   0.037\n"
            "C3    1     0.3000   0.1000   0.1000 11.0   0.037\nHKLF 4\n");
  BEGIN("dialog 101\nset 1013 1\nok\ndialog 101\nset 1018 1\nset 1011 1\nok\n");
  vmodel.emphasis[2] = 1.0f;
  vview.emphasis_in_use = 1;
  setup_command();
  EXPECT_EQ(vview.unit_cell, 1);
  EXPECT_EQ(vmodel.emphasis[2], 1.0f);
  setup_command();
  finish();
  EXPECT_EQ(read_file(files.tree.work / "job.FSA"), "02\n");
}

TEST_F(ViewerTools, CloseBoxInAPickModeEndsTheViewer) {
  files.agl(line_of_atoms(2));
  // Emphasise Molecules waits for picks when the script ends with the close box: Setup does
  // not open again and the loop ends without waiting for more.
  BEGIN("menu 40001\ndialog 101\nset 1018 1\nset 1037 1\nok\n");
  viewer_loop();
  finish();
  EXPECT_EQ(pending_close, 1);
  EXPECT_EQ(shown("dialog 101 \"Setup\" shown modal"), 1) << transcript();
  EXPECT_EQ(shown("FAIL"), 0) << transcript();
}

TEST_F(ViewerTools, RotationModeEndsOnlyAtAReleaseOrTheCloseBox) {
  files.agl(line_of_atoms(2));
  BEGIN("key 27\ndown 1 0.5 0.5\nmove 0.6 0.5\nup 1 0.6 0.5\nkey 259\n");
  const float x = vmodel.x[1];
  int key = 0, kind = 0, command = 0;
  float cx = 0, cy = 0;
  drag_rotate(key, kind, cx, cy, command);
  EXPECT_EQ(command, 999);
  EXPECT_EQ(vview.drag, 0);
  EXPECT_EQ(vview.detail, 32);
  EXPECT_NE(vmodel.x[1], x);  // the drag turned the model about y
  EXPECT_EQ(shown("event up 1"), 1) << transcript();
  EXPECT_EQ(shown("event key 259"), 0) << transcript();
  // Without a drag the cursor keys turn the model; the close box ends the mode.
  const float y = vmodel.y[1];
  drag_rotate(key, kind, cx, cy, command);
  EXPECT_EQ(kind, 3);
  EXPECT_NE(vmodel.y[1], y);  // Down turned it about z
  finish();
}

TEST_F(ViewerTools, PositionedLabelFollowsTheCursorAndAtomsAbove200GetNone) {
  files.agl(two_hundred_and_fifty());
  const std::vector<Spot> at = spots();
  if (at.empty()) GTEST_SKIP() << "no EGL on this machine";
  const Spot target = {at[2].first + 0.05f, at[2].second + 0.1f};
  BEGIN("menu 40015\ndialog 107\nok\n" + down(at[250]) + "answer ok\n" + click(at[2]) +
        click(target) + click(at[1], 3) + "key 27\n");
  viewer_loop();
  EXPECT_EQ(shown("Atom 201: labels are placed for atoms 1 to 200 only"), 1) << transcript();
  EXPECT_EQ(vlabels.placed[200], 0.0f);
  EXPECT_EQ(vlabels.placed[2], 1.0f);
  EXPECT_EQ(vview.positioned_on, 1);
  EXPECT_EQ(vview.picked_atom, 0);
  float fx = 0, fy = 0;
  project_point(vlabels.at[2], fx, fy);
  EXPECT_NEAR(fx, target.first, 0.002f);
  EXPECT_NEAR(fy, target.second, 0.002f);
  finish();
}

TEST_F(ViewerTools, ExtraLabelsArePlacedRowByRow) {
  files.agl(line_of_atoms(3));
  BEGIN("menu 40017\ndialog 107\nok\ndialog 108\nset 1044 1 1 first\nset 1044 12 1 twelfth\nok\n"
        "click 1 0.3 0.7\nclick 3 0.3 0.7\nclick 1 0.8 0.2\nkey 27\n");
  viewer_loop();
  finish();
  EXPECT_EQ(vlabels.text[1], "first");
  EXPECT_EQ(vlabels.text[12], "twelfth");
  EXPECT_EQ(vview.extra_on, 1);
  EXPECT_EQ(shown("status 1 \"Pick Label Position 12\""), 1) << transcript();
  EXPECT_FLOAT_EQ(vlabels.extra_at[1][2], 0.5f);
  EXPECT_FLOAT_EQ(vlabels.extra_at[12][2], 0.5f);
  // Row 12 lies to the lower right of row 1: the rows keep positions of their own.
  EXPECT_GT(vlabels.extra_at[12][0], vlabels.extra_at[1][0]);
  EXPECT_LT(vlabels.extra_at[12][1], vlabels.extra_at[1][1]);
}

// A caption stays when Setup's "Pos/Xtra Labels" is unticked to let the model turn again, and
// while it turns. Before, unticking the box took every caption off the picture.
TEST_F(ViewerTools, CaptionStaysWhenSetupEndsTheLabelModeAndTheModelTurns) {
  files.agl(line_of_atoms(3));
  BEGIN("menu 40017\ndialog 107\nok\ndialog 108\nset 1044 1 1 WWWW\nok\n"
        "click 1 0.3 0.7\nclick 3 0.3 0.7\nmenu 40001\ndialog 101\nset 1043 0\nok\nkey 259\n");
  const float y = vmodel.y[1];
  viewer_loop();
  EXPECT_EQ(vview.extra_on, 0);
  EXPECT_NE(vmodel.y[1], y);  // Down turned it
  vview.axis = 0;  // the frames below turn nothing
  const kit::Size s = kit::the().window_size();
  auto frame = [&s] {
    draw_scene();
    std::vector<unsigned char> p(static_cast<size_t>(s.w) * static_cast<size_t>(s.h) * 4);
    glReadPixels(0, 0, s.w, s.h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  };
  const std::vector<unsigned char> with = frame();
  vlabels.text[1] = "    ";
  const std::vector<unsigned char> without = frame();
  int differ = 0;
  for (size_t i = 0; i < with.size(); i += 4) differ += with[i] != without[i];
  EXPECT_GT(differ, 50);
  finish();
}

}  // namespace
