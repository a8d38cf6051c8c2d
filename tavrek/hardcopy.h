#pragma once
// Hard copy: the current view of the model drawn again off-screen at a chosen size and saved in
// the job folder as BMP, PNG, PCX or JPEG (dialogs 112, 113 and 114), then opened in the image
// viewer to be printed on request.
#include <string>
#include <string_view>

constexpr int hardcopy_options_dialog = 112, hardcopy_size_dialog = 113, hardcopy_wait_dialog = 114;

// Registers dialogs 112, 113 and 114 with the kit (again on every call).
void register_hardcopy_dialogs();

// The proposed picture name "<job>_<nn>": nn the nearest integer to the counter, within 0..99,
// in two digits.
std::string picture_name(std::string_view job, float counter);

struct PictureSize {
  int w = 0, h = 0;
};
// Resolution choice 1..5 of dialog 113: width 640 k (k = 1, 2, 4, 6, 8), height 3/4 of it; any
// other choice gives the preset 1280 x 960.
PictureSize picture_size(int choice);

// Hardcopy & Print: the options dialog (name, file type, print), the resolution dialog, the
// picture drawn into a bitmap of that size and saved under the name with the type's extension,
// opened in the image viewer when printing is asked; the window is bound and drawn again. Raises the counter (ccpr word 66)
// each time. A picture that cannot be written is reported; a JPEG that cannot be written keeps
// the PNG drawn before it.
void hard_copy();
