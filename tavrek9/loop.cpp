/*
 * Runs the interactive display: a loop waits for an event, reduces it to a command number, carries
 * that out and draws the model again. A stage number set during each pass decides how much drawing
 * work the next pass repeats. Commands act on the shared model and on the ccpr words, some of
 * which are requests that a later step picks up, such as a view reset. Point Group has to run
 * before Align, since it records the coordinate file and sets the word that Align tests. Setting
 * srot.cont to 0 ends the loop by way of leave, whereas some commands return directly.
 */
#include "tavrek9/loop.h"

#include "gui/lincol.h"
#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/joblog.h"
#include "model/model.h"
#include "model/symmol_out.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"
#include "tavrek9/build_mode9.h"
#include "tavrek9/draw.h"
#include "tavrek9/moves.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/runs.h"
#include "tavrek9/session.h"
#include "tavrek9/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

Session9 session9;

namespace {

const std::vector<int> status_widths = {400, 1200, 620, 1200, 620, 1200, 1000, 600, 3000, 2000};

void restore_status_bar() {
  kit::Kit& k = kit::the();
  k.status_parts(status_widths);
  k.status(1, "Job");
  k.status(3, "Atoms");
  k.status(5, "Bonds");
}

// Waits until the editor ends, so a caller can read the edited file straight afterwards. Without
// an editor it returns at once and the caller carries on with the file as it is.
void edit(const std::string& file) {
  std::vector<std::string> argv = host::host_program("editor", host::current_folder() + "/" + file);
  if (argv.empty()) {
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                       "No text editor was found.\rName one in vurnel/PALDIR/hostprogs.def.");
    return;
  }
  host::RunOptions o;
  o.wait = true;
  o.end_with_caller = false;  // the user's own window: our end does not close it
  kit::the().run(argv, o);
  restore_status_bar();
}

// A terminal in the job folder with the Tinker programs on its PATH.
void console() {
  const std::vector<std::string> argv = host::host_program("terminal", host::current_folder());
  if (argv.empty()) {
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                       "No terminal program was found.\rName one in vurnel/PALDIR/hostprogs.def.");
    return;
  }
  const char* old = std::getenv("PATH");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  const std::string tovb = host::map_path(std::string(1, session9.drive) + ":\\tovb");
  // The terminal inherits the environment at its start, so PATH is changed only around the launch.
  // The extra folder goes last, which lets programs of the same name found earlier on PATH win.
  setenv("PATH", (saved.empty() ? tovb : saved + ":" + tovb).c_str(), 1);
  host::RunOptions o;
  o.wait = false;
  kit::the().run(argv, o);
  setenv("PATH", saved.c_str(), 1);
}

// The engine is looked up first, so no input file is written when it is missing. The program runs
// on its own while the display continues.
void render() {
  const std::string d(1, session9.drive);
  const host::EngineLookup found = host::find_engine({d + ":\\vurnel\\bin\\rastep.exe"}, "rastep", {"rastep"});
  if (found.command.empty()) {
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok, host::engine_missing("rastep", found));
    return;
  }
  write_rat();
  std::vector<std::string> argv = found.command;
  for (const std::string& a : {job_name().substr(0, 231), d + ":", std::string("AUTO"), std::string("EX")})
    argv.push_back(a);
  host::RunOptions o;
  o.wait = false;
  kit::the().run(argv, o);
}

// Models of one or two atoms are ignored. SYMMETRZ.OUT is left in place at the end because align
// reads it later; the other outputs are removed after use.
void point_group() {
  if (srot.NATOMS <= 2) return;
  kit::Kit& k = kit::the();
  // The previous run's files go, and only what this run writes is read.
  host::RunRecord record(host::current_folder(), "symmol");
  // Cleared before the run, so a failed run leaves no record that align could mistake for a
  // current result.
  record.clear();
  wfile9();
  k.status(9, "Calculating");
  host::RunOptions o;
  o.wait = true;
  o.stdout_file = "SYMMOL.ERR";
  o.stderr_to_stdout = true;
  o.folder = host::current_folder();
  o.own_folder = true;
  o.record = &record;
  const host::RunResult r =
      k.run({host::map_path(std::string(1, session9.drive) + ":\\vurnel\\bin\\SYMMOL.EXE")}, o);
  // What is read is this run's, also when the program wrote it over an earlier file in place.
  for (const char* f : {"SYMMOL.OUT", "SYMMETRZ.OUT", "SYMMOL.LST"})
    if (r.wrote(f)) record.add(f);
  host::remove("SYMMOL.ERR");
  std::string line, symbol;
  float value = 0;
  if (record.has("SYMMOL.OUT") && symmol_result_line(line) &&
      read_symmol_line(line, symbol, value)) {
    float v = std::fabs(value);
    // Only the size of the value is shown, and above 0.91 it appears as 0.9: 0.95 is displayed as
    // .9000. Five columns with four decimals have no room for 1.0000.
    if (v > 0.91f) v = 0.9f;
    k.status(7, symbol.substr(0, 4));
    k.status(8, textio::fmt("(F5.4)", {v}));
    // Opens the way for align only when the group found is not C1.
    ccpr[t9w::not_c1] = is_c1(symbol) ? 0.0f : 1.0f;
  } else {
    ccpr[t9w::not_c1] = 0.0f;  // Align has no coordinates of this model
    k.message(kit::Icon::Warning, kit::Buttons::Ok, "Point Group found no result (no SYMMOL.OUT).");
  }
  if (record.has("SYMMOL.LST")) host::copy("SYMMOL.LST", "TAVREK.LOG");
  host::remove("SYMMOL.LST");
  host::remove("SYMMOL.OUT");
}

// Align: the symmetrised coordinates of the last point group; true when they were taken.
bool align() {
  if (!is_on(ccpr[t9w::not_c1])) return false;
  // Only the coordinates of the last point group's run.
  std::ifstream in;
  if (host::RunRecord(host::current_folder(), "symmol").has("SYMMETRZ.OUT"))
    in.open(host::resolve("SYMMETRZ.OUT"), std::ios::binary);
  if (!in.is_open()) {
    kit::the().message(kit::Icon::Info, kit::Buttons::Ok,
                       "No SYMMETRZ.OUT of the last Point Group: run Point Group again before "
                       "Align.");
    return false;
  }
  std::vector<Vec3> xyz;
  std::string line;
  while (static_cast<int>(xyz.size()) < srot.NATOMS && std::getline(in, line)) {
    textio::chop_cr(line);
    // The first six columns are blanked so that their content is not read as a coordinate; the
    // numbers must start after them.
    for (size_t c = 0; c < 6 && c < line.size(); ++c) line[c] = ' ';
    Vec3 p{};
    std::string item;
    const numbers::Got got = numbers::read_finite(line, {&p[0], &p[1], &p[2]}, item);
    if (got == numbers::Got::NotFinite) {
      const numbers::Refusal refused{xyz.size() + 1, numbers::not_finite("the coordinate", item)};
      kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                         refused.message("SYMMETRZ.OUT") + ".\rThe model is left as it is.");
      return false;
    }
    if (got != numbers::Got::Ok) return false;
    xyz.push_back(p);
  }
  // A file for another model changes nothing.
  if (static_cast<int>(xyz.size()) != srot.NATOMS) return false;
  for (int i = 1; i <= srot.NATOMS; ++i)
    for (int c = 1; c <= 3; ++c) srot.REC(i, c) = xyz[static_cast<size_t>(i - 1)][static_cast<size_t>(c - 1)];
  // Makes the next pass of the display loop at stage 1 start from the default view.
  ccpr[t9w::reset_view] = 1.0f;
  wfile9();
  ofile9();
  return true;
}

void use_ru_aty() {
  bool empty = false;
  numbers::Refusal refused;
  const std::optional<bool> done = apply_ru_aty(empty, refused);
  if (empty) kit::the().message(kit::Icon::Warning, kit::Buttons::Ok, "ru_aty.lst fault");
  if (refused)
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                       refused.message("ru_aty.lst") + ": the key file was not changed.");
  // The result is optional: an absent value and false both skip the write.
  if (done == true) wfile9();
}

// Typing ends at four characters, at Enter (13) or at command 500, and what was typed so far is
// kept. Keys above 122 ("z") are ignored.
void atom_search(std::string& name) {
  kit::Kit& k = kit::the();
  lincol(10);
  k.text(0.0f, 0.5f, " Atom Name ?");
  k.update_target();
  name.clear();
  while (name.size() < 4) {
    int key = 0, redraw = 0, command = 0;
    float x = 0, y = 0;
    mread(key, redraw, x, y, command);
    if (command == 500) break;
    if (command != 311 || key < 13 || key > 122) continue;
    if (key == 13) break;
    name += static_cast<char>(key);
    k.text(2.5f, 0.5f, name);
    k.update_target();
  }
}

// The question appears only when the movie word is on; without it, or without a yes, wipef
// receives 0.
void leave() {
  int answer = 0;
  if (is_on(ccpr[t9w::movie_files]))
    answer = kit::the().message(kit::Icon::Question, kit::Buttons::YesNo, "Delete movie files") ==
                     kit::answer_yes
                 ? 1
                 : 0;
  wipef(job_name(), ccpr_int(ccpr[t9w::delete_dyn]), answer);
}

// The rotation of a cursor key: axis and sign; false for any other key.
bool rotation_key(int key, int& axis, float& sign) {
  switch (key) {
  case 260: axis = 2, sign = 1; return true;
  case 261: axis = 2, sign = -1; return true;
  case 258: axis = 3, sign = 1; return true;
  case 259: axis = 3, sign = -1; return true;
  case 264: axis = 1, sign = 1; return true;
  case 265: axis = 1, sign = -1; return true;
  default: return false;
  }
}

}  // namespace

// The display loop itself. It returns when srot.cont is 0, after leave, or directly when a command
// hands over to another part of the program; those direct returns skip leave and its movie
// question.
void sspare() {
  kit::Kit& k = kit::the();
  float step = ccpr[t9w::rot_step];
  int axis = 2;
  // The first pass turns the drawing by one degree about its vertical (none for FitMol). Start
  // Build Mode, Update Files and Move Molecule Relative write the view into the coordinates,
  // so a model that no one turned is stored turned by that degree about model z.
  float pending = is_on(ccpr[t9w::first_turn_zero]) ? 0.0f : 1.0f;
  int labels = 0;
  bool search = false;
  std::string name;
  PointerDrag drag;
  // Where the next pass enters: 1 applies a waiting view reset, turns and redraws; 2 turns and
  // redraws; 3 only redraws; 4 leaves the drawing as it is. Labels and search results are drawn at
  // all stages.
  int stage = 1;
  for (;;) {
    if (stage <= 1 && ccpr[t9w::reset_view] >= 0.5f) {
      default_view(ccpr[t9w::view_distance]);
      host::remove(job_file(".MAT"));
      ccpr[t9w::reset_view] = 0.0f;
    }
    if (stage <= 2) {
      view_turn(axis, pending);
      // A turn is used once; left standing, it would be applied again at the next entry through
      // stage 1 or 2.
      pending = 0.0f;
    }
    if (stage <= 3) redraw();
    // The search is repeated on each pass, so its labels survive a redraw and a name without a
    // match rings the bell each time.
    if (search && !draw_search(name)) k.bell();
    if (labels == 1) draw_labels();
    k.status(9, "Display Idle");

    int key = 0, code = 0, command = 0;
    float x = screen.cx, y = screen.cy;
    mread(key, code, x, y, command);
    screen.cx = x;
    screen.cy = y;
    // Items 40001 to 40063 are tavrek9's commands.
    if (command > 63 && command < 200) command = 0;
    // Command 500 takes the same way out as command 20, through srot.cont.
    if (command == 500) command = 20;
    if (command == 311 && (key == 'e' || key == 'E')) command = 3;
    if (code == 1 || code == 2) {
      k.clear({255, 255, 255});
      stage = 3;
      continue;
    }
    // Dragging: the larger change of the cursor turns as a cursor key would.
    if (drag.take(key, command, x, y)) {
      stage = 4;
      continue;
    }
    stage = 3;  // the common end: ccpr word 18 and a redraw
    float sign = 0;
    // When no automatic annealing is due, command 12 falls through to the Tinker commands further
    // down.
    if (command == 12 && auto_anneal_due9()) {
      if (auto_anneal9(session9.drive) == After9::leave_loop) return;
      stage = 4;
      continue;
    }
    if (command == 32) {
      // The view goes into the coordinates before the move, so mmove starts from the model as it
      // is seen.
      bake_view9();
      mmove();
    }
    if (command == 33) {
      render();
      stage = 4;
      continue;
    }
    if (command == 60) {
      auto dlg = k.load_dialog(controls_dialog9);
      if (dlg) dlg->show(kit::Dialog::Show::Modeless);
      k.wait(200);
      if (dlg) dlg->hide();
    } else if (command == 311 && rotation_key(key, axis, sign)) {
      // With a step of 5, key 261 gives -5 degrees about axis 2, applied at stage 2 of the next
      // pass.
      pending = sign * step;
      stage = 2;
      continue;
    } else if (command == 311) {
      stage = 4;
      continue;
    } else if (command == 24) {
      // The model is saved before srot.cont ends the loop, and the switch word stays set after the
      // return.
      wfile9();
      srot.cont = 0;
      ccpr[t9w::switch_to] = 1.0f;
    } else if (command == 3) {
      start_build_mode9();
    } else if (command == 20) {
      srot.cont = 0;
    } else if (command == 2) {
      use_ru_aty();
    } else if (command == 40) {
      // The model arrays count from 1, so the span starts at element 1 and covers exactly the
      // atoms in use.
      unique_numbers(std::span<Label>(&srot.LABEL[1], static_cast<size_t>(srot.NATOMS)));
      wfile9();
    } else if (command == 4) {
      mdefault(session9.qualifier);
      view.d = ccpr[t9w::view_distance];
      return;
    } else if (command >= 9 && command <= 11) {
      // The step is kept both in the local copy that the cursor keys use and in the ccpr word,
      // from which the next entry to sspare takes it.
      step = command == 9 ? 0.2f : command == 10 ? 1.0f : 5.0f;
      ccpr[t9w::rot_step] = step;
    } else if (command == 5) {
      labels = 1 - labels;
      // Switching the labels off also ends a search, which would otherwise go on being drawn.
      if (labels == 0) search = false;
    } else if (command == 45) {
      atom_search(name);
      search = true;
    } else if (command == 57) {
      // sspare reads this word on entry: while it is on, the first turn is 0 instead of 1 degree.
      // It is raised only for the length of zmmove.
      ccpr[t9w::first_turn_zero] = 1.0f;
      zmmove();
      ccpr[t9w::first_turn_zero] = 0.0f;
    } else if (command == 6) {
      help9();
    }
    // Tested after the chain above, so a stop set by commands 20 or 24 takes effect before any
    // later command is looked at.
    if (srot.cont == 0) {
      leave();
      return;
    }
    if (command == 26) {
      ccpr[t9w::reset_view] = 1.0f;
      k.clear({255, 255, 255});
      stage = 1;
      continue;
    }
    if (command == 8 || command == 12 || command == 21 || command == 27 || command == 28 || command == 30) {
      const After9 after = tinker_command9(command, session9.drive, session9.qualifier);
      if (after == After9::leave_loop) return;
      // Three outcomes: leave the loop, wait again without drawing, or fall through to the normal
      // redraw.
      if (after == After9::no_redraw) {
        stage = 4;
        continue;
      }
    }
    if (command == 13) edit("tavrek.LOG");
    if (command == 14) edit(job_name() + ".KEY");
    if (command == 15) {
      edit(job_name() + ".xyz");
      // The word is on only while the edited coordinates are read back.
      ccpr[t9w::keep_orientation] = 1.0f;
      ofile9();
      ccpr[t9w::keep_orientation] = 0.0f;
    }
    if (command == 23) {
      // The job log is closed while the editor is open and opened again once it has ended. This
      // branch draws the model itself, so the next pass enters at stage 4.
      close_job_log();
      edit(job_name() + ".geo");
      open_job_log(true);
      redraw();
      stage = 4;
      continue;
    }
    if (command == 29) {
      if (align()) {
        // Stage 1 is needed for the reset that align asked for; a failed Align falls through to a
        // plain redraw.
        stage = 1;
        continue;
      }
    }
    if (command == 16) bake_view9();
    if (command == 31) point_group();
    if (command == 62) console();
    // Reached only by passes that neither returned nor continued earlier, so plain turns, drags
    // and ignored keys do not set it.
    ccpr[t9w::dyn_delete] = 1.0f;
  }
}
