// OpenGL through the script backend: a lit sphere drawn off screen and on the window's frame.
#include "image_probe.h"
#include "platform/kit/kit.h"
#include "temp.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

char arg0[] = "kit_gl_tests";
// The array ends in a null pointer, as a program's argv does; start() passes a count of 1 for it.
char* argv0[] = {arg0, nullptr};

std::string start(const std::string& name, const std::string& text = "") {
  auto script = temp_file(name + ".txt");
  // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
  // closed before init_script gets its path.
  std::ofstream(script) << text;
  auto log = temp_file(name + ".log");
  kit::init_script(1, argv0, script.string(), log.string());
  return log.string();
}

// A red sphere lit by a directional light from (1, 1, 1) on a blue background, as the
// modeller lights its atoms.
void draw_sphere(int w, int h) {
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30, static_cast<double>(w) / h, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // OpenGL transforms a light's position by the modelview matrix current at glLightfv, so the view
  // is set before the light.
  gluLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
  // The final 0 in pos makes the light directional: (1, 1, 1) is then a direction, not a place.
  const GLfloat diffuse[] = {1, 1, 1, 1}, ambient[] = {0.1f, 0.1f, 0.1f, 1}, pos[] = {1, 1, 1, 0};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  // With colour material on, glColor3f sets the ambient and diffuse material; without it the lit
  // sphere would be grey, not red.
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glColor3f(1, 0, 0);
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  gluSphere(q, 1.5, 32, 32);
  gluDeleteQuadric(q);
  glDisable(GL_LIGHTING);
}

// Reads the log for the backend's own note, so it tells something only after a gl_bind has failed:
// with the note the test is skipped, without it the failure is real.
bool gl_available(kit::Kit& k, const std::string& log) {
  (void)k;
  return read_file(log).find("opengl unavailable") == std::string::npos;
}

TEST(GlBitmap, LitSphereSavedAsPngBmpAndPcx) {
  std::string log = start("kit_gl_sphere");
  kit::Kit& k = kit::the();
  kit::Target b = k.create_bitmap(640, 480);
  ASSERT_NE(b, 0);
  if (!k.gl_bind(b)) {
    if (!gl_available(k, log)) GTEST_SKIP() << "no EGL on this machine: " << read_file(log);
    FAIL() << read_file(log);
  }
  draw_sphere(640, 480);
  k.gl_release();
  k.select(b);
  fs::path dir = temp_file("kit_gl");
  fs::create_directories(dir);
  for (const char* ext : {".png", ".bmp", ".pcx"}) {
    SCOPED_TRACE(ext);
    std::string file = (dir / (std::string("sphere") + ext)).string();
    // A picture left by an earlier run must not pass for this one's.
    fs::remove(file);
    ASSERT_TRUE(k.save_image(file));
    // Centre: red, diffuse 1/sqrt(3) plus ambient; corner: the background.
    Probe c = probe(file, 320, 240);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.w, 640);
    EXPECT_EQ(c.h, 480);
    // OpenGL's default scene ambient of 0.2 adds to the light: (0.577 + 0.1 + 0.2) * 255 is about
    // 224. An unlit red would give 255 and fail the upper bound.
    EXPECT_GT(c.r, 150);
    EXPECT_LT(c.r, 250);
    EXPECT_LT(c.g, 10);
    EXPECT_LT(c.b, 10);
    Probe corner = probe(file, 2, 2);
    EXPECT_LT(corner.r, 10);
    EXPECT_GT(corner.b, 245);
    // The lit side faces (1, 1): upper right is brighter than lower left.
    Probe ur = probe(file, 345, 215), ll = probe(file, 295, 265);
    EXPECT_GT(ur.r, ll.r);
  }
  k.destroy(b);
}

TEST(GlBitmap, LargestPictureDraws) {
  std::string log = start("kit_gl_large");
  kit::Kit& k = kit::the();
  // Eight times 640 by 480 each way, so the aspect ratio is the same and the centre moves to
  // (2560, 1920).
  kit::Target b = k.create_bitmap(5120, 3840);
  ASSERT_NE(b, 0);
  if (!k.gl_bind(b)) {
    if (!gl_available(k, log)) GTEST_SKIP() << "no EGL on this machine";
    FAIL() << read_file(log);
  }
  draw_sphere(5120, 3840);
  k.gl_release();
  k.select(b);
  std::string file = temp_file("kit_gl_large.png").string();
  ASSERT_TRUE(k.save_image(file));
  Probe c = probe(file, 2560, 1920);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.w, 5120);
  EXPECT_EQ(c.h, 3840);
  EXPECT_GT(c.r, 150);
  k.destroy(b);
}

TEST(GlWindow, FrameAndTextOnTheWindow) {
  std::string log = start("kit_gl_window");
  kit::Kit& k = kit::the();
  k.open_window(320, 240, "Tavrek");
  if (!k.gl_bind(kit::main_window)) {
    if (!gl_available(k, log)) GTEST_SKIP() << "no EGL on this machine";
    FAIL() << read_file(log);
  }
  glClearColor(1, 1, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // 8 by 6 units on 320 by 240 pixels make one unit 40 pixels both ways.
  glOrtho(0, 8, 0, 6, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(0, 0, 0);
  // Moving before scaling puts the text's origin at (1, 2); the other order would double it to (2,
  // 4).
  glTranslatef(1, 2, 0);
  glScalef(2, 2, 1);
  k.gl_text_font("ARIAL");
  k.gl_text("HH");  // two capitals, two units high, from x = 1 to about 4.0
  k.gl_swap();
  k.select(kit::main_window);
  std::string file = temp_file("kit_gl_window.png").string();
  ASSERT_TRUE(k.save_image(file));
  // An H is two units high here (y = 2 .. 4); its left stem lies near x = 1.3 .. 1.5 units.
  Probe stem = probe(file, 56, 120), gap = probe(file, 56, 200), above = probe(file, 56, 70);
  ASSERT_TRUE(stem.ok);
  EXPECT_EQ(stem.w, 320);
  EXPECT_LT(stem.r, 60);
  EXPECT_GT(gap.r, 200);
  EXPECT_GT(above.r, 200);
}

TEST(GlWindow, ResizeGivesABoundWindowItsNewSize) {
  std::string log = start("kit_gl_resize", "resize 400 300\n");
  kit::Kit& k = kit::the();
  k.open_window(320, 240, "Tavrek");
  if (!k.gl_bind(kit::main_window)) {
    if (!gl_available(k, log)) GTEST_SKIP() << "no EGL on this machine";
    FAIL() << read_file(log);
  }
  // The scripted resize arrives as an event, and the new size is asked for after it.
  ASSERT_EQ(k.wait_event().kind, kit::Ev::Resize);
  kit::Size s = k.window_size();
  EXPECT_EQ(s.w, 400);
  EXPECT_EQ(s.h, 300);
  glViewport(0, 0, s.w, s.h);
  glClearColor(0, 1, 0, 0);
  // glClear ignores the viewport, so the green reaches as far as the frame itself does.
  glClear(GL_COLOR_BUFFER_BIT);
  k.gl_swap();
  k.select(kit::main_window);
  std::string file = temp_file("kit_gl_resize.png").string();
  ASSERT_TRUE(k.save_image(file));
  // The last pixel of the new size, outside the old 320 by 240.
  Probe p = probe(file, 399, 299);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.w, 400);
  EXPECT_GT(p.g, 245);
}

TEST(GlBitmap, SavingTheWindowMeanwhileKeepsTheBitmapBound) {
  std::string log = start("kit_gl_rebind");
  kit::Kit& k = kit::the();
  k.open_window(64, 48, "Tavrek");
  if (!k.gl_bind(kit::main_window)) {
    if (!gl_available(k, log)) GTEST_SKIP() << "no EGL on this machine";
    FAIL() << read_file(log);
  }
  glClearColor(0, 1, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  k.gl_swap();
  kit::Target b = k.create_bitmap(32, 24);
  // No skip here: the window's bind has already shown that OpenGL works.
  ASSERT_TRUE(k.gl_bind(b));
  k.select(kit::main_window);
  std::string window = temp_file("kit_rebind_window.png").string();
  ASSERT_TRUE(k.save_image(window));
  glClearColor(0, 0, 1, 0);  // still for the bitmap
  glClear(GL_COLOR_BUFFER_BIT);
  k.gl_release();
  k.select(b);
  std::string bitmap = temp_file("kit_rebind_bitmap.png").string();
  ASSERT_TRUE(k.save_image(bitmap));
  Probe w = probe(window, 10, 10), p = probe(bitmap, 10, 10);
  ASSERT_TRUE(w.ok && p.ok);
  EXPECT_GT(w.g, 245);
  // Blue here shows that the second clear reached the bitmap although the window was selected and
  // saved in between, with no new gl_bind.
  EXPECT_GT(p.b, 245);
  EXPECT_LT(p.g, 10);
}

}  // namespace
