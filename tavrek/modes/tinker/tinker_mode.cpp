/*
 * Runs the Tinker mode: a loop that takes one event at a time and turns menu commands and keys
 * into Tinker runs, edits or changes of the view. A calculation that changes the structure saves
 * the model as drawn, writes the answers, runs the program and takes the resulting structure or
 * frames back into the model. The model, the settings in ccpr and the job's files are shared by
 * these steps, so the order of saving, clearing and reading matters. A movie frame that cannot be
 * read ends the mode; a failed run is told and leaves it running.
 */
#include "tavrek/modes/tinker/tinker_mode.h"

#include "tavrek/modes/tinker/tinker_analysis.h"

#include "engine_gui/tinker_dynamics.h"
#include "engines/tinker/frames.h"
#include "engines/tinker/key.h"
#include "engines/tinker/log.h"
#include "engines/tinker/run.h"
#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/connect.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/joblog.h"
#include "model/linep.h"
#include "model/model.h"
#include "model/mru.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/build/build_mode.h"
#include "tavrek/build/build_resources.h"
#include "tavrek/display_mode.h"
#include "tavrek/modes/engine_build.h"
#include "tavrek/modes/engine_comment.h"
#include "tavrek/modes/mopac/mopac_mode.h"
#include "tavrek/outside_programs.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"
#include "tavrek/setup_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

float dynamics_pressure = 1.0f;

namespace {

kit::Kit& K() { return kit::the(); }

// ccpr holds counts as floats; rounding turns 2.9999 into 3 where a cast would give 2.
int nearest(float v) { return static_cast<int>(std::lround(v)); }

void message(kit::Icon icon, const std::string& text) {
  K().message(icon, kit::Buttons::Ok, text, " ");
}

std::string bytes_of(const std::string& file) {
  std::string s;
  host::read_file(file, s);  // none: empty
  return s;
}

void remember_job() {
  linep.set_line(host::current_folder());
  update_mru_list(job_name(), rot.job_length);
}

}  // namespace

// True means only that the run left a listing, not that the calculation succeeded, so callers look
// into the log for what they need. The program is looked up before prepare_run is called, and one
// run record goes through prepare_run and on into the run options.
bool tinker_run(const char* name, const std::string& answers, const char* answers_file) {
  const tinker::Programs programs = tinker::find_programs();
  const std::string program = programs.of(name);
  if (program.empty()) {
    message(kit::Icon::Error, tinker::missing_message(programs));
    return false;
  }
  const std::string job = job_name();
  host::RunRecord record = tinker::run_record(job);
  tinker::prepare_run(job, record);
  std::string problem;
  if (!host::replace_file(answers_file, answers, problem)) {
    message(kit::Icon::Error, std::string(answers_file) + " could not be written: " + problem);
    return false;
  }
  K().status(9, "Calculating");
  const host::RunResult r = K().run({program}, tinker::run_options(job, record, answers_file));
  if (!tinker::listed(r)) {
    message(kit::Icon::Error, tinker::no_listing_message(name, job));
    return false;
  }
  return true;
}

// wfile comes last, so the job file holds the model as the refresh left it.
void save_drawn_model() {
  rot.axis = copy_back;
  prepare_drawing();
  update();
  wfile();
}

namespace {

bool run_program(const char* name, const std::string& answers) {
  return tinker_run(name, answers, tinker::answers_file);
}

// Takes <job>.xyz_2 when it reads; otherwise the model and the job file stay and a message says
// why.
void adopt_result() {
  const std::string result = tinker::result_file(job_name(), tinker::run_record(job_name()));
  if (result.empty()) return;
  std::string problem;
  // The result is deleted only after it was taken; a refused one stays in the folder and can be
  // looked at.
  if (take_structure(result, ofile, problem)) {
    host::remove(result);
    update();
  } else {
    message(kit::Icon::Warning, result + " was not taken: " + problem + ". The model and " +
                                    job_file(".XYZ") + " are kept.");
  }
}

tinker::Energy log_energy() {
  std::ifstream log(host::resolve(tinker::log_file), std::ios::binary);
  const tinker::Energy e = tinker::read_energy(log);
  if (e.refused) message(kit::Icon::Warning, e.refused.message(tinker::log_file) + "; no energy is taken.");
  return e;
}

void report_energy(double e) {
  K().status(9, tinker::energy_status(e));
  job_log_line(tinker::energy_log_line(e));
}

void date_line() {
  const std::time_t now = std::time(nullptr);
  // localtime returns a shared buffer, hence the copy. Its months count from 0 and its years from
  // 1900, so 0 and 100 are logged as 1 and 2000.
  const std::tm t = *std::localtime(&now);
  job_log_line(textio::list_write(
      {t.tm_mday, std::string_view("-"), t.tm_mon + 1, std::string_view("-"), t.tm_year + 1900,
       t.tm_hour, std::string_view(":"), t.tm_min, std::string_view(":"), t.tm_sec}));
}

// Old frames go in any case. The .dyn file, from which Tinker's dynamics restarts, goes only when
// the model has changed, as it then belongs to an earlier geometry. After a successful movie
// model_changed is cleared, so the next run on the same model can continue from it.
void clear_trajectory() {
  const std::string job = job_name();
  tinker::remove_frames(job);
  if (is_on(ccpr[ccpr_word::model_changed])) host::remove(job + ".dyn");
}

// The movie of the frame files. False when a frame did not read: the model and the job file are
// then at the last good frame and the mode ends.
bool replay(bool anneal, bool ask_again) {
  const host::RunRecord made = tinker::run_record(job_name());
  const std::vector<std::string> files = tinker::frame_files(job_name(), &made);
  if (files.empty()) return true;
  host::remove_matching("", "MV", ".INS");
  const int delay = nearest(ccpr[ccpr_word::movie_delay]);
  for (;;) {
    for (size_t i = 0; i < files.size(); ++i) {
      std::string problem;
      if (!take_structure(files[i], ofile, problem)) {
        if (!anneal) K().status(9, " ");
        message(kit::Icon::Error, anneal ? "Anneal Failure" : "Dynamics Failure");
        rot.slices = rot.stacks = 32;
        update();
        return false;
      }
      K().status(9, files[i]);
      // Annealing draws its frames with 8 slices and stacks and gets 32 back at the end or on
      // failure; dynamics keeps the setting while it plays.
      if (anneal) {
        K().wait(delay);
        rot.slices = rot.stacks = 8;
      } else {
        K().wait(25);
      }
      update();
      // Numbers below 10 get a zero: frame 7 is MV07, frame 12 is MV12. Each replay passes the
      // same names again.
      const int n = static_cast<int>(i) + 1;
      winsf((n < 10 ? "MV0" : "MV") + std::to_string(n));
    }
    if (anneal) {
      rot.slices = rot.stacks = 32;
      gl_draw_scene();
    }
    if (!ask_again || K().message(kit::Icon::Question, kit::Buttons::YesNo, "Replay", " ",
                                  kit::answer_yes) != kit::answer_yes)
      return true;
  }
}

const char* minimiser() { return is_on(ccpr[ccpr_word::use_optimize]) ? "OPTIMIZE" : "MINIMIZE"; }

// --- Commands -------------------------------------------------------------------------------

void minimise_command() {
  if (srot.NATOMS <= 0) return;
  save_drawn_model();
  ccpr[ccpr_word::not_c1] = 0.0f;
  wpgsb();
  if (!run_program(minimiser(),
                   tinker::minimise_answers(job_name(), ccpr[ccpr_word::rms_gradient])))
    return;
  // The minimised structure is taken before the log is judged, so it is kept even when undefined
  // parameters end the command without an energy.
  adopt_result();
  K().status(9, " ");
  {
    std::ifstream log(host::resolve(tinker::log_file), std::ios::binary);
    if (tinker::lists_undefined(log)) {
      message(kit::Icon::Warning, "Repeated use of Undefined and Optimize may work");
      return;
    }
  }
  const tinker::Energy e = log_energy();
  if (e.found) report_energy(e.value);
}

// Tells apart a run that did not happen, which only stops the annealing, from a replay that
// failed, which also ends the mode.
enum class Outcome { done, not_run, replay_failed };

// One anneal run, its new frames split and replayed.
Outcome anneal_run(bool ask_again) {
  const std::string job = job_name();
  // The mark must be taken before the run: new frames are added behind what the archive already
  // holds, and split_archive starts there.
  const long long mark = tinker::archive_mark(job);
  if (!run_program("ANNEAL", tinker::anneal_answers(job, tinker::anneal_settings())))
    return Outcome::not_run;
  host::RunRecord record = tinker::run_record(job);
  tinker::split_archive(job, mark, srot.NATOMS, &record);
  if (!replay(true, ask_again)) return Outcome::replay_failed;
  ccpr[ccpr_word::model_changed] = 0.0f;
  K().status(9, " ");
  ccpr[ccpr_word::movie_files] = 1.0f;
  return Outcome::done;
}

// False when the replay failed and the mode ends.
bool single_anneal() {
  if (srot.NATOMS <= 0) return true;
  save_drawn_model();
  clear_trajectory();
  wpgsb();
  return anneal_run(true) != Outcome::replay_failed;
}

// Counts anneal_cycles down while the log counts up: a setting of 3 gives total 4 and cycles 1, 2
// and 3, and the loop ends with the counter at 0. The counter is spent by this, so the next anneal
// command makes a single run unless it is set again. A stop on the way leaves the remaining
// number.
bool automatic_anneal() {
  if (srot.NATOMS <= 0) return true;
  const int total = nearest(ccpr[ccpr_word::anneal_cycles]) + 1;
  job_log_line(textio::list_write({std::string_view("Auto Anneal")}));
  for (;;) {
    date_line();
    const std::string cycle =
        textio::fmt("(I3)", {total - nearest(ccpr[ccpr_word::anneal_cycles])});
    K().status(8, cycle);
    job_log_line(textio::list_write(
        {std::string_view("Cycle"), total - nearest(ccpr[ccpr_word::anneal_cycles])}));
    save_drawn_model();
    clear_trajectory();
    host::remove(job_name() + ".arc");
    const Outcome anneal = anneal_run(false);
    if (anneal == Outcome::replay_failed) return false;
    if (anneal == Outcome::not_run) return true;  // already told
    // The replay left the last frame in the model, so saving now gives the minimiser that frame as
    // its start.
    save_drawn_model();
    ccpr[ccpr_word::not_c1] = 0.0f;
    wpgsb();
    K().status(8, cycle);
    if (!run_program(minimiser(),
                     tinker::minimise_answers(job_name(), ccpr[ccpr_word::rms_gradient])))
      return true;
    adopt_result();
    K().status(9, " ");
    const tinker::Energy e = log_energy();
    if (!e.found) return true;
    report_energy(e.value);
    ccpr[ccpr_word::anneal_cycles] -= 1.0f;
    if (!is_on(ccpr[ccpr_word::anneal_cycles])) {
      date_line();
      wpgsb();
      return true;
    }
  }
}

bool dynamics_command() {
  if (srot.NATOMS <= 0) return true;
  namespace w = ccpr_word;
  save_drawn_model();
  clear_trajectory();
  const tinker::DynamicsSettings s = tinker::ask_dynamics(dynamics_dialog, dynamics_pressure);
  const std::string job = job_name();
  const long long mark = tinker::archive_mark(job);
  ccpr[w::not_c1] = 0.0f;
  wpgsb();
  if (!run_program("DYNAMIC", tinker::dynamics_answers(job, s))) return true;
  // Today's DYNAMIC appends to the archive in place of numbered frames.
  host::RunRecord record = tinker::run_record(job);
  // Numbered frames written by the program itself are used as they are; the archive is split only
  // when there are none.
  if (tinker::frame_files(job, &record).empty())
    tinker::split_archive(job, mark, srot.NATOMS, &record);
  if (!replay(false, true)) return false;
  ccpr[w::model_changed] = 0.0f;
  K().status(9, " ");
  ccpr[w::movie_files] = 1.0f;
  return true;
}

void edit_command(int command) {
  const std::string job = job_name();
  if (command == 13) return open_in_editor(tinker::log_file);
  if (command == 14) return open_in_editor(job + ".KEY");
  const std::string xyz = job_file(".XYZ");
  const std::string before = bytes_of(xyz);
  open_in_editor(xyz);
  if (ofile() == 1) {
    update();
    return;
  }
  // An edit that no longer reads keeps the model; the edited text is kept aside.
  const std::string problem = ofile_problem();
  // The reason was fetched before the second ofile call, which may replace it; the edited text
  // must be read now, before the old one is put back over it.
  const std::string edited = bytes_of(xyz);
  std::string ignored;
  host::replace_file(job + "_edit.xyz", edited, ignored);
  host::replace_file(xyz, before, ignored);
  ofile();
  update();
  message(kit::Icon::Warning, xyz + " no longer reads (" + problem + "). The model is kept; " +
                                  "the edited text is in " + job + "_edit.xyz.");
}

void setup_command_here(char drive) {
  setup_dialog(drive);
  namespace w = ccpr_word;
  // Both are whole numbers held as floats, so a difference above half a unit is a real change; the
  // map is loaded only then.
  if (std::fabs(ccpr[w::colour_map] - ccpr[w::colour_map_setup]) > 0.5f) {
    ccpr[w::colour_map] = ccpr[w::colour_map_setup];
    load_colour_map();
    update();
  }
  gl_draw_scene();
  rot.atom_size = ccpr[w::atom_size];
}

// A console in the job folder with Tinker's folder on its PATH.
void dos_window_command() { engine_console(tinker::find_programs().folder()); }

void build_command() { build_from_engine_mode({.mark_entry = false}); }

void end_mode() {
  K().install_menu(display_menu);
  K().install_toolbar(display_toolbar);
  remember_job();
}

}  // namespace

// The programs are checked first, so a missing one leaves model and files untouched. An existing
// key file is kept, and one that cannot be adjusted only brings a warning: the mode is entered all
// the same.
void use_tinker() {
  const tinker::Programs programs = tinker::find_programs();
  if (!programs.all()) {
    message(kit::Icon::Warning, tinker::missing_message(programs));
    return;
  }
  // Display-only bonds never reach Tinker.
  drop_marked_bonds();
  save_drawn_model();
  if (!host::exists(job_file(".KEY"))) write_default_key(job_file(".KEY"));
  std::string problem;
  if (!tinker::key_fix_drive(job_name(), rot.drive, problem))
    message(kit::Icon::Warning, "The key file was not changed: " + problem + ".");
  tinker_mode(rot.drive);
}

// Two loops: the inner one handles events, the outer one sets up menu, toolbar and units again
// after Build, which may have changed them.
void tinker_mode(char drive) {
  int key = 0, redraw = 0, command = 0;
  for (;;) {
    // Entry, again after every Build.
    gvari.degree = 57.29578f;
    gvari.list_unit = 56;
    if (!tinker::find_programs().all()) {
      end_mode();
      return;
    }
    K().install_menu(tinker_menu);
    K().install_toolbar(tinker_toolbar);
    update();
    for (;;) {
      K().status(10, "Tinker");
      mread(key, redraw, screen.cursor_x, screen.cursor_y, command);
      const bool pressed = command == 311;
      if (pressed && (key == 'B' || key == 'b')) command = 18;
      // Rewritten at every event that mread returns, so a set flag found after build_command comes
      // from the build mode.
      ccpr[ccpr_word::leave_after_mode] = command == 500 ? 1.0f : 0.0f;
      if (redraw == 1 || redraw == 2) {
        if (redraw == 1) set_viewport();
        gl_draw_scene();
        continue;
      }
      if ((pressed && (key == 3 || key == 'R' || key == 'r')) || command == 1 || command == 500) {
        end_mode();
        return;
      }
      bool going_on = true;
      switch (command) {
      case 18:
        build_command();
        if (is_on(ccpr[ccpr_word::leave_after_mode])) {  // the window was closed in the build mode
          end_mode();
          // Set again after end_mode, so the caller still finds the request to leave.
          ccpr[ccpr_word::leave_after_mode] = 1.0f;
          return;
        }
        break;
      case 13:
      case 14:
      case 15: edit_command(command); break;
      case 17: setup_command_here(drive); break;
      case 4: engine_comment(comment_dialog, comment_field); break;
      case 8: minimise_command(); break;
      case 12:
        // The setting is a float: 1 stays below 1.5 and means a single run with the Replay
        // question, 2 or more the automatic series.
        going_on = ccpr[ccpr_word::anneal_cycles] > 1.5f ? automatic_anneal() : single_anneal();
        break;
      case 30: going_on = dynamics_command(); break;
      case 27: vibrate_command(); break;
      case 16: undefined_command(); break;
      case 2: profile_command(); break;
      case 28: spacefill_command(); break;
      case 21: analyze_command(); break;
      case 3: add_charges_command(); break;
      case 62:
        dos_window_command();
        rotate_mode(key, redraw, screen.cursor_x, screen.cursor_y, command);
        break;
      default: rotate_mode(key, redraw, screen.cursor_x, screen.cursor_y, command); break;
      }
      // Only the anneal and dynamics commands can clear going_on, after a frame that did not read.
      if (!going_on) {
        end_mode();
        return;
      }
      if (command == 18) break;  // back to Entry
    }
  }
}
