#pragma once
// Tinker's VIBRATE: the answers of its two runs, the test of its listing, the mode number a
// model allows, and the frames of one normal mode (<job>.nnn) read and put into the model.
#include "model/jobfile.h"
#include "model/model.h"

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace tinker {

constexpr int max_mode = 999, vibration_frames = 7, vibration_passes = 5;

// The first run: <job>.xyz, the last animated mode rounded, "0".
std::string vibrate_answers(std::string_view job, float last_mode);
// One mode: <job>.xyz, the mode, the amplitude "(F4.2)" without leading blanks, a blank line.
std::string animate_answers(std::string_view job, int mode, float amplitude);
// True when a line of the listing begins " Vibra" or "Vibrat".
bool lists_vibrations(std::istream& log);
// The smallest of m, 3 x atoms and 999.
int mode_limit(int m, int atoms);
// The movie frame tag of frame L (1..7) of a pass: "MV02" .. "MV08".
std::string movie_tag(int frame);

// A frame's atom line, read by the job structure file's rules.
using FrameAtom = AtomLine;
enum class FrameRead { ok, end, cut };
// The next frame of a frame file: the title's atom count, then one atom line per atom, each read
// as read_atom_line reads it. `end` when the file ends before a title line; `cut` when it ends
// inside the frame, a line does not read, the count is not 1 to 2500 or a neighbour is not 0 to
// the count (`problem` says which): a frame of another structure never reaches the model.
FrameRead read_frame(std::istream& in, std::vector<FrameAtom>& atoms, std::string& problem);
// The frame into the model: atom count, labels (element case normalised), coordinates and
// connectivity rows (type, neighbours and their count); the bond count and the structure
// file's count cleared.
void take_frame(const std::vector<FrameAtom>& atoms);

}  // namespace tinker
