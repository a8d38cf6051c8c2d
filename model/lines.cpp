/*
 * Measures, shifts and recases fixed-length text, either a span from the caller or the shared line
 * buffer in linep. The fixed-length helpers first cut their span with head, then pass it to a
 * common trimming or case routine. The string forms work on a copy and leave their argument
 * unchanged.
 */
#include "model/lines.h"

#include "platform/textio/textio.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

Linep linep;

Linep::Linep() {
  set_line("");
  set_library("c:\\tavrek\\library");
  set_scratch("c:\\tavrek\\scratch");
}

namespace {

// The first n characters of a field, or the whole field when it is shorter.
template <class T>
std::span<T> head(std::span<T> text, std::size_t n) {
  // The min is needed because first() is undefined for a count beyond the span's size.
  return text.first(std::min(n, text.size()));
}

int trimmed(std::span<const char> text) {
  return textio::trimmed_length(std::string_view(text.data(), text.size()));
}

void to_lower(std::span<char> text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

void to_upper(std::span<char> text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

}  // namespace

std::string lower_case(std::string_view text) {
  std::string s(text);
  to_lower(s);
  return s;
}

std::string upper_case(std::string_view text) {
  std::string s(text);
  to_upper(s);
  return s;
}

std::string_view trim_end_view(std::string_view text) {
  return text.substr(0, static_cast<size_t>(textio::trimmed_length(text)));
}

std::string trim_end(std::string_view text) { return std::string(trim_end_view(text)); }

std::string trim_blanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  // Past this test a non-blank character exists, so the search from the end succeeds and the
  // length is at least 1.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

void trailer(int& n, std::string& format) {
  n = trimmed(linep.line);
  format = textio::trailer_format(n);
}

void trailer160(std::span<const char> line, std::string& format) {
  format = textio::trailer_format(trimmed(head(line, 160)));
}

void lentrim256(int& n, std::span<const char> text) { n = trimmed(head(text, 256)); }

void lentrim_buf(int& n) { n = trimmed(linep.line); }

void leader(int& p) {
  auto& b = linep.line;
  // This value stays when the loop finds nothing, so position 256 then moves to position 1
  // whatever it holds.
  p = 256;
  for (int i = 1; i <= 255; ++i) {
    if (b[std::size_t(i - 1)] != ' ') {
      p = i;
      break;
    }
  }
  // Positions p..256 move to 1..257-p; the freed positions at the end become blanks, so no
  // stale copy of the tail remains behind the text.
  std::size_t from = std::size_t(p - 1);
  // With text starting at position 4, from is 3: 253 characters move left and the last 3 become
  // blanks. The ranges overlap, which a forward move allows because the destination lies before
  // the source.
  std::move(b.begin() + std::ptrdiff_t(from), b.end(), b.begin());
  std::fill(b.end() - std::ptrdiff_t(from), b.end(), ' ');
}

void llcase(std::span<char> text) { to_lower(head(text, 160)); }
void upper_line160(std::span<char> text) { to_upper(head(text, 160)); }
void lower_line120(std::span<char> text) { to_lower(head(text, 120)); }
void lower_chars13(std::span<char> text) { to_lower(head(text, 13)); }
void upper_chars2(std::span<char> text) { to_upper(head(text, 2)); }
void upper_buf4() { to_upper(std::span<char>(linep.line).first(4)); }

void lucase(std::span<char> text) {
  auto t = head(text, 256);
  // The cast keeps bytes above 127 from comparing as negative where char is signed, which would
  // blank them.
  for (char& c : t)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  to_upper(t);
}

void count_words(int& n, std::span<const char> line) {
  auto t = head(line, 160);
  int len = trimmed(t);
  n = 0;
  // A word is counted at its last character: "ab  c" counts at positions 2 and 5. Only a blank or
  // the end closes a word, so "a", a tab and "b" make one word. The size test comes first to avoid
  // reading past a full field.
  for (int i = 1; i <= len; ++i) {
    bool word_char = static_cast<unsigned char>(t[std::size_t(i - 1)]) > 32;
    bool blank_after = i == int(t.size()) || t[std::size_t(i)] == ' ';
    if (word_char && blank_after) ++n;
  }
}

void copy_to_keywords(std::istream& in, std::ostream& out) {
  textio::Reader unit21(in);
  std::string record;
  while (unit21.line(record) == textio::Rd::Ok) {
    // The cut comes before the trimming, so blanks that end up last at the cut are dropped too.
    if (record.size() > 160) record.resize(160);
    // A blank record is written as an empty one: "(A  0)" is no valid format.
    out.write(record.data(), textio::trimmed_length(record));
    out.put('\n');
    // Tested after the write, so the matching record is itself copied; the match is case-sensitive
    // and needs the leading blank.
    if (record.starts_with(" Keywords")) break;
  }
}
