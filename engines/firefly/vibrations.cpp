/*
 * Reads the modes of a frequency listing with a state machine that goes from the " MODES " heading
 * to Frequency, Labels and Rows, then back to Frequency until 3N modes are taken. The displacement
 * rows are only checked on the way: the line of each block's first row is kept, and displacements
 * later parses the rows again from the same listing. Lines must therefore be given from the very
 * first one, or the kept indices do not fit. The spectrum list and the mode choices work from the
 * stored arrays and leave out the first m0 modes.
 */
#include "engines/firefly/vibrations.h"

#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>

namespace firefly {

namespace {

// Up to `k` numbers of `text`: a word that has a number's form (1.0E+02, 1e309, nan) is read as
// it stands, less the letters after it (an imaginary mark "I"), and in any other word every
// character above '9' is blanked (a label's colon). Nothing when fewer than k numbers are there,
// or when one is not a finite float (`refused` then holds why).
std::optional<std::vector<float>> numbers(std::string_view text, int k, std::string& refused) {
  // Works on a copy, in which unwanted characters become blanks, so the free-format read below
  // sees only the numbers.
  std::string clean(text);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  for (size_t i = 0; i < clean.size();) {
    while (i < clean.size() && blank(clean[i])) ++i;
    size_t e = i;
    while (e < clean.size() && !blank(clean[e])) ++e;
    // A number followed by a mark ("825.18I", "1.0E+02I") loses only the mark.
    const std::string_view word = std::string_view(clean).substr(i, e - i);
    size_t end = e;
    while (end > i && clean[end - 1] > '9') --end;
    // `stop` is where blanking starts. "1.0E+02" is a number as a whole, so nothing goes;
    // "825.18I" is one only up to the "I", so just that goes; "X:" is neither, so blanking starts
    // at the word's first character.
    const size_t stop = numbers::real_form(word)                       ? e
                        : numbers::real_form(word.substr(0, end - i)) ? end
                                                                       : i;
    for (size_t c = stop; c < e; ++c)
      if (clean[c] > '9') clean[c] = ' ';
    i = e;
  }
  // Sized in full before the pointers to its elements are taken; growing it afterwards would leave
  // them dangling.
  std::vector<float> v(static_cast<size_t>(k), 0.0f);
  std::vector<textio::Target> t;
  for (float& f : v) t.push_back(&f);
  std::string item;
  switch (numbers::read_finite(clean, t, item)) {
  case numbers::Got::Ok: return v;
  case numbers::Got::NotFinite: refused = numbers::not_finite("the value", item); break;
  // Too few numbers leave `refused` untouched, which is how a caller tells a short line from a
  // non-finite value.
  case numbers::Got::Bad: break;
  }
  return std::nullopt;
}

// The text after `label` on the line, when the line holds the label.
std::optional<std::string_view> after_label(std::string_view line, std::string_view label) {
  const size_t at = line.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  return line.substr(at + label.size());
}

// "(F9.2,F10.5,I5)": frequency, intensity and vibration number; a value too wide for its field
// widens it (the lists are read free format).
std::string row(float frequency, float intensity, int number) {
  return numbers::f_field(frequency, 9, 2) + numbers::f_field(intensity, 10, 5) +
         textio::fmt("(I5)", {number});
}

// The numbers of a displacement row start after its first 20 characters; a shorter row gives an
// empty text, which then fails as too few numbers.
std::string_view displacement_text(std::string_view row) {
  return row.size() > 20 ? row.substr(20) : std::string_view{};
}

}  // namespace

VibRead read_vibrations(const Lines& listing, int natoms, bool raman) {
  ModesRead modes(natoms, raman);
  for (std::string_view line : listing) modes.line(line);
  return modes.result();
}

ModesRead::ModesRead(int natoms, bool raman) : raman_(raman) { v_.natoms = natoms; }

// Handles one line in the current state. A line that lacks the awaited label is passed over in
// Modes and Frequency, while in Rows each line has to be a displacement row.
void ModesRead::section(std::string_view line, size_t i) {
  const int modes = 3 * v_.natoms;
  switch (at_) {
  case At::Modes: {
    if (!begins(line, " MODES ")) return;
    const size_t to = line.find(" TO ");
    int m0 = 0;
    if (v_.natoms < 1 || to == std::string_view::npos ||
        textio::list_read(line.substr(to + 4), {&m0}) != textio::Rd::Ok) {
      at_ = At::Unreadable;
      return;
    }
    // For a heading with " TO 6", m0 becomes 6. The clamp to 0..3N keeps it usable as a start
    // index into the mode arrays.
    v_.m0 = std::clamp(m0, 0, modes);
    at_ = At::Frequency;
    return;
  }
  case At::Frequency: {
    const auto text = after_label(line, "FREQUENCY:");
    if (!text) return;
    // Three atoms have 9 modes: the first block has min(5, 9 - 0) = 5 of them and the second
    // min(5, 9 - 5) = 4.
    k_ = std::min(5, modes - first_);
    freq_ = numbers(*text, k_, refused_);
    // The previous block's values are dropped, so that a label absent from this block is noticed
    // at its blank line.
    ir_.reset(), act_.reset();
    at_ = freq_ ? At::Labels : refuse(i);
    return;
  }
  case At::Labels:
    if (textio::trimmed_length(line) != 0) {
      // A line with too few numbers leaves the optional empty without a refusal; the block is then
      // judged at its blank line.
      if (auto t = after_label(line, "IR INTENSITY:")) ir_ = numbers(*t, k_, refused_);
      if (auto t = after_label(line, "RAMAN ACTIVITY:")) act_ = numbers(*t, k_, refused_);
      if (!refused_.empty()) at_ = refuse(i);
      return;
    }
    // The block's blank line, then one displacement row per coordinate.
    at_ = !ir_ || (raman_ && !act_) ? At::Unreadable : At::Rows;
    // Counting starts with the next line, as the blank line itself is no row.
    row_ = 0;
    return;
  case At::Rows:
    // Only the validity of the row matters here; its numbers are not kept.
    if (!numbers(displacement_text(line), k_, refused_)) {
      at_ = refuse(i);
      return;
    }
    if (++row_ < modes) return;
    // `i` is the index of the block's last row. With 9 rows ending at index 208, the first is 208
    // + 1 - 9 = 200.
    v_.rows.push_back(i + 1 - static_cast<size_t>(modes));
    for (int m = 0; m < k_; ++m) {
      v_.frequency.push_back((*freq_)[static_cast<size_t>(m)]);
      v_.ir.push_back((*ir_)[static_cast<size_t>(m)]);
      // Without activities a 0 is stored, so the three arrays keep the same length and index.
      v_.raman.push_back(act_ ? (*act_)[static_cast<size_t>(m)] : 0.0f);
    }
    // With 9 modes first_ goes 0, 5, 9, and at 9 the reading is complete.
    first_ += k_;
    at_ = first_ < modes ? At::Frequency : At::Read;
    return;
  case At::Read:
  case At::Unreadable: return;
  }
}

ModesRead::At ModesRead::refuse(size_t i) {
  // The first refusal is kept, with its line counted from 1. The state becomes Unreadable whether
  // or not there is a value to report.
  if (!refused_.empty() && !refusal_) refusal_ = {i + 1, refused_};
  return At::Unreadable;
}

VibRead ModesRead::result() const {
  VibRead r;
  r.refused = refusal_;
  // A non-stationary point outranks the modes, even when they were read in full, and no modes are
  // handed out with it.
  if (not_stationary_) {
    r.status = VibStatus::NotStationary;
    return r;
  }
  // The modes taken so far are given even when the section was cut short, so callers have to look
  // at the status, which stays Unreadable by default.
  r.v = v_;
  if (at_ == At::Read) r.status = VibStatus::Read;
  return r;
}

std::optional<std::vector<Xyz>> input_geometry(const Lines& listing, int natoms,
                                               numbers::Refusal& refused) {
  refused = {};
  size_t i = 0;
  while (i < listing.size() && !begins(listing[i], " INPUT CARD> $DATA")) ++i;
  i += 3;  // the $DATA card, the title and the point group
  // When no $DATA card was found, `i` is already past the end and this same test ends the search.
  if (natoms < 1 || i + static_cast<size_t>(natoms) > listing.size()) return std::nullopt;
  std::vector<Xyz> xyz;
  for (int a = 0; a < natoms; ++a, ++i) {
    const std::string_view card = listing[i];
    // Coordinates start at index 22: 12 characters of echo mark, then 10 of the card itself. A
    // card too short for them ends the reading.
    if (!begins(card, " INPUT CARD>") || card.size() <= 22) return std::nullopt;
    Xyz p{};
    std::string item;
    const numbers::Got got = numbers::read_finite(card.substr(22), {&p[0], &p[1], &p[2]}, item);
    if (got == numbers::Got::NotFinite) refused = {i + 1, numbers::not_finite("the coordinate", item)};
    if (got != numbers::Got::Ok) return std::nullopt;
    xyz.push_back(p);
  }
  return xyz;
}

std::optional<std::vector<Xyz>> displacements(const Lines& listing, const Vibrations& v,
                                              int mode) {
  const int modes = 3 * v.natoms;
  if (mode < 1 || mode > modes) return std::nullopt;
  // Mode 7 lies in block 6 / 5 = 1 at place 6 % 5 = 1, the second column of the second block.
  const size_t block = static_cast<size_t>(mode - 1) / 5;
  const int place = (mode - 1) % 5;
  if (block >= v.rows.size()) return std::nullopt;
  // Has to give the same count as k_ did when the block was read, since the last block can be
  // narrower than five.
  const int k = std::min(5, modes - static_cast<int>(block) * 5);
  std::vector<Xyz> d(static_cast<size_t>(v.natoms));
  for (int a = 0; a < v.natoms; ++a)
    for (int c = 0; c < 3; ++c) {
      // Rows run x, y, z within each atom: z of the second atom (a = 1, c = 2) is 5 lines below
      // the block's first row.
      const size_t line = v.rows[block] + static_cast<size_t>(3 * a + c);
      if (line >= listing.size()) return std::nullopt;
      std::string refused;
      const auto n = numbers(displacement_text(listing[line]), k, refused);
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
  // The floor keeps the division below from meeting zero when all activities are 0.
  float top = 0.001f;
  if (raman)
    for (int j = v.m0; j < modes; ++j) top = std::max(top, v.raman[static_cast<size_t>(j)]);
  // Numbering restarts after the rotations and translations: with m0 = 6, index 6 is printed as
  // number 1.
  for (int j = v.m0; j < modes; ++j) {
    const size_t m = static_cast<size_t>(j);
    // With a largest activity of 50, one of 20 is listed as 20 * 10 / 50 = 4. IR intensities stay
    // as read.
    const float intensity = raman ? v.raman[m] * 10.0f / top : v.ir[m];
    out += row(v.frequency[m], intensity, j + 1 - v.m0) + "\n";
  }
  return out + "  END\n";
}

std::vector<std::string> mode_choices(const Vibrations& v) {
  std::vector<std::string> c;
  const int modes = static_cast<int>(v.frequency.size());
  // Numbers match those of spectrum_list, which has no such limit on its entries.
  for (int j = v.m0; j < modes && j - v.m0 < choice_entries; ++j) {
    const size_t m = static_cast<size_t>(j);
    c.push_back(row(v.frequency[m], v.ir[m], j + 1 - v.m0));
  }
  return c;
}

}  // namespace firefly
