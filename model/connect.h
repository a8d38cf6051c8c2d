#pragma once
// The connectivity table and the bond list derived from it: rebuilding the list, bonding by
// covalent radii, flood fills over the bonds (sides of a bond, rings, molecule numbering).
#include "model/model.h"

#include <span>

// Rebuilds IB1, IB2 and NBONDS from CONN (lower atom first, in slot order), sets ccpr word 35
// and copies the labels into the drawing copy. Stops at 4000 bonds with a message.
void lbond();

// Rebuilds CONN from the coordinates: atoms i and j are bonded when their covalent radii and the
// tolerance of ccpr word 88 exceed their distance; at most eight neighbours per atom. Sets
// NBONDS to 0 and ccpr word 35 to 1; the caller rebuilds the bond list. The connections made
// for display only go with the rest.
void rebond();

constexpr int dring_mark = 3000, dring_number = 4000;
// a = 3000: marks the atoms connected to atom b. a = 4000: numbers the molecules (REC column 6,
// NMOLS), continuing an earlier numbering; b gets the first atom of the last molecule.
// a = an atom: examines the bond a-b; n is 0 (not bonded), 1 (in no ring) or 2 (in a ring)
// and the mark column holds the atoms on b's side. L gets a, b and the first five atoms that
// the flood fill reached. In modes 3000 and 4000 n is the atom count and is not changed.
void dring(Arr1<int, 7>& L, int a, int& b, int& n);

// Puts a saved bond list back, with the labels of the drawing copy.
void bonds_restore(int n, const Arr1<int, max_bonds>& saved1, const Arr1<int, max_bonds>& saved2,
                   const Arr1<Label, max_slots>& labels);

// Removes every slot of atom i that holds atom j; the later slots move up and the count drops
// by the number of slots emptied. Returns that number.
int remove_neighbour(int i, int j);
// Fills the neighbour slots of atom i, as a structure file lists them, with `numbers` raised by
// `offset`, in their order and without holes, and sets the neighbour count. A number outside
// 1..atoms names no atom of its file and is left out; returns how many were. At most eight are
// taken: the caller passes no more.
int take_neighbours(int i, std::span<const int> numbers, int atoms, int offset = 0);
// True when one of the eight slots of atom i holds atom j.
bool holds_neighbour(int i, int j);
// Every slot of atom i that holds atom `from` holds `to` instead.
void replace_neighbour(int i, int from, int to);
// Both directions of the connection a-b.
void remove_connection(int a, int b);

// The connections made for display only (Mk.Conn) live in CONN but never in a job file: the
// writer leaves them out, and a read of the job puts them back.
// True when a-b is one of them.
bool marked_pair(int a, int b);
// Puts them back into CONN after a read of the job; a pair whose atoms are gone, are bonded
// already or have no free slot leaves the list.
void reconnect_marked_bonds();
// Takes them out of CONN and empties the list: nothing that runs or leaves sees them.
void drop_marked_bonds();
