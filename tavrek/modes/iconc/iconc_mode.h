#pragma once
// The ICONC mode: the modal command loop with menu 30005 (no toolbar) in which the user runs the
// charge-iterative engine ICONC on the model: a single-point energy with atomic charges, a scan
// of the bonds marked in the build mode, or a coordinate-by-coordinate optimisation (options
// dialog 111); it also edits the listing, job log and engine input, opens a console with ICONC's
// folder on its path, adds comments to the job log and asks for an orbital plot through the
// MOPAC mode.
//
// iconc_mode returns at once when the model has no atoms, and after saying so when ICONC is not
// installed (ccpr word 59, set when PALDIR holds iconc.def). Otherwise it returns with menu 30001
// and toolbar 30101 installed again, ccpr word 80 = 1 when the mode was left through the close box,
// and ccpr word 71 = 1 after Plot.MO.
#include <string>

constexpr int iconc_menu = 30005, iconc_options_dialog = 111, metal_name_dialog = 115;

// Controls of dialog 111.
namespace iconc_ctl {
constexpr int energy = 1053, bond_scan = 1054, optimize = 1055;  // calculation type
constexpr int apply_scan = 1031, update = 1016;
constexpr int charge = 1101;
constexpr int iteration_off = 1051, iteration_on = 1052, iteration_atoms = 1027;
constexpr int step = 1071, steps = 1102, ediff = 1008;
constexpr int save = 1, run_iconc = 2;  // buttons
}  // namespace iconc_ctl
constexpr int metal_name_field = 1021;

// The run settings of one visit, from the options dialog, and the flags of the visit.
struct IconcSettings {
  int charge = 0;
  int calc_type = 1;  // 1 Energy, 2 B-Scan, 3 Optimize
  bool iteration = false;
  int iteration_atoms = 1;
  float step = 0.04f;  // Angstrom
  int steps = 60;
  float ediff = 0.004f;  // eV
  bool apply_scan = false, update = false;
  bool input = false;       // the options dialog was left in this visit
  bool run_made = false;    // ICONC ran in this visit
  float min_length = 0.0f;  // the bond length at the minimum of the last scanned bond
};
extern IconcSettings iconc_settings;

// Registers menu 30005 and dialogs 111 and 115 with the kit (the comment dialog 122 is the
// MOPAC mode's).
void register_iconc_resources();

void iconc_mode();

// What is wrong with the options of dialog 111, empty when nothing: steps within 1..60, the
// iteration atom count within 1..9 and not above the atom count, Ediff above 0.
std::string iconc_options_problem(const IconcSettings& s, int atoms);

// The next pending window message without waiting: a key gives its code in `key`, an expose or
// resize gives repaint = 1; otherwise both are 0.
void poll_interrupt(int& key, int& repaint);

// RunIconc after the options dialog: the run and the calculation type's steps.
void iconc_run();
