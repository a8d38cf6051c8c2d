#pragma once
// Hard copy: the scene drawn again off screen into a bitmap of a chosen size and saved as BMP,
// PNG, PCX or JPEG (dialogs 102, 103 and the modeless 104), then shown in the image viewer on
// request. The drawing into bitmaps serves the movie as well.
#include "platform/kit/kit.h"

#include <string>
#include <string_view>

namespace vixo {

constexpr int hardcopy_options_dialog = 102, resolution_dialog = 103, print_wait_dialog = 104,
              movie_size_dialog = 112;

// Registers dialogs 102, 103, 104 and 112.
void register_media_dialogs();

// Hard copies made in this run.
extern int hardcopy_counter;

// n written with "(I2)" and a leading "0" below 10.
std::string two_digits(int n);
// The proposed name of a hard copy numbered `counter`: "M_O_plot_" + nn in the MOPAC modes, nn
// the orbital when above 0; else the job name + "_" + nn; nn at most 99.
std::string hardcopy_name(std::string_view job, int counter, bool mopac, int orbital);

struct PictureSize {
  int w = 0, h = 0;
};
// Radio 1..5 of dialog 103: 640 x 480 times 1, 2, 4, 6 or 8; none chosen gives 640 x 480.
PictureSize resolution(int choice);
// Radio 1..4 of dialog 112: 192, 384, 640 or 1280 wide, three quarters as high; none chosen
// gives 384 x 288.
PictureSize movie_size(int choice);

// Draws the scene unturned into a new bitmap of the size and selects it for saving; 0 when no
// bitmap of that size can be made (said in a message). The window is released.
kit::Target draw_into_bitmap(PictureSize size);
// Frees the bitmap and draws the scene on the window again at full sphere detail.
void back_to_window(kit::Target bitmap);
// Starts the host's program of `role` on a file of the job folder without waiting; a message
// when the host has none.
void show_with(std::string_view role, const std::string& file);

// Command 9, "&HardCopy".
void hard_copy();

}  // namespace vixo
