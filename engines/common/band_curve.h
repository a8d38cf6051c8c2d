#pragma once
// Vibration spectra without a window: the rows of the line lists <job>_IR.LST and <job>_RA.LST,
// the band shape on a 2 cm-1 grid, the 1900-point wavenumber curve of a list (202 to
// 4000 cm-1) with the job-log records of its scaled lines, and the curve files
// <job>_irspec.lst and <job>_raspec.lst; the band list reader and the transmission curve that the
// Firefly and MOPAC modes draw in their IR window, and the frame helpers of their animations.
#include "platform/textio/numbers.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace spectrum {

// Band shape: y(j) gets the intensity added, then the six points on each side are set (not
// added) to 0.9, 0.5, 0.3, 0.15, 0.1 and 0.05 of the new y(j). j counts from 1; a band whose
// flanks would leave the curve gets no flanks.
void add_band(std::span<float> y, int j, float intensity);

constexpr int wavenumber_points = 1900;
// Grid point i (1..1900) in cm-1: 200 + 2i.
inline float wavenumber(int i) { return 200.0f + 2.0f * static_cast<float>(i); }

struct WavenumberCurve {
  std::array<float, wavenumber_points> y{};  // y(i) at index i - 1
  int peak = 1;                              // grid point of the strongest line
  std::vector<std::string> log;              // the scaled lines, "(F9.2,F10.5)", for the job log
  bool imaginary = false;  // a negative frequency stopped the list: nothing to draw
  numbers::Refusal refused;  // a value that is no finite number (line from 1): nothing to draw
};

// The curve of a line list: after 3 header records, one line per row until the end of the list
// or a record shorter than 18 characters; frequencies times `scale`, each on its nearest grid
// point (the lower one on a tie). A line farther than 5000 cm-1 from the grid adds nothing.
WavenumberCurve wavenumber_curve(std::span<const std::string> list, float scale);

// The curve file: 1900 records of wavenumber "(F8.0)" and y with 8 decimals, no header, no end
// line. y takes "(F12.8)" while every value is below 1000, else a field as wide as the largest
// value needs (the same for every record), so no value is written as asterisks.
std::string curve_file_text(const WavenumberCurve& c);

// The bands of a band list: frequency and intensity of each row after the "  freq." line, up to
// "  END".
struct Peak {
  float frequency = 0, intensity = 0;
};
// A value that is no finite number gives no bands: `refused` then holds its line and value.
std::vector<Peak> read_spectrum_list(std::span<const std::string_view> list,
                                     numbers::Refusal& refused);

// The transmission curve of the IR window: 1900 points, point k for 198 + 2k cm-1 (200 to
// 3998), every point starting at 0.001 absorbance; each band (frequency times `scale`) on its
// nearest point, the flanks set as add_band does but stopped at the ends. A band off the grid
// (below 200 cm-1, imaginary, above 3998) is logged and left out. Heights are plot fractions:
// IR bands pointing down from 0.9, Raman bands up from 0.2; x runs from 0.86 to 0.1.
constexpr int curve_points = 1900;
struct Curve {
  std::vector<float> x, y;       // index 0 is point 1
  std::vector<float> a;          // the absorbance of each point before the transform
  std::vector<std::string> log;  // the scaled bands "(F9.2,F10.5)"
};
Curve spectrum_curve(const std::vector<Peak>& peaks, float scale, bool raman);

// The animation of a mode: the divisor 155 - 8A of amplitude A; the frame written after step
// `step` (1..10) of quarter `quarter` (1..4) of the first cycle (0 for none): every step with
// `forty` (frames 1..40), else every even step (1..20); the frame tag "MV01".."MV40".
float step_divisor(int amplitude);
int frame_after(int quarter, int step, bool forty = false);
std::string frame_name(int frame);
constexpr int animation_atom_limit = 35;

}  // namespace spectrum
