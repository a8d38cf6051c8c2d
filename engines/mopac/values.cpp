#include "engines/mopac/values.h"

#include "platform/textio/textio.h"

#include <cmath>
#include <limits>
#include <string>
#include <variant>

namespace mopac {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

// A Fortran real that the reader could not take: a sign, digits with or without a point, an
// exponent (its letter E, D or Q may be left out before its sign). Such a text failed only
// because its value lies beyond the range of its target.
bool number_shaped(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  for (; i < s.size() && digit(s[i]); ++i) ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && digit(s[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (i == s.size()) return true;
  const char e = s[i];
  if (e == 'e' || e == 'E' || e == 'd' || e == 'D' || e == 'q' || e == 'Q')
    ++i;
  else if (e != '+' && e != '-')
    return false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t exponent = 0;
  for (; i < s.size() && digit(s[i]); ++i) ++exponent;
  return exponent > 0 && i == s.size();
}

// The spellings of an infinity or NaN that the reader takes as a value.
bool special(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  std::string l(s);
  for (char& c : l) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return l == "inf" || l == "infinity" || l == "nan";
}

std::string_view first_word(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && separator(s[b])) ++b;
  size_t e = b;
  while (e < s.size() && !separator(s[e])) ++e;
  return s.substr(b, e - b);
}

// Why a read that did not give a finite value failed: a number out of range or a special value
// is not finite; anything else is no number.
Num judge(std::string_view word) {
  return number_shaped(word) || special(word) ? Num::NotFinite : Num::None;
}

template <class T>
Num first_real_as(std::string_view record, T& value) {
  T v = 0;
  if (textio::list_read(record, {&v}) == textio::Rd::Ok) {
    if (!std::isfinite(v)) return Num::NotFinite;
    value = v;
    return Num::Ok;
  }
  return judge(first_word(record));
}

}  // namespace

Num first_real(std::string_view record, double& value) { return first_real_as(record, value); }
Num first_real(std::string_view record, float& value) { return first_real_as(record, value); }

Num field_real(std::string_view record, int first, int width, int decimals, float& value) {
  float v = 0;
  if (textio::field_real(record, first, width, decimals, v) == textio::Rd::Ok) {
    if (!std::isfinite(v)) return Num::NotFinite;
    value = v;
    return Num::Ok;
  }
  // Blanks inside a field are ignored.
  std::string packed;
  for (char c : textio::field(record, first, width))
    if (c != ' ') packed += c;
  return judge(packed);
}

Num read_checked(std::string_view record, std::initializer_list<textio::Target> targets,
                 std::string& bad) {
  const bool read = textio::list_read(record, targets) == textio::Rd::Ok;
  // Word by word: which one is not finite, or (when the read failed) does not fit its target.
  std::string_view rest = record;
  for (const textio::Target& t : targets) {
    const std::string_view word = first_word(rest);
    rest.remove_prefix(static_cast<size_t>(word.data() + word.size() - rest.data()));
    double v = 0;
    Num n = first_real(word, v);
    if (n == Num::Ok && std::holds_alternative<float*>(t) &&
        !(std::fabs(v) <= std::numeric_limits<float>::max()))
      n = Num::NotFinite;
    if (n == Num::NotFinite) {
      bad = word_of(word);
      return n;
    }
  }
  return read ? Num::Ok : Num::None;
}

std::string word_of(std::string_view text) {
  std::string_view w = first_word(text);
  if (w.empty()) w = text;
  return std::string(w.substr(0, 24));
}

std::string not_finite(long line, std::string_view text) {
  return "line " + std::to_string(line) + ": \"" + word_of(text) + "\" is not a finite number";
}

std::string fixed(double value, int width, int decimals) {
  const auto descriptor = [decimals](int w) {
    return "(F" + std::to_string(w) + "." + std::to_string(decimals) + ")";
  };
  std::string s = textio::fmt(descriptor(width), {value});
  if (s.find('*') == std::string::npos || !std::isfinite(value)) return s;
  // The integer digits a finite value needs, a sign, the point, the decimals and a blank.
  const double a = std::fabs(value);
  int digits = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
  for (;; ++digits) {
    s = textio::fmt(descriptor(digits + decimals + 3), {value});
    if (s.find('*') == std::string::npos) return s;
  }
}

}  // namespace mopac
