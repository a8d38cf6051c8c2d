#pragma once
// The viewer's colours, radii and legend: the 16-colour palette from the colour map, element
// keys and their covalent and van der Waals radii, the element legend sorted by radius and the
// legend's colours from the element colour file.
#include "model/model.h"
#include "vixo/records.h"

namespace vixo {

// The element key of a label: its first character, the second when it is a letter (code above
// "9"), blanks to four characters.
Label element_key(const Label& label);

// Covalent and van der Waals radii of a label: first character blank 0.77; "CEN" 0; "Cn" 0.2;
// "Q" 0.77; else the table value of its symbol (case as written), 0.74 when not in the table.
void covalent_radius(const Label& label, float& radius);
void vdw_radius(const Label& label, float& radius);

// The viewer's case rule: "BX" and "CEN" labels are kept, "Vx" becomes "VX", otherwise the
// first letter is upper case and the second lower case.
void ulcase(Label& label);
// 1 for a hydrogen label: "H" followed by a blank or a character below "A".
void haid(int& result, const Label& label);

// The palette from RASMAP<n>.DEF, n the colour map of vview; a short or missing map is reported
// and the built-in colours fill in.
void read_colour_map();
// The distinct element keys of labels 1..n into vlegend (at most 20, a later new key replaces
// the 20th), with their radii, sorted by radius, descending (equal radii keep their order).
void list_element_types(int n, const Arr1<Label, max_records>& labels);
// The colour numbers of the legend from RASCOL.DEF; numbers outside 1..16 count as no record;
// an element without a record gets 1.
void read_element_colours(char drive, Arr1<int, max_legend>& colours);

}  // namespace vixo
