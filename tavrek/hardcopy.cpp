/*
 * Draws the current view a second time into an off-screen bitmap of a chosen size and saves it as
 * a picture file. hard_copy asks for the name and type, then the size, has draw_and_save make the
 * picture, and afterwards binds and redraws the window. OpenGL moves from the window to the bitmap
 * and back, so the releases, selects and binds must keep their order.
 */
#include "tavrek/hardcopy.h"

#include "gui/hardcopy.h"
#include "model/ccpr.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/kit/kit.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int type_group = 1, size_group = 2;

// The model drawn into a bitmap of w x h and saved as the files; the picture kept, empty when
// none was written.
std::string draw_and_save(int w, int h, const HardcopyFiles& files) {
  kit::Kit& k = kit::the();
  const kit::Target bitmap = bind_hardcopy_bitmap(w, h);
  if (bitmap == 0) return {};
  glViewport(0, 0, w, h);
  gl_init();
  const int axis = rot.axis;
  rot.axis = 0;  // the same view as on the screen, not turned once more
  gl_draw_scene();
  rot.axis = axis;
  // save_hardcopy is not told which bitmap to save, so the bitmap must be the selected target when
  // it runs and is destroyed only afterwards.
  k.gl_release();
  k.select(bitmap);
  const std::string picture = save_hardcopy(files);
  k.destroy(bitmap);
  k.select(kit::main_window);
  return picture;
}

}  // namespace

void register_hardcopy_dialogs() {
  using namespace kit;
  // clang-format off
  add_dialog(hardcopy_options_dialog, {"12 Hard Copy Options", {
      group_box(1026, "File Type"),
      radio(1051, "BMP", type_group, 1026),
      with_value(radio(1052, "PNG", type_group, 1026), "1"),
      radio(1053, "PCX", type_group, 1026),
      radio(1054, "JPG", type_group, 1026),
      label(1001, "First Part of the Filename"),
      text_field(1021, "", 0),
      check_box(1031, "Continue to Print via the Image Viewer"),
      button(1, "OK", true),
  }});
  // picture_size numbers the choices 1 to 5 in the order of these radios, so a change of
  // resolutions has to be made in both places.
  add_dialog(hardcopy_size_dialog, {"13", {
      group_box(1026, "Select Resolution"),
      radio(1051, "640   X 480", size_group, 1026),
      with_value(radio(1052, "1280  X 960", size_group, 1026), "1"),
      radio(1053, "2560  X 1920", size_group, 1026),
      radio(1054, "3840  X 2880", size_group, 1026),
      radio(1055, "5120  X 3840", size_group, 1026),
      button(1, "OK", true),
  }});
  add_dialog(hardcopy_wait_dialog, {"4", {
      label(1001, "Wait for Print File"),
  }});
  // clang-format on
}

std::string picture_name(std::string_view job, float counter) {
  // A counter of 7 gives "_07"; from 99 on the number stays 99 and the proposed name repeats.
  const long n = std::clamp(std::lround(counter), 0L, 99L);
  return std::string(job) + "_" + (n < 10 ? "0" : "") + std::to_string(n);
}

PictureSize picture_size(int choice) {
  // Choice 3 gives k = 2 * (3 - 1) = 4, hence 2560 x 1920.
  const int k = choice == 1 ? 1 : choice >= 2 && choice <= 5 ? 2 * (choice - 1) : 2;
  return {640 * k, 640 * k * 3 / 4};
}

void hard_copy() {
  kit::Kit& k = kit::the();
  register_hardcopy_dialogs();
  const std::optional<HardcopyChoice> chosen =
      ask_hardcopy({hardcopy_options_dialog, 1021, 1051, 1031}, [] {
        std::string name = picture_name(job_name(), ccpr[ccpr_word::picture_number]);
        // Raised as soon as a name is proposed, so a dialog cancelled after that uses up its
        // number too.
        ccpr[ccpr_word::picture_number] += 1.0f;
        return name;
      });
  if (!chosen) return;

  k.gl_release();
  std::unique_ptr<kit::Dialog> sizes = k.load_dialog(hardcopy_size_dialog);
  int choice = 2;
  if (sizes) {
    sizes->show(kit::Dialog::Show::Modal);
    choice = sizes->get_radio(1051);
    sizes.reset();
  }
  const PictureSize size = picture_size(choice);
  std::unique_ptr<kit::Dialog> wait = k.load_dialog(hardcopy_wait_dialog);
  if (wait) wait->show(kit::Dialog::Show::Modeless);

  const std::string picture = draw_and_save(size.w, size.h, chosen->files);
  if (!picture.empty() && chosen->print) show_hardcopy(picture);

  if (wait) wait->hide();
  wait.reset();
  // Done even when no picture was made, since OpenGL was released from the window above and the
  // viewport may still have the bitmap's size.
  k.gl_bind(kit::main_window);
  gl_init();
  set_viewport();
  gl_draw_scene();
}
