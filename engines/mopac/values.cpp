/*
 * Wraps the suite's number reader for the MOPAC readers, reducing its result to Num and turning a
 * refused value into message text. The list-directed and fixed-column reads both pass through num,
 * so callers see one set of outcomes; word_of supplies the quoted word for both read_checked and
 * not_finite.
 */
#include "engines/mopac/values.h"

#include "platform/textio/numbers.h"

#include <string>

namespace mopac {

namespace {

bool separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

std::string_view first_word(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && separator(s[b])) ++b;
  size_t e = b;
  while (e < s.size() && !separator(s[e])) ++e;
  return s.substr(b, e - b);
}

Num num(numbers::Got g) {
  return g == numbers::Got::Ok ? Num::Ok : g == numbers::Got::NotFinite ? Num::NotFinite : Num::None;
}

template <class T>
Num first_real_as(std::string_view record, T& value) {
  // The type of v sets the accepted range: 1e39 fits a double but is NotFinite for a float.
  T v = 0;
  std::string item;
  const Num n = num(numbers::read_finite(record, {&v}, item));
  // The caller's value stays as it was unless the read is Ok.
  if (n == Num::Ok) value = v;
  return n;
}

}  // namespace

Num first_real(std::string_view record, double& value) { return first_real_as(record, value); }
Num first_real(std::string_view record, float& value) { return first_real_as(record, value); }

Num field_real(std::string_view record, int first, int width, int decimals, float& value) {
  std::string item;
  return num(numbers::field_finite(record, first, width, decimals, value, item));
}

Num read_checked(std::string_view record, std::initializer_list<textio::Target> targets,
                 std::string& bad) {
  std::string item;
  const Num n = num(numbers::read_finite(record, targets, item));
  if (n == Num::NotFinite) bad = word_of(item);
  return n;
}

std::string word_of(std::string_view text) {
  std::string_view w = first_word(text);
  // Text made only of separators has no first word, so the text itself is quoted. Otherwise "
  // ,1e999/x" gives "1e999".
  if (w.empty()) w = text;
  return std::string(w.substr(0, 24));
}

std::string not_finite(long line, std::string_view text) {
  return "line " + std::to_string(line) + ": " + numbers::not_finite("", word_of(text));
}

std::string fixed(double value, int width, int decimals) {
  return numbers::f_field(value, width, decimals);
}

}  // namespace mopac
