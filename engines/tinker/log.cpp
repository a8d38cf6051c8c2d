/*
 * Energies are taken from a Tinker listing and formatted for display. read_energy loads all lines
 * first, because the fifth decides whether each is shifted before its key text is compared. The
 * stream readers start at the stream's current position and consume it, so a second reader needs
 * it rewound.
 */
#include "engines/tinker/log.h"

#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <vector>

namespace tinker {

// Columns from 81 on keep their place: in a line of 100 characters the first goes, a blank fills
// column 80 and the last 20 stay put. A line of 80 or fewer just becomes one shorter.
std::string shifted(std::string_view line, bool banner) {
  std::string s(line);
  if (!s.empty() && s.back() == '\r') s.pop_back();
  if (!banner || s.empty()) return s;
  std::string head = s.substr(0, std::min<size_t>(80, s.size()));
  const std::string tail = s.size() > 80 ? s.substr(80) : std::string();
  head.erase(0, 1);
  if (!tail.empty()) head.push_back(' ');
  return head + tail;
}

namespace {

// The listing's lines, and whether its fifth begins with Tinker's banner; false when it has
// fewer than five lines.
bool read_all(std::istream& log, std::vector<std::string>& lines, bool& banner) {
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (lines.size() < 5) return false;
  banner = lines[4].size() >= 2 && lines[4][0] == ' ' && lines[4][1] == '#';
  return true;
}

}  // namespace

Energy read_energy(std::istream& log, std::string_view key) {
  std::vector<std::string> lines;
  bool banner = false;
  Energy e;
  if (!read_all(log, lines, banner)) return e;
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = shifted(lines[n], banner);
    if (line.compare(0, key.size(), key) != 0) continue;
    if (line.size() < 25) line.resize(25, ' ');
    // Blanking the columns keeps digits or signs in the label out of the number search. Both key
    // texts, 20 and 24 characters long, fit within the 25.
    line.replace(0, 25, 25, ' ');
    double v = 0.0;
    std::string item;
    const numbers::Got got = numbers::read_finite(line, {&v}, item);
    if (got == numbers::Got::Ok) e.found = true, e.value = v;
    // n counts from 0, the refusal's line from 1. The break below ends the search at the first
    // matching line, even when its number was not readable.
    if (got == numbers::Got::NotFinite)
      e.refused = {n + 1, numbers::not_finite("the energy", item)};
    break;
  }
  return e;
}

// The leading blank is part of the match, so the raw line is compared; a shifted one would have
// lost it.
bool lists_undefined(std::istream& log) {
  for (std::string line; std::getline(log, line);)
    if (line.compare(0, 10, " Undefined") == 0) return true;
  return false;
}

std::string energy_status(double e) {
  return textio::fmt("(F15.2,A9)", {e, std::string_view(" kcal/mol")});
}

// One energy is shown in both units: 10 kcal/mol is followed by 41.84000 kJ/mol.
std::string energy_log_line(double e) {
  return textio::fmt("(A17,2(F15.5,A9))",
                     {std::string_view(" Tinker energy = "), e, std::string_view(" kcal/mol"),
                      e * 4.184, std::string_view(" kJ/mol")});
}

}  // namespace tinker
