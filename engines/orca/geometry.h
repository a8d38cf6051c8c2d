#pragma once
// The converged geometry of an ORCA optimisation: the engine's property file (ORCA 5's and
// ORCA 6's layouts), the deck's coordinate block rewritten through "ino.tmp", and the structure
// file "orca1.pdb".
#include "platform/textio/numbers.h"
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
// The rows of the last coordinate block, up to the first line that is no row, at most `natoms`.
// `blocks`: how many blocks the file holds. A row whose number is not finite ends the rows and
// is told in `refused`.
std::vector<PropertyAtom> property_coordinates(const std::vector<std::string>& lines, int natoms,
                                               int& blocks, numbers::Refusal* refused = nullptr);

// The property file of a run: ORCA 6 writes <job>.property.txt, earlier releases
// <job>_property.txt. version: the listing's major release (0 when it has none).
std::string property_file(const std::string& job, int version);

// The converged geometry of a property file of either layout, in Angstrom: the last
// "    Coordinates:" block of ORCA 5 (read as property_coordinates does), or the last
// $Geometry block of ORCA 6, whose blocks run from "$Name" to "$End":
//   $Geometry
//      &GeometryIndex 3
//      &NAtoms [&Type "Integer"] 20
//      &CartesianCoordinates [&Type "Coordinates", &Dim(20,4), &Units "Bohr"]
//                C     -2.678938354521    0.432106291227    0.000000000000
// (one block per optimisation cycle; rows of element and x, y, z in Bohr, or Angstrom when
// the units say so). blocks: the geometry blocks found; 0, with `problem` saying why, for a
// file of neither layout, a last geometry block that is cut short or does not read, a
// coordinate that is not a finite number, or a geometry of other than `natoms` atoms.
struct PropertyGeometry {
  int blocks = 0;
  std::vector<PropertyAtom> atoms;
  std::string problem;
};
constexpr double bohr_angstrom = 0.529177210903;
PropertyGeometry property_geometry(const std::vector<std::string>& lines, int natoms);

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
