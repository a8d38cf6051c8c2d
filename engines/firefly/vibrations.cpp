#include "engines/firefly/vibrations.h"

#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>

namespace firefly {

namespace {

// Up to `k` numbers of `text` with every character above '9' blanked (an imaginary mark "I",
// a label's colon); nothing when fewer than k numbers are there.
std::optional<std::vector<float>> numbers(std::string_view text, int k) {
  std::string clean(text);
  for (char& c : clean)
    if (c > '9') c = ' ';
  std::vector<float> v(static_cast<size_t>(k), 0.0f);
  std::vector<textio::Target> t;
  for (float& f : v) t.push_back(&f);
  if (textio::list_read(clean, t) != textio::Rd::Ok) return std::nullopt;
  return v;
}

// The text after `label` on the line, when the line holds the label.
std::optional<std::string_view> after_label(std::string_view line, std::string_view label) {
  const size_t at = line.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  return line.substr(at + label.size());
}

std::string_view displacement_text(std::string_view row) {
  return row.size() > 20 ? row.substr(20) : std::string_view{};
}

}  // namespace

VibRead read_vibrations(const Lines& listing, int natoms, bool raman) {
  VibRead r;
  for (std::string_view l : listing)
    if (begins(l, "     * THIS IS NOT A STATIONARY")) {
      r.status = VibStatus::NotStationary;
      return r;
    }
  Vibrations& v = r.v;
  v.natoms = natoms;
  const int modes = 3 * natoms;
  size_t i = 0;
  while (i < listing.size() && !begins(listing[i], " MODES ")) ++i;
  if (i == listing.size() || natoms < 1) return r;
  {
    const std::string_view modes_line = listing[i];
    const size_t to = modes_line.find(" TO ");
    int m0 = 0;
    if (to == std::string_view::npos ||
        textio::list_read(modes_line.substr(to + 4), {&m0}) != textio::Rd::Ok)
      return r;
    v.m0 = std::clamp(m0, 0, modes);
  }
  ++i;
  for (int first = 0; first < modes;) {
    const int k = std::min(5, modes - first);
    while (i < listing.size() && !after_label(listing[i], "FREQUENCY:")) ++i;
    if (i == listing.size()) return r;
    const auto freq = numbers(*after_label(listing[i], "FREQUENCY:"), k);
    if (!freq) return r;
    std::optional<std::vector<float>> ir, act;
    for (++i; i < listing.size() && !trimmed(listing[i]).empty(); ++i) {
      if (auto t = after_label(listing[i], "IR INTENSITY:")) ir = numbers(*t, k);
      if (auto t = after_label(listing[i], "RAMAN ACTIVITY:")) act = numbers(*t, k);
    }
    if (i == listing.size() || !ir || (raman && !act)) return r;
    ++i;  // the block's blank line
    if (i + static_cast<size_t>(modes) > listing.size()) return r;
    for (int row = 0; row < modes; ++row)
      if (!numbers(displacement_text(listing[i + static_cast<size_t>(row)]), k)) return r;
    v.rows.push_back(i);
    for (int m = 0; m < k; ++m) {
      v.frequency.push_back((*freq)[static_cast<size_t>(m)]);
      v.ir.push_back((*ir)[static_cast<size_t>(m)]);
      v.raman.push_back(act ? (*act)[static_cast<size_t>(m)] : 0.0f);
    }
    i += static_cast<size_t>(modes);
    first += k;
  }
  r.status = VibStatus::Read;
  return r;
}

std::optional<std::vector<Xyz>> input_geometry(const Lines& listing, int natoms) {
  size_t i = 0;
  while (i < listing.size() && !begins(listing[i], " INPUT CARD> $DATA")) ++i;
  i += 3;  // the $DATA card, the title and the point group
  if (natoms < 1 || i + static_cast<size_t>(natoms) > listing.size()) return std::nullopt;
  std::vector<Xyz> xyz;
  for (int a = 0; a < natoms; ++a, ++i) {
    const std::string_view card = listing[i];
    if (!begins(card, " INPUT CARD>") || card.size() <= 22) return std::nullopt;
    Xyz p{};
    if (textio::list_read(card.substr(22), {&p[0], &p[1], &p[2]}) != textio::Rd::Ok)
      return std::nullopt;
    xyz.push_back(p);
  }
  return xyz;
}

std::optional<std::vector<Xyz>> displacements(const Lines& listing, const Vibrations& v,
                                              int mode) {
  const int modes = 3 * v.natoms;
  if (mode < 1 || mode > modes) return std::nullopt;
  const size_t block = static_cast<size_t>(mode - 1) / 5;
  const int place = (mode - 1) % 5;
  if (block >= v.rows.size()) return std::nullopt;
  const int k = std::min(5, modes - static_cast<int>(block) * 5);
  std::vector<Xyz> d(static_cast<size_t>(v.natoms));
  for (int a = 0; a < v.natoms; ++a)
    for (int c = 0; c < 3; ++c) {
      const size_t line = v.rows[block] + static_cast<size_t>(3 * a + c);
      if (line >= listing.size()) return std::nullopt;
      const auto n = numbers(displacement_text(listing[line]), k);
      if (!n) return std::nullopt;
      d[static_cast<size_t>(a)][static_cast<size_t>(c)] = (*n)[static_cast<size_t>(place)];
    }
  return d;
}

std::string spectrum_list(const Vibrations& v, bool raman) {
  std::string out = textio::list_write({}) + "\n";
  out += raman ? "  Raman Spectrum\n" : "  IR Spectrum\n";
  out += "  freq.cm**-1  Int.  No.\n";
  const int modes = static_cast<int>(v.frequency.size());
  float top = 0.001f;
  if (raman)
    for (int j = v.m0; j < modes; ++j) top = std::max(top, v.raman[static_cast<size_t>(j)]);
  for (int j = v.m0; j < modes; ++j) {
    const size_t m = static_cast<size_t>(j);
    const float intensity = raman ? v.raman[m] * 10.0f / top : v.ir[m];
    out += textio::fmt("(F9.2,F10.5,I5)", {v.frequency[m], intensity, j + 1 - v.m0}) + "\n";
  }
  return out + "  END\n";
}

std::vector<std::string> mode_choices(const Vibrations& v) {
  std::vector<std::string> c;
  const int modes = static_cast<int>(v.frequency.size());
  for (int j = v.m0; j < modes && j - v.m0 < choice_entries; ++j) {
    const size_t m = static_cast<size_t>(j);
    c.push_back(textio::fmt("(F9.2,F10.5,I5)", {v.frequency[m], v.ir[m], j + 1 - v.m0}));
  }
  return c;
}

std::vector<Peak> read_spectrum_list(const Lines& list) {
  std::vector<Peak> peaks;
  size_t i = 0;
  while (i < list.size() && !begins(list[i], "  freq.")) ++i;
  for (++i; i < list.size() && !begins(list[i], "  END"); ++i) {
    Peak p;
    if (textio::list_read(list[i], {&p.frequency, &p.intensity}) == textio::Rd::Ok)
      peaks.push_back(p);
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
    const long k = std::lround(f / 2.0f) - 99;
    if (k < 1 || k > curve_points) continue;
    float& top = c.y[static_cast<size_t>(k - 1)];
    top += p.intensity;
    for (int d = 1; d <= 6; ++d)
      for (const long n : {k - d, k + d})
        if (n >= 1 && n <= curve_points)
          c.y[static_cast<size_t>(n - 1)] = flank[d - 1] * top;
  }
  const float ymax = *std::max_element(c.y.begin(), c.y.end());
  for (int k = 1; k <= curve_points; ++k) {
    float& y = c.y[static_cast<size_t>(k - 1)];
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

int frame_after(int quarter, int step) {
  if (step % 2 != 0 || quarter < 1 || quarter > 4 || step < 2 || step > 10) return 0;
  return (step + 10 * (quarter - 1)) / 2;
}

std::string frame_name(int frame) {
  return frame < 10 ? textio::fmt("(A3,I1)", {"MV0", frame}) : textio::fmt("(A2,I2)", {"MV", frame});
}

}  // namespace firefly
