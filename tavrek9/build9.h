#pragma once
// tavrek9's build commands on the model, without a window: building a new atom and its
// hydrogens in place of a hydrogen (or the first atom), the centroid dummy, Add.H, the removal
// commands, bonds and connections, the geometry setters, and the molecule commands. They change
// srot and sdevic; the build loop draws and refreshes afterwards. Radii are tavrek9's own.
#include "model/building.h"
#include "model/model.h"

#include <array>
#include <utility>
#include <vector>

// State of the build mode, reset at every entry.
struct Build9 {
  int dialog_pending = 0;
  int first_atom = 0;               // the next fragment becomes atom 1
  Placement work;                   // the build work list
  std::array<float, 3> lo{}, hi{};  // running extents of the model
  char drive = 'c';
  float prev_x = 0, prev_y = 0;
};
extern Build9 build9;

// Pairs made with Mk.Conn, kept while the program runs; Del.Conn empties them.
constexpr int max_connections9 = 20;
extern std::vector<std::pair<int, int>> connections9;

// The covalent radius of a label on tavrek9's table.
float radius9(const Label& label);

// Extents +500 / -500, the work list cleared, the first-atom flag from the atom count.
void build9_enter(char drive);

enum class Built9 {
  Done,     // the model changed
  Reopen,   // the choice is refused: the dialog is shown again
  Refused,  // nothing changed; a message says why
};
// The Build Options dialog's choice for the work list (choice 1..13, element typed): the
// terminal atom, a geometry template with its hydrogens, or the eta-5 ring, in place of the
// hydrogen of the work list or as the first atom of an empty model. Rebuilds the bond list.
// Atoms beyond 2500 are refused with a message.
Built9 build_atom9(Label element, int choice);

// C.Centroid: a dummy "Cn" at the mean of the picked positions; false when the model is full.
bool add_centroid9(const std::vector<int>& picks);

// Add.H: n hydrogens (1, 2 or 3) on atom a at 1.08 Angstrom. False, with the model unchanged,
// when the atom does not take them (a hydrogen, types 113 and 240, no neighbours, the wrong
// neighbour count, no room).
bool add_h9(int a, int n);

// Atom removal with the Mk.Conn record renumbered.
void delete_atom9(int j);
// Rm.H; false when the atom is no hydrogen.
bool rm_h9(int atom);

enum class Deleted9 { Ignored, Refused, Done, LastAtom };
// Delete Non-H atom: caps its heavy neighbours with hydrogens, deletes it and its hydrogens.
Deleted9 delete_non_h9(int atom);

// Mk.Bond: the parents of two hydrogens of different atoms bonded, both hydrogens deleted.
// False for any other pair.
bool mk_bond9(int h1, int h2);

enum class Edit9 { Done, Unchanged, NotAdjacent, InRing, Full };
// Del.Bond: two bonded non-hydrogens capped with hydrogens at r + 0.32.
Edit9 del_bond9(int a, int b);
// Add.Bond and Mk.Conn: a and b get each other in their next free slot. Unchanged when they are
// bonded already (or are one atom); Full, with a message, when a slot or the record is missing.
Edit9 add_bond9(int a, int b, bool record);
// Del.Conn: every recorded pair is disconnected (slots shift down) and the record emptied.
void del_conn9();
// Del.Mol: the atom and every atom connected to it deleted.
void del_mol9(int atom);
// Clear to Mol. 1: atoms after NINT(ccpr word 78) dropped (never added), slots naming them
// cleared, the bond list rebuilt.
void clear_to_mol1();
// Duplicate: a copy of every atom 10 Angstrom along x. Nothing for fewer than 3 atoms; false,
// with a message, when the copy would pass 2500 atoms.
bool duplicate();
// Invert: every x negated.
void invert9();

// The picked atoms of gvari from atom numbers (coordinates, numbers, labels).
void set_picks9(std::initializer_list<int> atoms);
// Distance of atoms a-b to `value` (its absolute value): b's side moves along a -> b.
Edit9 set_distance9(int a, int b, float value);
// Angle a-b-c to `value` (absolute): c's side turns about b in the plane a-b-c.
Edit9 set_angle9(int a, int b, int c, float value);
// Dihedral a-b-c-d to `value`: c's side turns about the bond b-c.
Edit9 set_dihedral9(int a, int b, int c, int d, float value);
// Bond rotation: b's side turns about the axis a -> b through b by `degrees`; the caller has
// marked the side with dring.
void turn_side9(int a, int b, float degrees);
// dring's test of the bond a-b: 0 not bonded, 1 an open bond (b's side marked), 2 in a ring.
int bond_side9(int a, int b);

// The origin commands: every atom moved by minus the atom's position or minus the centroid;
// the point taken is returned for the view origin.
std::array<float, 3> origin_to_atom(int atom);
std::array<float, 3> origin_to_centroid();
// Widens the running extents by the atoms and gives the centres (the minima become the centres,
// the axis ends 1.05 times the maxima).
std::array<float, 3> recentre9();

// Molecule 1 is atoms 1 to NINT(ccpr word 78), with NINT(ccpr word 81) bonds (Fitting's first
// molecule, what Clear to Mol. 1 keeps). Its counts as a build command starts: `whole` when it
// is the whole model or none is recorded.
struct Molecule1 {
  int atoms = 0, bonds = 0;
  bool whole = false;
};
Molecule1 molecule1_before();
// Its counts after the command: a model that was molecule 1 alone stays molecule 1 whatever was
// built on it or removed from it; a molecule added beside it (Duplicate, Add.Mol, the library)
// leaves molecule 1 the atoms and bonds it had. A model that held more than molecule 1 keeps
// the counts as they are.
void molecule1_after(const Molecule1& before, bool added_beside);

// Purge: the model emptied, <job>.KEY reset to its two default lines, <job>.MAT deleted, words
// 78 and 81 to 83 cleared.
void purge9();
