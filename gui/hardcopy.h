#pragma once
// What the windowed programs' hard copies share: the files for the chosen type, the bitmap the
// scene is drawn into, and the picture saved from it.
#include "platform/kit/kit.h"

#include <string>

// The files of a hard copy named `name` (the typed name without trailing blanks): `file` with
// the extension of type 1..4 (BMP, PNG, PCX; a JPEG is saved as PNG first, so does any other
// type) and, for type 4, the `jpeg` made from the same pixels (else empty).
struct HardcopyFiles {
  std::string file, jpeg;
};
HardcopyFiles hardcopy_files(const std::string& name, int type);

// A new bitmap of w x h bound for OpenGL drawing; 0, said in a message, when none can be.
kit::Target bind_hardcopy_bitmap(int w, int h);

// Saves the selected target as files.file and, with a jpeg, converts it, removing the PNG only
// once the JPEG is there. The picture kept, or empty (said in a message) when the picture could
// not be written or the JPEG could not be made (the PNG is then kept).
std::string save_hardcopy(const HardcopyFiles& files);
