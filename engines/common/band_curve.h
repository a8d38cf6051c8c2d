#pragma once
// Vibration spectra without a window: the rows of the line lists <job>_IR.LST and <job>_RA.LST,
// the band shape on a 2 cm-1 grid, the 1900-point wavenumber curve of a list (202 to
// 4000 cm-1) with the job-log records of its scaled lines, and the curve files
// <job>_irspec.lst and <job>_raspec.lst.
#include <array>
#include <span>
#include <string>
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
};

// The curve of a line list: after 3 header records, one line per row until the end of the list
// or a record shorter than 18 characters; frequencies times `scale`, each on its nearest grid
// point (the lower one on a tie). A line farther than 5000 cm-1 from the grid adds nothing.
WavenumberCurve wavenumber_curve(std::span<const std::string> list, float scale);

// The curve file: 1900 records "(F8.0,F12.8)" of wavenumber and y, no header, no end line.
std::string curve_file_text(const WavenumberCurve& c);

}  // namespace spectrum
