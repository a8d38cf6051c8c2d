// The modeller's scene drawn through the script backend's off-screen frame: the water job after
// one refresh cycle shows its three atoms in their element colours where they are projected.
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"
#include "tests/kit/image_probe.h"
#include "tests/support/test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

char arg0[] = "tavrek_scene";
char* argv0[] = {arg0, nullptr};

struct Pixel {
  int r = 0, g = 0, b = 0;
};

Pixel pixel_at(float fx, float fy) {
  const kit::Size s = kit::the().window_size();
  unsigned char p[4] = {0, 0, 0, 0};
  glReadPixels(static_cast<int>(fx * s.w), static_cast<int>(fy * s.h), 1, 1, GL_RGBA,
               GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

class WaterScene : public testing::Test {
protected:
  test_support::SuiteTree tree;
  const fs::path root = tree.root;
  std::string log;
  void SetUp() override {
    fs::copy_file(fs::path(SOURCE_ROOT) / "data/samples/water.xyz", root / "work/water.XYZ");
    std::ofstream(root / "script.txt") << "";
    log = (root / "transcript.txt").string();
    kit::init_script(1, argv0, (root / "script.txt").string(), log);
    kit::Kit& k = kit::the();
    k.open_window(800, 600, "scene");
    if (!k.gl_bind(kit::main_window)) {
      const std::string said = test_support::read_file(log);
      if (said.find("opengl unavailable") != std::string::npos)
        GTEST_SKIP() << "no EGL on this machine";
      FAIL() << said;
    }
    ccpr_start_values();
    display = Display();
    rotating = 0;
    rot.zoom = 1.0f;
    rot.slices = rot.stacks = 32;
    gl_init();
    load_colour_map();
    element_init();
    mm3_tables();
    Label l = make_label("O");
    float v = 0;
    arad(l, v, 2);
    set_job_name("water");
    ASSERT_EQ(ofile(), 1);
  }
};

TEST_F(WaterScene, ThreeAtomsInTheirColoursAtTheirProjections) {
  update();
  ASSERT_EQ(drawing.count, 3);
  ASSERT_EQ(srot.NBONDS, 2);
  const Pixel o = pixel_at(screen.SX[1], screen.SY[1]);
  EXPECT_GT(o.r, 120);  // oxygen: red
  EXPECT_LT(o.g, o.r / 3);
  EXPECT_LT(o.b, o.r / 3);
  for (int h = 2; h <= 3; ++h) {
    const Pixel p = pixel_at(screen.SX[h], screen.SY[h]);
    SCOPED_TRACE(h);
    EXPECT_GT(p.r, 120);  // hydrogen: white, lit
    EXPECT_NEAR(p.g, p.r, 8);
    EXPECT_NEAR(p.b, p.r, 8);
  }
  // The molecule lies in the y-z plane: the hydrogens above and below the oxygen, which is
  // in the middle of the window; the corner is background.
  EXPECT_NEAR(screen.SX[1], 0.5f, 1e-3f);
  EXPECT_NEAR(screen.SY[1], 0.5f, 0.01f);
  EXPECT_GT(screen.SY[2], screen.SY[1] + 0.1f);
  EXPECT_LT(screen.SY[3], screen.SY[1] - 0.1f);
  const Pixel corner = pixel_at(0.02f, 0.02f);
  EXPECT_EQ(corner.r + corner.g + corner.b, 0);
}

// Large models and dragged models with bonds are drawn as bonds only.
TEST_F(WaterScene, NoSpheresForLargeModelsOrWhileDragging) {
  update();
  // A point inside the oxygen sphere, beside its centre and away from the bonds.
  const float beside = screen.SX[1] + 30.0f / 800.0f;
  EXPECT_GT(pixel_at(beside, screen.SY[1]).r, 60);
  display.large = 1;
  rot.axis = 0;
  gl_draw_scene();
  EXPECT_EQ(pixel_at(beside, screen.SY[1]).r, 0);
  display.large = 0;
  rotating = 1;
  gl_draw_scene();
  EXPECT_EQ(pixel_at(beside, screen.SY[1]).r, 0);
  rotating = 0;
  gl_draw_scene();
  EXPECT_GT(pixel_at(beside, screen.SY[1]).r, 60);
}

// A bond in the x-y plane (no z difference) is drawn, and the zoom moves the projections.
TEST_F(WaterScene, FlatBondAndZoom) {
  update();
  rot.axis = 2;  // a quarter turn about y brings the molecule into the x-y plane
  rot.sign = 1.0f;
  rot.step = 90.0f;
  gl_draw_scene();
  rot.axis = 0;
  rot.step = 2.0f;
  EXPECT_NEAR(drawing.z[2], drawing.z[1], 1e-5f);
  viewport_project_draw();
  const float h_x = screen.SX[2] - 0.5f, h_y = screen.SY[2] - 0.5f;
  EXPECT_GT(std::abs(h_x), 0.05f);
  rot.zoom = 2.0f;
  viewport_project_draw();
  EXPECT_NEAR(screen.SX[2] - 0.5f, 2.0f * h_x, 1e-3f);
  EXPECT_NEAR(screen.SY[2] - 0.5f, 2.0f * h_y, 1e-3f);
  // Midway along the O-H bond, where no sphere reaches, the bond shows.
  const Pixel mid = pixel_at((screen.SX[1] * 0.35f + screen.SX[2] * 0.65f),
                             (screen.SY[1] * 0.35f + screen.SY[2] * 0.65f));
  EXPECT_GT(mid.r + mid.g + mid.b, 0);
  rot.zoom = 1.0f;
}

}  // namespace

namespace {

// The drag loop of the modes on a script of its own, entered with the event `entry` (as mread
// gives it) that a mode's loop read: returns the transcript. `after` is the next event then.
std::string drag(const std::string& script, int entry = 0, kit::Event* after = nullptr) {
  const test_support::TempFolder temp;
  const fs::path dir = temp.path();
  std::ofstream(dir / "script.txt") << script;
  kit::init_script(1, argv0, (dir / "script.txt").string(), (dir / "log.txt").string());
  kit::Kit& k = kit::the();
  k.open_window(800, 600, "drag");
  k.status_parts({400, 1500, 620, 700, 620, 700, 600, 600, 3200, 1000});
  std::string log;
  if (k.gl_bind(kit::main_window)) {
    gl_init();
    srot.NBONDS = 0;
    display = Display();
    drawing.count = 2;
    drawing.x[1] = 1, drawing.y[1] = 0, drawing.z[1] = 0;
    drawing.x[2] = 0, drawing.y[2] = 1, drawing.z[2] = 0;
    drawing.radius[1] = drawing.radius[2] = 0.7f;
    rot.step = 2.0f;
    int key = entry == 311 ? kit::button_left : 0, redraw = 0, command = entry;
    float x = 0, y = 0;
    rotate_mode(key, redraw, x, y, command);
    EXPECT_EQ(command, 999);
    EXPECT_EQ(rotating, 0);
    EXPECT_EQ(rot.slices, 32);
    if (after) *after = k.wait_event();
  }
  return test_support::read_file(dir / "log.txt");
}

// The press is compared with the position before the loop, (0, 0): a tie turns about x with
// sign -1 as y grew; the move then turns about y with sign +1. The release ends the loop.
TEST(RotateMode, PressAndMoveTurnOneStepEach) {
  const std::string log = drag("down 1 0.5 0.5\nmove 0.7 0.52\nup 1 0.7 0.52\n");
  if (log.find("opengl unavailable") != std::string::npos) GTEST_SKIP() << "no EGL";
  const double t = 2.0 / 57.295776;
  EXPECT_NEAR(drawing.x[1], std::cos(t), 1e-5);
  EXPECT_NEAR(drawing.z[1], -std::sin(t), 1e-5);
  EXPECT_NEAR(drawing.x[2], -std::sin(t) * std::sin(t), 1e-5);
  EXPECT_NEAR(drawing.y[2], std::cos(t), 1e-5);
  EXPECT_NEAR(drawing.z[2], -std::sin(t) * std::cos(t), 1e-5);
  EXPECT_NE(log.find("status 10 \"Rotating\""), std::string::npos);
  EXPECT_NE(log.find("status 10 \" \""), std::string::npos);
}

// A quick click that sends a mode's loop here ends with its release, which came with the press:
// the menu choice after it is left for the mode, not taken as the end of the drag.
TEST(RotateMode, ThePressThatEntersEndsAtItsReleaseAndKeepsTheNextCommand) {
  kit::Event next;
  const std::string log = drag("up 1 0.5 0.5\nmenu 40001\n", 311, &next);
  if (log.find("opengl unavailable") != std::string::npos) GTEST_SKIP() << "no EGL";
  EXPECT_EQ(next.kind, kit::Ev::Command) << log;
  EXPECT_EQ(next.id, 40001) << log;
}

TEST(RotateMode, AKeyEndsTheLoopWithoutATurn) {
  const std::string log = drag("key 65\n");
  if (log.find("opengl unavailable") != std::string::npos) GTEST_SKIP() << "no EGL";
  EXPECT_FLOAT_EQ(drawing.x[1], 1.0f);
  EXPECT_FLOAT_EQ(drawing.y[2], 1.0f);
}

}  // namespace

namespace {

// Pixels of a box, as RGB bytes.
std::vector<unsigned char> box(int x0, int y0, int w, int h) {
  std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
  glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  return p;
}

// Labels stand beside their atoms in a colour that shows on the background of the map.
TEST_F(WaterScene, LabelsShowOnTheBackground) {
  update();
  const int x0 = static_cast<int>(screen.SX[2] * 800) + 5,
            y0 = static_cast<int>(screen.SY[2] * 600);
  const auto without = box(x0, y0, 60, 40);
  ccpr[ccpr_word::draw_labels] = 1.0f;
  rot.axis = 0;
  gl_draw_scene();
  EXPECT_EQ(display.labels_on, 1);
  const auto with = box(x0, y0, 60, 40);
  int lit = 0;
  for (size_t i = 0; i < with.size(); i += 4)
    if (with[i] != without[i] && with[i] > 100) ++lit;  // black background: light text
  EXPECT_GT(lit, 20);
}

}  // namespace

namespace {

// The frame saved as a picture file shows the same atoms, read back by an independent reader.
TEST_F(WaterScene, SavedFrameShowsTheThreeAtoms) {
  update();
  kit::Kit& k = kit::the();
  k.select(kit::main_window);
  const std::string png = (root / "water.png").string();
  ASSERT_TRUE(k.save_image(png));
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const int x = static_cast<int>(screen.SX[i] * 800), y = static_cast<int>(screen.SY[i] * 600);
    const Probe p = probe(png, x, 599 - y);  // pictures count rows from the top
    if (!p.ok) GTEST_SKIP() << "ImageMagick cannot read " << png;
    EXPECT_EQ(p.w, 800);
    EXPECT_EQ(p.h, 600);
    EXPECT_GT(p.r, 120);  // red oxygen, white hydrogens: all with a strong red part
    if (i == 1)
      EXPECT_LT(p.g, p.r / 3);
    else
      EXPECT_NEAR(p.g, p.r, 8);
  }
}

}  // namespace

namespace {

// Pixel beside the oxygen (away from the vertical bonds) and halfway along the bond O1-H1.
struct Probes {
  Pixel beside, bond;
};
Probes probes() {
  rot.axis = 0;
  gl_draw_scene();
  const float bx = screen.SX[1] + 30.0f / 800.0f;
  const float my = screen.SY[1] * 0.45f + screen.SY[2] * 0.55f;
  return {pixel_at(bx, screen.SY[1]), pixel_at(screen.SX[1], my)};
}

TEST_F(WaterScene, SpheresAndBondColoursFollowTheDisplayState) {
  update();
  // A model without bonds keeps its spheres while it is dragged.
  srot.NBONDS = 0;
  rotating = 1;
  EXPECT_GT(probes().beside.r, 60);
  rotating = 0;
  lbond();

  // A dummy atom has no sphere; its bonds are drawn.
  drawing.label[1] = make_label("Dum1");
  Probes p = probes();
  EXPECT_EQ(p.beside.r, 0);
  EXPECT_GT(p.bond.r, 60);
  drawing.label[1] = make_label("O1");

  // Outside the emphasis list: a tenth of the radius with the transparency (0: invisible).
  emphasis.flag = 1;
  drawing.emphasis[1] = 0.0f;
  drawing.emphasis[2] = 1.0f;
  EXPECT_EQ(probes().beside.r, 0);
  emphasis.flag = 0;

  // Both atoms marked while a highlight state is set: colour 16; the highlighted bond of the
  // state: colour 8, even when both atoms are marked.
  display.marked[1] = 1, display.marked[2] = 2, display.marked_count = 2;
  display.highlight2 = 1;
  p = probes();
  EXPECT_EQ(p.bond.r, p.bond.b);  // colour 16 of map 1: magenta
  EXPECT_GT(p.bond.r, 100);
  EXPECT_LT(p.bond.g, 40);
  display.highlight = 1, display.bond_a[1] = 1, display.bond_b[1] = 2;
  p = probes();
  EXPECT_GT(p.bond.r, 100);  // colour 8 of map 1: orange
  EXPECT_GT(p.bond.g, p.bond.r / 4);
  EXPECT_LT(p.bond.b, 40);
}

}  // namespace
