#pragma once
// Colour maps and element colours: the 48-colour palette with its 32 contour levels, built from
// the installed colour map RASMAP<n>.DEF, and the element colour numbers of RASCOL.DEF.
#include "model/arr1.h"
#include "model/model.h"
#include "platform/textio/numbers.h"

constexpr int palette_colours = 48, contour_levels = 32;
struct Palette {
  Arr1<float, palette_colours> R, G, B;  // 0..1
  Arr1<float, contour_levels> levels;    // -15/16 .. 1 in steps of 1/16
};
extern Palette palette;

constexpr int max_element_colours = 20;
using ElementList = Arr1<Label, max_element_colours>;
using ColourNumbers = Arr1<int, max_element_colours>;
// The element list and the colour numbers paired with it; its count is kept by the caller.
struct ElementColours {
  ElementList list;
  ColourNumbers colours;
};
extern ElementColours element_colours;

// Fills the palette from RASMAP<n>.DEF (n = ccpr word 52 when it rounds to 2 or 3, else 1) in
// the settings folder, adds the red and blue ramps and the contour levels, and writes the
// listing RGB.LST into the current folder. A missing or short map file is reported and its
// colours are taken from the built-in map 1.
void load_colour_map();

// The 16 colours of the colour map RASMAP<n>.DEF (n = 1, 2 or 3) in the settings folder of the
// suite drive, each record an index (not used) and red, green and blue in 0..255, into r, g, b
// as 0..1. Entries the file does not give (missing or short file) take the built-in map 1.
// Returns the number of colours read from the file; a value that is no finite number ends the
// reading, `refused` then holds its line and value.
using MapColours = Arr1<float, 16>;
int read_colour_map_file(char drive, int n, MapColours& r, MapColours& g, MapColours& b,
                         numbers::Refusal& refused);

// The distinct element symbols of the first n labels, after C, H, N, O and a blank entry, in
// order of first appearance; at most 20 entries, a 21st symbol and later ones replace entry 20.
void list_elements(ElementList& list, int& count, const Arr1<Label, max_slots>& labels, int n);

// The colour number of each of the first count entries from RASCOL.DEF in the settings folder
// (a later record for a symbol wins); entries without a record get 1. drive := the suite drive.
// A colour outside 1..highest counts as no record and is reported. A missing file is reported;
// C, H, N and O then take colours 3 to 6 and the others 2.
void read_element_colours(const ElementList& list, int count, char& drive, ColourNumbers& colours,
                          int highest = palette_colours);

// The grey of text on a background r, g, b (0..1): 0, black, on a light background and 1, white,
// on a dark one, so that labels stay readable whichever colour map is installed.
float text_grey(float r, float g, float b);

// The numbered colour n (0..255): 16 hues of 16 shades each, shade 0 darkest; hue 0 and 13
// are greys, so 208 is black.
struct NumberedColour {
  int r = 0, g = 0, b = 0;
};
NumberedColour numbered_colour(int n);
int lincol_number(int i);
