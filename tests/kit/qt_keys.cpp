// A key during a spin in the Qt backend: the program draws a frame and peeks, as the viewer's
// continuous rotation does. Three menu choices wait in the queue when Esc comes; the peek after
// the next frame must give Esc, not the choices queued before it, and the choices stay queued
// in their order for the program's next wait.
#include "platform/kit/kit.h"

#include <GL/gl.h>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QWidget>
#include <QWindow>

#include <cstdio>

int main(int argc, char** argv) {
  kit::add_menu(30001, {kit::popup("&View", {kit::item(40006, "&Z+"), kit::item(40011, "R_Y")})});
  kit::init(argc, argv);
  kit::Kit& k = kit::the();
  k.open_window(400, 300, "Spin keys");
  k.install_menu(30001);
  if (!k.gl_bind(kit::main_window)) {
    std::printf("no OpenGL on the window\n");
    return 1;
  }
  QAction* zoom = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w))
      for (QAction* a : m->findChildren<QAction*>())
        if (a->text() == "&Z+") zoom = a;
  QWindow* drawing = nullptr;
  for (QWindow* w : QGuiApplication::allWindows())
    if (w->surfaceType() == QSurface::OpenGLSurface) drawing = w;
  if (!zoom || !drawing) {
    std::printf("no menu item Z+ or no drawing area\n");
    return 1;
  }
  // Nothing else waits: the frames of the spin start from an empty queue.
  for (int n = 0; n < 100 && k.peek_event().kind != kit::Ev::None; ++n) {
  }

  // Three choices queued, then Esc given to the drawing area, all before the next frame.
  for (int n = 0; n < 3; ++n) zoom->trigger();
  QCoreApplication::postEvent(drawing,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  int frames = 0;
  kit::Event e;
  do {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    k.gl_swap();
    ++frames;
    e = k.peek_event();
  } while (!(e.kind == kit::Ev::Key && e.id == kit::key_esc) && frames < 100);
  if (frames != 1) {
    std::printf("Esc came after %d frames\n", frames);
    return 1;
  }
  for (int n = 0; n < 3; ++n) {
    e = k.wait_event();
    if (e.kind != kit::Ev::Command || e.id != 40006) {
      std::printf("queued choice %d came as event %d id %d\n", n + 1, static_cast<int>(e.kind),
                  e.id);
      return 1;
    }
  }
  std::printf("Esc came on the next frame; the choices queued before it followed\n");
  k.close_window();
  return 0;
}
