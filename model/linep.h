#pragma once
// `linep`: the line buffer in which paths, command lines and file records are assembled, the
// library folder and the scratch folder; three 256-character blank-padded fields.
#include <array>
#include <cstddef>
#include <string_view>

constexpr int linep_len = 256;
using Line256 = std::array<char, linep_len>;

// Copies text into a blank-padded field; text beyond the field's length is cut off.
template <std::size_t N>
void set_field(std::array<char, N>& field, std::string_view text) {
  std::size_t n = text.size() < N ? text.size() : N;
  for (std::size_t i = 0; i < n; ++i) field[i] = text[i];
  for (std::size_t i = n; i < N; ++i) field[i] = ' ';
}

// The field without its trailing blanks.
template <std::size_t N>
std::string_view field_text(const std::array<char, N>& field) {
  std::size_t n = N;
  while (n > 0 && field[n - 1] == ' ') --n;
  return {field.data(), n};
}

struct Linep {
  Linep();          // blank line buffer, "c:\tavrek\library", "c:\tavrek\scratch"
  Line256 line;     // the line buffer
  Line256 library;  // the fragment-library folder
  Line256 scratch;  // the scratch folder

  void set_line(std::string_view text) { set_field(line, text); }
  std::string_view line_text() const { return field_text(line); }
  void set_library(std::string_view text) { set_field(library, text); }
  std::string_view library_text() const { return field_text(library); }
  void set_scratch(std::string_view text) { set_field(scratch, text); }
  std::string_view scratch_text() const { return field_text(scratch); }
};
extern Linep linep;
