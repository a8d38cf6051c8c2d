#pragma once
// Tinker's normal modes as movies in the main window, shared by the modellers: the user picks
// modes one after the other in dialog 105; VIBRATE writes each mode's frames to <job>.nnn,
// which are shown five times and kept as MV001.INS .. MV008.INS.
#include <functional>

namespace tinker {

constexpr int animate_dialog = 105;
constexpr int animate_mode = 1101, animate_amplitude = 1071;

// Dialog 105 "ANIMATE": the mode number and the amplitude.
void register_animate_dialog();

// The program's own writer and reader of the job files (the modeller's wfile and ofile unless
// given, tavrek9's wfile9 and ofile9 there).
struct ModelFiles {
  std::function<bool()> write;
  std::function<int()> read;
};

// Asks for modes until 0 is entered; each mode is computed by VIBRATE (found by the Tinker
// lookup: every folder selector names the folder it found) and shown from its frame file, the
// model put into the job files frame by frame. `redraw` is the program's drawing of the model
// as it stands. <job>.bak keeps <job>.xyz on entry and gives the model back after every mode
// and at the end, also when a frame file is missing or ends early.
void animate(int folder, const std::function<void()>& redraw, const ModelFiles& files = {});

}  // namespace tinker
