#include "gui/hardcopy.h"

#include "model/notify.h"
#include "platform/host/host.h"

HardcopyFiles hardcopy_files(const std::string& name, int type) {
  // A name typed with an extension keeps it and gets the type's extension as well.
  const char* ext = type == 1 ? ".bmp" : type == 3 ? ".pcx" : ".png";
  return {name + ext, type == 4 ? name + ".jpg" : std::string()};
}

kit::Target bind_hardcopy_bitmap(int w, int h) {
  kit::Kit& k = kit::the();
  const kit::Target bitmap = k.create_bitmap(w, h);
  if (bitmap != 0 && k.gl_bind(bitmap)) return bitmap;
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
  if (k.save_image(files.jpeg, 75) && host::size(files.jpeg) > 0) {
    host::remove(files.file);
    return files.jpeg;
  }
  show_message({"The picture " + files.jpeg + " could not be written.",
                "The picture is kept as " + files.file + "."});
  return {};
}
