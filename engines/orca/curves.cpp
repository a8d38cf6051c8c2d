/*
 * Computes the UV-visible curve from a transition list and reads the line lists and frame files
 * used for animating vibrations. uv_curve needs the profile that gauss_profile40 fills. On the
 * animation side, list_rows feeds vibration_choices, whose item number and row count lead through
 * frame_file to the file that read_frames parses. A non-finite value discards everything read so
 * far, while a row that does not read merely ends the reading.
 */
#include "engines/orca/curves.h"

#include "platform/textio/textio.h"

#include <cmath>
#include <string_view>

namespace orca {

namespace {
bool at_end(std::string_view row) { return row.substr(0, 5) == "  END"; }
}  // namespace

void gauss_profile40(std::span<float, 40> g) {
  for (int k = 1; k <= 40; ++k) {
    // d is the distance from the peak in nm, as grid points are 2 nm apart. It runs from -38 at k
    // = 1 to 40 at k = 40, so the profile is not symmetric.
    const float d = static_cast<float>(2 * k - 40);
    g[static_cast<size_t>(k - 1)] = std::exp(-0.005f * d * d);
  }
}

UvCurve uv_curve(std::span<const std::string> uv_list, std::span<const float, 40> g) {
  UvCurve c;
  for (size_t r = 0; r < uv_list.size(); ++r) {
    const std::string& row = uv_list[r];
    if (at_end(row)) break;
    float w = 0.0f, intensity = 0.0f;
    std::string item;
    const numbers::Got got = numbers::read_finite(row, {&w, &intensity}, item);
    if (got == numbers::Got::NotFinite) {
      c = UvCurve{};
      c.refused = {r + 1, numbers::not_finite("a spectrum value", item)};
      return c;
    }
    if (got != numbers::Got::Ok) break;
    int j = 0;
    float best = 1000.0f;
    for (int i = 1; i <= uv_points; ++i) {
      const float d = std::fabs(wavelength(i) - w);
      // The strict comparison keeps the lower point on a tie: 251 nm is 1 nm from both points 75
      // and 76, and j stays 75. The profile then covers points 56 to 95.
      if (d < best) best = d, j = i;
    }
    if (j == 0) continue;
    for (int k = 1; k <= 40; ++k) {
      const int i = j - 20 + k;
      if (i >= 1 && i <= uv_points)
        c.y[static_cast<size_t>(i - 1)] += intensity * g[static_cast<size_t>(k - 1)];
    }
  }
  float largest = 0.0f;
  // Only a y above 0 can become the peak, and the first of equal maxima wins.
  for (int i = 1; i <= uv_points; ++i)
    if (c.y[static_cast<size_t>(i - 1)] > largest)
      largest = c.y[static_cast<size_t>(i - 1)], c.peak = i;
  return c;
}

std::string uv_curve_file(const UvCurve& c) {
  std::string text;
  for (int i = 1; i <= uv_points; ++i)
    text += textio::fmt("(F7.0,F8.4)", {wavelength(i), c.y[static_cast<size_t>(i - 1)]}) + "\n";
  return text;
}

std::vector<ListLine> list_rows(std::span<const std::string> list, numbers::Refusal& refused) {
  refused = {};
  std::vector<ListLine> rows;
  for (size_t r = 3; r < list.size() && !at_end(list[r]); ++r) {
    ListLine l;
    std::string item;
    const numbers::Got got = numbers::read_finite(list[r], {&l.freq, &l.intensity}, item);
    if (got == numbers::Got::NotFinite) {
      refused = {r + 1, numbers::not_finite("a spectrum value", item)};
      return {};
    }
    if (got != numbers::Got::Ok) break;
    rows.push_back(l);
  }
  return rows;
}

std::vector<std::string> vibration_choices(std::span<const ListLine> rows) {
  std::vector<std::string> items;
  int n = 0;
  for (const ListLine& l : rows)
    items.push_back(textio::fmt("(F9.2,F15.5,I5)", {l.freq, l.intensity, ++n}));
  return items;
}

std::string frame_file(const std::string& job, int item, int rows, int natoms) {
  // With 3 atoms, a list of 3 rows makes item 1 file v006; a list of 4 rows (3 * 3 - 5) makes it
  // v005.
  const int number = item + (rows == 3 * natoms - 5 ? 4 : 5);
  return job + ".hess.v" + textio::fmt("(I3.3)", {number}) + ".xyz";
}

std::vector<Frame> read_frames(std::span<const std::string> lines, int natoms,
                               numbers::Refusal& refused) {
  refused = {};
  std::vector<Frame> frames;
  size_t next = 0;
  for (int f = 1; f <= frames_per_file; ++f) {
    next += 2;  // atom count and comment
    Frame frame;
    for (int a = 1; a <= natoms; ++a, ++next) {
      // A frame is stored only once its last atom is read, so a partial one is dropped here.
      if (next >= lines.size()) return frames;
      std::string line = lines[next];
      // The element symbol would stop the numeric read, so its columns are blanked in a copy of
      // the line.
      line.replace(0, std::min<size_t>(2, line.size()), std::min<size_t>(2, line.size()), ' ');
      std::array<float, 3> p{};
      std::string item;
      const numbers::Got got = numbers::read_finite(line, {&p[0], &p[1], &p[2]}, item);
      if (got == numbers::Got::NotFinite) {
        refused = {next + 1, numbers::not_finite("the coordinate", item)};
        return {};
      }
      if (got != numbers::Got::Ok) return frames;
      frame.push_back(p);
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace orca
