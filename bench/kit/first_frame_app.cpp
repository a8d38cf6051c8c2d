// Opens the main window, draws one lit sphere and shows the frame, then prints the time since
// the start time given by the caller (nanoseconds of the system clock) and ends.
//   kit_first_frame_app <start-ns> --script <file> | --qt
#include "platform/kit/kit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const long long start = std::stoll(argv[1]);
  if (std::string(argv[2]) == "--script" && argc > 3)
    kit::init_script(1, argv, argv[3], "");
  else
    kit::init(1, argv);
  kit::Kit& k = kit::the();
  k.open_window(800, 600, "first frame");
  if (!k.gl_bind(kit::main_window)) return 1;
  glClearColor(1, 1, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  gluPerspective(30, 800.0 / 600.0, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  gluLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  GLUquadric* q = gluNewQuadric();
  gluSphere(q, 1.5, 32, 32);
  gluDeleteQuadric(q);
  k.gl_swap();
  glFinish();
  const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  std::printf("%.1f\n", (now - start) / 1e6);
  k.close_window();
  return 0;
}
