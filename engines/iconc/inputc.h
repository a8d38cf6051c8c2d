#pragma once
// The ICONC atom list and the answers for ICONC's input generator `inputc` (inputc.inp).
#include "model/model.h"

#include <string>
#include <vector>

namespace iconc {

// One atom as ICONC gets it: its 4-character name and x, y, z in Angstrom.
struct IconcAtom {
  Label name{};
  float x = 0, y = 0, z = 0;
  float& coord(int g) { return g == 1 ? x : g == 2 ? y : z; }
};

// Characters below "A" become blanks, lower-case letters upper case.
void label_letters(Label& name);

// The name of a label before any metal question: the symbol case normalised, then the element
// symbol and two blanks when the element is known; `z` gets the atomic number (0 when unknown).
Label element_name(Label label, int& z);
// Atomic numbers 21-30, 39-48 and 71-80: ICONC wants the metal's exact name from atomdef.dat.
bool is_transition_metal(int z);
// Ring centroids ("CN" names) are not given to ICONC.
bool is_centroid(const Label& name);

// Choices of a run that the answers carry.
struct Answers {
  int charge = 0;
  bool iteration = false;   // charge iteration ON
  int iteration_atoms = 1;  // k, 1..9: the first k atoms iterate
};
constexpr int max_iteration_atoms = 9;

// inputc.inp: "1", "ICONCINP", "PTEST", the count of atoms that are not centroids "(I4)", the
// charge "(I3)", their names "(A4)" and coordinates "(3F12.5)"; then "N", or with charge
// iteration "Y", "1", "B", "B", k "(I1)", the names of atoms 1..k, "Y", "9". Records end '\n'.
std::string inputc_inp(const std::vector<IconcAtom>& atoms, const Answers& a);

}  // namespace iconc
