/*
 * Runs the modal ICONC command loop: mread delivers a key or menu command, and the loop either
 * opens the options dialog, starts a calculation, hands over to an editor, console or the build
 * mode, or leaves. The settings live in the global iconc_settings, which is reset on entering and
 * which the dialog replaces only with values that pass the check. iconc_run reads the same
 * settings, so they have to be stored before it is called. Commands not handled here go on to
 * rotate_mode. What the caller must know after leaving is passed through ccpr words.
 */
#include "tavrek/modes/iconc/iconc_mode.h"

#include "engines/iconc/inputc.h"
#include "engines/iconc/run.h"
#include "engines/iconc/scan.h"
#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/display_mode.h"
#include "tavrek/modes/engine_build.h"
#include "tavrek/modes/engine_comment.h"
#include "tavrek/modes/mopac/mopac_mode.h"
#include "tavrek/outside_programs.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

IconcSettings iconc_settings;

namespace {

kit::Kit& K() { return kit::the(); }
IconcSettings& S() { return iconc_settings; }

void message(const std::string& text) {
  K().message(kit::Icon::Warning, kit::Buttons::Ok, text, " ");
}

// Also called on coming back from the build mode, so that the ICONC menu is in place again. It
// deletes iconc.out, so an old listing does not outlive it.
void entry() {
  gvari.degree = 57.29578f;
  K().install_menu(iconc_menu);
  K().install_toolbar(0);
  host::remove("iconc.out");
  update();
}

void end_mode() {
  for (std::string_view f : iconc::scratch_files) host::remove(f);
  K().install_menu(display_menu);
  K().install_toolbar(display_toolbar);
  K().set_item_enabled(40017, false);
}

// NewInput: dialog 111 with its own initial values and the model's charge. True when it was left
// by any way but "Save", so that the run follows.
bool new_input() {
  namespace c = iconc_ctl;
  // Each pass loads a fresh dialog. After a refused value the user therefore starts again from the
  // dialog's presets and the stored charge, not from what was typed.
  for (;;) {
    auto d = K().load_dialog(iconc_options_dialog);
    if (!d) return false;
    d->put_int(c::charge, S().charge);
    const int button = d->show();
    // Starting from a copy of the current settings keeps the fields the dialog does not show, such
    // as run_made, and leaves the stored settings unchanged if a value is refused.
    IconcSettings s = S();
    // The lower bound of 1 makes Energy the type when the radio group reports less than 1.
    s.calc_type = std::max(1, d->get_radio(c::energy));
    s.iteration = d->get_radio(c::iteration_off) == 2;
    s.apply_scan = d->get_check(c::apply_scan);
    s.update = d->get_check(c::update);
    s.charge = d->get_int(c::charge);
    s.steps = d->get_int(c::steps);
    s.iteration_atoms = d->get_int(c::iteration_atoms);
    s.step = static_cast<float>(d->get_real(c::step));
    s.ediff = static_cast<float>(d->get_real(c::ediff));
    d.reset();
    const std::string problem = iconc_options_problem(s, srot.NATOMS);
    if (!problem.empty()) {
      message(problem);
      continue;
    }
    S() = s;
    ccpr[ccpr_word::total_charge] = static_cast<float>(S().charge);
    K().status(9, "Iconc input generated");
    S().input = true;
    return button != c::save;
  }
}

void build_command() { build_from_engine_mode({.copy_back = false}); }

// MS-DOS: a console beside the modeller with the folder of the ICONC program that iconc.def
// names (its first line less the nine characters of "iconc.exe") added to its PATH.
// False, doing nothing, without iconc.def.
bool msdos_command() {
  std::ifstream def(host::resolve(std::string(1, rot.drive) + ":\\vurnel\\PALDIR\\iconc.def"));
  if (!def) return false;
  std::string line;
  std::getline(def, line);
  textio::chop_cr(line);
  // For example, C:\iconc\iconc.exe has 18 characters, so the first 9, C:\iconc\, are kept. A line
  // of nine characters or fewer gives an empty folder. The carriage return is cut off beforehand
  // because it would spoil the count.
  const int n = textio::trimmed_length(line) - 9;
  engine_console(n > 0 ? host::map_path(line.substr(0, static_cast<size_t>(n))) : "");
  return true;
}

}  // namespace

std::string iconc_options_problem(const IconcSettings& s, int atoms) {
  if (s.steps < 1 || s.steps > iconc::max_scan_steps) return "Steps must lie within 1 and 60.";
  // The inner bound keeps the limit at 1 or more for an empty model. With 4 atoms the limit is 4,
  // with 30 it is 9. The count is checked only when iteration is on, so a stray value does no harm
  // while it is off.
  const int most = std::min(iconc::max_iteration_atoms, std::max(1, atoms));
  if (s.iteration && (s.iteration_atoms < 1 || s.iteration_atoms > most))
    return "The charge iteration atom count must lie within 1 and " + std::to_string(most) + ".";
  // Written as a negated comparison so that a value that is not a number is refused too.
  if (!(s.ediff > 0.0f)) return "Ediff must be above 0 eV.";
  return {};
}

void poll_interrupt(int& key, int& repaint) {
  key = repaint = 0;
  const kit::Event e = K().peek_event();
  if (e.kind == kit::Ev::Key) key = e.id;
  if (e.kind == kit::Ev::Expose || e.kind == kit::Ev::Resize) repaint = 1;
}

void iconc_mode() {
  if (srot.NATOMS <= 0) return;
  if (!is_on(ccpr[ccpr_word::iconc_installed])) {
    message("ICONC is not installed: vurnel/PALDIR/iconc.def, which marks it, was not found.");
    return;
  }
  // The reset comes first, since it would otherwise wipe the charge taken from the model. The ccpr
  // word is a float and is rounded to the nearest whole charge.
  S() = IconcSettings{};
  S().charge = static_cast<int>(std::lround(ccpr[ccpr_word::total_charge]));
  int key = 0, redraw = 0, command = 0;
  entry();
  for (;;) {
    K().status(10, "Iconc");
    mread(key, redraw, screen.cursor_x, screen.cursor_y, command);
    // Command 311 means that a key was pressed, with its code in key. B is then turned into
    // command 10, the same as the Build menu entry, and the R key ends the mode like command 1.
    const bool pressed = command == 311;
    if (pressed && (key == 'B' || key == 'b')) {
      command = 10;
      ccpr[ccpr_word::leave_after_mode] = 0.0f;
    } else {
      ccpr[ccpr_word::leave_after_mode] = command == 500 ? 1.0f : 0.0f;
    }
    K().status(9, " ");
    const bool end = (pressed && (key == 3 || key == 'R' || key == 'r')) || command == 1 ||
                     command == 500 || command == 3 || command == 4;
    if (redraw == 1 || redraw == 2) {
      if (redraw == 1) set_viewport();
      repaint_update();
      continue;
    }
    if (end) {
      // Plot.MO does no plotting here; it leaves the mode with this word set as a request.
      if (command == 3) ccpr[ccpr_word::iconc_plot] = 1.0f;
      end_mode();
      return;
    }
    switch (command) {
    case 10:
      build_command();
      if (is_on(ccpr[ccpr_word::leave_after_mode])) {  // the window was closed in the build mode
        end_mode();
        return;
      }
      entry();
      break;
    case 23:
      if (new_input()) iconc_run();
      break;
    case 6:
      // Once the dialog has been accepted in this visit, the run starts straight away with the
      // stored settings. Otherwise the dialog comes first, and leaving it with Save stores the
      // values without running.
      if (S().input || new_input()) iconc_run();
      break;
    case 8:
      open_in_editor(job_file(".LST"));
      update();
      break;
    case 5:
      // Until a run has been started in this visit, the command is passed to rotate_mode instead
      // of opening the engine input.
      if (!S().run_made) {
        rotate_mode(key, redraw, screen.cursor_x, screen.cursor_y, command);
        break;
      }
      open_in_editor("iconcinp.kar");
      update();
      break;
    case 7: edit_job_log(); break;
    case 9:
      if (msdos_command()) rotate_mode(key, redraw, screen.cursor_x, screen.cursor_y, command);
      break;
    case 2: engine_comment(comment_dialog, comment_field); break;
    default: rotate_mode(key, redraw, screen.cursor_x, screen.cursor_y, command); break;
    }
  }
}
