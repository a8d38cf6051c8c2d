/*
 * Runs the modal build loop in which the user edits a molecule with menu commands and clicks on
 * the drawing. mbuild() takes events from next_event() and hands a command to its function, which
 * often runs a smaller event loop of its own until its atoms are picked. The picked atoms go to
 * the model editing calls, and draw(), refresh() or refit_view() then bring the window up to date.
 * The loops share the cursor in screen, the closing flag and build9, whose dialog_pending makes
 * the next pass open Build Options. Picking works on the drawn positions, so a changed model has
 * to be drawn again before the next pick.
 */
#include "tavrek9/build_mode9.h"

#include "gui/icons.h"
#include "gui/lincol.h"
#include "gui/mread.h"
#include "gui/ofile2.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/geometry.h"
#include "model/lines.h"
#include "model/jobfiles.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek9/build9.h"
#include "tavrek9/draw.h"
#include "tavrek9/fitting.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/session.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

kit::Kit& K() { return kit::the(); }

// Menu and toolbar ids are the command number plus 40000: command 17 is item 40017. The events
// carry the bare command number, which the switch in mbuild() tests.
constexpr int item(int command) { return 40000 + command; }
constexpr int white_r = 255;
// Index into ccpr: the two origin commands set this word to 1 and leave_build() puts it back to 0.
constexpr int origin_word = 45;

// Radio buttons of choices 1..13 of dialog 102.
constexpr int radios[13] = {1051, 1052, 1053, 1054, 1055, 1048, 1049,
                            1050, 1056, 1057, 1058, 1059, 1077};

// The element typed last in Build Options.
std::string last_symbol = "C";

// Set when the close box came during a command: the idle loop then leaves.
bool closing = false;

// One event as mread() reports it. Command 311 covers both mouse buttons and keys, and key tells
// which. press() is true for the right button too, so a loop that gives the right click a meaning
// of its own must test right() before it uses picked().
struct Ev {
  int key = 0, code = 0, command = 0;
  bool press() const { return command == 311 && (key == kit::button_left || key == 3); }
  bool right() const { return command == 311 && key == 3; }
  bool redraw_flag() const { return code == 1 || code == 2; }
};

// The loops here get their events from this function, so the close box is noted in one place.
// closing stays set until mbuild() starts again: a command that sees it returns, and the main loop
// then breaks at the top of its next pass. On a redraw event the window is cleared here, but
// drawing the model again is left to the caller.
Ev next_event() {
  Ev e;
  float x = screen.cx, y = screen.cy;
  mread(e.key, e.code, x, y, e.command);
  screen.cx = x;
  screen.cy = y;
  if (e.command == 500) closing = true;
  if (e.redraw_flag()) K().clear({white_r, 255, 255});
  return e;
}

// The atom under the cursor of a button press, 0 for none.
int picked(const Ev& e) {
  // n goes in as the number of atoms and is read back as the atom hit, which counts only when
  // found is 1. Atoms are numbered from 1, so 0 is free to mean a miss.
  if (!e.press()) return 0;
  int n = srot.NATOMS, found = 0;
  sscreen(n, found);
  return found == 1 ? n : 0;
}

std::string lab(int atom) { return std::string(label_text(srot.LABEL[atom])); }

// Marks a pick straight on the present picture. It needs the position that redraw() stored in
// screen.at, and the mark is gone after the next drawing.
void circle_atom(int atom, float r) {
  const auto& w = screen.at[static_cast<size_t>(atom)];
  lincol(9);
  K().circle(w[0], w[1], r, false);
  K().update_target();
}

void line_between(int a, int b) {
  const auto& p = screen.at[static_cast<size_t>(a)];
  const auto& q = screen.at[static_cast<size_t>(b)];
  lincol(9);
  K().move_to(p[0], p[1]);
  K().line_to(q[0], q[1]);
  K().update_target();
}

void message(const std::string& text) { K().message(kit::Icon::Warning, kit::Buttons::Ok, text); }

void draw() {
  K().clear({white_r, 255, 255});
  redraw();
  K().update_target();
}

// The view fitted again with its orientation after the model moved.
void refit_view() {
  reset_keeping_orientation(ccpr[t9w::view_distance]);
  draw();
}

// For a changed model: it goes through update9(), where draw() merely repaints with redraw().
void refresh() {
  K().clear({white_r, 255, 255});
  update9();
  K().update_target();
}

// redraw() works this radius out again at each drawing of a model with atoms, so it follows the
// size of the discs.
float pick_radius() { return ccpr[t9w::pick_radius]; }

// The stop events of the picking commands 18, 24, 39 and 49.
bool stops(const Ev& e) {
  // The close box and a redraw event end the picking as well. The key S, the keys 258 to 265 and
  // command 56 are all turned into Stop, command 17. In the main loop the same keys and command 56
  // leave the build mode, while here they end just the picking command.
  if (closing || e.redraw_flag()) return true;
  int c = e.command;
  if (c == 311 && (e.key == 'S' || e.key == 's' || (e.key >= 258 && e.key <= 265))) c = 17;
  if (c == 56) c = 17;
  return c == 17;
}

void stop_picking() {
  K().set_item_enabled(item(17), false);
  K().status(8, " ");
  screen.cx = 12.6f;
  screen.cy = 2.0f;
}

// --- Build Options ----------------------------------------------------------------------------

enum class Options { Idle, Leave };

void library_molecule();

// Shows the dialog until an atom is built, the user gives up or build_atom9() refuses; Reopen
// brings the dialog up again. Leave makes mbuild() end the build mode, and Use Library returns it
// too, unlike the Add.Mol command, which stays in the loop.
Options build_options() {
  make_build_icons();
  for (;;) {
    auto d = K().load_dialog(build_options_dialog9);
    if (!d) return Options::Idle;
    // The choice is a position from 1 to 13 in the radio group, not a control id. A stored value
    // outside that range, such as 0, falls back to 6, tetrahedral.
    int last = ccpr_int(ccpr[ccpr_word::build_choice]);
    if (last < 1 || last > 13) last = 6;
    d->put_radio(radios[0], last);
    d->put_text(1021, last_symbol);
    const int button = d->show();
    // The typed symbol is kept before the button is looked at, so it is offered again even after a
    // Cancel. An empty field leaves the earlier symbol in place.
    const std::string symbol = d->get_text(1021);
    if (!symbol.empty()) last_symbol = symbol;
    const int choice = d->get_radio(radios[0]);
    const bool library = d->get_check(1031), leave = d->get_check(1016);
    d.reset();
    // This box is tested before the button, so it takes effect whichever button closed the dialog.
    // Use Library, tested further down, needs OK.
    if (leave) return Options::Leave;
    if (button != 1) {
      build9.dialog_pending = 0;
      return Options::Idle;
    }
    if (library) {
      library_molecule();
      return Options::Leave;
    }
    const bool first = build9.first_atom == 1;
    // An empty symbol field builds carbon, whatever last_symbol holds.
    const Built9 got = build_atom9(make_label(symbol.empty() ? "C" : symbol), choice);
    if (got == Built9::Reopen) continue;
    build9.dialog_pending = 0;
    if (got == Built9::Refused) return Options::Idle;
    view.p.fill(0.0f);
    // The first atom of an empty model has no earlier view to keep, so the view is set up here
    // before the update.
    if (first) {
      f400();
      view.number = 1;
      sf500();
    }
    // redraw() reads this word when it has to set up the view, and then keeps the orientation
    // instead of taking the default one. It is on for this one update; left on, it would also hold
    // the old orientation in later set-ups.
    ccpr[t9w::keep_orientation] = 1.0f;
    update9();
    ccpr[t9w::keep_orientation] = 0.0f;
    K().update_target();
    build9.first_atom = 0;
    return Options::Idle;
  }
}

// Set by the commands that add a molecule beside the model (Add.Mol, Use Library, Duplicate):
// molecule 1 then stays as it was.
bool added_beside = false;

// Keeps molecule 1's counts true through one pass of the build loop.
struct KeepMolecule1 {
  // The counts are taken when the object is made at the top of a pass. The destructor settles them
  // on each way out of the pass, be it continue, break or return, so a new command needs no call
  // of its own. A command that adds a molecule beside the model must set added_beside after this
  // constructor has cleared it.
  Molecule1 before = molecule1_before();
  // Cleared for each pass, so that an earlier Add.Mol or Duplicate does not affect the edit that
  // follows.
  KeepMolecule1() { added_beside = false; }
  ~KeepMolecule1() { molecule1_after(before, added_beside); }
  KeepMolecule1(const KeepMolecule1&) = delete;
  KeepMolecule1& operator=(const KeepMolecule1&) = delete;
};

// Add.Mol and Use Library: another job structure file appended beside the model.
void library_molecule() {
  added_beside = true;
  if (!ofile2()) return;
  wfile9();
  ofile9();
  K().update_target();
}

// --- The commands -----------------------------------------------------------------------------

void centroid_command() {
  // A right click ends the picking once there are two picks or more. With fewer it falls through
  // to the normal pick, so a right click on an atom then adds that atom.
  K().status(9, "Pick Atoms Rt.Click to end");
  std::vector<int> picks;
  for (;;) {
    const Ev e = next_event();
    if (closing) return;
    const int a = picked(e);
    if (e.right() && picks.size() >= 2) {
      add_centroid9(picks);
      refresh();
      return;
    }
    if (a == 0) continue;
    picks.push_back(a);
    circle_atom(a, pick_radius());
  }
}

// Waits until rm_h9() accepts an atom: a miss or a refused atom leaves the loop running. Escape
// and the close box end it with the model unchanged.
void rm_h_command() {
  K().status(9, "Pick H atom");
  for (;;) {
    const Ev e = next_event();
    if (closing) return;
    if (e.command == 311 && e.key == 27) {
      K().status(9, " ");
      return;
    }
    const int a = picked(e);
    if (a == 0 || !rm_h9(a)) continue;
    refresh();
    return;
  }
}

// Two distinct atoms picked, their labels in status part 9; false when the close box came.
bool pick_two(int& a, int& b, bool heavy_only, bool escape_ends) {
  // The first accepted click fills a and the second fills b, which ends the loop. Clicking the
  // first atom again is ignored, so on true the two differ. With escape_ends, Escape or a right
  // click also gives false; a may then already be set and must not be used.
  a = b = 0;
  while (b == 0) {
    const Ev e = next_event();
    if (closing) return false;
    if (escape_ends && ((e.command == 311 && e.key == 27) || e.right())) return false;
    const int x = picked(e);
    if (x == 0 || x == a) continue;
    if (heavy_only && is_hydrogen(srot.LABEL[x])) continue;
    (a == 0 ? a : b) = x;
    K().status(9, textio::fmt("(1X,A4)", {lab(x)}));
    circle_atom(x, pick_radius());
  }
  return true;
}

// Serves both Mk.Conn, with record true, and Add.Bond, with record false. A full connection list
// is caught before the user is asked to pick.
void bond_command(bool record) {
  if (record && static_cast<int>(connections9.size()) >= max_connections9) return;
  K().status(9, "Pick 2 Atoms");
  int a = 0, b = 0;
  if (!pick_two(a, b, false, false)) return;
  add_bond9(a, b, record);
  draw();
}

// Only the window is cleared here. With no atoms left, the next pass of mbuild() offers the first
// atom again.
void purge_command() {
  purge9();
  K().clear({white_r, 255, 255});
  K().update_target();
}

// Empties the window and, when the user agrees, resets <job>.KEY of a model without atoms.
void emptied() {
  if (K().message(kit::Icon::Question, kit::Buttons::YesNo,
                  "The model has no atoms left.\rReset the key file " + job_name() +
                      ".KEY to its two default lines?") == kit::answer_yes)
    write_default_key(job_file(".KEY"));
  K().clear({white_r, 255, 255});
}

// A miss passes atom 0 on, and the loop keeps waiting for as long as delete_non_h9() answers
// Ignored. When the last atom went, emptied() asks about the key file before the window is
// refreshed.
void delete_command() {
  K().status(9, "Pick Non-H atom");
  for (;;) {
    const Ev e = next_event();
    if (closing) return;
    const Deleted9 got = delete_non_h9(picked(e));
    if (got == Deleted9::Ignored) continue;
    if (got == Deleted9::LastAtom) emptied();
    refresh();
    return;
  }
}

void invert_command() {
  if (K().message(kit::Icon::Question, kit::Buttons::YesNo,
                  "Are You sure you want to invert the structure") != kit::answer_yes)
    return;
  invert9();
  f400();
  draw();
}

// Dialog 107: false when it was closed other than with OK; `value` the New field.
bool value_dialog(const std::string& what, float current, const std::string& format, float proposed,
                  float& value, bool any_button) {
  // If the dialog cannot be loaded, value is left untouched, so callers give it a starting value.
  // Otherwise value takes the New field even after Exit, and only the result tells the buttons
  // apart. any_button makes that result true for each way of closing.
  auto d = K().load_dialog(value_dialog9);
  if (!d) return false;
  d->put_text(1004, what);
  d->put_text(1071, textio::fmt(format, {current}));
  d->put_text(1008, textio::fmt(format, {proposed}));
  const int button = d->show();
  value = static_cast<float>(d->get_real(1008));
  return any_button || button == 1;
}

// side is an answer of bond_side9() other than 1: 0 means that there is no bond between the two
// atoms, anything else that the bond lies in a ring, where one side cannot move without the other.
void show_refusal(int side, bool plural) {
  message(side == 0 ? "Atoms not Adjacent" : plural ? "Atoms in Ring" : "Atom in Ring");
}

// Distance (2 picks) and Angle (3 picks).
void set_value_command(int needed) {
  matl(workspace.cell, gvari.cell);
  K().status(8, needed == 2 ? "A-Dist." : "A-Ang.");
  draw();
  K().status(9, needed == 2 ? "Pick 2 Atoms 2nd Moves" : "Pick 3 Atoms 3rd Moves");
  std::vector<int> picks;
  for (;;) {
    const Ev e = next_event();
    // Escape is tested before stops() and leaves at once, without the status and cursor reset of
    // stop_picking().
    if (e.command == 311 && e.key == 27) return;
    if (stops(e)) {
      stop_picking();
      return;
    }
    if (e.right()) {
      K().status(8, " ");
      draw();
      return;
    }
    const int a = picked(e);
    if (a == 0) continue;
    if (picks.size() >= 3) picks.clear();
    picks.push_back(a);
    K().status(7, lab(a));
    K().wait(50);
    circle_atom(a, pick_radius());
    // Picks are collected until there are enough: two for a distance, three for an angle.
    if (static_cast<int>(picks.size()) < needed) continue;
    const int p1 = picks[0], p2 = picks[1], p3 = needed == 3 ? picks[2] : 0;
    // dist() and angle() are given no atoms as arguments, so the picks have to be stored before
    // they are called.
    set_picks9({p1, p2});
    if (needed == 3) set_picks9({p1, p2, p3});
    // The bond tested is the one whose far side will move: first to second atom for a distance,
    // second to third for an angle. Only the answer 1 lets the edit go on.
    const int side = needed == 2 ? bond_side9(p1, p2) : bond_side9(p2, p3);
    if (side != 1) {
      show_refusal(side, false);
      draw();
      return;
    }
    float current = 0.0f;
    if (needed == 2)
      dist(current, 1);
    else
      angle(current, 1);
    // Word 52 holds a preset distance and word 53 a preset angle; below 0.001 it counts as not
    // set. With word 52 at 1.39 the New field starts at 1.390, with 0 it starts at the measured
    // distance.
    const float word = ccpr[needed == 2 ? 52 : 53];
    const float proposed = word < 0.001f ? current : word;
    const std::string what = needed == 2 ? lab(p1) + "--" + lab(p2) + " Dist."
                                         : lab(p1) + "--" + lab(p2) + "--" + lab(p3) + " Angle";
    float value = 0.0f;
    // Leaving the dialog without OK ends the command with the geometry as it was. After OK the
    // picks are emptied and the loop goes on, so several values can be set in one run.
    if (!value_dialog(what, current, "(F7.3)", proposed, value, false)) {
      draw();
      K().status(8, " ");
      return;
    }
    if (needed == 2)
      set_distance9(p1, p2, value);
    else
      set_angle9(p1, p2, p3, value);
    f400();
    draw();
    picks.clear();
  }
}

// Sets one torsion and then ends, unlike set_value_command(), which goes on to further picks.
void dihedral_command() {
  draw();
  K().status(8, "A-Dih.");
  K().status(9, "Pick 4 atoms 3-4 moves");
  std::vector<int> picks;
  while (picks.size() < 4) {
    const Ev e = next_event();
    if (closing || (e.command == 311 && e.key == 27)) return;
    const int a = picked(e);
    if (a == 0) continue;
    // The second and third picks are the ends of the bond that is turned about, so hydrogens are
    // ignored there. The first and fourth picks may be hydrogens.
    const bool middle = picks.size() == 1 || picks.size() == 2;
    if (middle && is_hydrogen(srot.LABEL[a])) continue;
    picks.push_back(a);
    K().status(7, lab(a));
    circle_atom(a, pick_radius());
  }
  const int side = bond_side9(picks[1], picks[2]);
  if (side != 1) {
    show_refusal(side, true);
    return;
  }
  set_picks9({picks[0], picks[1], picks[2], picks[3]});
  float current = 0.0f;
  dangle(current, 0);
  // Starting from the measured angle means that a dialog that could not be loaded asks for no
  // change. The result of value_dialog() is not looked at, so the New field is applied however the
  // dialog was closed.
  float value = current;
  value_dialog(lab(picks[0]) + "-" + lab(picks[1]) + "-" + lab(picks[2]) + "-" + lab(picks[3]),
               current, "(F8.3)", current, value, true);
  if (set_dihedral9(picks[0], picks[1], picks[2], picks[3], value) == Edit9::Done) refit_view();
  draw();
}

// Picks a bond between two non-hydrogen atoms and then turns one side of it step by step until
// Stop, command 43, or the close box.
void bond_rotate_command() {
  K().status(9, "Pick 2 Non-H Atoms");
  int a = 0, b = 0;
  while (b == 0) {
    const Ev e = next_event();
    if (closing || (e.command == 311 && e.key == 27) || e.right()) return;
    const int x = picked(e);
    if (x == 0 || x == a || is_hydrogen(srot.LABEL[x])) continue;
    (a == 0 ? a : b) = x;
    K().status(9, textio::fmt("(A4)", {lab(x)}));
    circle_atom(x, pick_radius());
  }
  const int side = bond_side9(a, b);
  if (side != 1) {
    show_refusal(side, true);
    draw();
    return;
  }
  // Stop can be chosen only while the bond turns: mbuild() disables the item again on its next
  // pass.
  K().set_item_enabled(item(43), true);
  float step = -1.0f;
  for (;;) {
    // The turn comes before the wait, so one step is made at once and another after each event
    // that does not stop the loop. step is chosen anew every time: key 261 gives +1, any other
    // event -1, so the direction is not remembered.
    turn_side9(a, b, step);
    refit_view();
    const Ev e = next_event();
    if (closing || e.command == 43) return;
    step = e.command == 311 && e.key == 261 ? 1.0f : -1.0f;
  }
}

// Each pick extends the same chain: the first shows the coordinates, the second a distance, the
// third an angle and the fourth a dihedral. A right click empties the chain and the command goes
// on until a stop event.
void measure_command() {
  matl(workspace.cell, gvari.cell);
  K().status(8, "Geom");
  K().set_item_enabled(item(17), true);
  K().status(9, "Pick  Atoms");
  int n = 0;
  for (;;) {
    const Ev e = next_event();
    if (stops(e)) {
      stop_picking();
      return;
    }
    if (e.right()) {
      n = 0;
      draw();
      continue;
    }
    const int a = picked(e);
    if (a == 0) continue;
    circle_atom(a, pick_radius());
    // After four atoms the chain is full: a further pick is circled but not measured, until a
    // right click starts a new chain.
    if (n >= 4) continue;
    ++n;
    // The picks are stored from index 1 with label and coordinates, before dist(), angle() or
    // dangle() is called without atom arguments.
    gvari.atom[n] = a;
    gvari.label[n] = srot.LABEL[a];
    for (int c = 1; c <= 3; ++c) gvari.XYZP(n, c) = srot.REC(a, c);
    float v = 0.0f;
    if (n == 1) {
      K().status(9, textio::fmt("(1X,A4,3F7.3,2I4)", {lab(a), srot.REC(a, 1), srot.REC(a, 2),
                                                      srot.REC(a, 3), sdevic.CONN(a, 1), a}));
      job_log().write(textio::fmt("(1X,A11)", {"Atom Picked"}));
      job_log().write(textio::fmt("(5X,A4,1X,3(F9.5))",
                                  {lab(a), srot.REC(a, 1), srot.REC(a, 2), srot.REC(a, 3)}));
      job_log().write(" ");
    } else if (n == 2) {
      line_between(gvari.atom[1], a);
      job_log().write(textio::fmt("(1X,A20)", {"Distance Calculation"}));
      job_log().write(" " + lab(gvari.atom[1]) + " " + lab(a));
      dist(v, 1);
      Label l1 = gvari.label[1], l2 = gvari.label[2];
      const float cov = arad9(l1, 0) + arad9(l2, 0);
      // The labels are copied again, so both sums start from the same labels whatever the first
      // two calls did to their arguments. gvari.label itself is never passed on.
      l1 = gvari.label[1], l2 = gvari.label[2];
      const float vdw = arad9(l1, -2) + arad9(l2, -2);
      K().status(9, textio::fmt("(1X,A4,1X,A4,1X,F8.3,' C&Vsum',2F6.2)",
                                {lab(gvari.atom[1]), lab(a), v, cov, vdw}));
    } else if (n == 3) {
      line_between(gvari.atom[2], a);
      job_log().write(textio::fmt("(1X,A17)", {"Angle Calculation"}));
      angle(v, 1);
      K().status(9, textio::fmt("(1X,A4,1X,A4,1X,A4,1X,F9.3)",
                                {lab(gvari.atom[1]), lab(gvari.atom[2]), lab(a), v}));
    } else {
      line_between(gvari.atom[3], a);
      job_log().write(textio::fmt("(1X,A20)", {"Dihedral Calculation"}));
      dangle(v, 1);
      K().status(9, textio::fmt("(1X,A4,A4,A4,A4,F9.3)", {lab(gvari.atom[1]), lab(gvari.atom[2]),
                                                          lab(gvari.atom[3]), lab(a), v}));
    }
  }
}

void origin_command() {
  K().status(9, "Pick Origin Atom");
  for (;;) {
    const Ev e = next_event();
    if (stops(e)) {
      stop_picking();
      return;
    }
    const int a = picked(e);
    if (a == 0) continue;
    circle_atom(a, pick_radius());
    // The shift has to come before refresh(), which then draws the moved coordinates.
    origin_to_atom(a);
    // The model's origin is now the atom: the view turns about it.
    view.O = {0, 0, 0};
    refresh();
    ccpr[origin_word] = 1.0f;
    K().status(8, "Origin Reset to " + lab(a));
    K().wait(50);
    K().status(8, " ");
    return;
  }
}

// Needs no pick. As in origin_command(), the coordinates themselves move, so view.O is set to zero
// before the refresh.
void centroid_origin_command() {
  origin_to_centroid();
  view.O = {0, 0, 0};
  refresh();
  ccpr[origin_word] = 1.0f;
  K().status(8, "Origin Reset to Centroid");
  K().wait(50);
  K().status(8, " ");
}

// Takes two different hydrogens; other atoms and a second click on the same one are ignored.
void mk_bond_command() {
  K().status(9, "Pick 2 Hs");
  int h1 = 0;
  for (;;) {
    const Ev e = next_event();
    if (closing) return;
    const int x = picked(e);
    if (x == 0 || x == h1 || !is_hydrogen(srot.LABEL[x])) continue;
    // A second hydrogen with the same entry in column 2 of CONN as the first is passed over, and
    // the loop waits for another.
    if (h1 != 0 && sdevic.CONN(x, 2) == sdevic.CONN(h1, 2)) continue;
    K().status(9, textio::fmt("(A4)", {lab(x)}));
    circle_atom(x, pick_radius());
    if (h1 == 0) {
      h1 = x;
      continue;
    }
    // When mk_bond9() refuses, the command ends without a refresh and the user has to choose it
    // again.
    if (mk_bond9(h1, x)) refresh();
    return;
  }
}

void del_bond_command() {
  K().status(9, "Pick 2 Non-H Atoms");
  int a = 0, b = 0;
  if (!pick_two(a, b, true, true)) return;
  if (del_bond9(a, b) == Edit9::NotAdjacent) {
    message("Atoms not Adjacent");
    draw();
    return;
  }
  refresh();
}

// A single click is enough, and a click on no atom is ignored. If nothing is left afterwards, the
// key file question comes before the refresh.
void del_mol_command() {
  K().status(9, "Pick Atom in MOL");
  for (;;) {
    const Ev e = next_event();
    if (closing) return;
    const int a = picked(e);
    if (a == 0) continue;
    del_mol9(a);
    if (srot.NATOMS == 0) emptied();
    refresh();
    return;
  }
}

// Two loops: the outer one asks for the number of hydrogens, the inner one adds that many to each
// atom clicked. A right click goes back to the dialog, and closing that without OK ends the
// command.
void add_h_command() {
  for (;;) {
    auto d = K().load_dialog(add_h_dialog9);
    if (!d) return;
    if (d->show() != 1) {
      K().status(7, " ");
      return;
    }
    // The position in the radio group is itself the number to add: the second button gives 2.
    const int n = d->get_radio(1051);
    d.reset();
    K().status(9, "Pick Non-H atom");
    K().status(7, "Click R to end");
    for (;;) {
      const Ev e = next_event();
      if (closing) return;
      // Tested before picked(), which would take a right click on an atom as a pick.
      if (e.right()) break;
      const int a = picked(e);
      if (a == 0) continue;
      const int type = sdevic.CONN(a, 1);
      if (is_hydrogen(srot.LABEL[a]) || type == 113 || type == 240) continue;
      circle_atom(a, pick_radius());
      if (!add_h9(a, n)) continue;
      refresh();
    }
  }
}

void clear_to_mol1_command() {
  clear_to_mol1();
  // Taken after the clearing, so that the centre belongs to what is left; centre_view() needs it
  // before the drawing.
  const Vec3 centre = recentre9();
  centre_view(centre, build9.hi);
  wfile9();
  f400();
  draw();
}

void duplicate_command() {
  // Set before the work starts, because KeepMolecule1 reads the flag at the end of the pass.
  added_beside = true;
  if (!duplicate()) return;
  host::remove(job_file(".MAT"));
  f400();
  refit();
  refresh();
}

void help_command() { help9(); }

// A left press on no atom: the view turns with the drag, by the display loop's step; at its end
// the turn is written into the coordinates, so that the next refresh keeps it and Save Rotated
// Coordinates saves it.
void drag() {
  K().status(8, " ");
  K().track_pointer(true);
  float lx = screen.cx, ly = screen.cy;
  bool turned = false;
  for (;;) {
    const Ev e = next_event();
    // Pointer movement comes with command 0; any other command, and the close box, ends the drag.
    if (closing || e.command == 411 || e.command != 0) break;
    const float dx = screen.cx - lx, dy = screen.cy - ly;
    if (dx == 0.0f && dy == 0.0f) continue;
    lx = screen.cx;
    ly = screen.cy;
    // Only the direction of the movement counts, not its length, and the larger part picks the
    // axis. A move of dx 0.3 and dy -0.1 turns about axis 2 by plus one step, dx 0.1 and dy 0.3
    // about axis 1 by minus one step. Equal parts go to axis 1.
    const float step = ccpr[t9w::rot_step];
    if (std::fabs(dx) > std::fabs(dy))
      view_turn(2, dx > 0 ? step : -step);
    else
      view_turn(1, dy > 0 ? -step : step);
    turned = true;
    draw();
  }
  K().track_pointer(false);
  // A click without movement leaves the coordinates untouched.
  if (!turned) return;
  K().clear({white_r, 255, 255});
  bake_view9();
  K().update_target();
}

// Drawing first removes the mark of an earlier click. A hydrogen with a neighbour also becomes the
// place for the next atom: the pending flag opens Build Options on the next pass.
void atom_click(int a) {
  draw();
  circle_atom(a, 0.14f);
  K().status(8, lab(a));
  Vec3 V;
  xyz(a, V, 2);
  float wx = 0, wy = 0;
  pltxy(V, wx, wy);
  lincol(3);
  K().text(wx + 0.2f, wy + 0.2f, trim_end(lab(a)));
  K().update_target();
  if (!is_hydrogen(srot.LABEL[a]) || sdevic.CONN(a, conn_col::count) < 1) return;
  Placement& w = build9.work;
  // Reset first, so that nothing of an earlier placement stays in the work record. The test above
  // makes sure that neighbour 1 exists.
  w = Placement{};
  w.hydrogen = a;
  w.parent = neighbour(a, 1);
  w.parent_type = sdevic.CONN(w.parent, conn_col::type);
  build9.dialog_pending = 1;
}

// Marks the placement as one in an empty model. first_atom later tells build_options() to set up a
// new view.
void offer_first_atom() {
  build9.dialog_pending = 1;
  build9.work = Placement{};
  build9.work.flag = place_empty;
  build9.first_atom = 1;
}

void leave_build() {
  K().install_menu(menu9);
  K().install_toolbar(toolbar9);
  ccpr[origin_word] = 0.0f;
  K().status(8, " ");
}

}  // namespace

void mbuild() {
  kit::Kit& k = K();
  k.install_menu(build_menu9);
  k.install_toolbar(build_toolbar9);
  // The two Stop items start disabled; the commands that can be stopped enable them.
  for (int c : {17, 43}) k.set_item_enabled(item(c), false);
  closing = false;
  // The word is a float that holds a character code, so it is rounded before the cast: 67.0
  // becomes the letter C.
  build9_enter(static_cast<char>(std::lround(ccpr[t9w::drive_code])));
  screen.cx = screen.cy = 0.0f;
  if (srot.NATOMS > 0) refresh();
  ccpr[t9w::view_coordinates] = 0.0f;
  bool offered = false;
  for (;;) {
    const KeepMolecule1 keep;
    if (closing) break;
    // An empty model (at entry, after Purge or the last deletion) opens Build Options at once;
    // after a Cancel the next event opens it again.
    if (srot.NATOMS > 0) {
      offered = false;
    } else if (!offered) {
      offer_first_atom();
      offered = true;
    }
    if (build9.dialog_pending == 1) {
      if (build_options() == Options::Leave) break;
      // Starts a new pass, so that molecule 1's counts are settled and the test for an empty model
      // is made again before the next event.
      continue;
    }
    k.status(9, "Build Idle");
    k.set_item_enabled(item(43), false);
    const Ev e = next_event();
    // The close box is treated as the command that returns to display mode.
    int c = e.command == 500 ? 56 : e.command;
    if (e.redraw_flag()) {
      build9.dialog_pending = 0;
      draw();
      continue;
    }
    if (c == 311 && (e.key == 'S' || e.key == 's' || (e.key >= 258 && e.key <= 265))) c = 56;
    if (c == 56) break;
    if (srot.NATOMS == 0) {
      offer_first_atom();
      continue;
    }
    switch (c) {
    case 1: centroid_command(); break;
    case 2: bond_command(true); break;
    case 3: rm_h_command(); break;
    case 4: bond_command(false); break;
    case 5: purge_command(); break;
    case 6: help_command(); break;
    case 7: delete_command(); break;
    case 8: invert_command(); break;
    case 9: dihedral_command(); break;
    case 18: origin_command(); break;
    case 19: centroid_origin_command(); break;
    case 22:
      library_molecule();
      draw();
      break;
    case 24: set_value_command(3); break;
    case 34: refresh(); break;
    case 37: duplicate_command(); break;
    case 38: fitting(); break;
    case 39: set_value_command(2); break;
    case 40: mk_bond_command(); break;
    case 41: bond_rotate_command(); break;
    case 42: del_bond_command(); break;
    case 44: del_mol_command(); break;
    case 45: add_h_command(); break;
    case 49: measure_command(); break;
    case 62: clear_to_mol1_command(); break;
    case 63: del_conn9(); break;
    default:
      // A right press while idle also leaves the build mode. It returns from inside the switch, so
      // it has to call leave_build() itself.
      if (e.right()) {
        leave_build();
        return;
      }
      if (e.command == 311 && e.key == kit::button_left) {
        const int a = picked(e);
        if (a > 0)
          atom_click(a);
        else
          drag();
      }
    }
  }
  leave_build();
}

void start_build_mode9() {
  kit::Kit& k = K();
  ccpr[t9w::bgl_written] = 0.0f;
  k.status(9, "Build Mode Idle");
  ccpr[t9w::not_c1] = 0.0f;
  wpgsb();
  // An empty model has no view to keep (and its file no reason to be written).
  if (srot.NATOMS > 0) bake_view9();
  mbuild();
  ccpr[t9w::dyn_delete] = 1.0f;
}

void help9() {
  const std::string page = host::map_path("c:\\vurnel\\help\\tavrek.html");
  const std::vector<std::string> argv = host::host_program("html_viewer", page);
  host::RunOptions o;
  // The viewer runs on its own and the build loop goes on at once. The warning appears when no
  // program is named or when it does not start.
  o.wait = false;
  if (argv.empty() || !kit::the().run(argv, o).started)
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                       "No HTML viewer was found.\rName one in vurnel/PALDIR/hostprogs.def.\r" +
                           page);
}

// Inside this function the using declaration hides the id helper of the same name. A bare item()
// therefore makes a menu entry, and ::item() gives the id of a command.
void register_build_resources9() {
  using kit::item;
  using kit::popup;
  using kit::separator;
  // clang-format off
  kit::add_menu(build_menu9, {
      item(::item(5), "Purge"),
      popup("Bonds", {item(::item(40), "Mk.Bond"), separator(),
                      item(::item(42), "Del.Bond"), separator(),
                      item(::item(4), "Add.Bond"), separator(),
                      item(::item(2), "Mk.Conn"), separator(),
                      item(::item(63), "Del.Conn")}),
      popup("Molecules", {item(::item(44), "Del.Mol"), item(::item(22), "Add.Mol"),
                          item(::item(38), "Fitting"), item(::item(62), "Clear to Mol. 1")}),
      popup("Alter Geometry", {item(::item(39), "Distance"), item(::item(24), "Angle"),
                               item(::item(9), "Dihedral"), item(::item(8), "Invert")}),
      item(::item(3), "Rm.H"),
      item(::item(45), "Add.H"),
      item(::item(1), "C.Centroid"),
      item(::item(37), "Duplicate"),
      item(::item(6), "&Help"),
  });
  // Move Origin to Centroid is item 41019, which the event getter gives as command 19.
  static const TipButton buttons[] = {
      {::item(56), "Disp", "Return to Display Mode"}, {0, "", ""},
      {::item(7), "Del", "Delete Non-H atom"}, {0, "", ""},
      {::item(49), "Geom", "x,y,z distance angles and dihedrals"},
      {::item(17), "Stop", "Stop Dist/Ang"}, {0, "", ""},
      {::item(41), "Rot", "Bond Rotate"}, {::item(43), "Stop", "Stop Bond Rot."}, {0, "", ""},
      {::item(18), "OrA", "Move Origin to Atom"}, {0, "", ""},
      {41019, "OrC", "Move Origin to Centroid"}, {0, "", ""},
      {::item(34), "Save", "Save Rotated Coordinates"},
  };
  // clang-format on
  add_tip_toolbar(build_toolbar9, buttons);

  // The order is that of the choices: entry choice - 1 belongs to the same entry of radios, and
  // the position is what build_atom9() receives. Both tables must be changed together.
  static const char* const geometry[13] = {
      "terminal atom",
      "linear",
      "bent",
      "trigonal planar",
      "pyramidal",
      "tetrahedral",
      "square planar",
      "trigonal bipyramid, equatorial",
      "trigonal bipyramid, axial",
      "square pyramid, apical",
      "square pyramid, basal",
      "octahedral",
      "eta-5-Cp ring",
  };
  std::vector<kit::Control> c;
  c.push_back(kit::text_field(1021, "Atom Type", 4));
  c.push_back(kit::group_box(1201, "Atom Geometry"));
  for (int choice = 1; choice <= 13; ++choice) {
    kit::Control r = kit::radio(radios[choice - 1], geometry[choice - 1], 1, 1201);
    // Choices 1 to 12 have an icon, choice 13 has none. The first seven go into the left column,
    // and choice 6 is preset, in line with the fallback in build_options().
    if (choice <= 12) r = kit::with_icon(r, build_icon_name(choice));
    r = kit::in_column(r, choice <= 7 ? 0 : 1);
    if (choice == 6) r = kit::with_value(r, "1");
    c.push_back(r);
  }
  c.push_back(kit::check_box(1031, "Use Library"));
  c.push_back(kit::check_box(1016, "Return to Display Mode"));
  c.push_back(kit::button(1, "OK", true));
  c.push_back(kit::button(2, "Cancel"));
  kit::add_dialog(build_options_dialog9, {"Build Options", std::move(c)});

  // add_h_command() uses the radio position as the number of hydrogens, so these three must stay
  // in this order.
  kit::add_dialog(add_h_dialog9, {"Add H",
                                  {
                                      kit::label(1001, "Select the Number of H to Add"),
                                      kit::with_value(kit::radio(1051, "Add 1 H", 1), "1"),
                                      kit::radio(1052, "Add 2 H", 1),
                                      kit::radio(1053, "Add 3 H", 1),
                                      kit::button(1, "OK", true),
                                      kit::button(2, "Exit"),
                                  }});
  // value_dialog() fills in the label and both fields, and reads back field 1008 alone.
  kit::add_dialog(value_dialog9, {"Set Value",
                                  {
                                      kit::label(1004, " "),
                                      kit::real_field(1071, "Current", "(F8.3)"),
                                      kit::real_field(1008, "New", "(F8.3)"),
                                      kit::button(1, "OK", true),
                                      kit::button(2, "Exit"),
                                  }});
}
