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
    for (++i; i < listing.size() && textio::trimmed_length(listing[i]) != 0; ++i) {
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

}  // namespace firefly
