#pragma once
// Dialog 117, the vibration to animate, shared by the Firefly and ORCA modes.

constexpr int animate_dialog = 117;
namespace anim_ctl {
constexpr int modes = 1085, amplitude = 1101, steps40 = 1031;
}

// Registers dialog 117 with the kit (a second call registers the same dialog again).
void register_vibration_dialog();

#include <array>
#include <vector>

// The model's atom positions, and putting them back (as many as both hold).
using AtomPositions = std::vector<std::array<float, 3>>;
AtomPositions model_positions();
void set_model_positions(const AtomPositions& p);

// One mode shown moving: four cycles of four phases of ten steps s, each step moving every atom
// by s d / (155 - 8 amplitude), + in phases 1 and 4, - in 2 and 3; the first phase of every
// cycle pauses 5 hundredths after each step. The first cycle writes the movie frames (MV01..MV20,
// or MV01..MV40 with `forty`) after deleting the old MV*.INS; the model ends at `start`.
void animate_vibration(const AtomPositions& start, const AtomPositions& d, int amplitude,
                       bool forty);
// "Save movie files to another folder?": Yes copies MV*.INS into a folder the user picks, whose
// old MV*.INS are deleted first (no other file).
void save_movie_frames();
