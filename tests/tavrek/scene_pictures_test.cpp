// Hard copies of a small job in each of the modeller's ways of drawing it, compared byte for byte
// with the pictures in tests/data/tavrek-pictures: a change in how the scene is drawn must leave
// every pixel as it was. With TAVREK_PICTURES_OUT set to a folder, the pictures are written there
// instead (to make the reference).
#include "gui/hardcopy.h"
#include "model/ccpr.h"
#include "model/drawing.h"
#include "model/jobfile.h"
#include "platform/kit/kit.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"
#include "tests/support/test_support.h"
#include "tests/tavrek/display_start.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

char arg0[] = "tavrek_pictures";
char* argv0[] = {arg0, nullptr};

// Methanol and an ammonia fragment, in no plane of the axes once turned: spheres of four
// elements, bonds at every slant.
constexpr const char* job_file =
    "     9 methanol chamul   0   1\n"
    "     1  C1     0.000000    0.000000    0.000000     1     2     3     4     5\n"
    "     2  O1     1.410000    0.000000    0.000000     6     1     6\n"
    "     3  H1    -0.360000    1.020000    0.000000     5     1\n"
    "     4  H2    -0.360000   -0.510000    0.880000     5     1\n"
    "     5  H3    -0.360000   -0.510000   -0.880000     5     1\n"
    "     6  H4     1.730000    0.900000    0.300000    21     2\n"
    "     7  N1    -1.200000    2.400000    1.000000     8     8     9\n"
    "     8  H5    -1.700000    3.200000    1.400000    23     7\n"
    "     9  H6    -0.400000    2.700000    1.500000    23     7\n";

struct Style {
  const char* name;
  std::function<void()> set;
};

class Pictures : public testing::Test {
protected:
  test_support::SuiteTree tree;
  const fs::path root = tree.root;
  std::string log;
  void SetUp() override {
    std::ofstream(root / "work/methanol.XYZ") << job_file;
    std::ofstream(root / "script.txt") << "";
    log = (root / "transcript.txt").string();
    kit::init_script(1, argv0, (root / "script.txt").string(), log);
    kit::Kit& k = kit::the();
    k.open_window(800, 600, "pictures");
    if (!k.gl_bind(kit::main_window)) {
      const std::string said = test_support::read_file(log);
      if (said.find("opengl unavailable") != std::string::npos)
        GTEST_SKIP() << "no EGL on this machine";
      FAIL() << said;
    }
    start_display();
    rot = Rot();
    rot.zoom = 1.0f;
    set_job_name("methanol");
    ASSERT_EQ(ofile(), 1);
    update();
    ASSERT_EQ(drawing.count, 9);
    ASSERT_EQ(srot.NBONDS, 7);
    // Turned about x and y, so that no bond lies along an axis.
    rot.sign = 1.0f;
    for (int axis : {1, 2}) {
      rot.axis = axis;
      rot.step = axis == 1 ? 35.0f : 20.0f;
      gl_draw_scene();
    }
    rot.axis = 0;
    rot.step = 2.0f;
  }

  // The hard copy's steps: a 640 x 480 bitmap, the context set up, the scene, saved as PNG.
  std::string picture(const std::string& name) {
    kit::Kit& k = kit::the();
    const kit::Target bitmap = bind_hardcopy_bitmap(640, 480);
    if (bitmap == 0) return {};
    glViewport(0, 0, 640, 480);
    gl_init();
    gl_draw_scene();
    k.gl_release();
    k.select(bitmap);
    const std::string file = (root / (name + ".png")).string();
    const bool saved = k.save_image(file);
    k.destroy(bitmap);
    k.select(kit::main_window);
    k.gl_bind(kit::main_window);
    return saved ? file : std::string();
  }
};

TEST_F(Pictures, EveryWayOfDrawingKeepsItsPixels) {
  const Display start = display;
  const Rot turned = rot;
  const std::vector<Style> styles = {
      {"spheres", [] {}},
      {"large_atoms", [] { rot.atom_size = 1.0f; }},
      {"bonds_only", [] { display.large = 1; }},
      {"dragging", [] { rotating = 1; }},
      {"fast", [] { ccpr[ccpr_word::fast_drawing] = 1.0f; }},
      {"labels", [] { ccpr[ccpr_word::draw_labels] = 1.0f; }},
      {"marked_and_highlighted",
       [] {
         display.marked[1] = 1, display.marked[2] = 2, display.marked_count = 2;
         display.highlight = display.highlight2 = 1;
         display.bond_a[1] = 1, display.bond_b[1] = 3;
       }},
      {"emphasis",
       [] {
         emphasis.flag = 1;
         rot.transparency = 0.4f;
         for (int i = 1; i <= drawing.count; ++i) drawing.emphasis[i] = i <= 2 ? 1.0f : 0.0f;
       }},
  };
  const char* out = std::getenv("TAVREK_PICTURES_OUT");
  const fs::path reference = fs::path(SOURCE_ROOT) / "tests/data/tavrek-pictures";
  for (const Style& s : styles) {
    SCOPED_TRACE(s.name);
    display = start;
    rot = turned;
    rotating = 0;
    emphasis.flag = 0;
    ccpr[ccpr_word::fast_drawing] = 0.0f;
    ccpr[ccpr_word::draw_labels] = 0.0f;
    s.set();
    const std::string file = picture(s.name);
    rotating = 0;
    ASSERT_FALSE(file.empty()) << test_support::read_file(log);
    test_support::check_picture(file, reference, s.name, out, "tavrek-picture-");
  }
  if (out) GTEST_SKIP() << "pictures written to " << out;
}

}  // namespace
