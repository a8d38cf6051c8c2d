#pragma once
// The ORCA input deck <job>.INO: the keyword table, the three deck layouts (standard,
// UV-visible, semi-empirical) and the coordinate block.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orca {

// An atom of the model as decks and result files need it: its 4-character label (blank padded)
// and its position in Angstrom.
struct DeckAtom {
  std::string label;
  float x = 0, y = 0, z = 0;
};

// The 13 keywords of the decks, 1-based.
std::string_view keyword(int index);

// What dialog 125 chose. Positions are those of the dialog's radio groups.
struct DeckChoice {
  int charge = 0;
  int multiplicity = 1;
  int method = 1;    // 1 B3LYP, 2 wB97X-D3, 3 AM1, 4 MP2
  int basis = 1;     // 1 3-21G, 2 6-31G**, 3 def2-TZVP, 4 6-311G**
  int run = 1;       // 1 energy, 2 optimisation
  int spectrum = 0;  // 0 none, 1 IR, 2 Raman, 3 UV-visible
  int cores = 1;
  bool wfn = false;
};

// Charge and multiplicity of a deck from their settings: the nearest integer, halves away
// from zero (-0.5 gives -1).
int nearest_integer(float value);

// The text of <job>.INO, lines ended by '\n'. job: the trimmed job name.
std::string deck_text(std::string_view job, const DeckChoice& choice,
                      const std::vector<DeckAtom>& atoms);

}  // namespace orca
