/*
 * Numbers are read through the textio calls, and a failed read is then looked at a second time to
 * tell text that holds no number from a number its target cannot hold. The second look splits the
 * record into items or takes the column field, checks its spelling with real_form or integer_form,
 * and for record items tries the conversion again. The refused text is copied out for the caller's
 * message. For output, trial writes into a local buffer tell whether a value fits its field, and
 * f_field widens a field that is too narrow.
 */
#include "platform/textio/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <variant>
#include <vector>

namespace numbers {

std::string Refusal::message(std::string_view file) const {
  return std::string(file) + " line " + std::to_string(line) + ": " + reason;
}

std::string not_finite(std::string_view what, std::string_view item) {
  return std::string(what) + (what.empty() ? "\"" : " \"") + std::string(item) +
         "\" is not a finite number";
}

namespace {

// The carriage return counts too, so the one that ends a CR LF line does not cling to the last
// item.
bool separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// The items of a record as a list-directed read splits them (no repeats or slashes).
std::vector<std::string_view> items(std::string_view record, size_t count) {
  // The views point into the record's own characters, so they must not outlive it.
  std::vector<std::string_view> out;
  size_t i = 0;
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
  // Setting bit 0x20 turns an ASCII capital into its small letter, so word must be given in small
  // letters.
  for (size_t k = 0; k < s.size(); ++k)
    if ((s[k] | 0x20) != word[k]) return false;
  return true;
}

bool finite_target(const textio::Target& t) {
  if (const auto* f = std::get_if<float*>(&t)) return std::isfinite(**f);
  if (const auto* d = std::get_if<double*>(&t)) return std::isfinite(**d);
  return true;
}

bool real_target(const textio::Target& t) {
  return std::holds_alternative<float*>(t) || std::holds_alternative<double*>(t);
}

bool int_target(const textio::Target& t) {
  return std::holds_alternative<int*>(t) || std::holds_alternative<long long*>(t);
}

// Whether a real item that failed to read failed on its size: it has a number's form, and no
// finite value of its target's type.
bool beyond_real(std::string_view item, const textio::Target& t) {
  // The item is read again alone, into a local of the target's type, so the caller's variable is
  // left as it is. 1e39 fails as a float and gives true; for a double target it reads well and
  // gives false.
  if (!real_form(item)) return false;
  if (std::holds_alternative<float*>(t)) {
    float f = 0;
    return !(textio::list_read(item, {&f}) == textio::Rd::Ok && std::isfinite(f));
  }
  double v = 0;
  return !(textio::list_read(item, {&v}) == textio::Rd::Ok && std::isfinite(v));
}

}  // namespace

bool real_form(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::string_view rest = s.substr(i);
  // The textio reads refuse these spellings, but they pass here, which is what makes a nan come
  // out as NotFinite and not as Bad.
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
  const char e = static_cast<char>(s[i] | 0x20);
  // An exponent without its letter must begin with its sign, which stays for the next step to
  // consume: 1.5+003 passes, 1.5x does not.
  if (e == 'e' || e == 'd' || e == 'q') ++i;
  else if (s[i] != '+' && s[i] != '-') return false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

bool integer_form(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // A lone sign or an empty text has no digits. The range is not looked at: 2147483648 passes, and
  // the caller finds by a read whether it fits.
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

Got read_finite(std::string_view record, std::span<const textio::Target> targets,
                std::string& item) {
  const textio::Rd r = textio::list_read(record, targets);
  const std::vector<std::string_view> all = items(record, targets.size());
  if (r == textio::Rd::Ok) {
    for (size_t k = 0; k < targets.size(); ++k)
      if (!finite_target(targets[k])) {
        // A repeat such as 3*1.5 fills three targets from one item, so k can lie past the end of
        // the items.
        item = k < all.size() ? std::string(all[k]) : std::string("?");
        return Got::NotFinite;
      }
    return Got::Ok;
  }
  // A read that failed on an item of a number's form failed on its size.
  for (size_t k = 0; k < all.size(); ++k) {
    // Items are capped at the number of targets, so targets[k] exists. An integer is tried again
    // through the caller's own pointer, so one that fits is stored even though the read as a whole
    // failed. String and bool targets give no NotFinite here.
    const bool beyond = real_target(targets[k])  ? beyond_real(all[k], targets[k])
                        : int_target(targets[k]) ? integer_form(all[k]) &&
                                                       textio::list_read(all[k], {targets[k]}) !=
                                                           textio::Rd::Ok
                                                 : false;
    if (beyond) {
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

Got list_finite(textio::Reader& reader, std::span<const textio::Target> targets,
                std::string& item) {
  const textio::Rd r = reader.list(targets);
  if (r == textio::Rd::Ok) return Got::Ok;
  if (r == textio::Rd::End) return Got::Bad;
  // The read stopped at the value it refused, in the record it ended in; the items read before
  // it were finite.
  const bool has_float = std::any_of(targets.begin(), targets.end(), [](const textio::Target& t) {
    return std::holds_alternative<float*>(t);
  });
  // The list may have begun in an earlier record, so an item's place here does not tell its
  // target. Items are therefore tried as doubles, and also as floats when some target is a float:
  // with double targets alone 1e39 is passed over and 1e309 is caught.
  const std::string_view record = reader.record();
  // An item takes at least one character, so the record's length as the limit lets the whole
  // record be split.
  for (const std::string_view it : items(record, record.size())) {
    double d = 0;
    float f = 0;
    if (real_form(it) && (textio::list_read(it, {&d}) != textio::Rd::Ok ||
                          (has_float && textio::list_read(it, {&f}) != textio::Rd::Ok))) {
      item = std::string(it);
      return Got::NotFinite;
    }
  }
  return Got::Bad;
}

Got list_finite(textio::Reader& reader, std::initializer_list<textio::Target> targets,
                std::string& item) {
  return list_finite(reader, std::span<const textio::Target>(targets.begin(), targets.size()),
                     item);
}

namespace {

// The field without its blanks (blanks inside a numeric field are ignored).
std::string packed(std::string_view field) {
  std::string s;
  for (char c : field)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

template <class T>
Got judge_field(textio::Rd r, T& v, std::string_view field, T& value, std::string& item) {
  // The caller's value is written only on success; after a refusal it keeps what it had.
  if (r == textio::Rd::Ok && std::isfinite(v)) {
    value = v;
    return Got::Ok;
  }
  std::string text = packed(field);
  if (r == textio::Rd::Ok || real_form(text)) {
    item = std::move(text);
    return Got::NotFinite;
  }
  return Got::Bad;
}

}  // namespace

Got field_finite(std::string_view record, int first, int width, int decimals, float& value,
                 std::string& item) {
  float v = 0;
  // With decimals of 0 or more, a field without a point takes its last digits as the fraction:
  // 12345 with decimals 3 reads as 12.345. A blank field, or one past the record's end, reads as
  // zero and gives Ok.
  const textio::Rd r = decimals < 0 ? textio::field_real(record, first, width, v)
                                    : textio::field_real(record, first, width, decimals, v);
  return judge_field(r, v, textio::field(record, first, width), value, item);
}

Got field_finite(std::string_view record, int first, int width, double& value, std::string& item) {
  double v = 0;
  const textio::Rd r = textio::field_real(record, first, width, v);
  return judge_field(r, v, textio::field(record, first, width), value, item);
}

namespace {

// Room for any field written here (a widened F field stops below 400 columns).
constexpr int max_field = 400;

}  // namespace

bool fits_f(double value, int w, int d) {
  char field[max_field];
  // The width is compared with the buffer before put_f runs; a wider field counts as not fitting,
  // whatever the value.
  return std::isfinite(value) && w <= max_field && textio::put_f(field, w, d, value);
}

bool fits_i(long long value, int w) {
  char field[max_field];
  return w <= max_field && textio::put_i(field, w, value);
}

std::string f_field(double value, int w, int d) {
  const std::string nominal = "(F" + std::to_string(w) + "." + std::to_string(d) + ")";
  std::string s = textio::fmt(nominal, {value});
  // A value that is not finite is returned as first written, since widening is meant for finite
  // values only.
  if (s.find('*') == std::string::npos || !std::isfinite(value)) return s;
  char buf[max_field];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, d);
  // The width is the length of the fixed form plus one: 12345.678 as F6.2 needs the 8 columns of
  // 12345.68, so it is written again as F9.2. The buffer holds even the largest double, 309 digits
  // before the point, with a sign and up to 89 decimals.
  const int width = r.ec == std::errc() ? static_cast<int>(r.ptr - buf) + 1 : w;
  return textio::fmt("(F" + std::to_string(width) + "." + std::to_string(d) + ")", {value});
}

}  // namespace numbers
