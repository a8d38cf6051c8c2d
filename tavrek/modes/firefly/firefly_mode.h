#pragma once
// The Firefly mode: the modal command loop with menu 30002 (no toolbar) through which the user
// writes the Firefly input deck, runs Firefly and reads its listing and punch file back into
// the model, the job log and the charges log.
#include "engines/firefly/deck.h"
#include "engines/firefly/zmatrix.h"
#include "platform/host/host.h"

#include <optional>
#include <string>
#include <vector>

// The mode's state, set afresh at every entry (and after Build).
struct FireflyState {
  firefly::DeckChoice deck;  // the choices of the last set-up dialog
  bool zmat = false, lpun = false;
  int remembered_orbital = 0;  // typed in the orbital dialog
  int plot_orbital = 0;        // of the last deck; 0 until a deck is written in this visit
  int cores = 1;
  bool deck_written = false;
  bool run_pending = false;  // the listing reader runs in place of the next command
  bool raman = false;        // a Raman deck is pending or its vibrations are to be read
  bool loaded_from_listing = false;
  int command = 0;  // the last command
  float scale = 1.0f;    // the frequency scale factor of the spectrum plot
  int frozen_index = 0;  // the frozen coordinate of a relaxed scan, found once per visit
};
// The start values: method 1 (the dialog then shows its own 6-31G), NP and ND 1, DFT, charge,
// multiplicity and cores from ccpr, NBO from ccpr word 87.
FireflyState firefly_start_state();

// What the loop does with one event.
enum class FireflyAction {
  Repaint,
  End,
  Update,         // the listing reader (or the punch load)
  VibrationRead,  // the vibration reader after a Hessian or Raman run
  Animate,        // 17: the IR list and the animation
  ReadRaman,      // 20: the Raman list
  PlotMo,         // 11
  PlotSpectrum,   // 2 (IR) and 16 (Raman)
  Queue,          // 10, 13, 14
  Build,
  NewInput,
  Run,
  EditGeo,
  EditInp,
  EditLst,
  Console,
  Rotate,
};
// The dispatch order: an End request (command 1, 500, 4, keys R, r, code 3) gives way to a
// repaint, a pending Raman step or a pending listing read; the pending flags then go before the
// other commands. `command` already holds 15 for the keys B and b.
FireflyAction firefly_action(bool raman, bool run_pending, int command, int key, int redraw);

// The offer for an empty model: load it from <job>.LST, <job>.PUN or PUNCH. Returns 1 when a
// file was chosen (the state then says how to read it), -1 when the user declined (the mode is
// left), 0 when there is no such file.
int firefly_load_offer(FireflyState& s);

// NewInput: dialog 116 and the deck. False when the dialog was cancelled or no deck was written;
// s.command is 6 afterwards when the run is to follow.
bool firefly_new_input(FireflyState& s);
// Run: Firefly on <job>.INP and its immediate results. A missing Firefly is reported and
// nothing is changed.
void firefly_run(FireflyState& s);
// Update: the listing reader, or the punch load when "Lpun" was ticked. False when the file
// cannot be opened: the mode then ends.
bool firefly_update(FireflyState& s);

// The vibration reader: <job>_IR.LST (with the animation for `animation`) or <job>_RA.LST.
void firefly_vibrations(FireflyState& s, bool raman, bool animation);
// Plot IR and Plot Raman: dialog 119, then the curve to <job>_ir.hgl or _ra.hgl, the PNG file,
// the clipboard and a child window.
void firefly_spectrum_plot(FireflyState& s, bool raman);
// Plot.MO: the chosen punch file through milast into pppdens.AGL, then vixo beside the modeller.
void firefly_plot_mo(const FireflyState& s);
// ADDtoLumbrikQ (10), DeleteQueue (13), EditLumbrikQ (14).
void firefly_queue_command(int command);

// MOPAC 6 as the suite looks for it; empty (and said) when missing.
std::vector<std::string> firefly_find_mopac6();
// The Z-matrix atom records and " $END" of the model from one MOPAC 6 run, its files in
// `record`; nothing, with the message shown, when MOPAC 6 or an OUTPUT of this run is missing.
std::optional<std::string> firefly_zmatrix(const std::vector<std::string>& mopac6,
                                           host::RunRecord& record,
                                           std::vector<firefly::ZAtom>* z = nullptr);
// One engine run on <job>.INP with its punch copy and wavefunction file, every file of it in
// `record`. The punch copy <job>.pun and <job>.WFN come only from a punch file this run wrote.
struct FireflyPass {
  bool listing = false;       // the run wrote <job>.LST
  bool wavefunction = false;  // the deck asked for the wavefunction (box "WFN") and it was made
};
// When the run left no wavefunction that was asked for, <job>.WFN is absent (that of an earlier
// run goes before the run) and the job log says so.
FireflyPass firefly_engine_pass(const FireflyState& s, const std::vector<std::string>& engine,
                                host::RunRecord& record);
// The dihedral scan of Run with the profile flag; false when there is no idhed.dat (the deck
// then runs once as usual).
bool firefly_scan(FireflyState& s, const std::vector<std::string>& engine, host::RunRecord& record);

// The mode's loop; returns to the display mode at End.
void firefly_mode();
