// Starts the Qt backend: a window with a menu, a status bar and a GL frame, then waits for a
// menu command that arrives through Qt's own action path (KIT_TEST_MENU triggers the item once
// the window shows) and ends.
#include "core/mread.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"

#include <GL/gl.h>

#include <cstdio>

int main(int argc, char** argv) {
  kit::add_menu(30001, {kit::popup("&File", {kit::item(40001, "&Open"), kit::separator(),
                                             kit::item(40002, "E&xit")})});
  kit::init(argc, argv);
  kit::Kit& k = kit::the();
  k.open_window(800, 600, "Tavrek smoke");
  k.install_menu(30001);
  k.status_parts({400, 1500, 620, 700, 620, 700, 600, 600, 3200, 1000});
  k.status(1, "Job");
  if (!k.gl_bind(kit::main_window)) {
    std::printf("no OpenGL on the window\n");
    return 1;
  }
  glClearColor(0, 0, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  k.gl_swap();
  float x = 12, y = 10;
  for (int n = 0; n < 1000; ++n) {
    int key, redraw, command;
    mread(key, redraw, x, y, command);
    if (redraw == 1 || redraw == 2) {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      k.gl_swap();
    }
    if (command == 2) {
      std::printf("command 2 from the menu\n");
      k.gl_release();
      k.close_window();
      return 0;
    }
    if (command == 500) break;
  }
  std::printf("the menu command never came\n");
  return 1;
}
