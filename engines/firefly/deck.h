#pragma once
// The Firefly input deck <job>.INP: its records from the model and the set-up choices, the top
// half of the dihedral-scan deck (pppgamet.tmp), the electron count and HOMO number, and the
// $HESS group a Raman deck copies from the job's punch file.
#include "engines/firefly/text_lines.h"
#include "model/model.h"

#include <span>
#include <string>
#include <string_view>

namespace firefly {

// What the set-up dialog and the mode decide for one deck.
struct DeckChoice {
  int scf = 1;       // 1 RHF, 2 UHF, 3 GVB
  int run_type = 2;  // 1 Energy, 2 Optimise, 3 Hessian (a Raman deck: 3 with `raman`)
  bool raman = false;
  int method = 7;  // 1 MINI, 2 MIDI, 3 MNDO, 4 AM1, 5 PM3 (semi-empirical), 6 3-21G, 7 6-31G
  bool dft = true, dispersion = false;
  int np = 1, nd = 1;  // p functions on hydrogen, d functions on heavy atoms: one digit each
  int maxit = 500, nstep = 500, timlim = 60000;
  float opttol = 0.0001f;
  bool chelpg = false, nbo = false, wfn = false, profile = false;
  bool zmat = false;  // Z-matrix coordinates: the run record says COORD=ZMT and NZVAR
  int plot_kind = 0;  // 0 none, 1 electron (or spin) density, 2 one orbital
  int orbital = 0;    // the orbital of an orbital plot
  int charge = 0, multiplicity = 1;
};

inline bool semi_empirical(int method) { return method <= 5; }

struct DeckAtom {
  Label label;
  float x = 0, y = 0, z = 0;
};

// The nuclear charge the deck gives an atom: the element's number, 1 for deuterium, 0 for a
// label that names no element. Needs the element table (element_init).
int nuclear_charge(const Label& label);
// Valence electrons of element z for the semi-empirical methods (Ga 3, Br 7, Tl 13, Fr 1).
int valence_count(int z);
// Electrons of the neutral model: nuclear charges for the ab-initio methods, valence counts of
// the atoms whose label does not begin "Dum" for the semi-empirical ones.
int electron_count(int method, std::span<const DeckAtom> atoms);
// The HOMO: (electrons - charge) / 2, plus 1 for a multiplicity above 1.
int homo_number(int electrons, int charge, int multiplicity);

enum class DeckStatus {
  Written,             // the deck is complete
  NoHessian,           // complete, but the punch file held no whole $HESS group
  NoPunch,             // a Raman deck without <job>.PUN: no deck
  SemiEmpiricalRaman,  // Raman below HF and DFT level: no deck
};
struct Deck {
  DeckStatus status = DeckStatus::Written;
  std::string inp;  // <job>.INP, each record ended by '\n'; empty when there is no deck
  std::string top;  // pppgamet.tmp, the top of the scan deck
};
// The deck for `job` and its atoms in model order. `punch` is the text of <job>.PUN, or null
// when there is none; only a Raman deck reads it.
Deck build_deck(const DeckChoice& c, std::string_view job, std::span<const DeckAtom> atoms,
                const std::string* punch);

// Appends to `out` the punch records from the first that begins " $HESS" up to and including
// the first that begins " $END", each trimmed and ended by '\n'. 1 when the " $END" record was
// reached, 0 when the file ended first (what was copied stays).
int copy_hess(const Lines& punch, std::string& out);

// Messages of NewInput, lines joined by carriage returns.
inline constexpr std::string_view no_hessian_message =
    "No HESSIAN matrix available\rThe sequence Opt, IR/Hessian, Raman\rmust be used";
inline constexpr std::string_view semi_raman_message =
    "Raman intensity calculation not available\rbelow HF and dft level";

}  // namespace firefly
