#pragma once
// The orbital and spin-density plot request of the MOPAC mode without a window: the electron
// count and the H.O.M.O., the default orbital and grid, the density-grid request pppdens.KEW,
// the cube atom list pppdens.atl, the plot structure file <job>_mo.pdb and the numbers of
// MOP2016.TXT; and the energy of one step of the dihedral scan.
#include "model/model.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mopac {

// The atomic number of a label (1 when it names no element).
int atomic_number(const Label& label);
// Valence electrons of the atoms, those whose label begins with "Dum" left out.
int plot_electrons(std::span<const Label> labels);

// What the dialog opens with: the H.O.M.O. h, the orbital m and the grid steps. n is the
// electron count (from the valence table, or from pppele.dat on a MOPAC-return start, where h
// is n / 2 and the charge is not taken off); `mop2016_homo` replaces h when MOPAC 2016 was run.
struct PlotStart {
  int homo = 0, orbital = 0, grid = 64;
};
PlotStart plot_start(int n, int charge, int multiplicity, int atoms, bool mopac_return,
                     std::optional<int> mop2016_homo);

// The orbital the dialog's answer plots: LUMO gives h + 1, 0 gives h; and the request's selector
// (10000 + orbital; a negative field gives the H.O.M.O. or L.U.M.O.).
int chosen_orbital(int field, int homo, bool lumo);
int plot_selector(int orbital, int homo, bool lumo);

// pppdens.KEW: s, 750, 1, grid, 0 (MOPAC 6) or minus the orbital count (MOPAC 2016), plot kind,
// atoms; one list-directed record.
std::string request_record(int selector, int grid, int mop2016_orbitals, int kind, int atoms);

// The two numbers of MOP2016.TXT (orbital count, H.O.M.O.); nothing when fewer are there.
std::optional<std::array<int, 2>> read_mop2016(std::string_view text);

// pppdens.atl: one "(I5,4F12.6)" line per atom: Z, Z as the nuclear charge, x, y, z in bohr.
std::string atom_list(std::span<const Label> labels, std::span<const std::array<float, 3>> xyz);

// <job>_mo.pdb: the unit-cell head, "HETATM" lines and "CONECT" lines (neighbours in slot
// order, at most eight each).
std::string plot_pdb(std::span<const Label> labels, std::span<const std::array<float, 3>> xyz,
                     const std::vector<std::vector<int>>& neighbours);

// The energy of a scan step in eV: after "     SCF FIELD WAS ACHIEVED", the "          TOTAL
// ENERGY" line, or (MOPAC 22, which prints none) "          FINAL HEAT OF FORMATION =" in
// kcal/mol divided by 23.0605. Nothing when the listing holds neither; a number there that is
// not finite gives `refused` (its line and the value) in place of the energy.
struct StepEnergy {
  float ev = 0;
  bool heat_of_formation = false;
  std::string refused;
};
std::optional<StepEnergy> step_energy(std::string_view listing);

}  // namespace mopac
