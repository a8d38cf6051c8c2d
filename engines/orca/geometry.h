#pragma once
// The converged geometry of an ORCA optimisation: the engine's property file, the deck's
// coordinate block rewritten through "ino.tmp", and the structure file "orca1.pdb".
#include "engines/orca/deck.h"

#include <string>
#include <vector>

namespace orca {

// An atom of the last "    Coordinates:" block of <job>_property.txt:
//                0 C      -1.417624    0.228661    0.000000
// the element symbol in columns 18-19, x, y, z read free format after column 19.
struct PropertyAtom {
  std::string symbol;  // 2 characters
  float x = 0, y = 0, z = 0;
};
// The rows of the last coordinate block, as many as there are and at most `natoms` (the rest
// of the model keeps its coordinates). `blocks`: how many blocks the file holds.
std::vector<PropertyAtom> property_coordinates(const std::vector<std::string>& lines, int natoms,
                                               int& blocks);

// The deck rewritten with new coordinates: the old deck's lines up to and including its
// "* xyz" line (at most 60, each padded to 120 columns), one "(A4,A3,3F10.6)" record per atom,
// and " *".
std::string rewritten_deck(const std::vector<std::string>& old_deck,
                           const std::vector<DeckAtom>& atoms);

// "orca1.pdb": the four unit-cell records and one HETATM record per atom. symbols: the element
// of each atom (1 or 2 characters, blank padded).
std::string pdb_text(const std::vector<DeckAtom>& atoms, const std::vector<std::string>& symbols);

// Replaces `deck` with `text` through the scratch copy "ino.tmp" in the same folder, which is
// deleted afterwards; false when the deck could not be written.
bool replace_deck(const std::string& deck, const std::string& text);

}  // namespace orca
