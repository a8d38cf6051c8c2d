/*
 * Draws the scene into an off-screen bitmap, saves it in the chosen file types and puts the window
 * back. The GL context is bound to one target at a time, so each change runs in the same order:
 * release, bind, set up the view, draw. draw_into_bitmap leaves its bitmap released and selected
 * for saving, and back_to_window must follow it to free the bitmap and bind the window again. The
 * dialogs are registered once under fixed numbers and loaded by number when needed.
 */
#include "vixo/hardcopy.h"

#include "gui/editor.h"
#include "gui/hardcopy.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "vixo/records.h"
#include "vixo/scene.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace vixo {

int hardcopy_counter = 0;

namespace {

constexpr int type_group = 1, size_group = 2, movie_group = 3;

}  // namespace

// The radio given the value "1" is the one preselected in its group: PNG, 640 x 480 and 384 x 288.
void register_media_dialogs() {
  using namespace kit;
  // clang-format off
  add_dialog(hardcopy_options_dialog, {"2 Hard Copy Options", {
      group_box(1010, "File Type"),
      radio(1001, "BMP", type_group, 1010),
      with_value(radio(1002, "PNG", type_group, 1010), "1"),
      radio(1003, "PCX", type_group, 1010),
      radio(1011, "JPG", type_group, 1010),
      label(1008, "First Part of the Filename"),
      text_field(1009, ""),
      check_box(1007, "Continue to Print via the Image Viewer"),
      button(1, "OK", true),
  }});
  add_dialog(resolution_dialog, {"3", {
      group_box(1010, "Select Resolution"),
      with_value(radio(1001, " 640  X 480", size_group, 1010), "1"),
      radio(1002, "1280  X 960", size_group, 1010),
      radio(1003, "2560  X 1920", size_group, 1010),
      radio(1011, "3840  X 2880", size_group, 1010),
      radio(1037, "5120  X 3840", size_group, 1010),
      button(1, "OK", true),
  }});
  add_dialog(print_wait_dialog, {"4", {
      label(1001, "Wait for Print File"),
  }});
  add_dialog(movie_size_dialog, {"10", {
      group_box(1010, "Movie Size"),
      radio(1001, "192 x 144", movie_group, 1010),
      with_value(radio(1002, "384 x 288", movie_group, 1010), "1"),
      radio(1003, "640 x 480", movie_group, 1010),
      radio(1011, "1280 x 960", movie_group, 1010),
      button(1, "OK", true),
  }});
  // clang-format on
}

std::string two_digits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

std::string hardcopy_name(std::string_view job, int counter, bool mopac, int orbital) {
  // An orbital above 0 replaces the counter in the MOPAC modes: orbital 12 gives "M_O_plot_12",
  // while job "abc" with counter 7 gives "abc_07". The clamp keeps the number to two digits, so
  // counter 120 proposes 99.
  const int nn = std::clamp(mopac && orbital > 0 ? orbital : counter, 0, 99);
  return mopac ? "M_O_plot_" + two_digits(nn) : std::string(job) + "_" + two_digits(nn);
}

PictureSize resolution(int choice) {
  // Choices 2 to 5 give the factors 2, 4, 6 and 8, so choice 4 is 3840 x 2880. Choice 1 would give
  // 0 by this formula and is therefore handled with the values out of range, as factor 1.
  const int f = choice < 2 || choice > 5 ? 1 : 2 * choice - 2;
  return {640 * f, 480 * f};
}

PictureSize movie_size(int choice) {
  static constexpr int widths[] = {192, 384, 640, 1280};
  const int w = choice >= 1 && choice <= 4 ? widths[choice - 1] : 384;
  return {w, w * 3 / 4};
}

kit::Target draw_into_bitmap(PictureSize size) {
  kit::Kit& k = kit::the();
  k.gl_release();
  const kit::Target bitmap = bind_hardcopy_bitmap(size.w, size.h);
  if (bitmap == 0) {
    // On failure the window is bound again, so that drawing has a target.
    k.gl_bind(kit::main_window);
    return 0;
  }
  setup_gl_view();
  draw_scene();
  k.gl_release();
  k.select(bitmap);
  return bitmap;
}

void back_to_window(kit::Target bitmap) {
  kit::Kit& k = kit::the();
  if (bitmap != 0) k.destroy(bitmap);
  k.select(kit::main_window);
  k.gl_bind(kit::main_window);
  setup_gl_view();
  vview.detail = 32;
  draw_scene();
}

void show_with(std::string_view role, const std::string& file) {
  open_beside(role, absolute_path(file), "program to show " + file, {});
}

void hard_copy() {
  kit::Kit& k = kit::the();
  vview.axis = 0;
  vview.drag = 0;
  vview.detail = 32;
  // Counted before the dialog opens, because the proposed name is built from the counter.
  ++hardcopy_counter;
  const std::optional<HardcopyChoice> chosen =
      ask_hardcopy({hardcopy_options_dialog, 1009, 1001, 1007}, [] {
        return hardcopy_name(vstart.job, hardcopy_counter, vstart.mopac == 1, vstart.orbital);
      });
  if (!chosen) return;

  // From here on the window is released, so every path has to reach back_to_window. The cancelled
  // case above returns before this point and has nothing to restore.
  k.gl_release();
  // Stays at 1, the smallest size, if the dialog cannot be loaded.
  int choice = 1;
  if (std::unique_ptr<kit::Dialog> sizes = k.load_dialog(resolution_dialog)) {
    sizes->show(kit::Dialog::Show::Modal);
    choice = sizes->get_radio(1001);
  }
  std::unique_ptr<kit::Dialog> wait = k.load_dialog(print_wait_dialog);
  if (wait) wait->show(kit::Dialog::Show::Modeless);

  const PictureSize size = resolution(choice);
  kit::Target bitmap = 0;
  if (vview.emphasis_transparency < 1.0f) {
    // Drawn once opaque first, as the window's first frame after a bind is.
    const float transparency = vview.emphasis_transparency;
    vview.emphasis_transparency = 1.0f;
    bitmap = draw_into_bitmap(size);
    // Restored before the bitmap is tested, so a failed bitmap cannot leave the view opaque.
    vview.emphasis_transparency = transparency;
    if (bitmap != 0) {
      // draw_into_bitmap has released the bitmap, so it is bound again for the second drawing,
      // then released and selected once more for saving.
      k.gl_bind(bitmap);
      setup_gl_view();
      draw_scene();
      k.gl_release();
      k.select(bitmap);
    }
  } else {
    bitmap = draw_into_bitmap(size);
  }
  // Without a bitmap the name stays empty, which also skips the viewer; back_to_window accepts 0
  // and then frees nothing.
  const std::string picture = bitmap != 0 ? save_hardcopy(chosen->files) : std::string();
  if (chosen->print && !picture.empty()) show_hardcopy(picture);
  if (wait) wait->hide();
  wait.reset();
  back_to_window(bitmap);
}

}  // namespace vixo
