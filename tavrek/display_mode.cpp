#include "tavrek/display_mode.h"

#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/formula_weight.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/linep.h"
#include "model/model.h"
#include "model/mru.h"
#include "model/names.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/handover_requests.h"
#include "tavrek/hardcopy.h"
#include "tavrek/job_commands.h"
#include "tavrek/lewis_cmd.h"
#include "tavrek/outside_programs.h"
#include "tavrek/point_group.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"
#include "tavrek/setup_dialog.h"
#include "tavrek/update_check.h"

#include <algorithm>
#include <cmath>
#include <span>

ModeEntries mode_entries;

namespace {

// What a command needs before it can run in this program.
const std::function<void()>* mode_of(int command) {
  switch (command) {
  case 3: return &mode_entries.build;
  case 13: return &mode_entries.tinker;
  case 14: return &mode_entries.mopac;
  case 15: return &mode_entries.firefly;
  case 52: return &mode_entries.iconc;
  case 85: return &mode_entries.orca;
  default: return nullptr;
  }
}

// Commands of the display mode that this program carries out.
bool built(int command) {
  if (command >= 67 && command <= 76) return true;  // recent jobs
  switch (command) {
  case 2:   // Tutorial
  case 4:   // Setup
  case 5:   // Open existing Job
  case 6:   // Help
  case 7:   // Save Current Job As
  case 9:   // Step-1
  case 10:  // Step-2
  case 11:  // Step-5
  case 12:  // ptest in scratch dir
  case 20:  // Exit
  case 26:  // Current Job is ..
  case 29:  // Align to PG symm. ops
  case 31:  // Point Group
  case 32:  // Check for Updates
  case 39:  // Z+
  case 40:  // Switch to Tavrek-9
  case 41:  // Z-
  case 42:  // Zrst
  case 44:  // UniqueNames
  case 45:  // Edit.GEO
  case 60:  // Redraw screen
  case 64:  // Hardcopy & Print
  case 65:  // Run Vixo
  case 78:  // Convert Units
  case 80:  // Write Z-matrix fhz
  case 81:  // Lewis and OS analysis
  case 83:  // Periodic Table Allen EN
  case 84:  // Start MultiWFN
  case 86:  // Open DOS Window
    return true;
  default: return false;
  }
}

void show_counts() {
  kit::Kit& k = kit::the();
  k.status(4, textio::fmt("(I4)", {srot.NATOMS}));
  k.status(6, textio::fmt("(I4)", {srot.NBONDS}));
}

// A resize stands for the exposes that came with it (the kit merges them), so the picked
// positions follow the new size as well.
void resize() { viewport_project_draw(); }

// Turns the drawing copy by one step about an axis and draws it.
void turn(int axis, float sign) {
  rot.axis = axis;
  rot.sign = sign;
  gl_draw_scene();
}

// A cursor key as an axis and a sign; false for any other key.
bool key_turn(int key, int& axis, float& sign) {
  switch (key) {
  case kit::key_up: axis = 3, sign = -1.0f; return true;
  case kit::key_down: axis = 3, sign = 1.0f; return true;
  case kit::key_right: axis = 2, sign = 1.0f; return true;
  case kit::key_left: axis = 2, sign = -1.0f; return true;
  case kit::key_page_up: axis = 1, sign = 1.0f; return true;
  case kit::key_page_down: axis = 1, sign = -1.0f; return true;
  default: return false;
  }
}

// Our HTML pages beside the programs, opened with the host's viewer without waiting.
void open_page(const char* page) {
  open_html_page(host::map_path(std::string(1, rot.drive) + ":\\vurnel\\help\\" + page));
}

void current_job() {
  kit::the().message(kit::Icon::Info, kit::Buttons::Ok,
                     job_name() + "  in  " + host::current_folder());
}

// Menu 30001 and toolbar 30101 with the commands that cannot run disabled; called when the
// display mode starts and whenever a mode has installed them again.
void disable_unavailable() {
  for (int command = 1; command <= 86; ++command)
    if (!command_available(command)) kit::the().set_item_enabled(40000 + command, false);
}

void atom_type_list_step() {
  if (is_on(ccpr[ccpr_word::write_aty])) write_aty();
}

void copy_back_and_update() {
  rot.axis = copy_back;
  prepare_drawing();
  update();
}

void remember_job() {
  linep.set_line(host::current_folder());
  update_mru_list(job_name(), rot.job_length);
}

// Use Mopac: a plot request turns the command into 500 (exit path A). True when the mode was
// left with the close box.
bool use_mopac(int& command) {
  copy_back_and_update();
  ccpr[ccpr_word::plot_orbital] = 0.0f;
  mode_entries.mopac();
  disable_unavailable();
  if (is_on(ccpr[ccpr_word::to_vixo_plot])) command = 500;
  atom_type_list_step();
  return is_on(ccpr[ccpr_word::leave_after_mode]);
}

// Use Iconc: its orbital-plot request turns the command into 14, carried out once.
bool use_iconc(int& command) {
  copy_back_and_update();
  mode_entries.iconc();
  disable_unavailable();
  remember_job();
  prepare_drawing();
  update();
  if (is_on(ccpr[ccpr_word::iconc_plot])) {
    ccpr[ccpr_word::iconc_plot] = 0.0f;
    command = 14;
  }
  atom_type_list_step();
  return is_on(ccpr[ccpr_word::leave_after_mode]);
}

// UniqueNames: relabel the model in the orientation on the screen, store it, and report the
// element formula and its weight in the job log.
void unique_names_command() {
  copy_back_and_update();
  FormulaTable table;
  unique_names(table);
  wfile();
  update();
  formula_order(table);
  report_formula(table);
  upper_symbols(table);
  const auto n = static_cast<size_t>(table.n);
  formula_weight(std::span<const int>(table.count.v.data(), n),
                 std::span<const Symbol2>(table.sym.v.data(), n), -1.0f);
}

// Another job replaced the model: the symmetrised coordinates of the last point group belong
// to the one before.
void new_job() { forget_point_group(); }

void exit_path_a() {
  drop_marked_bonds();
  rot.axis = copy_back;
  prepare_drawing();
  update();
  srot.cont = 0;
  if (ccpr[ccpr_word::bgl_written] < 0.5f) {
    write_bgl();
    ccpr[ccpr_word::bgl_written] = 1.0f;
  }
}

void leave() {
  // Whatever ends the program, the shut-down saves the job and the successors get it without
  // the connections made for display only.
  drop_marked_bonds();
  int answer = 0;
  if (is_on(ccpr[ccpr_word::movie_files]))
    answer = kit::the().message(kit::Icon::Question, kit::Buttons::YesNo, "Delete movie files", " ",
                                kit::answer_no) == kit::answer_yes
                 ? 1
                 : 0;
  wipef(job_name(), ccpr_int(ccpr[ccpr_word::delete_dyn_files]), answer);
}

}  // namespace

bool command_available(int command) {
  if (const auto* mode = mode_of(command)) return static_cast<bool>(*mode);
  return built(command);
}

std::string folder_shown(const std::string& folder) {
  std::string f = folder;
  while (!f.empty() && f.back() == ' ') f.pop_back();
  if (f.size() <= 34) return f;
  return f.substr(0, 16) + "/../" + f.substr(f.size() - 17);
}

float zoomed(int command, float zoom) {
  if (command == 39) return std::min(3.8f, zoom + 0.1f);
  if (command == 41) return std::max(0.2f, zoom - 0.1f);
  return 1.0f;
}

void display_mode(float& cursor_x, float& cursor_y, int release, char& drive, std::string& folder,
                  char instance) {
  kit::Kit& k = kit::the();
  disable_unavailable();
  colour_atoms();
  // The refresh draws the frame itself; drawing before it would show the same picture twice.
  // The window's first exposes, and any others already queued, are served by this frame.
  k.settle_redraws();
  if (rotating == 0)
    update();
  else
    gl_draw_scene();
  show_counts();
  rot.axis = 0;

  float px = 0.0f, py = 0.0f;
  int key = 0, redraw = 0, command = 0;
  for (;;) {
    // Loop head.
    k.status(10, "Display Idle");
    k.status(2, job_name() + " " + instance);
    k.status(9, folder_shown(folder));
    if (is_on(ccpr[ccpr_word::mopac_return]) && !is_on(ccpr[ccpr_word::to_vixo_plot]) &&
        mode_entries.mopac) {
      rot.axis = copy_back;
      prepare_drawing();
      mode_entries.mopac();
      if (is_on(ccpr[ccpr_word::to_vixo_plot]) || is_on(ccpr[ccpr_word::leave_after_mode])) {
        exit_path_a();
        break;
      }
    }
    mread(key, redraw, cursor_x, cursor_y, command);

    // Letter keys, either case.
    bool redraw_key = false;
    if (key > 0 && key < 256) {
      switch (key & ~32) {
      case 'R':
        gl_draw_scene();
        redraw_key = true;
        break;
      case 'B': command = 3; break;
      case 'T': command = 13; break;
      case 'M': command = 14; break;
      case 'I': command = 52; break;
      case 'F': command = 15; break;
      default: break;
      }
    }
    if (!redraw_key) {
      rot.slices = rot.stacks = 32;
      if (redraw == 1) {
        resize();
        continue;
      }
      if (redraw == 2) {
        repaint_update();  // draws the frame once, after the refresh
        continue;
      }
      if (command == 5) {
        if (open_job(drive, folder, instance)) new_job();
        continue;
      }
      if (command >= 67 && command <= 76) {
        if (recent_job(command - 66, folder, instance)) new_job();
        continue;
      }
      if (command == 7 && !save_job_as(folder, instance)) continue;
      if (command == 45) {
        edit_job_log();
        continue;
      }
      if (command == 80) {
        zmatrix_command();
        continue;
      }
      if (command == 52 && command_available(52) && use_iconc(command)) {
        exit_path_a();
        break;
      }
      if (command == 14 && command_available(14) && use_mopac(command)) {
        exit_path_a();
        break;
      }
    }
    if (command == 500) {
      exit_path_a();
      break;
    }
    if (command == 411) {
      rotating = 0;
      k.track_pointer(false);
      rot.axis = 0;
      rot.slices = rot.stacks = 32;
      gl_draw_scene();
      continue;
    }
    rot.sign = 0.0f;

    // Dragging: one step per event about the axis of the larger movement.
    if (rotating == 1) {
      k.status(10, "Rotating");
      rot.slices = rot.stacks = 8;
      const float dx = std::fabs(cursor_x - px), dy = std::fabs(cursor_y - py);
      const bool moved = dx > 0.0f || dy > 0.0f;
      const bool x_grew = cursor_x > px, y_grew = cursor_y > py;
      px = cursor_x;
      py = cursor_y;
      if (moved) {
        if (dx > dy)
          turn(2, x_grew ? 1.0f : -1.0f);
        else
          turn(1, y_grew ? -1.0f : 1.0f);
        continue;
      }
    }
    if (command == 311) {
      if (rotating == 0) {
        px = cursor_x;
        py = cursor_y;
      }
      rotating = 1;
      k.track_pointer(true);
    }
    int axis = 0;
    float sign = 0.0f;
    if (key_turn(key, axis, sign)) {
      turn(axis, sign);
      continue;
    }
    if (command == 311) continue;
    if (command == 60) {
      rot.axis = copy_back;
      prepare_drawing();
      update();
    }
    rot.axis = 0;
    if (command == 12) {
      scratch_job(folder, instance);
      new_job();
      continue;
    }
    if (command == 78) units_command();
    if (command == 40 || command == 65) request_successor(command);
    if (command == 20) srot.cont = 0;
    if (command == 39 || command == 41 || command == 42 || command == 60) {
      rot.zoom = zoomed(command, rot.zoom);
      gl_draw_scene();
      continue;
    }
    if (command == 64) {
      hard_copy();
      continue;
    }
    if (command == 44) {
      if (srot.NATOMS == 0) continue;
      unique_names_command();
    }
    if (command == 3 && command_available(3)) {
      rot.axis = copy_back;
      prepare_drawing();
      update();
      ccpr[ccpr_word::bgl_written] = 0.0f;
      k.install_menu(30003);
      k.install_toolbar(30103);
      k.status(10, "Build Idle");
      for (int id : {40017, 40043, 40063}) k.set_item_enabled(id, false);
      ccpr[ccpr_word::not_c1] = 0.0f;
      project_atoms();
      wpgsb();
      mode_entries.build();
      disable_unavailable();
      for (int m = 1; m <= 5; ++m) display.marked[m] = 0;
      display.marked_count = 0;
      remember_job();
      if (is_on(ccpr[ccpr_word::built])) {
        host::remove(job_file("_spn.log"));
        ccpr[ccpr_word::built] = 0.0f;
      }
      ccpr[ccpr_word::model_changed] = 1.0f;
      if (is_on(ccpr[ccpr_word::leave_after_mode])) {
        exit_path_a();
        break;
      }
      continue;
    }
    if (command == 4) {
      setup_command(drive);
      continue;
    }
    if (command == 9) rot.step = 1.0f;
    if (command == 10) rot.step = 2.0f;
    if (command == 11) {
      rot.step = 5.0f;
      ccpr[ccpr_word::rot_step] = 5.0f;
    } else {
      ccpr[ccpr_word::rot_step] = rot.step;
      if (command == 6) open_page("tavrek.html");
      if (command == 2) open_page("tutorial.html");
      if (command == 32) {
        check_for_updates(release, [&](const std::string& question) {
          return k.message(kit::Icon::Question, kit::Buttons::YesNo, question, " ",
                           kit::answer_no) == kit::answer_yes;
        });
        // Going for the download ends the program; the page gets a moment to come up.
        if (srot.cont == 0) k.wait(300);
      }
    }
    if (srot.cont == 0) break;
    switch (command) {
    case 26: current_job(); continue;
    case 83: periodic_table_command(); continue;
    case 86: console_command(); continue;
    case 84: multiwfn_command(); continue;
    case 81: lewis_and_os(instance); continue;
    case 29: align_command(); break;
    case 31:
      if (srot.NATOMS > 2) point_group_command();
      break;
    default: break;
    }
    if (command == 13 && command_available(13)) {
      // The entry drops the display-only bonds and saves the model once Tinker is found.
      mode_entries.tinker();
      disable_unavailable();
      if (is_on(ccpr[ccpr_word::leave_after_mode])) {
        exit_path_a();
        break;
      }
      continue;
    }
    if (command == 15 && command_available(15)) {
      copy_back_and_update();
      mode_entries.firefly();
      disable_unavailable();
      rot.slices = rot.stacks = 32;
      remember_job();
      atom_type_list_step();
      gl_draw_scene();
      if (is_on(ccpr[ccpr_word::leave_after_mode])) {
        exit_path_a();
        break;
      }
    }
    if (command == 85 && command_available(85)) {
      // The entry asks for the copy-back itself once the engine is found, and takes orca1.pdb
      // after the mode.
      mode_entries.orca();
      k.install_menu(display_menu);
      k.install_toolbar(display_toolbar);
      k.set_item_enabled(40017, false);
      disable_unavailable();
      continue;
    }
    ccpr[ccpr_word::model_changed] = 1.0f;
    if (srot.cont <= 0) break;
    gl_draw_scene();
  }
  leave();
}
