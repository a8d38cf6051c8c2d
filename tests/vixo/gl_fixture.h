#pragma once
// The viewer's records read from a small file in a suite tree, and the script backend's window
// bound for OpenGL in this process, on a script of events for the viewer's loop.
#include "platform/kit/kit.h"
#include "tests/support/test_support.h"
#include "tests/vixo/reader_fixture.h"
#include "vixo/elements.h"
#include "vixo/reader.h"
#include "vixo/records.h"
#include "vixo/scene.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

struct Pixel {
  int r = 0, g = 0, b = 0;
  int sum() const { return r + g + b; }
};

inline Pixel pixel_at(float fx, float fy) {
  const kit::Size s = kit::the().window_size();
  unsigned char p[4] = {0, 0, 0, 0};
  glReadPixels(static_cast<int>(fx * static_cast<float>(s.w)),
               static_cast<int>(fy * static_cast<float>(s.h)), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

class ViewerGl : public testing::Test {
protected:
  ViewerFiles files;
  std::string log;
  // Starts the kit on `script`, opens and binds the window; false (and the test skipped)
  // when this machine has no EGL.
  bool start(const std::string& script = "") {
    static char arg0[] = "vixo_gl";
    static char* argv0[] = {arg0, nullptr};
    test_support::write_file(files.tree.root / "script.txt", script);
    log = (files.tree.root / "transcript.txt").string();
    kit::init_script(1, argv0, (files.tree.root / "script.txt").string(), log);
    kit::Kit& k = kit::the();
    k.open_window(800, 600, "vixo");
    k.status_parts({2000, 4000, 1000, 300, 1000, 1000});
    if (!k.gl_bind(kit::main_window)) return false;
    vixo::vstart.digit = '1';
    vixo::setup_gl_view();
    vixo::read_colour_map();
    return true;
  }
  std::string transcript() const { return test_support::read_file(log); }
  // Ends the kit, so that its transcript is written out whole.
  void finish() {
    static char arg0[] = "vixo_gl";
    static char* argv0[] = {arg0, nullptr};
    test_support::write_file(files.tree.root / "empty.txt", "");
    kit::init_script(1, argv0, (files.tree.root / "empty.txt").string(),
                     (files.tree.root / "after.txt").string());
  }
};

#define START_GL(...)                                                                              \
  if (!start(__VA_ARGS__)) {                                                                       \
    if (transcript().find("opengl unavailable") != std::string::npos)                              \
      GTEST_SKIP() << "no EGL on this machine";                                                    \
    FAIL() << transcript();                                                                        \
  }
