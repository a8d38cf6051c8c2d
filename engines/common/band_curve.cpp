#include "engines/common/band_curve.h"

#include "platform/textio/textio.h"

#include <cmath>

namespace spectrum {

void add_band(std::span<float> y, int j, float intensity) {
  static constexpr float flank[6] = {0.9f, 0.5f, 0.3f, 0.15f, 0.1f, 0.05f};
  const int n = static_cast<int>(y.size());
  if (j < 1 || j > n) return;
  float& top = y[static_cast<size_t>(j - 1)];
  top += intensity;
  if (j < 8 || j > n - 7) return;
  for (int d = 1; d <= 6; ++d) {
    y[static_cast<size_t>(j - 1 - d)] = flank[d - 1] * top;
    y[static_cast<size_t>(j - 1 + d)] = flank[d - 1] * top;
  }
}

WavenumberCurve wavenumber_curve(std::span<const std::string> list, float scale) {
  WavenumberCurve c;
  float strongest = 0.0f;
  for (size_t r = 3; r < list.size(); ++r) {
    const std::string& row = list[r];
    if (textio::trimmed_length(row) < 18) break;
    float f = 0.0f, intensity = 0.0f;
    if (textio::list_read(row, {&f, &intensity}) != textio::Rd::Ok) break;
    if (f < 0.0f) {
      c.imaginary = true;
      return c;
    }
    f = scale * f;
    c.log.push_back(textio::fmt("(F9.2,F10.5)", {f, intensity}));
    int j = 0;
    float best = 5000.0f;
    for (int i = 1; i <= wavenumber_points; ++i) {
      const float d = std::fabs(wavenumber(i) - f);
      if (d < best) best = d, j = i;
    }
    if (j == 0) continue;
    if (intensity > strongest) strongest = intensity, c.peak = j;
    add_band(c.y, j, intensity);
  }
  return c;
}

std::string curve_file_text(const WavenumberCurve& c) {
  std::string text;
  text.reserve(wavenumber_points * 21);
  for (int i = 1; i <= wavenumber_points; ++i)
    text += textio::fmt("(F8.0,F12.8)", {wavenumber(i), c.y[static_cast<size_t>(i - 1)]}) + "\n";
  return text;
}

}  // namespace spectrum
