#include "tavrek/modes/orca/orca_mode.h"

#include "engines/common/queue_file.h"
#include "engines/orca/curves.h"
#include "engines/orca/deck.h"
#include "engines/orca/geometry.h"
#include "engines/orca/listing.h"
#include "engines/orca/run.h"
#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/modes/orca/orca_plots.h"
#include "tavrek/outside_programs.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

namespace {

// State of one visit of the mode.
struct Visit {
  int charge = 0;
  int multiplicity = 1;
  int cores = 1;
  float scale = 0.97f;
  int converged = 0;              // a listing read since the last run reported convergence
  int optimisation = 0;           // an optimisation deck was written or a converged listing read
  int semi_empirical = 0;         // the last deck written was the AM1 deck
  std::array<float, 40> gauss{};  // the UV-visible line profile
};

constexpr const char* cores_file = "c:\\vurnel\\bin\\orca.txt";

kit::Kit& k() { return kit::the(); }

void say(const std::string& text) { k().message(kit::Icon::Info, kit::Buttons::Ok, text, " "); }

std::string job() { return job_name(); }

bool ask(const std::string& question) {
  return k().message(kit::Icon::Question, kit::Buttons::YesNo, question, " ", kit::answer_no) ==
         kit::answer_yes;
}

// The core count of c:\vurnel\bin\orca.txt; asked for once with dialog 104 when the file is
// missing.
int read_cores() {
  if (!host::exists(cores_file)) {
    int n = 4;
    if (auto d = k().load_dialog(orca_cores_dialog)) {
      d->show();
      n = d->get_int(1101);
    }
    host::replace_file(cores_file, textio::fmt("(I5)", {n}) + "\n");
  }
  std::ifstream in(host::resolve(cores_file), std::ios::binary);
  std::string line;
  int n = 1;
  if (!std::getline(in, line) || textio::list_read(line, {&n}) != textio::Rd::Ok) n = 1;
  return n;
}

std::vector<orca::DeckAtom> model_atoms() {
  std::vector<orca::DeckAtom> atoms;
  for (int i = 1; i <= srot.NATOMS; ++i)
    atoms.push_back(
        {std::string(label_text(srot.LABEL[i])), srot.REC(i, 1), srot.REC(i, 2), srot.REC(i, 3)});
  return atoms;
}

// NewInput: dialog 125 and the deck <job>.INO. True when the dialog was left with "Run".
bool new_input(Visit& v) {
  // Only this job's wave function goes: other jobs of the folder keep theirs.
  host::remove(job_file(".gbw"));
  auto d = k().load_dialog(orca_input_dialog);
  if (!d) return false;
  d->put_int(1101, v.charge);
  d->put_int(1102, v.multiplicity);
  d->put_int(1027, v.cores);
  d->put_real(1071, v.scale);
  const int button = d->show();
  orca::DeckChoice c;
  c.charge = v.charge = d->get_int(1101);
  c.multiplicity = v.multiplicity = d->get_int(1102);
  c.cores = v.cores = d->get_int(1027);
  v.scale = static_cast<float>(d->get_real(1071));
  c.method = std::max(1, d->get_radio(1051));
  c.basis = std::max(1, d->get_radio(1055));
  c.run = std::max(1, d->get_radio(1056));
  c.wfn = d->get_check(1031);
  // The spectrum kind counts only with "Calculate Spectrum" ticked.
  c.spectrum = d->get_check(1016) ? std::max(1, d->get_radio(1058)) : 0;
  d.reset();
  ccpr[ccpr_word::total_charge] = static_cast<float>(c.charge);
  ccpr[ccpr_word::multiplicity] = static_cast<float>(c.multiplicity);
  v.semi_empirical = c.method == 3 ? 1 : 0;
  if (c.run == 2) v.optimisation = 1;
  std::string problem;
  if (!host::replace_file(job_file(".INO"), orca::deck_text(job(), c, model_atoms()), problem))
    say(job_file(".INO") + " could not be written: " + problem);
  return button == 2;
}

// A helper of ORCA run and waited for, its files in the run's record; a missing helper is
// reported and the update goes on.
orca::HelperRun helper_runner(host::RunRecord& record) {
  return [&record](const std::string& name, const std::vector<std::string>& args) {
    const host::EngineLookup engine = orca::find_orca();
    const std::string program = orca::helper(engine, name);
    if (program.empty()) {
      say(name + " was not found beside ORCA" +
          (engine.command.empty() ? std::string(".") : " (" + engine.command.front() + ").") +
          " Its files were not made.");
      return;
    }
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    const host::RunOptions o = orca::run_options(job(), record);
    orca::record_written(k().run(argv, o), o);
  };
}

// A file the suite derives from the run's listing: in the run's record once written.
void replace_or_say(const std::string& file, const std::string& text, host::RunRecord& record) {
  std::string problem;
  if (!host::replace_file(file, text, problem))
    say(file + " could not be written: " + problem);
  else
    record.add(file);
}

// The converged geometry from the property file (<job>_property.txt, or <job>.property.txt of
// ORCA 6) into the model, the deck and orca1.pdb. False when there was none to take (the files
// are then left as they were). Only a property file of the run's record is taken: one an earlier
// run left is not the listing's.
bool take_geometry(int version, const host::RunRecord& record) {
  const std::string property = orca::property_file(job(), version);
  std::vector<std::string> lines;
  if (!record.has(property) || !orca::read_lines(host::resolve(property), lines)) {
    say(property + " was not found: the geometry of " + job_file(".LST") +
        " was not taken, and the model, " + job_file(".INO") + " and orca1.pdb are unchanged.");
    return false;
  }
  const orca::PropertyGeometry g = orca::property_geometry(lines, srot.NATOMS);
  if (g.blocks == 0) {
    say("Edit LST to troubleshoot\r" + property + " was not read: " + g.problem + ".");
    return false;
  }
  // The geometry holds every atom of the model (property_geometry refuses any other count).
  std::vector<std::string> symbols;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const orca::PropertyAtom& a = g.atoms[static_cast<size_t>(i - 1)];
    srot.REC(i, 1) = a.x;
    srot.REC(i, 2) = a.y;
    srot.REC(i, 3) = a.z;
    symbols.push_back(a.symbol);
  }
  std::vector<std::string> old_deck;
  orca::read_lines(host::resolve(job_file(".ino")), old_deck);
  if (!orca::replace_deck(job_file(".ino"), orca::rewritten_deck(old_deck, model_atoms())))
    say(job_file(".ino") + " could not be written.");
  host::remove("orca1.pdb");
  std::string problem;
  if (!host::replace_file("orca1.pdb", orca::pdb_text(model_atoms(), symbols), problem))
    say("orca1.pdb could not be written: " + problem);
  wfile();
  return true;
}

// Update: the listing's passes, the result files, the summary and the converged geometry.
void update_command(Visit& v) {
  k().status(9, "Updating files");
  orca::Scan s;
  if (!host::exists(job_file(".LST"))) {
    say(job_file(".LST") + " was not found: nothing was updated.");
    return;
  }
  if (!orca::scan_listing(host::resolve(job_file(".LST")), srot.NATOMS, s)) return;
  if (s.refused) {
    say(s.refused.message(job_file(".LST")) + ".\rNothing was taken: the job's files are as they were.");
    k().status(9, " ");
    return;
  }
  if (s.converged) v.converged = v.optimisation = 1;

  host::RunRecord record = orca::run_record(job());
  host::remove(job_file("_chg.log"));
  replace_or_say(job_file("_chg.log"), s.charges_log, record);
  if (s.ir_list) replace_or_say(job_file("_IR.LST"), *s.ir_list, record);
  if (s.raman_list) replace_or_say(job_file("_RA.LST"), *s.raman_list, record);
  if (s.uv_list) replace_or_say(job_file("_UV.LST"), *s.uv_list, record);

  // The summary only for a run that ended normally and converged; thermochemistry of any other
  // run is not written anywhere.
  if (s.normal_end && v.converged) {
    host::remove(job_file("_SUMMARY.LST"));
    replace_or_say(job_file("_SUMMARY.LST"), orca::summary_text(s, job()), record);
  }
  // The helpers and the trajectory go as they do after the queue runner's reading.
  const auto follow_up = [&](orca::RunEnd end) {
    orca::follow_up(job(), s, end, v.semi_empirical != 0, helper_runner(record));
  };
  if (!s.normal_end) {
    follow_up(orca::RunEnd::Failed);
    say("Edit LST to troubleshoot");
    return;
  }
  if (!v.optimisation) return follow_up(orca::RunEnd::NotOptimisation);
  if (!take_geometry(s.version, record)) return follow_up(orca::RunEnd::GeometryNotTaken);
  say(v.converged ? "Geometry converged" : "ORCA TERMINATED NORMALLY");
  if (v.converged) {
    prepare_drawing();
    gl_draw_scene();
    update();
  }
  k().status(9, " ");
  follow_up(orca::RunEnd::GeometryTaken);
}

// RunOrca: ORCA on <job>.INO with its listing in <job>.lst, then Update.
void run_command(Visit& v) {
  if (!ask("Do you really want to run Orca?")) return;
  v.converged = 0;
  if (!host::exists(job_file(".ino"))) return;
  repaint_update();  // the model, in place of a plot of an earlier run
  const host::EngineLookup engine = orca::find_orca();
  if (engine.command.empty()) {
    say(host::engine_missing("ORCA", engine));
    return;
  }
  wfile();
  // The results of the job's last ORCA run (the mode's or the queue runner's) go: none of them
  // is ever taken as this run's.
  host::RunRecord record = orca::run_record(job());
  record.clear();
  std::string structure;
  if (!orca::before_run(job(), structure)) {
    say(structure + " could not be moved aside for the run: ORCA was not started.");
    return;
  }
  host::RunOptions o = orca::run_options(job(), record);
  o.stdout_file = orca::listing_file(job());
  k().status(9, "Orca running");
  const host::RunResult r = k().run(orca::orca_argv(engine, job()), o);
  orca::record_written(r, o);
  k().status(9, " ");
  orca::after_run(job(), structure, r, record);
  if (!host::exists(job_file(".lst"))) return;
  update_command(v);
}

void add_to_queue() {
  if (!host::exists(job_file(".ino"))) return;
  const std::string entry = engines_common::queue_entry(host::current_folder(), job(), ".INO");
  const std::string queue = orca_queue_file();
  switch (engines_common::queue_add(queue, entry)) {
  case engines_common::Queued::NoFolder: {
    const std::string path = host::map_path(queue);
    say("The queue folder " + path.substr(0, path.find_last_of('/')) + " does not exist: " + job() +
        ".ino was not queued.");
    return;
  }
  case engines_common::Queued::NotWritten:
    say(host::map_path(queue) + " could not be written: " + job() + ".ino was not queued.");
    return;
  case engines_common::Queued::TooLong:
    say(entry + " is longer than 160 characters: it was not queued.");
    return;
  default:
    // The queued run replaces the earlier run's results: they go now, so that Plot IR and
    // Animate IR never show them as the queued run's. Only once the job is in the queue: a
    // job that could not be queued keeps them. The job structure file stays in place.
    orca::run_record(job()).clear();
    say(job() + ".ino Added to Q");
  }
}

// A document opened beside the modeller; a missing one is named.
void open_document(const std::string& path, std::string_view what) {
  if (!host::exists(path)) {
    say(host::map_path(path) + " was not found.");
    return;
  }
  const std::string file = host::resolve(path);
  open_beside("html_viewer", file, what, "The file is " + file);
}

std::string manual_file() {
  const host::EngineLookup engine = orca::find_orca();
  if (!engine.command.empty()) {
    const std::string p = engine.command.front();
    const std::string beside = p.substr(0, p.find_last_of('/') + 1) + "MANUAL/MANUAL.pdf";
    if (host::exists(beside)) return host::resolve(beside);
  }
  return "c:\\orca\\MANUAL\\MANUAL.pdf";
}

}  // namespace

std::string orca_queue_file() { return host::map_path("c:\\tavrek\\orca\\varno.txt"); }

bool use_orca() {
  const host::EngineLookup engine = orca::find_orca();
  if (engine.command.empty()) {
    say(host::engine_missing("ORCA", engine));
    return false;
  }
  // Asked only once the mode is entered: a request left pending would copy this drawing into
  // whatever model is drawn next, such as another job opened afterwards.
  rot.axis = copy_back;
  orca_mode();
  return true;
}

int orca_mode() {
  k().install_menu(orca_menu);
  k().install_toolbar(0);
  Visit v;
  v.charge = orca::nearest_integer(ccpr[ccpr_word::total_charge]);
  v.multiplicity = orca::nearest_integer(ccpr[ccpr_word::multiplicity]);
  v.cores = read_cores();
  // The first preparation takes a turned view back into the model.
  prepare_drawing();
  gl_draw_scene();
  orca::gauss_profile40(v.gauss);

  for (;;) {
    k().status(10, "Orca");
    k().status(9, " ");
    int key = 0, redraw = 0, command = 0;
    float x = screen.cursor_x, y = screen.cursor_y;
    mread(key, redraw, x, y, command);
    if (command == 500 || command == 1) {
      repaint_update();  // the model, in place of a plot left on the window
      break;
    }
    if (redraw == 1 || redraw == 2) {
      update();
      continue;
    }
    switch (command) {
    case 2:
      if (new_input(v)) run_command(v);
      break;
    case 3: run_command(v); break;
    case 5: open_in_editor(job_file(".INO")); break;
    case 6: open_in_editor(job_file(".LST")); break;
    case 21: open_in_editor(job_file("_summary.lst")); break;
    case 9:
      if (ask("Delete Orca Queue?")) host::remove(orca_queue_file());
      break;
    case 10: add_to_queue(); break;
    case 11: open_in_editor(orca_queue_file()); break;
    case 17: update_command(v); break;
    case 13:
    case 15: plot_ir_raman_spectrum(v.scale, job(), command == 13 ? 1 : 2); break;
    case 14: animate_vibration(1); break;
    case 16: animate_vibration(2); break;
    case 18: plot_uv_visible(v.gauss); break;
    case 19: open_document("c:\\vurnel\\bin\\orca_ha_basis.htm", "HTML viewer"); break;
    case 20: open_document(manual_file(), "PDF viewer"); break;
    default: rotate_mode(key, redraw, x, y, command); break;
    }
  }
  return v.converged;
}
