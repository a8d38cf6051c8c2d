#pragma once
// What the windowed programs' hard copies share: the options dialog read, the files for the chosen
// type, the bitmap the scene is drawn into and the picture saved from it.
#include "platform/kit/kit.h"

#include <functional>
#include <optional>
#include <string>

// The files of a hard copy: `file` the typed name (without trailing blanks) with the extension
// of the type (BMP, PNG, PCX; a JPEG, like any other choice, is saved as PNG first) and, for a
// JPEG, the `jpeg` made from the same pixels (else empty).
struct HardcopyFiles {
  std::string file, jpeg;
};

// A program's hard-copy options dialog: its number, the name field, the first radio of the file
// types (BMP, PNG, PCX, JPG) and the print box.
struct HardcopyDialog {
  int dialog, name_field, first_type, print_box;
};
struct HardcopyChoice {
  HardcopyFiles files;
  bool print = false;
};
// Shows the options dialog modal with the name `propose` gives (called once the dialog is
// loaded) and reads the choice; nothing when the dialog cannot be loaded or the name is left
// blank (said in a message).
std::optional<HardcopyChoice> ask_hardcopy(const HardcopyDialog& d,
                                           const std::function<std::string()>& propose);

// A new bitmap of w x h bound for OpenGL drawing; 0, said in a message, when none can be.
kit::Target bind_hardcopy_bitmap(int w, int h);

// Saves the selected target as files.file and, with a jpeg, converts it, removing the PNG only
// once the JPEG is there. The picture kept, or empty (said in a message) when the picture could
// not be written or the JPEG could not be made (the PNG is then kept).
std::string save_hardcopy(const HardcopyFiles& files);

// Print: the picture opened in the host's image viewer (role "image_viewer" of hostprogs.def)
// without waiting; the user prints from there and chooses the printer. Said when there is none.
void show_hardcopy(const std::string& picture);
