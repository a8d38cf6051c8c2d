#pragma once
// The element table and the lookups that turn an atom label into an element: covalent radius,
// atomic number, electronegativity, default MM3 type, label case and element colour keys.
#include "model/model.h"

#include <functional>
#include <span>
#include <string_view>

// Fills the 93 symbols, radii and electronegativities of atmrad, and the unit cell and the
// orientation matrix of workspace with their start values.
void element_init();
// Fills the default MM3 atom types of atmrad (999 = no type).
void mm3_tables();

// Element lookup by label. Mode 2 marks every radius as asked (no question), any other positive
// mode clears the marks; both leave the value alone. Mode 0..-5: covalent radius (0.74 when
// unknown); -10..-6: atomic number; -11 and below: electronegativity. In the last two modes a
// label that is found becomes its symbol and two blanks. "CEN" labels give 0.0, "Q" labels 0.77.
void arad(Label& label, float& value, int mode);

// Asked by arad for a covalent radius that is not yet marked as asked: gets the symbol and the
// table radius, returns the radius to use. Without a question the table radius stands.
using RadiusQuestion = std::function<float(std::string_view symbol, float radius)>;
void set_radius_question(RadiusQuestion question);

// Upper-case first and lower-case second letter; labels starting with "BX" or "CEN" are kept.
void ulcase(Label& label);

// Default MM3 atom type: "CN " 240, "Q" 1, else the element's type (999 none), unknown 1.
void amtyp(const Label& label, int& type);

// The value paired with the label's symbol key ("C   ", "Cl  "); the last match wins; 2 when
// none matches, 8 for a label that begins with a blank.
void label_lookup(const Label& label, int& value, std::span<const Label> keys,
                  std::span<const int> values);

// 1 when the label's second character has a code below ':' (a one-letter symbol), else 0.
void olid(int& flag, const Label& label);
