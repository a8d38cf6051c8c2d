#pragma once
// The in-memory model and the records around it: the model `srot`, the connectivity table
// `sdevic`, the bond list `bonds`, the element table `atmrad`, the picked atoms `gvari`, the job
// name and view state `rot`, the `workspace`, the drawing switches `display` and the
// `marked_bonds`. One instance of each per program, indexed from 1 as the records number them.
#include "model/arr1.h"

#include <array>
#include <string>
#include <string_view>

// An atom label: four characters, blank padded, no terminator.
using Label = std::array<char, 4>;
Label make_label(std::string_view text);  // first four characters, blank padded
inline std::string_view label_text(const Label& l) { return {l.data(), l.size()}; }
// The label's text without its trailing blanks.
inline std::string label_trimmed(const Label& l) {
  std::string s(label_text(l));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
// The element symbol of a label: its first two characters, or the first and a blank when the
// second character has a code below ':' (C12 gives "C ", Cl3 "Cl", CA1 "CA").
std::array<char, 2> label_symbol(const Label& l);

constexpr int max_atoms = 2500, max_slots = 2622, max_bonds = 4000, max_neighbours = 8;
constexpr int origin_slot = 2600;  // 2601, 2602, 2603 are the ends of the x, y, z axes
constexpr int box_slot = 2610;     // box point BXk is slot 2610 + k, k = 1..8
constexpr int max_box_points = 8;

// Columns of a REC slot.
namespace rec_col {
constexpr int x = 1, y = 2, z = 3, radius = 4, scan_mark = 5, molecule = 6;
}

struct Srot {
  Srot();
  int cont = 0;                   // 10 while the display mode runs, 0 ends the program
  int NBONDS = 0;                 // entries of the bond list, 0..4000
  Arr2<float, max_slots, 6> REC;  // REC(slot, col): x, y, z, covalent radius, scan mark, molecule
  int NATOMS = 0;                 // 0..2500
  Arr1<Label, max_slots> LABEL;
};
extern Srot srot;

// Columns of a CONN row; neighbour slot k (1..8) is column 1 + k.
namespace conn_col {
constexpr int type = 1, first_slot = 2, count = 10, mark = 11, status = 12;
}

struct Sdevic {
  int word0 = 0;  // set to 13 at start-up; nothing reads it
  Arr2<int, max_atoms, 12> CONN;
};
extern Sdevic sdevic;

// Neighbour slot k (1..8) of atom i.
inline int& neighbour(int i, int k) { return sdevic.CONN(i, conn_col::first_slot - 1 + k); }
// The molecule count of the last molecule numbering lives in the status cell of row 2500.
inline int& NMOLS() { return sdevic.CONN(max_atoms, conn_col::status); }

struct Bonds {
  Arr1<int, max_bonds> IB1, IB2;  // bond n joins IB1(n) < IB2(n)
};
extern Bonds bonds;

constexpr int max_elements = 93;  // H to U, then D
struct Atmrad {
  Arr1<std::array<char, 2>, max_elements> ELSYM;
  Arr1<float, max_elements> COVRAD;  // Angstrom
  Arr1<float, max_elements> ELNEG;   // Allen electronegativity, 0.0 = no value
  Arr1<int, max_elements> MM3TYP;    // 999 = no type
  Arr1<bool, max_elements> asked;    // the covalent radius is not to be asked for
};
extern Atmrad atmrad;

struct Gvari {
  Arr2<float, 3, 3> cell;  // cell(row, col): column j is the Cartesian vector of cell axis j
  Arr2<float, 4, 3> XYZP;  // XYZP(pick, coord): coordinates of picks 1-4
  int list_unit = 56;      // the job log
  Arr1<int, 4> atom;       // atom numbers of picks 1-4
  float degree = 57.29578f;
  Arr1<Label, 4> label;  // labels of picks 1-4
  Arr1<float, 3> q;      // the point that bextn computes
};
extern Gvari gvari;

constexpr int max_job_name = 50;
struct Rot {
  Rot();
  int job_length = 0;
  char drive = 'c';                      // suite drive letter
  std::array<char, max_job_name> job{};  // blank padded
  float sign = 0.0f;                     // +1 or -1, direction of the next rotation step
  int slices = 32, stacks = 32;
  float scale = 1.0f;  // scale factor of the last drawing preparation
  float zoom = 1.0f;
  int axis = 0;  // 0 none, 1..3 about x, y, z; 10 asks for the copy-back of the drawing
  float step = 2.0f;
  float atom_size = 0.25f;
  float transparency = 0.0f;
};
extern Rot rot;
constexpr int copy_back = 10;  // value of rot.axis

// The job name as stored, without its padding.
std::string job_name();
// Sets the job name; false (and nothing changed) when it is blank or longer than 50 characters.
bool set_job_name(std::string_view name);
// Why `name` cannot be a job name that every successor and engine receives as one argument,
// naming the limit; empty when it can: 1 to 50 characters, no blank, control character, path
// separator or colon (a drive in the suite's paths).
std::string job_name_problem(std::string_view name);
// <job> followed by a suffix, in the current folder: job_file(".XYZ").
std::string job_file(std::string_view suffix);

constexpr int max_marked_bonds = 8, max_recent_jobs = 10;
struct Workspace {
  // a, b, c (Angstrom), cos alpha, cos beta, cos gamma, alpha, beta, gamma (degrees)
  Arr1<float, 9> cell;
  Arr2<float, 3, 3> orient;
  int xyz_unit = 52;
  int xyz_atoms = 0;          // atom count declared by the last read of the job structure file
  int marked_bond_count = 0;  // pairs in use in marked_bonds
  Arr1<std::string, max_recent_jobs> MRU;  // "<folder>\<job>.xyz", entry 1 the most recent
};
extern Workspace workspace;

// The drawing switches.
struct Display {
  int colour_map = 1;
  int large = 0;  // the job structure file declared more than 1000 atoms: no spheres
  int labels_on = 0;
  Arr1<int, 2> bond_a;  // highlighted bonds 1 and 2, lower atom number first
  int highlight = 0;    // 0 none, 1 bond, 2 dihedral
  Arr1<int, 2> bond_b;
  Arr1<int, 5> marked;  // marked atoms
  int marked_count = 0;
  int highlight2 = 0;  // always set together with highlight
};
extern Display display;

// Pairs connected for display only (build mode Mk.Conn); the count is in workspace.
struct MarkedBonds {
  Arr2<int, max_marked_bonds, 2> pair;  // pair(n, 1) first picked, pair(n, 2) second picked
};
extern MarkedBonds marked_bonds;
// Atom i as a new atom: label, position and radius, no marks, no type and no neighbours.
void store_new_atom(int i, const Label& label, float x, float y, float z, float radius);
// The ends of the drawn axes in slots 2601-2603: 1.05 times the largest x, y and z of the atoms.
void set_axis_ends();


// Atomic charges from engine results, shown as atom labels; atoms 1..250 only.
constexpr int max_charges = 250;
struct Charges {
  Arr1<float, max_charges> q;
};
extern Charges charges;
// Stores the charge of an atom; false, storing nothing, for an atom outside 1..250.
bool store_charge(int atom, float q);
