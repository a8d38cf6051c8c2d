#pragma once
// Trimming, left-adjusting and case changes of fixed-length blank-padded fields, most of all
// the line buffer of linep, and the run-time format "(A<n>)" with which a trimmed line is
// written. Each helper works over its own fixed length, or over the whole field where the field
// is shorter. Case changes touch only the ASCII letters.
#include "model/linep.h"

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

// n := trimmed length of the line buffer; format := "(A" + n as I3 + ")", e.g. "(A 22)".
void trailer(int& n, std::string& format);
// format := the run-time format for the trimmed length of the first 160 characters of line.
void trailer160(std::span<const char> line, std::string& format);
// n := trimmed length of the first 256 characters of text.
void lentrim256(int& n, std::span<const char> text);
// n := trimmed length of the line buffer.
void lentrim_buf(int& n);
// p := position of the first non-blank character of the line buffer (256 when the first 255 are
// blank); the text from there moves to position 1 and the positions it frees become blanks.
void leader(int& p);

void llcase(std::span<char> text);         // lower-cases the first 160 characters
void upper_line160(std::span<char> text);  // upper-cases the first 160 characters
void lower_line120(std::span<char> text);  // lower-cases the first 120 characters
void lower_chars13(std::span<char> text);  // lower-cases the first 13 characters
void upper_chars2(std::span<char> text);   // upper-cases the first 2 characters
void upper_buf4();                         // upper-cases the first 4 characters of the line buffer
// Over the first 256 characters: control characters (codes below 32) become blanks, then
// letters are upper-cased.
void lucase(std::span<char> text);

// n := the number of blank-separated words in the first 160 characters of line: positions up
// to the trimmed length holding a character above code 32 followed by a blank (or by the end).
void count_words(int& n, std::span<const char> line);

// Copies of a text with its ASCII letters lower- or upper-cased.
std::string lower_case(std::string_view text);
std::string upper_case(std::string_view text);
// The text without its trailing blanks (the "(A<n>)" length); the view form allocates nothing.
std::string trim_end(std::string_view text);
std::string_view trim_end_view(std::string_view text);
// The text without leading and trailing blanks, tabs and line-end characters.
std::string trim_blanks(std::string_view text);

// Copies records from in (unit 21) to out (unit 22), each cut to 160 characters and written
// without its trailing blanks, up to and including the first record that begins with
// " Keywords", or to the end of in.
void copy_to_keywords(std::istream& in, std::ostream& out);
