#pragma once
// The MOPAC mode: the modal command loop with menu 30004 (no toolbar) in which the user writes a
// MOPAC deck (NewInput, dialog 107), runs MOPAC 6 or MOPAC 2016 on the model and reads the
// listing back (Run, UpDate), edits the listing, job log and keyword part, opens a console with
// MOPAC on its path and adds comments to the job log; plots an orbital or the spin density in
// the viewer, animates a vibration, draws the IR window and scans a stored dihedral.
//
// mopac_mode returns at once when the model has no atoms. Otherwise it returns with menu 30001
// and toolbar 30101 installed again, ccpr word 80 = 1 when the mode was left through the close
// box (else 0), and ccpr word 60 cleared; an energy run's UpDate while ccpr word 57 is set
// returns without those steps.

#include "platform/host/host.h"

#include <string>
#include <vector>

constexpr int mopac_menu = 30004, method_dialog = 107, comment_dialog = 122;

// Controls of dialog 107.
namespace method_ctl {
constexpr int rhf = 1051, uhf = 1052;                          // SCF type
constexpr int energy = 1054, optimize = 1055, hessian = 1048;  // run type, in this order
constexpr int first_method = 1049;                             // methods 1..10
constexpr int mo = 1043, spin_density = 1087, density = 1088;  // plot type
constexpr int charge = 1102, multiplicity = 1027, max_iter = 1101;
constexpr int geo_ok = 1031, mm_ok = 1016, mass_wgt = 1022, mopac2016 = 1072, bond_rot = 1039;
constexpr int save = 1, run_mopac = 3;  // buttons
}  // namespace method_ctl
constexpr int comment_field = 1021;

// The values of the mode, set at entry (and partly after Build).
struct MopacValues {
  bool deck = false;         // NewInput wrote a deck since the entry or the last Build
  bool energy_run = false;   // the last deck asked for an energy calculation
  bool auto_update = false;  // the listing is parsed right after a run
  bool force = false;        // the last deck holds FORCE
  bool scan = false;         // the last deck asked for a dihedral scan
  int version = 0;           // 0 MOPAC 6, 1 MOPAC 2016, 2 MOPAC 2016 under "(x86)"
  int charge = 0, multiplicity = 1;
  bool geo_ok = true, mm_ok = true, mass_wgt = false;
  int run_type = 0;   // 1 energy, 2 optimisation, 3 IR Hessian
  int method = 0;     // 1..10
  int plot_kind = 0;  // 0 M.O., 1 spin density, 2 density
  int runs = 0;
  bool leave = false;  // return from the mode without the End steps
  bool damaged = false;  // the last run's graphics file was incomplete
  std::string graph_refused;  // why it held a value that is not a number (file and line)
  std::vector<int> fixed;     // the picked atoms the last deck held fixed
  float scale = 1.0f;    // frequency scale factor of the IR window
};
extern MopacValues mopac_values;

// Registers menu 30004 and dialogs 107 and 122 with the kit.
void register_mopac_resources();

void mopac_mode();

// The commands, for the loop and for tests. command is 23 for NewInput and 6 when it was
// reached from Run; NewInput goes on with Run when its dialog was left by "Run Mopac".
void mopac_new_input(int command);
void mopac_run();
void mopac_update();
// The engine part of Run: deck, MOPAC, listing and graphics conversion; false (said) on failure.
// The run works in a folder of its own; the files of the job's previous run go first.
bool mopac_engine_pass(bool quiet);
// The files the job's last MOPAC run produced (the listing <job>.LST, graph.dat, the logs, the
// band list, the maps): a later command takes only these.
host::RunRecord mopac_record();

// Properties: Plot MO / Spin Density (10), Animate Vib. (11), IR Spectrum (12); the dihedral
// scan that Run makes of an energy deck written with "Bond Rot.Profile".
void mopac_plot();
void mopac_animate();
void mopac_ir_window();
void mopac_scan();
