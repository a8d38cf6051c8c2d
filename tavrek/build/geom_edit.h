#pragma once
// Geometry commands of the build mode: Geom (position, distance with an estimate of the bond
// length, angle and dihedral of picked atoms), the turning of a bond, MarkBond with its marking
// files ICONA.DAT, ICONV.DAT and IDHED.DAT, and the routines on the picked points of gvari.
#include "model/model.h"

#include <string>

// --- Picked points (gvari.XYZP) -------------------------------------------------------------
// Angle at pick 2 between picks 1 and 3, degrees; false, a unchanged, when two picks coincide.
bool angle_silent(float& a);
// --- Geom -----------------------------------------------------------------------------------
struct GeomSeries {
  int picks = 0;  // picks of the current series, 0..4
};
// Builds the cell matrix into gvari and starts an empty series.
void geom_start(GeomSeries& series);
// Takes atom as the next pick (a fifth starts a new series) and shows and logs what the picks
// give: the atom's position, the distance with the bond-length analysis, the angle, the dihedral.
void geom_pick(GeomSeries& series, int atom);
// The right button: clears the marked atoms and starts a new series.
void geom_restart(GeomSeries& series);
// Compares the distance of picks 1 and 2 with the sum of their covalent radii and, for normal
// valences, with the electronegativity correction; status part 9 and the job log.
void bond_length_analysis();

// --- Bond rotation and MarkBond ---------------------------------------------------------------
constexpr int rotate_turn = 0, rotate_mark_bond = 2, rotate_mark_dihedral = 4;

struct BondRotation {
  int mode = rotate_turn;
  int picks = 0;
  Arr1<int, 4> atom;
};

enum class RotStep {
  Ignored,  // the atom is not accepted at this pick
  Picked,   // taken; pick the next atom
  Turning,  // four atoms of an open bond: the first turn is made, the side of atom 3 turns
  Marked,   // the marking is complete and its files are written
  Refused,  // the bond is no open bond, or a file could not be written (message shown)
};

// MarkBond: clears every scan mark. Choice 1 "Bond", 2 "Dihedral", 3 "Clear"; Clear clears the
// marked atoms and the highlighted bonds and returns false, the others start the marking.
bool mark_bond(BondRotation& rot_state, int choice);
// Starts a bond rotation (rotate_turn) or a marking.
void bond_rotate_start(BondRotation& state, int mode);
// Takes the next picked atom.
RotStep bond_rotate_pick(BondRotation& state, int atom);
// Turns the atoms on the side of atom 3 by sign times the step of ccpr word 20 about the bond
// from atom 2 to atom 3, and shows the new dihedral in status part 9.
void bond_turn(const BondRotation& state, int sign);
// A marking or rotation left before it was complete: the marking files are removed, so no
// engine reads a part of a marking; the scan marks and marked atoms are cleared.
void bond_rotate_abort(BondRotation& state);

// The dihedral 1-2-3-4 of the given atoms in degrees (the value of dangle, 0 when undefined).
float dihedral_of(int a1, int a2, int a3, int a4);
