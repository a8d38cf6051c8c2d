#pragma once
// Adding atoms in the build mode: a new atom, a geometry template with its hydrogens or a
// ring-centroid ring in place of a clicked hydrogen, the first atoms of an empty model, isolated
// atoms and library groups; the MM3 type rules for new atoms; picking an atom on the screen.
// The routines change the model records; the caller runs the refresh cycle afterwards.
#include "model/building.h"
#include "model/model.h"

#include <span>

// The build choices: 1 single bond, 2..12 geometry templates, 13 the eta-5-Cp ring, 14 an
// isolated atom, 15..23 a library group.
constexpr int choice_isolated = 14;
constexpr int first_fragment_choice = 15, last_choice = 23;

// Starts a placement on the clicked hydrogen h: its first neighbour is the parent. False, with a
// message, when h is no hydrogen bonded to another atom.
bool start_on_hydrogen(Placement& rec, int h);
// Starts the first atoms of an empty model.
void start_on_empty(Placement& rec);

enum class Built {
  Done,     // the model changed; ccpr word 58 is 1
  Refused,  // nothing changed; a message says why
  Reopen,   // nothing changed; the Build Options dialog is to be shown again
};

// The Build Options dialog's OK for a placement: element is the typed element symbol (case
// normalised here; the Cp ring makes it "C"), choice 1..23. Places the atom, template, ring,
// isolated atom or library group, rebuilds the bond list and clears the placement flag. Atoms
// and neighbours beyond the model's capacity are refused with a message, as is a hydrogen
// lying on its parent, which gives no direction to build along.
Built build_choice(Placement& rec, Label& element, int choice);

// Isolated atom with its default MM3 type, 2 + r beyond the end of the x axis (0 for an empty
// model).
Built add_isolated_atom(const Label& element);

// The atom nearest to the cursor (cx, cy) by |SX - cx| + |SY - cy|, the lowest number winning
// ties; sx[i - 1] and sy[i - 1] are the window fractions of atom i. hit is 1 when the distance
// is below the threshold. No atoms: atom 0, no hit.
void pick_nearest_atom(int n, std::span<const float> sx, std::span<const float> sy, float cx,
                       float cy, float threshold, int& atom, int& hit);
