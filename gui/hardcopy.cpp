/*
 * Takes a hard copy from the options dialog to a saved picture opened in a viewer. ask_hardcopy
 * turns the fields into file names, bind_hardcopy_bitmap provides the surface to draw on, and
 * save_hardcopy writes it and returns the name show_hardcopy needs. The first three report failure
 * as an empty result or 0, so a caller can stop there.
 */
#include "gui/hardcopy.h"

#include "gui/editor.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <memory>

namespace {

// Type 1..4 is BMP, PNG, PCX, JPG. A name typed with an extension keeps it and gets the type's
// extension as well.
HardcopyFiles hardcopy_files(const std::string& name, int type) {
  // Type 4 falls to .png along with unknown types: "plot" then gives plot.png and plot.jpg.
  const char* ext = type == 1 ? ".bmp" : type == 3 ? ".pcx" : ".png";
  return {name + ext, type == 4 ? name + ".jpg" : std::string()};
}

}  // namespace

std::optional<HardcopyChoice> ask_hardcopy(const HardcopyDialog& d,
                                           const std::function<std::string()>& propose) {
  std::unique_ptr<kit::Dialog> options = kit::the().load_dialog(d.dialog);
  if (!options) return std::nullopt;
  options->put_text(d.name_field, propose());
  options->show(kit::Dialog::Show::Modal);
  std::string name = options->get_text(d.name_field);
  // Trimmed before the test for an empty name, so that a name of blanks alone counts as none.
  name.resize(static_cast<size_t>(textio::trimmed_length(name)));
  const int type = options->get_radio(d.first_type);
  const bool print = options->get_check(d.print_box);
  options.reset();
  if (name.empty()) {
    show_message("No file name was given: no picture is made.");
    return std::nullopt;
  }
  return HardcopyChoice{hardcopy_files(name, type), print};
}

kit::Target bind_hardcopy_bitmap(int w, int h) {
  kit::Kit& k = kit::the();
  const kit::Target bitmap = k.create_bitmap(w, h);
  if (bitmap != 0 && k.gl_bind(bitmap)) return bitmap;
  // A bitmap that was made but could not be bound is destroyed here, so a result of 0 leaves the
  // caller nothing to release.
  if (bitmap != 0) k.destroy(bitmap);
  show_message("A picture of " + std::to_string(w) + " x " + std::to_string(h) +
               " pixels cannot be drawn here.");
  return 0;
}

std::string save_hardcopy(const HardcopyFiles& files) {
  kit::Kit& k = kit::the();
  if (!k.save_image(files.file)) {
    show_message("The picture " + files.file + " could not be written.");
    return {};
  }
  if (files.jpeg.empty()) return files.file;
  // A save that reports success but leaves an empty file still counts as failed, and the first
  // picture is then kept.
  if (k.save_image(files.jpeg, 75) && host::size(files.jpeg) > 0) {
    host::remove(files.file);
    return files.jpeg;
  }
  show_message({"The picture " + files.jpeg + " could not be written.",
                "The picture is kept as " + files.file + "."});
  return {};
}

void show_hardcopy(const std::string& picture) {
  const std::string path = absolute_path(picture);
  open_beside("image_viewer", path, "image viewer", "The picture is " + path);
}
