#pragma once
// The ORCA mode's spectra without a window: the UV-visible curve of <job>_UV.LST on a
// 350-point wavelength grid (102 to 800 nm) with its 40-point Gaussian profile and the curve
// file <job>_UVvis.LST; the vibration choice of a line list; the frame files of orca_pltvib.
#include "platform/textio/numbers.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace orca {

// g(k) = exp(-0.005 (2k - 40)^2), k = 1..40, at g[k - 1]: the peak g(20) = 1.
void gauss_profile40(std::span<float, 40> g);

constexpr int uv_points = 350;
// Grid point i (1..350) in nm: 100 + 2i.
inline float wavelength(int i) { return 100.0f + 2.0f * static_cast<float>(i); }

struct UvCurve {
  std::array<float, uv_points> y{};  // y(i) at index i - 1
  int peak = 0;                      // grid point of the largest y; 0 when every y is 0
  numbers::Refusal refused;  // a value that is no finite number (line from 1): nothing to draw
};

// The curve of <job>_UV.LST's rows (wavelength, intensity) until "  END": each transition on
// its nearest grid point (the lower one on a tie) with the profile g(1..40) from 19 points
// below to 20 above it, the parts beyond the grid dropped. A transition with no grid point
// within 1000 nm adds nothing.
UvCurve uv_curve(std::span<const std::string> uv_list, std::span<const float, 40> g);

// <job>_UVvis.LST: 350 records "(F7.0,F8.4)" of wavelength and y, no header, no end line.
std::string uv_curve_file(const UvCurve& c);

// A row of a line list: frequency (cm-1) and intensity.
struct ListLine {
  float freq = 0.0f, intensity = 0.0f;
};
// The rows of <job>_IR.LST or <job>_RA.LST after its 3 header records, until "  END" or the
// end of the list (a list cut off inside its table keeps all its rows). A value that is no
// finite number gives no rows: `refused` then holds its line and value.
std::vector<ListLine> list_rows(std::span<const std::string> list, numbers::Refusal& refused);
// The animation's choice: "(F9.2,F15.5,I5)" of frequency, intensity and item number 1, 2, ...
std::vector<std::string> vibration_choices(std::span<const ListLine> rows);

// The frame file of choice `item` (from 1): <job>.hess.vNNN.xyz with NNN = item + 5, ORCA's
// number of the vibration after the six rotations and translations. A list of 3N - 5 rows
// (N atoms) belongs to a linear molecule, whose vibrations ORCA numbers from 5: then
// NNN = item + 4.
std::string frame_file(const std::string& job, int item, int rows, int natoms);

// The 20 frames of a frame file, each two heading lines and one line per atom: element in
// columns 1-2, then x, y, z. Holds the frames read in full before the end of the file or a
// line that does not read; 20 of them when the file is sound. A coordinate that is not a finite
// number gives no frames at all: `refused` then holds its line and value.
constexpr int frames_per_file = 20;
using Frame = std::vector<std::array<float, 3>>;
std::vector<Frame> read_frames(std::span<const std::string> lines, int natoms,
                               numbers::Refusal& refused);

}  // namespace orca
