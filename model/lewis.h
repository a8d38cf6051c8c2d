#pragma once
// Lewis structure of one molecule from its atoms, bonds and total charge: integer bond orders,
// ionic and formal charges, electron counts and oxidation states, written to the job log and
// to lewis.brt (a SHELX-shaped file with the Lewis data, for the Lewis viewer).
#include "model/arr1.h"
#include "model/model.h"

constexpr int lewis_max = 300;  // atoms and bonds

// Valence electrons of a main-group element: Z up to 2, Z - 2 for 3-10, Z - 10 for 11-18,
// Z - 18 for 19-20, Z - 28 for 31-36, Z - 36 for 37-38, Z - 46 for 49-54; 99 for every other
// Z (transition metals, lanthanides, the heavy elements), which the analysis does not handle.
int nvalence(int Z);

// Input and work record of lewis_structure. The caller zeroes it, fills the input and sets Ve
// to v for every atom; lewis_structure fills the rest.
struct LewisWork {
  // Whole molecule.
  int natoms = 0, nbonds = 0;
  int charge = 0;    // total charge, rounded
  int most_en = 0;   // first atom of the largest electronegativity, hydrogen excluded; 0 none
  int least_en = 0;  // first atom of the smallest
  // Per atom (input).
  Arr1<Label, lewis_max> label;
  Arr1<int, lewis_max> Z, v;  // atomic number, valence count
  Arr1<float, lewis_max> EN;  // Allen electronegativity
  Arr1<int, lewis_max> nb;    // neighbour count
  Arr2<int, lewis_max, 8> nbr;
  Arr1<int, lewis_max> count;      // atoms of the molecule with the same Z
  Arr1<int, lewis_max> mark;       // EN mark: +1, -1 or 0
  Arr1<float, lewis_max> x, y, z;  // drawing coordinates, for lewis.brt only
  // Per atom (work). TEC = Ve + Be always; nbe = Ve - Be.
  Arr1<int, lewis_max> Ve, Be, TEC, Chg, FC, OS;
  // Per bond: the atoms (first < second, input), the bond order and the donor bond data.
  Arr1<int, lewis_max> ia, ib, Bord;
  Arr1<int, lewis_max> donor, donor_atom, acceptor_atom;
  Arr1<int, lewis_max> donor_total, acceptor_total;  // charges after this donor bond's step
  int ndonor = 0;
  int max_nb = 0;
  bool exception = false;  // arsenic or tellurium present: expanded shells are kept

  int nbe(int a) const { return Ve[a] - Be[a]; }
};

extern LewisWork lewis_work;  // filled by the Lewis command

// Runs the analysis on w. Result 0: the job-log listing and lewis.brt (in the current folder)
// are written. 1: a positive total charge that cannot be placed; 2: a negative one; nothing is
// written then and w holds a partial state. 3: lewis.brt could not be written (reported). An
// arsenic atom with five carbon neighbours or a tellurium atom with six shows an "Octet rule
// exception" message and the analysis goes on.
int lewis_structure(LewisWork& w);

// The text of lewis.brt for a finished analysis.
std::string lewis_brt_text(const LewisWork& w);
