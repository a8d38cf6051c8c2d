/*
 * Parses and rewrites atom lines in the shared line buffer and reduces atom labels to element
 * symbols. The buffer routines change the line in place, so the order of calls matters: sparse
 * counts decimals while the brackets still mark the end of each number and blanks them afterwards.
 * The element summary is kept in uniq, which each new call of unique_types replaces as a whole.
 */
#include "tavrek9/lines9.h"

#include "model/elements.h"
#include "model/linep.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>

namespace {

// p counts from 1 and must lie between 1 and linep_len; there is no check.
char& at(int p) { return linep.line[static_cast<size_t>(p - 1)]; }

}  // namespace

// The search starts after p, so repeated calls walk along the line. Without a further blank p
// keeps its value.
void nspc(int& p) {
  for (int i = p + 1; i <= linep_len; ++i)
    if (at(i) == ' ') {
      p = i;
      return;
    }
}

void ndot(int& p) {
  for (int i = p + 1; i <= linep_len; ++i)
    if (at(i) == '.') {
      p = i;
      return;
    }
}

void rbra() {
  for (int i = 1; i <= 80; ++i)
    if (at(i) == '(' || at(i) == ')') at(i) = ' ';
}

void suc4() {
  for (int i = 1; i <= 4; ++i)
    if (at(i) >= 'a' && at(i) <= 'z') at(i) = static_cast<char>(at(i) - 32);
}

// The record must hold at least 60 values.
void slide(float& x, float& y, std::span<const float> record) {
  x -= record[58];
  y -= record[59];
}

// The label has to start at position 1, and only its first four characters are kept. A false
// return still leaves the label set and the line altered.
bool sparse(std::array<float, 6>& r, Label& label) {
  int p = 0;
  nspc(p);
  std::string l;
  for (int i = 1; i < p && i <= 4; ++i) l += at(i);
  label = make_label(l);
  // The whole label is blanked so that the numeric read starts at the first coordinate.
  for (int i = 1; i < p; ++i) at(i) = ' ';
  // The decimals of each coordinate, counted before the brackets go.
  std::array<int, 3> decimals{};
  int q = p;
  for (int k = 0; k < 3; ++k) {
    ndot(q);
    int end = q;
    for (int i = q + 1; i <= linep_len; ++i)
      if (at(i) == ' ' || at(i) == '(') {
        end = i;
        break;
      }
    // For "0.1234(5)" the point is at 2 and the bracket at 7, so 7 - 2 - 1 gives 4 decimals, and
    // the uncertainty 5 becomes 0.0005.
    decimals[static_cast<size_t>(k)] = end - q - 1;
    q = end;
    nspc(q);
  }
  rbra();
  if (textio::list_read(linep.line_text(), {&r[0], &r[1], &r[2], &r[3], &r[4], &r[5]}) != textio::Rd::Ok)
    return false;
  for (int k = 0; k < 3; ++k)
    r[static_cast<size_t>(2 * k + 1)] /= std::pow(10.0f, static_cast<float>(decimals[static_cast<size_t>(k)]));
  return true;
}

// "C1 0.1234(5) 0.25" becomes "C1 0.1234(5) 0.25(0)  ". The result is cut at 80 characters, and an
// empty line leaves n as it was.
void padd(int& n) {
  const std::string line(linep.line_text());
  if (line.empty()) return;
  std::string out;
  size_t i = 0;
  auto copy_field = [&] {
    while (i < line.size() && line[i] == ' ') out += line[i++];
    while (i < line.size() && line[i] != ' ') out += line[i++];
  };
  copy_field();  // the label
  if (n == 4) {
    copy_field();
    n = 5;
  } else if (n == 6) {
    n = 10;
  }
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') out += line[i++];
    // Trailing blanks end the loop here; otherwise they would gain a "(0)" of their own.
    if (i >= line.size()) break;
    while (i < line.size() && line[i] != ' ' && line[i] != '(') out += line[i++];
    if (i < line.size() && line[i] == '(') {
      while (i < line.size() && line[i] != ')') out += line[i++];
      if (i < line.size()) out += line[i++];
    } else {
      out += "(0)  ";
    }
  }
  if (out.size() > 80) out.resize(80);
  linep.set_line(out);
}

// "C H CL" gives C, H and CL, but "CH" is taken as one two-letter symbol, so one-letter symbols
// need a blank after them.
std::vector<std::array<char, 2>> rsfac() {
  std::vector<std::array<char, 2>> symbols;
  int last = 0;
  for (int i = 1; i <= 80; ++i)
    if (at(i) != ' ') last = i;
  for (int p = 1; p <= last;) {
    if (at(p) == ' ') {
      ++p;
      continue;
    }
    const char next = p < last ? at(p + 1) : ' ';
    const bool one = next == ' ' || static_cast<unsigned char>(next) < 32;
    symbols.push_back({at(p), one ? ' ' : next});
    p += one ? 1 : 2;
  }
  return symbols;
}

void fsatm(std::span<const Label> list, Label& label, int& index) {
  ulcase(label);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == label) {
      index = static_cast<int>(i) + 1;
      return;
    }
}

// A shift pulls the next blank into a position already passed, so one pass thins a run of blanks
// without removing it: "A   B" becomes "A B" and then "AB". The string keeps its size, with the
// blanks collected at the end of the range.
void rspace(std::string& text, int length) {
  const size_t n = std::min(text.size(), static_cast<size_t>(length));
  for (int pass = 0; pass < 10; ++pass)
    for (size_t i = 0; i + 1 < n; ++i)
      if (text[i] == ' ') {
        for (size_t j = i; j + 1 < n; ++j) text[j] = text[j + 1];
        text[n - 1] = ' ';
      }
}

std::vector<Label> unique_symbols(std::span<const Label> labels) {
  std::vector<Label> list;
  for (const Label& l : labels) {
    if (l[0] == 'B' && l[1] == 'X') continue;
    // A second character below ":" such as a digit is dropped, so "C12" gives C while "CL1" gives
    // CL.
    Label sym = {l[0], l[1] < ':' ? ' ' : l[1], ' ', ' '};
    if (std::find(list.begin(), list.end(), sym) == list.end() && list.size() < 20) list.push_back(sym);
  }
  return list;
}

Uniq uniq;

void unique_types(std::span<const Label> labels, int atoms) {
  uniq = Uniq();
  uniq.symbols = unique_symbols(labels);
  uniq.count = static_cast<int>(uniq.symbols.size());
  uniq.line = textio::fmt("(1X,'There are ',I5,' unique atom types',I4)", {uniq.count, atoms});
  for (int i = 1; i <= uniq.count; ++i) {
    const Label& s = uniq.symbols[static_cast<size_t>(i - 1)];
    // Hydrogen still uses up a position: C, H, O, N get slots 1, 0, 3, 4.
    const int slot = std::min(i, 10);
    const bool hydrogen = s[0] == 'H' && s[1] == ' ';
    uniq.slots.push_back(slot == 10 || hydrogen ? 0 : slot);
  }
}
