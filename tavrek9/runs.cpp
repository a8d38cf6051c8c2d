/*
 * Runs the Tinker programs on the current job and brings their results back into the model.
 * tinker_command9 and auto_anneal9 first store the drive in run_drive, which run() needs for the
 * key file. A typical command finds its program, writes the model with wfile9, calls run() and
 * then reads the listing, a result structure or trajectory frames. Structures come back through
 * take_structure with ofile9 as the reader, so the model and its derived data change together. The
 * After9 value tells the display loop how to go on.
 */
#include "tavrek9/runs.h"

#include "engine_gui/tinker_animate.h"
#include "engine_gui/tinker_dynamics.h"

#include "engines/tinker/frames.h"
#include "engines/tinker/key.h"
#include "engines/tinker/log.h"
#include "engines/tinker/run.h"
#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/joblog.h"
#include "model/units.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek9/draw.h"
#include "tavrek9/rules.h"
#include "tavrek9/session.h"
#include "tavrek9/tinker9.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>

float dynamics_pressure9 = 1.0f;

namespace {

// Words of ccpr that only these commands use.
namespace w {
// Word 2 is the "Min.RMS step" of the Setup dialog and goes into the minimiser's answers; word 19
// goes into those of VIBRATE.
constexpr int rms = 2, vibration = 19;
}

kit::Kit& K() { return kit::the(); }

// The suite drive of the command being run.
char run_drive = 'c';

int nearest(float v) { return static_cast<int>(std::lround(v)); }

void message(kit::Icon icon, const std::string& text) {
  K().message(icon, kit::Buttons::Ok, text, " ");
}

// The program of `name`; empty, with a message naming it and where it was looked for, when it
// is missing.
std::string program_of(const char* name) {
  const tinker::Programs found = tinker::find_programs();
  const std::string path = found.of(name);
  if (path.empty()) {
    // The copy is narrowed to the one program asked for, so the message does not list others that
    // may be missing too.
    tinker::Programs one = found;
    one.missing = {name};
    message(kit::Icon::Error, tinker::missing_message(one));
  }
  return path;
}

// One run: the key file's parameter line put on this tree, the answers, the program waited for.
bool run(const std::string& program, const std::string& answers) {
  const std::string job = job_name();
  std::string problem;
  // A job without a key file skips this step. A failed change of the parameter line is only a
  // warning and the run goes on, whereas answers that cannot be written end it below, since the
  // program would have nothing to read.
  if (host::exists(job_file(".KEY")) && !tinker::key_fix_drive(job, run_drive, problem))
    message(kit::Icon::Warning, "The key file was not changed: " + problem + ".");
  host::RunRecord record = tinker::run_record(job);
  tinker::prepare_run(job, record);
  // On false the user has already been told why, here or after the run, so callers simply stop or
  // carry on without a message of their own.
  if (!host::replace_file(tinker::answers_file, answers, problem)) {
    message(kit::Icon::Error, std::string(tinker::answers_file) + " could not be written: " + problem);
    return false;
  }
  K().status(9, "Calculating");
  const host::RunResult r = K().run({program}, tinker::run_options(job, record));
  // An earlier run's listing never stands for this one's.
  if (!tinker::listed(r)) {
    message(kit::Icon::Error,
            tinker::no_listing_message(program.substr(program.find_last_of('/') + 1), job));
    return false;
  }
  return true;
}

// The optimised structure of MINIMIZE or OPTIMIZE, when there is one.
void take_result() {
  const std::string result = tinker::result_file(job_name(), tinker::run_record(job_name()));
  if (result.empty()) return;
  // Word 14 is up only while the result is read, and comes down whether or not the structure was
  // taken. The result file is deleted only after it was taken; a refused one stays on disk.
  ccpr[t9w::keep_orientation] = 1.0f;
  std::string problem;
  const bool taken = take_structure(result, ofile9, problem);
  ccpr[t9w::keep_orientation] = 0.0f;
  if (taken)
    host::remove(result);
  else
    message(kit::Icon::Warning, result + " was not taken: " + problem + ". The model and " +
                                    job_file(".XYZ") + " are kept.");
}

// The trajectory of the last run: <job>.001 ... as Tinker left them, else split from what the
// run appended to <job>.arc.
void frames_of_run(long long mark) {
  // mark is the value of archive_mark from before the run; it lets split_archive leave out what
  // earlier runs put into the archive. Numbered frame files take precedence, and the archive is
  // split only when there are none.
  const std::string job = job_name();
  host::RunRecord record = tinker::run_record(job);
  if (tinker::frame_files(job, &record).empty())
    tinker::split_archive(job, mark, srot.NATOMS, &record);
}

// The frames go in either case, the .dyn file only on request. Tinker's dynamics restarts from a
// .dyn file it finds, so keeping it continues the earlier trajectory and deleting it starts
// afresh.
void clear_trajectory(bool with_dyn) {
  const std::string job = job_name();
  tinker::remove_frames(job);
  if (with_dyn) host::remove(job + ".dyn");
}

// The movie of the frames <job>.001 ... (at most 99, in name order), each saved as MV<nn>.INS.
// False when a frame did not read.
bool movie(bool anneal, bool ask_replay) {
  const host::RunRecord made = tinker::run_record(job_name());
  const std::vector<std::string> files = tinker::frame_files(job_name(), &made);
  // No frames is not a failure: the result is true, and the MV files of an earlier movie stay.
  if (files.empty()) return true;
  host::remove_matching("", "MV", ".INS");
  // An anneal uses the "Movie Delay" of the Setup dialog, word 77, which starts at 10; dynamics
  // has a fixed 25.
  const int delay = anneal ? nearest(ccpr[t9w::movie_delay]) : 25;
  ccpr[t9w::keep_orientation] = 1.0f;
  for (;;) {
    for (size_t i = 0; i < files.size(); ++i) {
      K().status(9, files[i]);
      std::string problem;
      if (!take_structure(files[i], ofile9, problem)) {
        message(kit::Icon::Error, anneal ? "Anneal Failure" : "Dynamics Failure");
        return false;
      }
      K().wait(delay);
      redraw();
      // Frames count from 1 and are padded to two digits: index 0 saves MV01 and index 9 saves
      // MV10. A replay reads the frames and saves these files again.
      const int n = static_cast<int>(i) + 1;
      winsf((n < 10 ? "MV0" : "MV") + std::to_string(n));
    }
    if (!ask_replay || K().message(kit::Icon::Question, kit::Buttons::YesNo, "Replay", " ") !=
                           kit::answer_yes)
      return true;
  }
}

const char* minimiser() { return ccpr[t9w::optimize] > 0.5f ? "OPTIMIZE" : "MINIMIZE"; }

// The model must be on disk before the program starts, and the listing is opened only after run()
// has accepted it. The structure is taken before the energy is looked at, so an undefined or
// refused energy does not undo the new coordinates.
After9 minimise() {
  if (srot.NATOMS <= 1) return After9::common_end;
  const std::string program = program_of(minimiser());
  if (program.empty()) return After9::common_end;
  wfile9();
  ccpr[t9w::not_c1] = 0.0f;
  wpgsb();
  if (!run(program, tinker::minimise_answers(job_name(), ccpr[w::rms]))) return After9::common_end;
  take_result();
  std::ifstream log(host::resolve(tinker::log_file), std::ios::binary);
  const Minimised m = read_minimise_log9(log);
  if (m.undefined) {
    message(kit::Icon::Warning, "It is better to use TavrekX for Tinker operations");
    return After9::no_redraw;
  }
  if (m.refused)
    message(kit::Icon::Warning, m.refused.message(tinker::log_file) + "; no energy is taken.");
  if (m.found) K().status(7, energy_status9(m.energy));
  return After9::common_end;
}

// Steps 1 to 3 of an anneal: false when a frame did not read.
bool anneal_run(const std::string& program, bool ask_replay) {
  wfile9();
  clear_trajectory(is_on(ccpr[t9w::dyn_delete]));
  // Has to be taken before the run, while the archive still ends where the earlier runs left it.
  const long long mark = tinker::archive_mark(job_name());
  // A run that failed gives true as well, because false is kept for a frame that did not read and
  // makes the caller leave the display loop.
  if (!run(program, tinker::anneal_answers(job_name(), tinker::anneal_settings()))) return true;
  frames_of_run(mark);
  return movie(true, ask_replay);
}

// The end of a run replayed as a movie: the display loop is left when a frame did not read;
// else the orientation and the delete switch are cleared and the movie files noted.
After9 after_movie(bool shown) {
  if (!shown) return After9::leave_loop;
  ccpr[t9w::keep_orientation] = 0.0f;
  ccpr[t9w::dyn_delete] = 0.0f;
  K().status(9, "Display Idle");
  ccpr[t9w::movie_files] = 1.0f;
  return After9::common_end;
}

After9 anneal() {
  if (srot.NATOMS <= 1) return After9::common_end;
  const std::string program = program_of("ANNEAL");
  if (program.empty()) return After9::common_end;
  return after_movie(anneal_run(program, true));
}

void date_line() {
  const std::time_t now = std::time(nullptr);
  // localtime hands out shared static storage, so its content is copied at once. Months count from
  // 0 and years from 1900, hence the additions below: tm_mon 0 prints as 1, tm_year 100 as 2000.
  const std::tm t = *std::localtime(&now);
  job_log().write(textio::list_write(
      {t.tm_mday, std::string_view("-"), t.tm_mon + 1, std::string_view("-"), t.tm_year + 1900,
       t.tm_hour, std::string_view(":"), t.tm_min, std::string_view(":"), t.tm_sec}));
}

// The result of run() is not needed: nothing is read back into the model here, and a failure has
// already been reported.
After9 analyze(const std::string& qualifier) {
  if (srot.NATOMS <= 1) return After9::common_end;
  const std::string program = program_of("ANALYZE");
  if (program.empty()) return After9::common_end;
  wfile9();
  run(program, analyze_answers9(job_name(), qualifier));
  K().status(9, "Idle");
  return After9::common_end;
}

After9 vibrate(char drive) {
  if (srot.NATOMS <= 1) return After9::common_end;
  const std::string program = program_of("VIBRATE");
  if (program.empty()) return After9::common_end;
  // Frames and the .dyn file of earlier runs go regardless of word 18, unlike in anneal and
  // dynamics.
  clear_trajectory(true);
  wfile9();
  if (!run(program, vibrate_answers9(job_name(), ccpr[w::vibration]))) return After9::common_end;
  std::ifstream log(host::resolve(tinker::log_file), std::ios::binary);
  const bool vibrations = lists_vibrations9(log);
  K().status(9, "Display Idle");
  // The animation starts only when the listing shows vibrations. It gets redraw, wfile9 and ofile9
  // as callbacks, so it can write, read and draw the model through the same paths as the commands
  // here.
  if (vibrations) {
    tinker::animate(drive, redraw, {wfile9, ofile9});
    K().status(9, "Display Idle");
  }
  return After9::common_end;
}

After9 spacefill() {
  const std::string program = program_of("spacefill");
  if (program.empty()) return After9::common_end;
  // These values hold when the dialog cannot be loaded. Otherwise the radio answer is forced into
  // 1 to 3, matching the three choices 1051 to 1053 in their order.
  int type = 1;
  float probe = 1.4f;
  if (auto d = K().load_dialog(spacefill_dialog9)) {
    d->show();
    type = std::clamp(d->get_radio(1051), 1, 3);
    probe = static_cast<float>(d->get_real(1071));
    // "Include H-atoms" (1031) is read; the answer stays "Y".
    (void)d->get_check(1031);
  }
  K().clear({255, 255, 255});
  run(program, spacefill_answers9(job_name(), type, probe));
  return After9::common_end;
}

After9 dynamics() {
  if (srot.NATOMS <= 1) return After9::common_end;
  const std::string program = program_of("DYNAMIC");
  if (program.empty()) return After9::common_end;
  wfile9();
  clear_trajectory(is_on(ccpr[t9w::dyn_delete]));
  const tinker::DynamicsSettings s = tinker::ask_dynamics(dynamics_dialog9, dynamics_pressure9);
  // Taken after the dialog is answered and before the program starts, so that frames_of_run sees
  // only what this run appends.
  const long long mark = tinker::archive_mark(job_name());
  ccpr[t9w::not_c1] = 0.0f;
  wpgsb();
  if (!run(program, tinker::dynamics_answers(job_name(), s))) return After9::common_end;
  frames_of_run(mark);
  return after_movie(movie(false, true));
}

}  // namespace

void register_runs_resources9() {
  // clang-format off
  kit::add_dialog(spacefill_dialog9, {"SPACEFILL Options", {
      kit::radio(1051, "VDW area and vol.", 1),
      kit::radio(1052, "Acc.area and Excl.vol.", 1),
      kit::radio(1053, "Cont.reent.area and vol.", 1),
      kit::with_value(kit::real_field(1071, "Probe radius (A)", "(F6.4)"), "1.4000"),
      kit::check_box(1031, "Include H-atoms"),
      kit::button(1, "OK", true),
  }});
  // clang-format on
  tinker::register_dynamics_dialog(dynamics_dialog9, 1, 1000000);
}

// A count of 1 does not start the chain, though the loop in auto_anneal9 runs on down to 1. Set to
// 3, word 74 goes 3, 2, 1, 0 and gives three cycles.
bool auto_anneal_due9() { return ccpr[t9w::anneal_auto] > 1.5f && srot.NATOMS >= 1; }

// Both programs are looked up before the first cycle, so a missing minimiser is found before any
// annealing is done. Each cycle anneals, writes the model, minimises, takes the result and needs a
// readable energy to go on.
After9 auto_anneal9(char drive) {
  run_drive = drive;
  const std::string annealer = program_of("ANNEAL");
  if (annealer.empty()) return After9::no_redraw;
  const std::string minimising = program_of(minimiser());
  if (minimising.empty()) return After9::no_redraw;
  job_log_line("Auto Anneal");
  for (int cycle = 1; ccpr[t9w::anneal_auto] > 0.5f; ++cycle) {
    date_line();
    job_log().write(textio::list_write({std::string_view("Cycle"), cycle}));
    K().status(8, textio::fmt("(I3)", {cycle}));
    if (!anneal_run(annealer, false)) return After9::leave_loop;
    ccpr[t9w::keep_orientation] = 0.0f;
    // From the second cycle on the .dyn file is therefore kept; only the first can delete it.
    ccpr[t9w::dyn_delete] = 0.0f;
    // Writes the model as the movie left it, so that the minimiser starts from the annealed
    // structure and not from the one written before the anneal.
    wfile9();
    if (!run(minimising, tinker::minimise_answers(job_name(), ccpr[w::rms]))) break;
    take_result();
    update9();
    K().status(9, " ");
    std::ifstream log(host::resolve(tinker::log_file), std::ios::binary);
    // A found flag, not a sentinel: energies below -999 kcal/mol are energies.
    const tinker::Energy e = tinker::read_energy(log);
    if (!e.found) {
      if (e.refused) message(kit::Icon::Warning, e.refused.message(tinker::log_file) + "; no energy is taken.");
      break;
    }
    K().status(9, tinker::energy_status(e.value));
    job_log().write(tinker::energy_status(e.value));
    // Counted down only after a complete cycle with an energy; the breaks above pass this line by.
    ccpr[t9w::anneal_auto] -= 1.0f;
    K().wait(200);
  }
  date_line();
  wpgsb();
  K().wait(200);
  K().status(9, " ");
  return After9::no_redraw;
}

After9 tinker_command9(int command, char drive, const std::string& qualifier) {
  // Must be set before the dispatch, because run() takes the drive from here and not from a
  // parameter.
  run_drive = drive;
  switch (command) {
  case 8: return minimise();
  case 12: return anneal();
  case 21: return analyze(qualifier);
  case 27: return vibrate(drive);
  case 28: return spacefill();
  case 30: return dynamics();
  default: return After9::common_end;
  }
}
