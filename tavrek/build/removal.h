#pragma once
// Bond, molecule and removal commands of the build mode: Mk.Bond, Del.Bond, Mk.Conn, Rm.CONN,
// Del.Mol, Rm.H, Rm.CENT, D2H, the non-hydrogen delete, Purge and the total charge. Each changes
// the model records, sets ccpr word 58 when the model changed, and leaves the refresh cycle to
// the caller. Every removal keeps the neighbour lists symmetric and without holes.
#include "model/building.h"
#include "model/model.h"

#include <string>

// add_capping_hydrogen with the covalent radius of H from arad.
int add_capping_hydrogen(int parent, float x, float y, float z);

// Mk.Bond: joins the molecules of the hydrogens h1 and h2 through their atoms. False, with a
// message, when they are no hydrogens of two different molecules.
bool mk_bond(int h1, int h2);
// Del.Bond: breaks the bond a-b of two non-hydrogen atoms and caps both ends with hydrogens.
// "Atoms not Adjacent" when they are not bonded.
bool del_bond(int a, int b);
// Mk.Conn: connects a and b without moving them, for display; at most 8 such pairs.
bool mk_conn(int a, int b);
// Rm.CONN: removes every connection made by Mk.Conn.
void rm_conn();
// Del.Mol: deletes the molecule of the atom.
bool del_mol(int atom);
// Rm.H: deletes the hydrogen; false for any other atom.
bool rm_h(int atom);
// Rm.CENT: deletes every ring centroid (MM3 type 240); "Ch" labels become "C". False when there
// was none.
bool rm_cent();
// D2H: deuterium atoms become hydrogen atoms (D1 becomes H1). False when there was none.
bool d2h();

enum class Deleted {
  Ignored,   // no atom, a hydrogen, a centroid or a ring carbon of type 113
  Refused,   // not done; a message says why
  Done,      // atoms remain
  LastAtom,  // the model is now empty: ask reset_key_question(), then reset_key_file()
};
// Start Non-H atom Delete, one pick: deletes the atom and its hydrogens and caps its other
// neighbours with hydrogens.
Deleted delete_non_h(int atom);
// The question to ask before the key file of an emptied model is reset.
std::string reset_key_question();
// <job>.KEY with its two default lines only.
bool reset_key_file();

// Purge: allowed for the job "ptest", and for others from user level 1.5 on; only others ask.
bool purge_allowed();
bool purge_asks();
std::string purge_question();
// Empties the model, resets <job>.KEY, deletes the job's files, charge 0 and multiplicity 1.
void purge();

// Total Charge: the value the dialog starts with, and storing the value it gives back.
int total_charge_start();
void store_total_charge(int charge);
