/*
 * Runs Tinker programs on the current model and works on what they leave in the log: vibrations,
 * undefined parameters, a dihedral profile, surface values, an energy analysis and charges. Single
 * runs build an answers text and pass it to tinker_run, which reports its own failures. The
 * profile drives ANALYZE itself, because it needs a value per step and turns the model in between.
 * Results reach the user through the status line, the job log, a plot or lines appended to the key
 * file.
 */
#include "tavrek/modes/tinker/tinker_analysis.h"

#include "engine_gui/tinker_animate.h"
#include "engines/common/dihedral_profile.h"
#include "engines/tinker/analysis.h"
#include "engines/tinker/frames.h"
#include "engines/tinker/log.h"
#include "engines/tinker/undefined.h"
#include "engines/tinker/vibrate.h"
#include "gui/curve_plot.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/geometry.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/model.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/refresh.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

kit::Kit& K() { return kit::the(); }

void warn(const std::string& text) { K().message(kit::Icon::Warning, kit::Buttons::Ok, text, " "); }

void redraw_model() {
  prepare_drawing();
  viewport_project_draw();
}

// Dialog 118 fields.
constexpr int term_name = 1002, atom_line = 1018, value_field = 1071, value_label = 1005,
              force_label = 1004, force_field = 1008;
// Dialog 108 fields.
constexpr int vdw_choice = 1051, hydrogen_box = 1031, probe_field = 1071;

// Handed to tinker::repair_lines as its way of asking the user. value and force are the results:
// they keep what the caller put in when the dialog cannot be loaded, and value also when its field
// is disabled. An entry is clamped to 0 to 399, so 450 counts as 399.
void ask_parameter(const tinker::ParameterAsk& a, float& value, float& force) {
  auto d = K().load_dialog(undefined_dialog);
  if (!d) return;
  d->put_text(term_name, a.name);
  d->put_text(atom_line, a.atoms);
  d->put_real(value_field, a.value);
  d->put_text(value_label, a.value_label);
  d->put_real(force_field, a.force);
  if (!a.value_enabled) d->enable(value_field, false);
  d->show();
  if (a.value_enabled) value = std::clamp(static_cast<float>(d->get_real(value_field)), 0.0f, 399.0f);
  force = static_cast<float>(d->get_real(force_field));
}

// The four atoms as picks 1-4 of gvari.
void pick(const int (&a)[4]) {
  // The array counts from 0 and the picks from 1, so a[0] becomes pick 1. Coordinates are copied,
  // not referred to, so the picks have to be taken again after each turn before dangle measures
  // the angle.
  for (int p = 1; p <= 4; ++p) {
    const int i = a[p - 1];
    gvari.atom[p] = i;
    gvari.label[p] = srot.LABEL[i];
    for (int c = 1; c <= 3; ++c) gvari.XYZP(p, c) = srot.REC(i, c);
  }
}

std::string pick_label(int p) { return std::string(label_text(gvari.label[p])); }

// The atoms of idhed.dat; false when the file is missing or holds no four numbers.
bool stored_dihedral(int (&a)[4]) {
  std::string s;
  if (!host::read_file("idhed.dat", s)) return false;
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return textio::list_read(s, {&a[0], &a[1], &a[2], &a[3]}) == textio::Rd::Ok;
}

// Marks the side of the bond a2-a3 that holds a3; the search's verdict (0 not bonded, 1 a
// plain bond, 2 in a ring).
int mark_side(const int (&a)[4]) {
  Arr1<int, 7> ring;
  // n goes into dring as the atom count and comes back as the verdict. Only for verdict 1 is a3
  // itself marked here.
  int b = a[2], n = srot.NATOMS;
  dring(ring, a[1], b, n);
  if (n == 1) sdevic.CONN(a[2], conn_col::mark) = 1;
  return n;
}

}  // namespace

// The limits of the fields for the parameter value and the probe radius are repeated as clamps
// where the dialogs are read; change both together.
void register_tinker_analysis_resources() {
  tinker::register_animate_dialog();
  // clang-format off
  kit::add_dialog(undefined_dialog, {"Undefined Parameter", {
      kit::label(term_name, ""),
      kit::label(atom_line, ""),
      kit::label(value_label, "Length"),
      kit::within(kit::real_field(value_field, "", "(F6.2)"), 0, 399),
      kit::label(force_label, "Force Const."),
      kit::real_field(force_field, "", "(F7.3)"),
      kit::button(1, "OK", true),
  }});
  kit::add_dialog(spacefill_dialog, {"Space Fill Properties", {
      kit::with_value(kit::radio(vdw_choice, "VDW area and vol.", 1), "1"),
      kit::radio(1052, "Acc.area and Excl.vol.", 1),
      kit::radio(1053, "Cont.reent.area and vol.", 1),
      kit::check_box(hydrogen_box, "Include H-atoms"),
      kit::with_value(
          kit::within(kit::real_field(probe_field, "Probe Radius Ang.", "(F6.4)"), 0.5, 9.0),
          "1.4000"),
      kit::button(1, "OK", true),
  }});
  // clang-format on
}

void vibrate_command() {
  if (srot.NATOMS <= 0) return;
  const std::string job = job_name();
  // Frames and the .dyn file of earlier work are removed first, so that they are not taken for
  // this run's.
  tinker::remove_frames(job);
  host::remove(job + ".dyn");
  save_drawn_model();
  if (!tinker_run("VIBRATE", tinker::vibrate_answers(job, ccpr[ccpr_word::last_vibration])))
    return;
  bool present = false;
  {
    std::ifstream log(host::resolve(tinker::log_file), std::ios::binary);
    present = tinker::lists_vibrations(log);
  }
  K().status(9, " ");
  if (present) tinker::animate(1, redraw_model);
}

void undefined_command() {
  // Only the listing of the job's last Tinker run is read; without one nothing happens.
  if (!tinker::run_record(job_name()).has(tinker::log_file)) return;
  tinker::UndefinedScan scan;
  {
    std::ifstream log(host::resolve(tinker::log_file), std::ios::binary);
    scan = tinker::scan_undefined(log);
  }
  const std::vector<std::string> lines = tinker::repair_lines(scan.tables, ask_parameter);
  const std::string key = job_file(".KEY");
  std::string problem;
  // The confirmed parameters are appended before the check for undefined atoms, so they are kept
  // even when that warning ends the command.
  if (!lines.empty() && !tinker::append_lines(key, lines, problem)) {
    K().message(kit::Icon::Error, kit::Buttons::Ok, problem + ": the key file was not updated.",
                " ");
    return;
  }
  if (scan.undefined_atom) {
    warn("The Structure contains Undefined Atom(s)\rUse Edit.LOG to Examine the Undefined "
         "items\rYou may be able to copy from an existing type\ror create a suitable new type");
    return;
  }
  if (!scan.tables.empty()) warn("All Undefined Torsions set to 0, key File Updated");
}

void profile_command() {
  if (display.highlight < 2) {
    warn("No Dihedral Stored");
    return;
  }
  if (srot.NATOMS <= 0) return;
  const std::string job = job_name();
  job_log_line("");
  job_log_line(" Tinker Bond Rotation Profile for " + job);
  job_log_line("");
  matl(workspace.cell, gvari.cell);
  int a[4] = {0, 0, 0, 0};
  if (!stored_dihedral(a)) {
    warn("No Dihedral Stored");
    return;
  }
  // The numbers come from a file and go on to index srot and the connection table, so they are
  // checked against 1 to NATOMS before the first use.
  for (int i : a)
    if (i < 1 || i > srot.NATOMS) {
      warn("idhed.dat names an atom the model does not have: no profile was made.");
      return;
    }
  // Saved before the side is marked, because the refresh inside reads the model back and the marks
  // would not last.
  save_drawn_model();
  const int verdict = mark_side(a);
  if (verdict != 1) {
    warn(verdict == 0 ? "Atoms not Adjacent" : "Atoms in Ring");
    viewport_project_draw();
    K().status(10, "Tinker");
    return;
  }
  const int points = engines_common::profile_points(ccpr[ccpr_word::bond_rot_step]);
  if (points == 0) {
    warn("The bond rotation step rounds below 1 degree: no profile was made.");
    return;
  }
  const tinker::Programs programs = tinker::find_programs();
  const std::string analyze = programs.of("ANALYZE");
  if (analyze.empty()) {
    K().message(kit::Icon::Error, kit::Buttons::Ok, tinker::missing_message(programs), " ");
    return;
  }
  pick(a);
  float d = 0;
  dangle(d, 0);
  K().status(9, textio::fmt("(A4,4A4,A10,F8.2)",
                            {std::string_view(" "), pick_label(1), pick_label(2), pick_label(3),
                             pick_label(4), std::string_view(" Dihedral "), d}));
  tinker::Profile profile;
  // Each pass measures first and turns last, so point 1 is the dihedral as stored. An answers file
  // that cannot be written ends the loop, but the points gathered so far are still reported.
  for (int p = 1; p <= points; ++p) {
    host::RunRecord record = tinker::run_record(job);
    tinker::prepare_run(job, record);
    std::string problem;
    if (!host::replace_file(tinker::answers_file, tinker::analyze_answers(job, 'E'), problem)) {
      warn(std::string(tinker::answers_file) + " could not be written: " + problem);
      break;
    }
    K().status(10, "Calc.");
    const host::RunResult r = K().run({analyze}, tinker::run_options(job, record));
    K().status(10, "Tinker");
    tinker::Energy e;
    // The log is read only when this run produced a listing; otherwise e stays not found and the
    // point is entered as missing.
    if (tinker::listed(r)) {
      std::ifstream log(host::resolve(tinker::log_file), std::ios::binary);
      e = tinker::read_energy(log, tinker::total_potential);
    }
    pick(a);
    dangle(d, 0);
    if (e.found) {
      profile.add(d, static_cast<float>(e.value));
      K().status(9, textio::fmt("(A9,F8.2,A9,F9.3)",
                                {std::string_view("Dihedral "), d, std::string_view(" kcal/mol"),
                                 std::min(static_cast<float>(e.value), tinker::profile_cap)}));
    } else {
      profile.add_missing(p, d);
      K().status(9, textio::fmt("(A9,F8.2,A10)",
                                {std::string_view("Dihedral "), d, std::string_view(" no energy")}));
    }
    // The refresh reads the model back, so the turning side is marked again before each turn.
    mark_side(a);
    rotate_about_bond(a[1], a[2]);
    update();
  }
  for (const std::string& r : profile.report()) job_log().write(r);
  // The log is closed so that the copy holds the lines just written, then opened again for the
  // commands that follow.
  close_job_log();
  host::copy(job_file(".GEO"), "tavrek.log");
  open_job_log(true);
  K().status(9, "Dihedral finished results in .LOG");
  K().status(10, "Tinker");
  const std::vector<engines_common::ProfileRow> rows = profile.sorted();
  // Points without an energy may leave fewer than two rows, too few for a curve; the table is
  // already in the log by then.
  if (rows.size() < 2) return;
  std::vector<double> x, y;
  for (const engines_common::ProfileRow& r : rows) {
    x.push_back(r.dihedral);
    y.push_back(r.relative);
  }
  profile_plot_loop(
      dihedral_plot(pick_label(1) + pick_label(2) + pick_label(3) + pick_label(4), x, y),
      viewport_project_draw, kit::answer_no);
}

void spacefill_command() {
  int choice = 1;
  float probe = 1.4f;
  bool hydrogens = true;
  {
    auto d = K().load_dialog(spacefill_dialog);
    if (!d) return;
    d->put_check(hydrogen_box, true);
    d->show();
    probe = std::clamp(static_cast<float>(d->get_real(probe_field)), 0.5f, 9.0f);
    choice = std::max(1, d->get_radio(vdw_choice));
    hydrogens = d->get_check(hydrogen_box);
  }
  tinker_run("spacefill", tinker::spacefill_answers(job_name(), choice, probe, hydrogens),
             tinker::spacefill_answers_file);
  K().status(9, " ");
}

void analyze_command() {
  if (srot.NATOMS <= 0) return;
  save_drawn_model();
  // The letter is kept as a number among the floats of ccpr: 69.0 becomes 'E'. Rounding guards
  // against a value such as 68.99, which a plain cast would cut to 68, 'D'.
  const char letter = static_cast<char>(std::lround(ccpr[ccpr_word::analyze_letter]));
  tinker_run("ANALYZE", tinker::analyze_answers(job_name(), letter));
  K().status(9, " ");
}

// Ends silently when there is no charge log, when the key already holds charges, or when no line
// came out and no problem was named. Because the key is checked first, using the command twice
// does not add the charges twice.
void add_charges_command() {
  const std::string charges_log = job_file("_chg.log");
  if (!host::exists(charges_log)) return;
  const std::string key = job_file(".KEY");
  {
    std::ifstream in(host::resolve(key), std::ios::binary);
    if (host::exists(key) && tinker::key_has_charges(in)) return;
  }
  std::string problem;
  std::vector<std::string> lines;
  {
    std::ifstream in(host::resolve(charges_log), std::ios::binary);
    lines = tinker::charge_lines(in, srot.NATOMS, problem);
  }
  if (lines.empty()) {
    if (!problem.empty()) warn(charges_log + ": " + problem + ". Nothing was added to " + key + ".");
    return;
  }
  if (!tinker::append_lines(key, lines, problem))
    K().message(kit::Icon::Error, kit::Buttons::Ok, problem + ": no charges were added.", " ");
}
