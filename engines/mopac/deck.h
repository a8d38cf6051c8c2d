#pragma once
// The MOPAC input deck: the keyword part "mopac.inp" that NewInput writes, the geometry part
// "pppbot.INP" that every Run writes from the model, and the join of both into <job>.INP.
#include "model/model.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace mopac {

// Engine version codes: MOPAC 6; MOPAC 2016 under "PROGRAM FILES" (or found by role or on
// PATH); MOPAC 2016 under "PROGRAM FILES (x86)".
constexpr int mopac6 = 0, mopac2016 = 1, mopac2016_x86 = 2;

// The method words in the order of the radio buttons of dialog 107 (index 1..10), 8 characters.
extern const std::array<std::string_view, 10> method_table;
// Index of the first method that MOPAC 6 lacks (PM6).
constexpr int first_mopac2016_method = 6;

// Run types: energy, optimisation, IR Hessian.
constexpr int run_energy = 1, run_optimise = 2, run_hessian = 3;

struct DeckChoice {
  int method = 5;  // 1..10
  int charge = 0;
  int multiplicity = 1;  // 0..3
  int run_type = run_energy;
  bool geo_ok = true, mm_ok = true;
  int version = mopac6;
};

// Why dialog 107's values cannot go into a deck (empty when they can): the multiplicity must be
// one of the words 0..3 and the charge must fit the three columns of its field.
std::string deck_values_problem(int charge, int multiplicity);

// Line 1 of the deck, trailing blanks cut.
std::string keyword_line(const DeckChoice& choice);
// Lines 1 to 3: the keyword line, " Mopac run for <job>", the row of stars.
std::vector<std::string> keyword_part(const DeckChoice& choice, std::string_view job);

// The atom's name in a deck: MOPAC 2016 reads digits in a label as an isotope mass, so its
// decks carry the element symbol ("H2" becomes "H"; a label that is no symbol stays); MOPAC 6
// decks keep the label.
std::string deck_label(const Label& label, int version);

// One geometry line per atom of the model (srot). Cartesian for 4 atoms and more or for MOPAC
// 2016, with flag 0 on the atoms of the picked-atom record (gvari) and 1 on the others; MOPAC 6
// with 1 to 3 atoms in internal coordinates, every flag run type - 1.
std::vector<std::string> geometry_lines(int version, int run_type);
// The atoms those lines hold fixed for being picked: in a Cartesian deck the model's atoms
// named in the picked-atom record, in atom order; none in internal coordinates.
std::vector<int> fixed_atoms(int version);

// Writes the lines, each with its trailing blanks cut, replacing the file; false on failure.
bool write_lines(std::string_view path, const std::vector<std::string>& lines);

// The join of Run: "mopac.inp" and "pppbot.INP" into "pppall.inp" (as the command
// interpreter's copy), then <job>.INP from it without the lines that begin with Ctrl-Z.
// False when a part is missing.
bool join_deck(std::string_view job);
// The filter of the join: every line, trailing blanks cut, except those whose first character
// has code 26.
std::string drop_eof_marks(std::string_view text);

}  // namespace mopac
