#pragma once
// The display mode's Lewis and oxidation-state command: a molecule of main-group elements goes
// to the Lewis analysis; one with a single metal atom gets the covalent bond classification of
// that centre (its ligand atoms as L, X or X2 donors, and the metal's oxidation state).
#include "model/lewis.h"

#include <string>
#include <string_view>
#include <vector>

constexpr int lewis_atoms_max = 100;

enum class LewisRoute {
  NotAnalysed,  // several molecules, several metals, or a capacity or label problem (reported)
  LewisFailed,  // lewis_structure gave a result code other than 0 (reported)
  LewisDone,    // lewis.brt is written: the caller shows it in the Lewis viewer
  Classified,   // a metal complex: the classification is in the job log and was shown
};

// Ligand types; a pi fragment of k bonded carbon atoms counts as k/2 L and k%2 X.
enum LigandType { Unclassified = 0, TypeL = 1, TypeX = 2, TypeX2 = 3, TypePi = 4 };
struct Ligand {
  int atom = 0;
  int type = Unclassified;
  int hapto = 1;  // atoms of its pi fragment
};
struct Classification {
  std::vector<Ligand> ligands;  // in the metal's slot order
  int nL = 0, nX = 0, OS = 0;
  std::string text;  // "Covalent Bond Classification FeL4X2  OS  2"
};

// Command 81 on the model: at most 100 atoms in one molecule (more atoms, more than 300 bonds,
// or a label that is no element are reported; several molecules or metals end it silently).
// Fills lewis_work; a failed Lewis analysis is written to the job log and shown.
LewisRoute lewis_command();

// Classifies the ligand atoms of the metal atom M of a filled Lewis input; q is the total charge.
Classification classify_metal(const LewisWork& w, int M, int q);

// "Covalent Bond Classification " + ("[" when q is not 0) + metal symbol + counts, charge and
// oxidation state, as the job log and the message show it.
std::string cbc_text(std::string_view metal, int q, int nL, int nX);
