/*
 * Turns the text of a FORCE listing into per-mode frequencies, displacements and intensities, and
 * formats them as band rows. read_normal_modes passes over the split lines several times: the
 * gradient warning, the orientation, the mode blocks, then the dipoles. The orientation must come
 * first, because mode_count derives from it the size of the arrays that the later passes index.
 * The helpers report a non-finite value through a shared string, and the first one found ends the
 * reading with a refusal.
 */
#include "engines/mopac/vibrations.h"

#include "engines/mopac/values.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <cmath>
#include <limits>
#include <optional>

namespace mopac {

namespace {

bool begins(std::string_view line, std::string_view head) { return line.starts_with(head); }

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  // Blank lines are kept, so index + 1 is the line number used in messages. A final newline adds
  // no extra line. The views point into the text, which must outlive them.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(at, end - at);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    at = end + 1;
  }
  return lines;
}

// Every blank-separated word of the line as a number, read as the other readers do (whatever
// the process locale); nothing when one is not a number. A word that is a number but not a
// finite float sets `bad` to itself (and gives nothing).
std::optional<std::vector<double>> numbers(std::string_view line, std::string& bad) {
  std::vector<double> v;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    const std::string_view word = line.substr(i, j - i);
    if (!numbers::real_form(word)) return std::nullopt;
    double x = 0;
    std::string item;
    const numbers::Got got = numbers::read_finite(word, {&x}, item);
    // The word is read as a double, but callers store floats, so 1e39 must be refused here
    // although it reads well. The negated comparison also catches a NaN, for which <= is false.
    if (got == numbers::Got::NotFinite ||
        (got == numbers::Got::Ok && !(std::fabs(x) <= std::numeric_limits<float>::max()))) {
      bad = word_of(word);
      return std::nullopt;
    }
    if (got != numbers::Got::Ok) return std::nullopt;
    v.push_back(x);
    i = j;
  }
  // A blank line arrives here with an empty vector, not nullopt, so callers must check the size as
  // well.
  return v;
}

bool blank_line(std::string_view l) { return l.find_first_not_of(" \t") == std::string_view::npos; }

// The first number of the line after column `after` (1-based columns 1..after blanked); a
// number that is not a finite float sets `bad`.
std::optional<double> first_number_after(std::string_view line, size_t after, std::string& bad) {
  const std::string_view rest = line.size() > after ? line.substr(after) : std::string_view();
  double x = 0;
  const Num n = first_real(rest, x);
  if (n == Num::Ok && std::fabs(x) <= std::numeric_limits<float>::max()) return x;
  if (n != Num::None) bad = word_of(rest);
  return std::nullopt;
}

}  // namespace

// Linearity is judged by each atom's distance from one axis. For atoms at x = 0, 1 and 2 the axis
// runs to the third atom, every distance is 0 and the result is 3 * 3 - 5 = 4. With the middle
// atom moved to y = 0.5 its distance is 0.5, and the result is 3.
int mode_count(const std::vector<Xyz>& atoms) {
  const int n = static_cast<int>(atoms.size());
  if (n < 3) return 1;
  // The line through atom 1 and the atom farthest from it; linear when every atom lies on it.
  const Xyz& a = atoms[0];
  size_t far = 0;
  double best = 0;
  for (size_t i = 1; i < atoms.size(); ++i) {
    const double d = std::hypot(atoms[i][0] - a[0], atoms[i][1] - a[1], atoms[i][2] - a[2]);
    if (d > best) best = d, far = i;
  }
  // When all atoms coincide there is no axis, and the division below would be by nearly zero.
  if (best < 1e-6) return 3 * n - 6;
  const double u[3] = {(atoms[far][0] - a[0]) / best, (atoms[far][1] - a[1]) / best,
                       (atoms[far][2] - a[2]) / best};
  for (const Xyz& p : atoms) {
    const double v[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double c[3] = {v[1] * u[2] - v[2] * u[1], v[2] * u[0] - v[0] * u[2],
                         v[0] * u[1] - v[1] * u[0]};
    // As u has length 1, the length of the cross product is the atom's perpendicular distance from
    // the axis, in the units of the coordinates.
    if (std::hypot(c[0], c[1], c[2]) > 0.01) return 3 * n - 6;
  }
  return 3 * n - 5;
}

NormalModes read_normal_modes(std::string_view listing, int atoms, const std::vector<Xyz>& model,
                              bool mass_weighted) {
  NormalModes m;
  const std::vector<std::string_view> lines = split(listing);
  const size_t L = lines.size();
  for (std::string_view l : lines)
    if (begins(l, " ** GRADIENT IS TOO LARGE")) m.gradient_too_large = true;

  // A value that is not a finite number refuses the listing.
  std::string bad;
  // bad starts empty and each caller returns as soon as it is set, so it never needs clearing
  // between lines.
  const auto refuse = [&m, &bad](size_t index) {
    m.refused = not_finite(static_cast<long>(index) + 1, bad);
    return m;
  };

  // Orientation of the force calculation: 3 lines skipped, then one line per atom, as many as
  // the job has.
  for (size_t i = 0; i < L; ++i) {
    if (!begins(lines[i], "         ORIENTATION OF MOLECULE") &&
        !begins(lines[i], "          ORIENTATION OF MOLECULE"))
      continue;
    std::vector<Xyz> xyz;
    size_t k = i + 4;
    for (; k < L; ++k) {
      const auto v = numbers(lines[k].substr(std::min<size_t>(19, lines[k].size())), bad);
      if (!bad.empty()) return refuse(k);
      if (!v || v->size() < 3) break;
      xyz.push_back(
          {static_cast<float>((*v)[0]), static_cast<float>((*v)[1]), static_cast<float>((*v)[2])});
    }
    if (!xyz.empty() && static_cast<int>(xyz.size()) != atoms) {
      m.refused = "line " + std::to_string(i + 5) + ": the orientation holds " +
                  std::to_string(xyz.size()) + (xyz.size() == 1 ? " atom" : " atoms") +
                  ", the job " + std::to_string(atoms);
      return m;
    }
    if (!xyz.empty()) m.orientation = xyz;
    break;
  }

  // This count sizes the arrays below, so a mode number must lie in 1..modes before it is used as
  // an index.
  m.modes = mode_count(m.orientation.empty() ? model : m.orientation);
  const size_t o = static_cast<size_t>(m.modes);
  m.frequency.assign(o, 0.0f);
  m.intensity.assign(o, 0.0f);
  m.displacement.assign(o, {});

  // The mode blocks.
  const std::string_view head = mass_weighted ? "           MASS-W" : "           NORMAL";
  size_t i = 0;
  while (i < L && !begins(lines[i], head)) ++i;
  for (++i; i < L && m.read < m.modes; ++i) {
    const std::string_view l = lines[i];
    // Blocks under the next heading also have root lines; reading on would mix the other kind of
    // displacements into these modes.
    if (begins(l, "           NORMAL") || begins(l, "           MASS-W") ||
        begins(l, "          DESCRIPTION OF VIB"))
      break;
    if (!begins(l, "   Root No.")) continue;
    const auto roots = numbers(l.substr(11), bad);
    if (!bad.empty()) return refuse(i);
    if (!roots || roots->empty()) break;
    const size_t r = roots->size();
    // The frequency line: the first line after it of one number per mode.
    size_t k = i + 1;
    std::optional<std::vector<double>> f;
    for (; k < L; ++k) {
      if (blank_line(lines[k])) continue;
      f = numbers(lines[k], bad);
      if (!bad.empty()) return refuse(k);
      if (f && f->size() == r) break;
      // Without the reset, a numeric line of the wrong length at the end of the listing would pass
      // the test for f below.
      f.reset();
    }
    if (!f) break;
    // 3N rows: the row index, then one value per mode.
    std::vector<std::vector<Xyz>> d(r, std::vector<Xyz>(static_cast<size_t>(atoms)));
    int row = 0;
    for (++k; k < L && row < 3 * atoms; ++k) {
      if (blank_line(lines[k])) continue;
      const auto v = numbers(lines[k], bad);
      if (!bad.empty()) return refuse(k);
      if (!v || v->size() != r + 1) break;
      // Rows run through x, y, z of each atom in turn: row 7 is the y of the third atom (7 / 3 =
      // 2, 7 % 3 = 1). Value 0 of the line is the row index, hence c + 1.
      for (size_t c = 0; c < r; ++c)
        d[c][static_cast<size_t>(row / 3)][static_cast<size_t>(row % 3)] =
            static_cast<float>((*v)[c + 1]);
      ++row;
    }
    for (size_t c = 0; c < r; ++c) {
      const long mode = std::lround((*roots)[c]);
      if (mode < 1 || mode > m.modes) continue;
      m.frequency[static_cast<size_t>(mode - 1)] = static_cast<float>((*f)[c]);
      // A mode whose rows were cut short keeps its frequency, but its displacement stays empty.
      if (row == 3 * atoms) m.displacement[static_cast<size_t>(mode - 1)] = d[c];
      ++m.read;
    }
    if (row < 3 * atoms) break;  // rows cut short: the listing ended
    // k is already past the last row, and the loop's ++i brings i back to it.
    i = k - 1;
  }

  // Intensities.
  i = 0;
  while (i < L && !begins(lines[i], "          DESCRIPTION OF VIB")) ++i;
  // v is the mode that the following dipole lines belong to; 0 means none, and dipoles are then
  // ignored.
  long v = 0;
  for (i += 2; i < L; ++i) {
    const std::string_view l = lines[i];
    if (begins(l, " VIBRATION")) {
      if (v >= m.modes) break;
      const auto x = first_number_after(l, 10, bad);
      if (!bad.empty()) return refuse(i);
      v = x ? std::lround(*x) : 0;
      continue;
    }
    const bool t = begins(l, " T-DIPOLE"), td = begins(l, " TRANSITION DIPOLE");
    if ((t || td) && v >= 1 && v <= m.modes) {
      // The offsets 9 and 18 are the lengths of the two labels, leading blank included.
      const auto x = first_number_after(l, t ? 9 : 18, bad);
      if (!bad.empty()) return refuse(i);
      if (x) m.intensity[static_cast<size_t>(v - 1)] = static_cast<float>(*x);
      if (v >= m.modes) break;
    }
  }
  return m;
}

std::vector<std::string> band_rows(const NormalModes& m) {
  std::vector<std::string> rows;
  // Unread modes get a row of zeros too, so row k is mode k.
  for (int k = 1; k <= m.modes; ++k)
    rows.push_back(fixed(m.frequency[static_cast<size_t>(k - 1)], 9, 2) +
                   fixed(m.intensity[static_cast<size_t>(k - 1)], 10, 5) +
                   textio::fmt("(I5)", {k}));
  return rows;
}

std::string band_list(const NormalModes& m) {
  std::string out = textio::list_write({}) + "\n  IR Spectrum\n  freq.cm**-1  Int.  No.\n";
  for (const std::string& r : band_rows(m)) out += r + "\n";
  return out + "  END\n";
}

}  // namespace mopac
