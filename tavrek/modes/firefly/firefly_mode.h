#pragma once
// The Firefly mode: the modal command loop with menu 30002 (no toolbar) through which the user
// writes the Firefly input deck, runs Firefly and reads its listing and punch file back into
// the model, the job log and the charges log.
#include "engines/firefly/deck.h"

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
  NotBuilt,       // Plot.MO, Animate, Read Raman, Plot IR, Plot Raman, LumbrikQ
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

// The mode's loop; returns to the display mode at End.
void firefly_mode();
