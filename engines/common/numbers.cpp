/*
 * Reads numbers so that a value too large for its type, or spelled as infinity or nan, is told
 * apart from text that is no number. read_finite lets textio::list_read do the reading, then
 * checks the stored values, or on failure splits the record again to find the item to blame. That
 * item can be worded by not_finite and carried with its line in a Refusal. f_field is the writing
 * side: it widens a field rather than lose a finite value.
 */
#include "engines/common/numbers.h"

#include <charconv>
#include <cmath>
#include <variant>

namespace numbers {

std::string Refusal::message(std::string_view file) const {
  return std::string(file) + " line " + std::to_string(line) + ": " + reason;
}

std::string not_finite(std::string_view what, std::string_view item) {
  return std::string(what) + " \"" + std::string(item) + "\" is not a finite number";
}

namespace {

bool separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// The items of a record as a list-directed read splits them (no repeats or slashes).
std::vector<std::string_view> items(std::string_view record, size_t count) {
  std::vector<std::string_view> out;
  size_t i = 0;
  // Stopping at `count` leaves at most one item per target, so read_finite may index its targets
  // by item. A run of separators counts as one.
  while (out.size() < count) {
    while (i < record.size() && separator(record[i])) ++i;
    if (i == record.size()) break;
    const size_t start = i;
    while (i < record.size() && !separator(record[i])) ++i;
    out.push_back(record.substr(start, i - start));
  }
  return out;
}

bool lower_is(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  // Setting bit 0x20 turns an ASCII capital into its small letter, so `word` must be given in
  // small letters.
  for (size_t k = 0; k < s.size(); ++k)
    if ((s[k] | 0x20) != word[k]) return false;
  return true;
}

// A real in a Fortran form, whatever its size: digits with a point and an exponent, or a
// spelling of infinity or nan.
bool number_form(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::string_view rest = s.substr(i);
  if (lower_is(rest, "nan") || lower_is(rest, "inf") || lower_is(rest, "infinity")) return true;
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') ++digits;
    else if (s[i] == '.' && !point) point = true;
    else break;
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  // The exponent letter may be left out when a sign is there: 1.5D+400 and 1.5+400 both pass,
  // while 1.5E fails for want of exponent digits.
  const char e = static_cast<char>(s[i] | 0x20);
  if (e == 'e' || e == 'd' || e == 'q') ++i;
  else if (s[i] != '+' && s[i] != '-') return false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

bool finite_target(const textio::Target& t) {
  if (const auto* f = std::get_if<float*>(&t)) return std::isfinite(**f);
  if (const auto* d = std::get_if<double*>(&t)) return std::isfinite(**d);
  return true;
}

}  // namespace

Got read_finite(std::string_view record, std::span<const textio::Target> targets,
                std::string& item) {
  const textio::Rd r = textio::list_read(record, targets);
  const std::vector<std::string_view> all = items(record, targets.size());
  if (r == textio::Rd::Ok) {
    for (size_t k = 0; k < targets.size(); ++k)
      if (!finite_target(targets[k])) {
        item = k < all.size() ? std::string(all[k]) : std::string("?");
        return Got::NotFinite;
      }
    return Got::Ok;
  }
  // A read that failed on an item of a number's form failed on its size.
  for (size_t k = 0; k < all.size(); ++k) {
    if (std::holds_alternative<std::string*>(targets[k])) continue;
    double v = 0;
    const bool real = std::holds_alternative<float*>(targets[k]) ||
                      std::holds_alternative<double*>(targets[k]);
    if (!real || !number_form(all[k])) continue;
    // The item is read again alone, against its own target type: 1e39 is too large for a float but
    // fits a double, so it is blamed in the first case only.
    float f = 0;
    const bool fits = std::holds_alternative<float*>(targets[k])
                          ? textio::list_read(all[k], {&f}) == textio::Rd::Ok && std::isfinite(f)
                          : textio::list_read(all[k], {&v}) == textio::Rd::Ok && std::isfinite(v);
    if (!fits) {
      item = std::string(all[k]);
      return Got::NotFinite;
    }
  }
  return Got::Bad;
}

Got read_finite(std::string_view record, std::initializer_list<textio::Target> targets,
                std::string& item) {
  return read_finite(record, std::span<const textio::Target>(targets.begin(), targets.size()), item);
}

std::string f_field(double value, int w, int d) {
  const std::string nominal = "(F" + std::to_string(w) + "." + std::to_string(d) + ")";
  std::string s = textio::fmt(nominal, {value});
  if (s.find('*') == std::string::npos || !std::isfinite(value)) return s;
  char buf[400];
  // 12345.678 does not fit F8.3; with 3 decimals it takes 9 characters, so the field becomes 10
  // wide and a blank parts it from what precedes it. If `buf` is too short, the width stays w and
  // the asterisks remain.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, d);
  const int width = r.ec == std::errc() ? static_cast<int>(r.ptr - buf) + 1 : w;
  return textio::fmt("(F" + std::to_string(width) + "." + std::to_string(d) + ")", {value});
}

}  // namespace numbers
