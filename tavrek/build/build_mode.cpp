/*
 * Runs a modal loop that turns clicks, keys and menu commands into edits of the shared model in
 * srot and sdevic. Each pass of build_mode refreshes colours and counts, draws, reads one event
 * and hands it to a command, which may read further events until it is finished or aborted. Picks
 * compare the cursor kept in screen with projected atom places, so the projection has to follow
 * every turn of the view. For building, a clicked hydrogen or an empty model fills the placement
 * record, and the options dialog passes it on with the user's choice.
 */
#include "tavrek/build/build_mode.h"

#include "gui/mread.h"
#include "gui/ofile2.h"
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/elements.h"
#include "model/merge.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/build/build_ops.h"
#include "tavrek/build/build_resources.h"
#include "tavrek/build/fragments.h"
#include "tavrek/build/geom_edit.h"
#include "tavrek/build/removal.h"
#include "tavrek/display_mode.h"
#include "tavrek/outside_programs.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

namespace {

constexpr int origin_moved = 45;  // ccpr word: the origin was moved by a mode

// Kept for the whole run; the element symbol and the placement are set afresh at every entry.
Label element = make_label("C");
// start_on_hydrogen or start_on_empty fills this before build_options runs, and build_options
// hands it to build_choice.
Placement placement;
PeptideTable peptides;

kit::Kit& K() { return kit::the(); }

// Key and button codes count only when command is 311. With any other command the key field is
// ignored, so a menu command cannot pass for Escape or a button.
struct Event {
  int key = 0, redraw = 0, command = 0;
  bool key_is(int code) const { return command == 311 && key == code; }
  bool escape() const { return key_is(kit::key_esc); }
  bool right() const { return key_is(kit::button_right); }
};

Event next_event() {
  // The cursor goes into the shared screen record instead of the Event, which is why
  // atom_at_cursor needs no argument and works on the latest event read.
  Event e;
  mread(e.key, e.redraw, screen.cursor_x, screen.cursor_y, e.command);
  return e;
}

// Resize and expose are served wherever an event is read; true when the event was one.
bool served_redraw(const Event& e) {
  // A resize needs the new viewport before the scene is drawn; an expose (2) needs the drawing
  // alone.
  if (e.redraw == 1) {
    set_viewport();
    gl_draw_scene();
    return true;
  }
  if (e.redraw == 2) {
    gl_draw_scene();
    return true;
  }
  return false;
}

void draw() {
  // rot.axis also carries the copy_back request of take_turned_model, so it is put to 0 before an
  // ordinary drawing.
  rot.axis = 0;
  gl_draw_scene();
}

// The drawing copy, turned by the user, becomes the model before a command changes it.
void take_turned_model() {
  // The request has to stand in rot.axis before prepare_drawing is called. Commands that pick or
  // edit call this first, so that they work on the orientation the user sees.
  rot.axis = copy_back;
  prepare_drawing();
}

void show_counts() {
  K().status(4, textio::fmt("(I4)", {srot.NATOMS}));
  K().status(6, textio::fmt("(I4)", {srot.NBONDS}));
}

void element_colours_of_model() {
  int count = 0;
  // The list and its count come first because both colour calls below depend on them. When
  // colouring by molecule is on, the element colours are still read but not applied to the atoms.
  list_elements(element_colours.list, count, srot.LABEL, srot.NATOMS);
  read_element_colours(element_colours.list, count, rot.drive, element_colours.colours);
  if (!is_on(ccpr[ccpr_word::colour_by_molecule])) colour_by_element(count);
}

// The atom under the cursor of the last mouse or key event, 0 when none lies within the pick
// threshold.
int atom_at_cursor() {
  // Projected afresh, since the view may have turned since the last pick. The count is the smaller
  // of model and drawing, and a negative one becomes 0 before the cast to size_t, where it would
  // turn into a huge length.
  project_atoms();
  const int n = std::min(srot.NATOMS, drawing.count);
  const auto count = static_cast<size_t>(std::max(n, 0));
  int atom = 0, hit = 0;
  pick_nearest_atom(n, std::span<const float>(screen.SX.v.data(), count),
                    std::span<const float>(screen.SY.v.data(), count), screen.cursor_x,
                    screen.cursor_y, screen.threshold, atom, hit);
  // The search also names a nearest atom that is beyond the threshold; only hit tells whether it
  // counts as picked.
  return hit == 1 ? atom : 0;
}

// A circle in the pick colour round the atom's place in the window, over the last frame.
void pick_marker(int atom) {
  if (atom < 1 || atom > drawing.count) return;
  const kit::Size size = K().window_size();
  // Window places run from 0 to 1 both ways, so the vertical radius is scaled by width over height
  // to look round. With r = 0.01 in a window of 1200 by 800 the aspect is 1.5: 0.01 * 1200 = 12
  // pixels across and 0.01 * 1.5 * 800 = 12 pixels up. A height of 0 gives 1 and avoids the
  // division.
  const float aspect = size.h > 0 ? static_cast<float>(size.w) / static_cast<float>(size.h) : 1.0f;
  const float r = ccpr[ccpr_word::pick_radius];
  const NumberedColour c = numbered_colour(152);
  // Both matrices are saved and replaced by the plain 0 to 1 window frame, then restored below, so
  // the next scene finds its own view. Each pop must be made in the matrix mode of its push.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluOrtho2D(0.0, 1.0, 0.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  // Without lighting the circle keeps its plain colour, and without the depth test no atom in
  // front can hide it. The pushed attributes bring both settings back.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glLineWidth(2.0f);
  glColor3ub(static_cast<GLubyte>(c.r), static_cast<GLubyte>(c.g), static_cast<GLubyte>(c.b));
  glBegin(GL_LINE_LOOP);
  for (int k = 0; k < 32; ++k) {
    const float t = static_cast<float>(k) * 6.2831853f / 32.0f;
    glVertex2f(screen.SX[atom] + r * std::cos(t), screen.SY[atom] + r * aspect * std::sin(t));
  }
  glEnd();
  glPopAttrib();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  // The swap shows the circle at once. Unlike an atom given to mark(), it is recorded nowhere and
  // is not drawn again with the scene.
  K().gl_swap();
}

// Resetting the count is enough: the old entries stay in the array, and mark() overwrites them
// from 1 on.
void clear_marked_atoms() { display.marked_count = 0; }

// --- Picking inside the commands ------------------------------------------------------------

enum class Pick { Atom, Nothing, Abort };

// One event of a picking command. Redraws are served and pick nothing; the close box always
// ends the command, Escape and the right button where the command allows. Every other event,
// menu commands included, picks at the cursor of the last mouse or key event.
Pick read_pick(int& atom, bool escape_aborts, bool right_aborts) {
  // Cleared first, so a redraw or an abort never hands back the atom of an earlier pick.
  atom = 0;
  const Event e = next_event();
  if (served_redraw(e)) return Pick::Nothing;
  if (e.command == 500) return Pick::Abort;
  if (escape_aborts && e.escape()) return Pick::Abort;
  if (right_aborts && e.right()) return Pick::Abort;
  atom = atom_at_cursor();
  return atom > 0 ? Pick::Atom : Pick::Nothing;
}

bool hydrogen(int atom) { return is_hydrogen(srot.LABEL[atom]); }

// Picks until an atom that `accept` takes; 0 when the pick was aborted.
template <class Accept>
int pick_until(bool escape_aborts, bool right_aborts, Accept accept) {
  // An atom that accept turns down is passed over without a message and the loop waits for the
  // next pick. Atoms are numbered from 1, so 0 is free to mean an abort.
  int atom = 0;
  for (;;) {
    const Pick p = read_pick(atom, escape_aborts, right_aborts);
    if (p == Pick::Abort) return 0;
    if (p == Pick::Atom && accept(atom)) return atom;
  }
}
bool any_atom(int) { return true; }

void aborted() {
  K().status(9, " ");
  clear_marked_atoms();
  draw();
}

void mark(int k, int atom) {
  // The count becomes k, so marks must be set in rising order. Marking atom 1 again drops a second
  // mark from the list.
  display.marked[k] = atom;
  display.marked_count = k;
}

// --- Commands -------------------------------------------------------------------------------

void mk_bond_command() {
  K().status(9, "Pick 2 Hs");
  const int h1 = pick_until(true, true, hydrogen);
  if (h1 == 0) return aborted();
  K().status(9, textio::fmt("(A4)", {label_text(srot.LABEL[h1])}));
  mark(1, h1);
  draw();
  // The first neighbour of a hydrogen is taken as its parent. An unbonded hydrogen gives 0, which
  // equals no atom number, so the parent test below then rules out no bonded hydrogen.
  const int p1 = sdevic.CONN(h1, conn_col::count) > 0 ? neighbour(h1, 1) : 0;
  K().status(10, "Pick 2nd H");
  // A hydrogen of the same atom gives no bond; it is passed over.
  const int h2 = pick_until(true, true, [&](int atom) {
    // If h1 = 5 and h2 = 6 both sit on atom 1, the pick of 6 is ignored; hydrogen 9 on atom 8 is
    // accepted. The count is tested first, so neighbour() is asked only about a bonded atom.
    return atom != h1 && hydrogen(atom) &&
           (sdevic.CONN(atom, conn_col::count) == 0 || neighbour(atom, 1) != p1);
  });
  if (h2 == 0) {
    K().status(10, "Build Idle");
    return aborted();
  }
  K().status(9, textio::fmt("(A4)", {label_text(srot.LABEL[h2])}));
  mark(2, h2);
  mk_bond(h1, h2);
  K().status(9, " ");
  clear_marked_atoms();
  update();
}

void del_bond_command() {
  K().status(9, "Pick 2 Non-H Atoms");
  const int a = pick_until(true, true, [](int atom) { return !hydrogen(atom); });
  if (a == 0) return aborted();
  K().status(9, textio::fmt("(A4)", {label_text(srot.LABEL[a])}));
  pick_marker(a);
  const int b = pick_until(true, true, [a](int atom) { return atom != a && !hydrogen(atom); });
  if (b == 0) return aborted();
  K().status(9, " ");
  pick_marker(b);
  // The full update is made only when del_bond reports success; otherwise the scene is just drawn
  // again.
  if (del_bond(a, b))
    update();
  else
    draw();
}

void mk_conn_command() {
  // The limit is tested before any picking, so the user does not pick two atoms for a connection
  // that would then be refused.
  if (workspace.marked_bond_count >= max_marked_bonds) {
    mk_conn(0, 0);  // refused, with the message that says why
    return;
  }
  K().status(9, "Pick 2 Atoms");
  // Neither Escape nor the right button leaves: two atoms are picked, or the close box ends it.
  const int first = pick_until(false, false, any_atom);
  if (first == 0) return aborted();
  K().status(9, label_trimmed(srot.LABEL[first]) + " 1");
  pick_marker(first);
  const int second = pick_until(false, false, [first](int atom) { return atom != first; });
  if (second == 0) return aborted();
  K().status(9, label_trimmed(srot.LABEL[second]) + " 2");
  pick_marker(second);
  mk_conn(first, second);
  update();
}

void del_mol_command() {
  K().status(9, "Pick Atom in MOL");
  // The right button does not abort here: like a left click, it picks the atom under the cursor.
  const int atom = pick_until(true, false, any_atom);
  if (atom == 0) return aborted();
  del_mol(atom);
  K().status(9, " ");
  update();
}

void rm_h_command() {
  K().status(9, "Pick H atom");
  const int atom = pick_until(true, false, hydrogen);
  if (atom == 0) return aborted();
  rm_h(atom);
  K().status(9, " ");
  update();
}

// Start Non-H atom Delete: one atom per pick until Stop Delete, Escape or the right button.
void delete_command() {
  kit::Kit& k = K();
  k.status(9, "Pick Non-H atom");
  k.status(10, "Del.");
  // The item with number 40063 arrives in the loop as command 63. It is enabled only while the
  // loop runs, and each way out is a break, so it is disabled again below.
  k.set_item_enabled(40063, true);
  for (;;) {
    // Events are read directly instead of through read_pick, which would treat the stop command 63
    // as a pick at the cursor.
    const Event e = next_event();
    if (served_redraw(e)) continue;
    if (e.right() || e.escape() || e.command == 63 || e.command == 500) break;
    // The atom may be 0 when nothing lies under the cursor. Results other than Done and LastAtom
    // change nothing here, and the loop waits for the next pick.
    const Deleted d = delete_non_h(atom_at_cursor());
    if (d == Deleted::Done) update();
    if (d == Deleted::LastAtom) {
      update();
      // The key file may hold the user's own lines: it is reset only when the user agrees.
      if (k.message(kit::Icon::Question, kit::Buttons::YesNo, reset_key_question(), " ",
                    kit::answer_no) == kit::answer_yes)
        reset_key_file();
      break;
    }
  }
  k.set_item_enabled(40063, false);
  k.status(9, " ");
  k.status(10, "Build");
}

void geom_command() {
  kit::Kit& k = K();
  take_turned_model();
  update();
  GeomSeries series;
  geom_start(series);
  k.set_item_enabled(40017, true);
  draw();
  project_atoms();
  bool cancelled = false;
  for (;;) {
    k.status(10, "Geom.");
    if (series.picks == 0) k.status(9, "Pick  Atoms");
    const Event e = next_event();
    if (e.redraw == 2) {
      gl_draw_scene();
      continue;
    }
    if (e.command == 500 || e.escape()) {
      cancelled = true;
      break;
    }
    // Unlike in the other picking loops, a resize ends this command. It is not counted as a
    // cancel, so the cursor is moved away below.
    if (e.redraw == 1) {
      set_viewport();
      break;
    }
    if (e.command == 17 || e.command == 56 || e.key_is('S') || e.key_is('s') ||
        (e.command == 311 && e.key >= 258 && e.key <= 265))
      break;
    // The right button starts the series over instead of leaving the command.
    if (e.right()) {
      geom_restart(series);
      draw();
      continue;
    }
    int key = e.key, redraw = e.redraw, command = e.command;
    const int atom = atom_at_cursor();
    if (atom == 0) {
      // R turns the view only when no atom lies under the cursor; over an atom the same key picks
      // it. After the turn the atoms are projected again because their window places have changed.
      if (e.key_is('R') || e.key_is('r')) {
        rotate_mode(key, redraw, screen.cursor_x, screen.cursor_y, command);
        project_atoms();
      }
      continue;
    }
    geom_pick(series, atom);
    draw();
  }
  k.set_item_enabled(40017, false);
  k.status(9, " ");
  if (!cancelled) {
    // Window places run from 0 to 1, so this leaves the stored cursor far outside the window.
    // After a cancel it stays where it was.
    screen.cursor_x = 12.6f;
    screen.cursor_y = 2.0f;
  }
  clear_marked_atoms();
  draw();
}

// Turns the side of atom 3 step by step: the cursor key with code 261 turns one way, any other
// key or click the other; the right button or Stop Bond Rot. ends.
void turn_bond(const BondRotation& state) {
  kit::Kit& k = K();
  k.set_item_enabled(40043, true);
  for (;;) {
    // Each step changes the model coordinates, so the drawing copy is prepared again on every pass
    // before it is shown.
    prepare_drawing();
    draw();
    const Event e = next_event();
    if (e.redraw == 1 || e.redraw == 2) {
      // Only the viewport is handled here: going on with the loop draws the scene at its head.
      if (e.redraw == 1) set_viewport();
      continue;
    }
    if (e.right() || e.command == 43 || e.command == 500) break;
    // Whatever was not sorted out above is one step, menu commands included.
    bond_turn(state, e.key_is(kit::key_left) ? 1 : -1);
  }
  k.set_item_enabled(40043, false);
  ccpr[ccpr_word::built] = 1.0f;
  clear_marked_atoms();
  update();
}

// Start Bond Rotate (mode 0) and the markings of MarkBond (modes 2 and 4).
void bond_rotate_command(int mode, BondRotation& state) {
  // The marking modes skip this block because mark_bond_command has already taken the turned model
  // and mark_bond has filled state.
  if (mode == rotate_turn) {
    take_turned_model();
    prepare_drawing();
    draw();
    update();
    project_atoms();
    bond_rotate_start(state, mode);
  }
  for (;;) {
    int atom = 0;
    const Pick p = read_pick(atom, true, true);
    if (p == Pick::Abort) {
      bond_rotate_abort(state);
      draw();
      return;
    }
    if (p != Pick::Atom) continue;
    // An ignored pick waits for another, and a picked atom is shown before the next one is asked
    // for. Turning hands over to turn_bond, which does its own clearing and update, so nothing
    // remains to be done here.
    switch (bond_rotate_pick(state, atom)) {
    case RotStep::Ignored: break;
    case RotStep::Picked: draw(); break;
    case RotStep::Turning: turn_bond(state); return;
    case RotStep::Marked:
    case RotStep::Refused:
      clear_marked_atoms();
      draw();
      return;
    }
  }
}

void mark_bond_command() {
  take_turned_model();
  prepare_drawing();
  update();
  auto d = K().load_dialog(mark_bond_dialog);
  if (!d) return;
  // The close box leaves every marking as it was.
  if (d->show() != 1) return;
  // The choice is read before the dialog is released, and the dialog is gone before atoms are
  // picked in the window.
  const int choice = d->get_radio(1051);
  d.reset();
  BondRotation state;
  if (!mark_bond(state, choice)) {
    draw();
    return;
  }
  bond_rotate_command(state.mode, state);
}

void purge_command() {
  if (!purge_allowed()) return;
  // The question appears only when purge_asks says so. Its preset answer is no, and only a yes
  // goes on.
  if (purge_asks() && K().message(kit::Icon::Question, kit::Buttons::YesNo, purge_question(), " ",
                                  kit::answer_no) != kit::answer_yes)
    return;
  purge();
  prepare_drawing();
  draw();
}

void add_mol_command() {
  update();
  const int before = srot.NATOMS;
  ccpr[ccpr_word::merge_flag] = 1.0f;
  ofile2();
  // The word is set only when the number of atoms has changed, so a file choice that brings none
  // in leaves it as it was.
  if (srot.NATOMS != before) ccpr[ccpr_word::built] = 1.0f;
  update();
}

void help_command() {
  open_html_page(host::map_path(std::string(1, rot.drive) + ":\\vurnel\\help\\tavrek.html"));
}

void total_charge_command() {
  auto d = K().load_dialog(total_charge_dialog);
  if (!d) return;
  d->put_int(1101, total_charge_start());
  // Any way out of the dialog other than button 1 leaves the stored charge alone.
  if (d->show() == 1) store_total_charge(d->get_int(1101));
}

// --- The Build Options dialog ---------------------------------------------------------------

enum class Options { Cancelled, Built, Leave, Library };

// Shows dialog 102 semi-modeless until OK or Cancel; the placement record says where to build.
Options build_options() {
  kit::Kit& k = K();
  take_turned_model();
  prepare_drawing();
  draw();
  update();
  project_atoms();
  make_build_icons();
  for (;;) {
    // Field events are switched on only while the dialog is up; each way out of this pass switches
    // them off again.
    k.dialog_field_events(true);
    auto d = k.load_dialog(build_options_dialog);
    if (!d) {
      k.dialog_field_events(false);
      return Options::Cancelled;
    }
    d->put_text(build_ctl::element, label_trimmed(element));
    d->put_int(build_ctl::charge, ccpr_int(ccpr[ccpr_word::total_charge]));
    // The last choice is offered again, except the ring and the isolated atom. A stored 0 is out
    // of range and leaves the dialog's own preset.
    const int last = ccpr_int(ccpr[ccpr_word::build_choice]);
    if (last >= 1 && last <= last_choice && last != choice_cp_ring && last != choice_isolated)
      d->put_radio(build_ctl::first_radio, last);
    d->show(kit::Dialog::Show::SemiModeless);
    int button = 0;
    while (button == 0) {
      const kit::Event e = k.wait_event();
      switch (e.kind) {
      case kit::Ev::DlgButton:
        if (e.dialog == build_options_dialog) button = e.id;
        break;
      // These are listed so that they do not reach the default case, where a mere mouse move would
      // cancel the dialog.
      case kit::Ev::DlgField:
      case kit::Ev::MouseMove:
      case kit::Ev::MouseUp: break;
      case kit::Ev::Expose: gl_draw_scene(); break;
      case kit::Ev::Resize:
        set_viewport();
        gl_draw_scene();
        break;
      // Input reaches the window only when the dialog has gone by its close box: Cancel.
      default: button = 2; break;
      }
    }
    k.dialog_field_events(false);
    if (button != 1) {
      d->hide();
      return Options::Cancelled;
    }
    const std::string text = d->get_text(build_ctl::element);
    const int choice = d->get_radio(build_ctl::first_radio);
    const bool to_display = d->get_check(build_ctl::to_display);
    const bool library = d->get_check(build_ctl::library);
    const int charge = d->get_int(build_ctl::charge);
    d->hide();
    d.reset();
    // The charge is stored before the checks below, so it is kept also when the user leaves for
    // the display or the library. If both boxes are ticked, leaving wins.
    ccpr[ccpr_word::total_charge] = static_cast<float>(charge);
    k.status(9, " ");
    // A blank Atom Type keeps the symbol of the last placement: atoms always have a label.
    if (text.find_first_not_of(' ') != std::string::npos) {
      element = make_label(text.substr(text.find_first_not_of(' ')));
      ulcase(element);
    }
    if (to_display) return Options::Leave;
    if (library) return Options::Library;
    // Noted before build_choice, which may add atoms. When the dialog has to open again, the
    // record is made anew because build_choice can have set its flag to place_normal.
    const bool on_empty = srot.NATOMS == 0;
    const Built b = build_choice(placement, element, choice);
    if (b == Built::Reopen) {
      if (on_empty) start_on_empty(placement);
      continue;
    }
    placement.flag = place_normal;
    if (b == Built::Done) {
      element_colours_of_model();
      update();
      return Options::Built;
    }
    return Options::Cancelled;
  }
}

void load_library_molecule() {
  // The flags are set before the file is chosen. Both callers leave the build mode right after
  // this function.
  ccpr[ccpr_word::built] = 1.0f;
  ccpr[ccpr_word::merge_flag] = 1.0f;
  ofile2();
  update();
  element_colours_of_model();
  show_counts();
}

void end_mode() {
  kit::Kit& k = K();
  k.install_menu(display_menu);
  k.install_toolbar(display_toolbar);
  k.set_item_enabled(40017, false);
  k.status(9, " ");
  ccpr[origin_moved] = 0.0f;
}

}  // namespace

void build_mode() {
  kit::Kit& k = K();
  gvari.degree = 57.29578f;
  // The drive letter is kept as a character code in a float: 67.0 gives 'C'. Codes up to 32, the
  // blank, leave rot.drive unchanged.
  if (ccpr[ccpr_word::drive_code] > 32.0f)
    rot.drive = static_cast<char>(std::lround(ccpr[ccpr_word::drive_code]));
  gvari.list_unit = 56;
  amino_names(peptides);
  screen.threshold = ccpr[ccpr_word::pick_threshold];
  element = make_label("C");
  placement = Placement{};
  ccpr[ccpr_word::pick_radius] = 0.01f;

  for (;;) {
    // Loop head.
    screen.threshold = ccpr[ccpr_word::pick_threshold];
    element_colours_of_model();
    show_counts();
    k.status(2, job_name());
    k.status(10, "Build Idle");
    k.status(9, srot.NATOMS == 0 ? "Click Screen" : " ");
    k.set_item_enabled(40043, false);
    draw();
    Event e = next_event();

    // R and the close box both become command 56, which leaves the mode; the word leave_after_mode
    // tells the caller which it was. Every other event clears it, so the last event decides.
    if (e.key_is('R') || e.key_is('r')) {
      e.command = 56;
      ccpr[ccpr_word::leave_after_mode] = 0.0f;
    } else if (e.command == 500) {
      e.command = 56;
      ccpr[ccpr_word::leave_after_mode] = 1.0f;
    } else {
      ccpr[ccpr_word::leave_after_mode] = 0.0f;
    }
    if (served_redraw(e)) continue;
    if (e.command == 56) break;
    // Tested before the empty-model branch, which would otherwise open the options dialog instead
    // of adding a molecule.
    if (e.command == 22) {
      add_mol_command();
      continue;
    }
    // On an empty model any event that gets this far opens the dialog. With merge_flag on, it goes
    // to the commands below instead.
    if (srot.NATOMS == 0 && !is_on(ccpr[ccpr_word::merge_flag])) {
      start_on_empty(placement);
      const Options o = build_options();
      if (o == Options::Leave) break;
      if (o == Options::Library) {
        load_library_molecule();
        break;
      }
      continue;
    }
    // A break inside the switch leaves only the switch, so this flag tells whether the pass is
    // over.
    bool handled = true;
    switch (e.command) {
    case 6: help_command(); break;
    case 82: total_charge_command(); break;
    case 40:
      take_turned_model();
      update();
      mk_bond_command();
      break;
    case 15: purge_command(); break;
    case 5:
      take_turned_model();
      update();
      rm_h_command();
      break;
    case 7:
      take_turned_model();
      update();
      delete_command();
      break;
    case 44:
      take_turned_model();
      update();
      del_mol_command();
      break;
    case 49: geom_command(); break;
    case 26: mark_bond_command(); break;
    case 41: {
      BondRotation state;
      bond_rotate_command(rotate_turn, state);
      break;
    }
    case 42:
      take_turned_model();
      update();
      del_bond_command();
      break;
    case 24:
      take_turned_model();
      update();
      mk_conn_command();
      break;
    case 25:
      take_turned_model();
      update();
      rm_conn();
      update();
      break;
    case 77:
      take_turned_model();
      update();
      if (d2h()) ccpr[ccpr_word::built] = 1.0f;
      update();
      break;
    case 8:
      take_turned_model();
      update();
      rm_cent();
      update();
      break;
    default: handled = false;
    }
    if (handled) continue;
    if (e.right()) break;
    if (e.key_is(kit::button_left)) {
      const int atom = atom_at_cursor();
      if (atom == 0) {
        // The press itself starts the drag: the model turns until the button is released.
        rotating = 1;
        k.track_pointer(true);
        rotate_mode(e.key, e.redraw, screen.cursor_x, screen.cursor_y, e.command);
        // The turn has moved the atoms in the window, so they are projected again before the next
        // pick.
        project_atoms();
        continue;
      }
      pick_marker(atom);
      k.status(9, label_trimmed(srot.LABEL[atom]) + " Selected");
      // The dialog opens only for a hydrogen with a parent. start_on_hydrogen fills the placement,
      // or tells the user why it cannot.
      if (!hydrogen(atom) || !start_on_hydrogen(placement, atom)) continue;
      const Options o = build_options();
      if (o == Options::Leave) break;
      if (o == Options::Library) {
        load_library_molecule();
        break;
      }
      continue;
    }
    project_atoms();
  }
  // The loop is left by break alone, so the display menu and toolbar come back on every way out.
  end_mode();
}
