// Starts the Qt backend: a window with a menu, a toolbar, a status bar and a GL frame.
// KIT_TEST_MENU drives Qt's own action and button paths: a menu choice made while a child runs
// must be dropped, a dialog built from its table must come back with its values, a semi-modeless
// dialog shows the picture of its radio button and its close box gives Cancel, the release of a
// quick click read after its press still comes once the press turns tracking on, a toolbar-only
// item comes through, a new GL frame replaces 2-D drawing on the window, and a later menu
// choice ends it.
#include "gui/mread.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// What convert reads in the screen's picture (the words after the picture's name), the screen
// taken again until `good` holds or a bound against a hang has passed (a minute, times
// SUITE_TEST_TIME_SCALE): the X server draws in its own time.
std::string screen(kit::Kit& k, const std::string& shot, const std::vector<std::string>& words,
                   const std::function<bool(const std::string&)>& good) {
  const char* scale = std::getenv("SUITE_TEST_TIME_SCALE");
  const int times = scale && std::atoi(scale) > 0 ? std::atoi(scale) : 1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(times);
  host::RunOptions wait, to_file;
  to_file.stdout_file = shot + ".txt";
  std::vector<std::string> convert = {"convert", shot};
  convert.insert(convert.end(), words.begin(), words.end());
  std::string got;
  for (;;) {
    k.run(convert, to_file);
    std::ifstream in(to_file.stdout_file);
    got.clear();
    in >> got;
    if (good(got) || std::chrono::steady_clock::now() > end) return got;
    k.run({"import", "-window", "root", shot}, wait);
  }
}

std::string screen_pixel(kit::Kit& k, const std::string& shot, const char* want) {
  return screen(k, shot, {"-format", "%[pixel:p{400,300}]", "info:"},
                [want](const std::string& got) { return got == want; });
}

}  // namespace

int main(int argc, char** argv) {
  kit::add_menu(30001, {kit::popup("&File", {kit::item(40001, "&Open"), kit::separator(),
                                             kit::item(40002, "E&xit")})});
  kit::add_toolbar(30101, {kit::tool(40031, "Point Group")});
  kit::init(argc, argv);
  kit::Kit& k = kit::the();
  host::set_root(host::current_folder() + "/kit_qt_smoke_root");
  host::make_folders(host::root() + "/vurnel/PALDIR/icons");
  k.open_window(800, 600, "Tavrek smoke");
  k.install_menu(30001);
  k.install_toolbar(30101);
  k.status_parts({400, 1500, 620, 700, 620, 700, 600, 600, 3200, 1000});
  k.status(1, "Job");
  if (!k.gl_bind(kit::main_window)) {
    std::printf("no OpenGL on the window\n");
    return 1;
  }
  glClearColor(0, 0, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  k.gl_swap();
  // Item 40001 is chosen during this run and must not arrive afterwards; the screen taken at its
  // end must show the frame.
  std::string shot = host::current_folder() + "/kit_qt_smoke_screen.png";
  host::RunOptions wait;
  k.run({"sh", "-c", "sleep 1.5; import -window root \"$0\"", shot}, wait);
  std::string pixel = screen_pixel(k, shot, "srgb(0,0,128)");
  if (pixel != "srgb(0,0,128)") {
    std::printf("the screen shows %s where the frame is navy\n", pixel.c_str());
    return 1;
  }

  kit::add_dialog(112, {"12 Hard Copy Options",
                        {kit::real_field(1078, "Label Size", "(F4.2)"), kit::radio(1051, "BMP", 1),
                         kit::radio(1052, "PNG", 1), kit::check_box(1031, "Print"),
                         kit::button(1, "OK", true)}});
  auto d = k.load_dialog(112);
  d->put_real(1078, 2.5);
  d->put_radio(1051, 2);
  d->put_check(1031, true);
  int exit = d->show();
  if (exit != 1 || d->get_text(1078) != "2.50" || d->get_radio(1052) != 2 || !d->get_check(1031)) {
    std::printf("dialog came back as exit %d, %s, radio %d\n", exit, d->get_text(1078).c_str(),
                d->get_radio(1052));
    return 1;
  }
  if (k.message(kit::Icon::Question, kit::Buttons::YesNo, "Delete movie files", " ",
                kit::answer_no) != kit::answer_no ||
      k.last_answer() != kit::answer_no) {
    std::printf("the message box did not answer No\n");
    return 1;
  }
  k.bell();  // Qt's beep: heard, not seen

  // 2-D drawing replaces the GL frame on the window until GL is bound to it again.
  k.select(kit::main_window);
  k.clear({255, 255, 255});
  k.colour({200, 0, 0});
  k.rectangle(0.25f, 0.25f, 0.75f, 0.75f, true);
  k.update_target();
  k.run({"import", "-window", "root", shot}, wait);
  pixel = screen_pixel(k, shot, "srgb(200,0,0)");
  if (pixel != "srgb(200,0,0)") {
    std::printf("the screen shows %s where the drawing is red\n", pixel.c_str());
    return 1;
  }
  // A new frame on the still bound window takes the drawing's place.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  k.gl_swap();
  k.run({"import", "-window", "root", shot}, wait);
  pixel = screen_pixel(k, shot, "srgb(0,0,128)");
  if (pixel != "srgb(0,0,128)") {
    std::printf("the screen shows %s where the new frame is navy\n", pixel.c_str());
    return 1;
  }
  k.gl_bind(kit::main_window);

  // A magenta picture on a radio button of a semi-modeless dialog must be on the screen.
  const kit::Target icon = k.create_bitmap(48, 48);
  k.select(icon);
  k.clear({255, 0, 255});
  k.save_image(host::root() + "/vurnel/PALDIR/icons/ring.png");
  k.destroy(icon);
  kit::add_dialog(102, {"Build Options",
                        {kit::with_icon(kit::radio(1051, "Ring", 1), "ring.png"),
                         kit::radio(1052, "Chain", 1), kit::button(1, "OK")}});
  auto options = k.load_dialog(102);
  options->show(kit::Dialog::Show::SemiModeless);
  k.run({"import", "-window", "root", shot}, wait);
  const long magenta = std::atol(
      screen(k, shot,
             {"-fill", "black", "+opaque", "#FF00FF", "-fill", "white", "-opaque", "#FF00FF", "-format",
              "%[fx:round(mean*w*h)]", "info:"},
             [](const std::string& got) { return std::atol(got.c_str()) >= 40 * 40; })
          .c_str());
  if (magenta < 40 * 40) {
    std::printf("the radio button's picture is not shown (%ld magenta pixels)\n", magenta);
    return 1;
  }
  // Its close box, while the program waits for input, is the dialog's Cancel button.
  kit::Event e;
  do e = k.wait_event();
  while (e.kind != kit::Ev::DlgButton && e.kind != kit::Ev::Command && e.kind != kit::Ev::Close);
  if (e.kind != kit::Ev::DlgButton || e.id != 2 || e.dialog != 102 || options->exit_button() != 2) {
    std::printf("closing the dialog gave event %d id %d\n", static_cast<int>(e.kind), e.id);
    return 1;
  }
  options.reset();

  bool tool = false, tapped = false;
  float x = 12, y = 10;
  for (int n = 0; n < 1000; ++n) {
    int key, redraw, command;
    mread(key, redraw, x, y, command);
    if (redraw == 1 || redraw == 2) {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      k.gl_swap();
    }
    if (command == 1) {
      std::printf("a menu choice made during a run came through\n");
      return 1;
    }
    if (command == 311 && key == kit::button_left) {
      // As a drag starts: tracking on after the press; its release must end it.
      k.track_pointer(true);
      mread(key, redraw, x, y, command);
      k.track_pointer(false);
      if (command != 411) {
        std::printf("the release of a quick click was lost: command %d came instead\n", command);
        return 1;
      }
      tapped = true;
      continue;
    }
    if (command == 31) tool = true;
    if (command == 2 && !tool) {
      std::printf("the toolbar item never came\n");
      return 1;
    }
    if (command == 2 && !tapped) {
      std::printf("the click never came\n");
      return 1;
    }
    if (command == 2) {
      std::printf("command 2 from the menu\n");
      k.close_window();
      return 0;
    }
    if (command == 500) break;
  }
  std::printf("the menu command never came\n");
  return 1;
}
