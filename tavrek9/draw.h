#pragma once
// The flat drawing of tavrek9 on the kit: tavrek9's palette, redraw (bonds, shaded discs from the
// back to the front, the bond list file once, the axes) and the labels.
#include "model/arr1.h"
#include "model/colours.h"

#include <string>

// tavrek9's drawing switches, words from 1: 1 messages in the window, 14 monochrome drawing
// (above 0). Both start at 0.
extern Arr1<float, 20> defau;
namespace defau_word {
constexpr int messages = 1, monochrome = 14;
}

// The numbered colours with tavrek9's entries: 240..255 greys 131 to 206, 208 a light grey.
// In monochrome drawing line colour 0 (number 8) is colour 0 and every other one colour 1.
NumberedColour colour9(int n);
// Points lincol at colour9.
void use_palette9();

// Draws the model; nothing when it has no atom.
void redraw();
// The label of every drawn atom (its MM3 type with type labels on) beside its disc.
void draw_labels();
// The labels matching a searched name (see label_matches); false when none matched.
bool draw_search(const std::string& name);
// "*" as second character compares the first character, as third the first two, else all four.
bool label_matches(const std::string& name, const Label& label);
