#pragma once
// Small routines on the line buffer of linep and on atom labels: crystallographic atom lines with
// standard uncertainties in brackets, element lists, labels. Positions are 1-based.
#include "model/model.h"

#include <array>
#include <span>
#include <string>
#include <vector>

void nspc(int& p);  // p := the first blank after position p in the line
void ndot(int& p);  // p := the first "." after position p in the line
void rbra();        // "(" and ")" in positions 1-80 become blanks
void suc4();        // upper-cases positions 1-4
void slide(float& x, float& y, std::span<const float> record);  // x -= record 59, y -= record 60
// An atom line "C1 0.1234(5) ...": the label, and x, u(x), y, u(y), z, u(z), each u scaled by
// the decimals of its coordinate. False when the six numbers cannot be read.
bool sparse(std::array<float, 6>& r, Label& label);
// Appends "(0)" to every number without a bracketed uncertainty (n: 4 keeps one more field
// after the label and becomes 5, 6 becomes 10).
void padd(int& n);
// The one- and two-letter element symbols of an element list in positions 1-80.
std::vector<std::array<char, 2>> rsfac();
// The label's case normalised; index := the first equal entry of list (1-based), else unchanged.
void fsatm(std::span<const Label> list, Label& label, int& index);
// The blanks of the first `length` characters removed (ten passes).
void rspace(std::string& text, int length);
// The distinct element symbols of the labels, box points "BX" left out, at most 20.
std::vector<Label> unique_symbols(std::span<const Label> labels);

// The element types of a model: the symbols in order of first appearance, each with its colour
// slot (its position, 10 and above and "H" giving 0), and the count line.
struct Uniq {
  std::vector<Label> symbols;
  std::vector<int> slots;
  int count = 0;
  std::string line;  // "(1X,'There are ',I5,' unique atom types',I4)" with the atom count
};
extern Uniq uniq;
// Fills uniq from the labels of a model of `atoms` atoms.
void unique_types(std::span<const Label> labels, int atoms);
