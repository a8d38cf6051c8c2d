/*
 * Turns line lists into curves along two paths. wavenumber_curve reads a list, puts its lines on
 * the grid through add_band and leaves the raw heights for curve_file_text to write.
 * read_spectrum_list only collects peaks, which spectrum_curve then places and transforms into
 * plot heights. In both, a flank overwrites what lies there, so the order of overlapping lines
 * affects the curve.
 */
#include "engines/common/band_curve.h"

#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>

namespace spectrum {

// Example: 10 at j = 100 sets points 99 and 101 to 9; a later line of 2 at 101 raises that point
// to 11 and resets point 100 to 9.9.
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
    std::string item;
    const numbers::Got got = numbers::read_finite(row, {&f, &intensity}, item);
    if (got == numbers::Got::NotFinite) {
      c = WavenumberCurve{};
      c.refused = {r + 1, numbers::not_finite("a spectrum value", item)};
      return c;
    }
    if (got != numbers::Got::Ok) break;
    if (f < 0.0f) {
      c.imaginary = true;
      return c;
    }
    f = scale * f;
    c.log.push_back(textio::fmt("(F9.2,F10.5)", {f, intensity}));
    int j = 0;
    // The strict comparison keeps the first of two equal distances: 203 lies between 202 and 204
    // and takes point 1. A line below the grid lands on point 1 too, as 100 does.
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
  // 12 columns hold values below 1000; larger ones (Raman activities reach thousands) widen the
  // field of every record: sign, integer digits, point and 8 decimals.
  int width = 12;
  for (const float y : c.y) {
    const double a = std::fabs(static_cast<double>(y));
    if (!std::isfinite(a)) continue;
    // 1234.5 has a log10 of about 3.09, hence 4 digits and a width of 13, or 14 when negative.
    // Values below 1 are split off because log10 of 0 is minus infinity.
    const int digits = a < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    width = std::max(width, digits + 9 + (y < 0.0f ? 1 : 0));
  }
  const std::string format = "(F8.0,F" + std::to_string(width) + ".8)";
  std::string text;
  text.reserve(wavenumber_points * static_cast<size_t>(9 + width));
  for (int i = 1; i <= wavenumber_points; ++i)
    text += textio::fmt(format, {wavenumber(i), c.y[static_cast<size_t>(i - 1)]}) + "\n";
  return text;
}

std::vector<Peak> read_spectrum_list(std::span<const std::string_view> list,
                                     numbers::Refusal& refused) {
  refused = {};
  std::vector<Peak> peaks;
  size_t i = 0;
  while (i < list.size() && !list[i].starts_with("  freq.")) ++i;
  // The increment steps over the heading; when none was found it moves past the end and the result
  // is empty. Unlike in wavenumber_curve, a row that does not read is skipped and the list goes
  // on.
  for (++i; i < list.size() && !list[i].starts_with("  END"); ++i) {
    Peak p;
    std::string item;
    const numbers::Got got = numbers::read_finite(list[i], {&p.frequency, &p.intensity}, item);
    if (got == numbers::Got::NotFinite) {
      refused = {i + 1, numbers::not_finite("a spectrum value", item)};
      return {};
    }
    if (got == numbers::Got::Ok) peaks.push_back(p);
  }
  return peaks;
}

Curve spectrum_curve(const std::vector<Peak>& peaks, float scale, bool raman) {
  static constexpr float flank[] = {0.9f, 0.5f, 0.3f, 0.15f, 0.1f, 0.05f};
  Curve c;
  c.x.assign(curve_points, 0.0f);
  c.y.assign(curve_points, 0.001f);
  for (const Peak& p : peaks) {
    const float f = p.frequency * scale;
    c.log.push_back(textio::fmt("(F9.2,F10.5)", {f, p.intensity}));
    // A peak off the axis is left out; flanks off the axis are not drawn.
    if (!(std::fabs(f) < 1e6f)) continue;
    // 1000 gives 500 - 99 = 401, and 198 + 2 * 401 is 1000 again. The size test above keeps lround
    // within the range of long and also drops NaN.
    const long k = std::lround(f / 2.0f) - 99;
    if (k < 1 || k > curve_points) continue;
    float& top = c.y[static_cast<size_t>(k - 1)];
    top += p.intensity;
    for (int d = 1; d <= 6; ++d)
      for (const long n : {k - d, k + d})
        if (n >= 1 && n <= curve_points)
          c.y[static_cast<size_t>(n - 1)] = flank[d - 1] * top;
  }
  c.a = c.y;
  const float ymax = *std::max_element(c.y.begin(), c.y.end());
  for (int k = 1; k <= curve_points; ++k) {
    float& y = c.y[static_cast<size_t>(k - 1)];
    // 2.303 is about ln 10, so this is 10 to the power -0.7 y / ymax: the strongest point drops to
    // about 0.2, which the next loop maps to about 0.26, or 0.84 for Raman. The 0.001 baseline
    // keeps ymax above zero when there are no peaks.
    y = std::exp(-2.303f * 0.7f * y / ymax);
    c.x[static_cast<size_t>(k - 1)] = 0.86f - 0.72f * static_cast<float>(k) / 1800.0f;
  }
  const float tmax = *std::max_element(c.y.begin(), c.y.end());
  for (float& y : c.y) {
    y = 0.1f + 0.8f * y / tmax;
    if (raman) y = 1.1f - y;
  }
  return c;
}

float step_divisor(int amplitude) { return 155.0f - 8.0f * static_cast<float>(amplitude); }

// Quarter 2, step 4 is frame 14 with `forty`, else (4 + 10) / 2 = 7.
int frame_after(int quarter, int step, bool forty) {
  if (quarter < 1 || quarter > 4 || step < 1 || step > 10) return 0;
  if (forty) return step + 10 * (quarter - 1);
  if (step % 2 != 0) return 0;
  return (step + 10 * (quarter - 1)) / 2;
}

std::string frame_name(int frame) {
  return frame < 10 ? textio::fmt("(A3,I1)", {"MV0", frame}) : textio::fmt("(A2,I2)", {"MV", frame});
}

}  // namespace spectrum
