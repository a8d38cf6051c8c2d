#include "tavrek/modes/mopac/mopac_mode.h"

#include "engines/mopac/deck.h"
#include "engines/mopac/graph.h"
#include "engines/mopac/listing.h"
#include "engines/mopac/run.h"
#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/joblog.h"
#include "model/linep.h"
#include "model/model.h"
#include "model/mru.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/build/build_mode.h"
#include "tavrek/build/build_resources.h"
#include "tavrek/display_mode.h"
#include "tavrek/modes/engine_build.h"
#include "tavrek/modes/engine_comment.h"
#include "tavrek/outside_programs.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

MopacValues mopac_values;

namespace {

kit::Kit& K() { return kit::the(); }
MopacValues& V() { return mopac_values; }

constexpr std::string_view no_result = "Convergence Fault or NO parameters/file";

int nearest(float v) { return static_cast<int>(std::lround(v)); }

void message(const std::string& text) {
  K().message(kit::Icon::Warning, kit::Buttons::Ok, text, " ");
}

void remember_job() {
  linep.set_line(host::current_folder());
  update_mru_list(job_name(), rot.job_length);
}

// The values that returning from the build mode sets again.
void values_after_build() {
  V().deck = false;
  V().auto_update = false;
  V().scan = false;
  V().geo_ok = V().mm_ok = true;
  V().run_type = 0;
  V().runs = 0;
  V().charge = nearest(ccpr[ccpr_word::total_charge]);
  V().multiplicity = nearest(ccpr[ccpr_word::multiplicity]);
}

void entry_values() {
  V() = MopacValues{};
  // The marker keeps the user's choice of MOPAC 2016 between visits: an UpDate before any
  // NewInput reads the listing of the MOPAC that wrote it.
  if (host::exists("MOP2016.TXT")) V().version = mopac::mopac2016;
  V().energy_run = is_on(ccpr[ccpr_word::mopac_return]);
  V().charge = nearest(ccpr[ccpr_word::total_charge]);
  V().multiplicity = nearest(ccpr[ccpr_word::multiplicity]);
  gvari.degree = 57.29578f;
}

// --- Small commands -------------------------------------------------------------------------

void end_mode() {
  K().install_menu(display_menu);
  K().install_toolbar(display_toolbar);
  remember_job();
  for (const char* f : {"ppptop.inp", "pppall.inp", "pppbot.inp", "mopac.inp", "fort.21"})
    host::remove(f);
  ccpr[ccpr_word::mopac_return] = 0.0f;
}

void build_command() {
  build_from_engine_mode({.copy_back = false});
  values_after_build();
}

void edit_command(int command) {
  const std::string file = command == 8    ? job_name() + ".LST"
                           : command == 14 ? job_name() + ".geo"
                                           : std::string("mopac.inp");
  if (command == 14) return edit_job_log();
  open_in_editor(file);
  update();
}

// MS-DOS: a console beside the modeller, the folder of the program that MOPAC.def names added
// to its PATH.
void msdos_command() {
  std::ifstream def(host::resolve(std::string(1, rot.drive) + ":\\vurnel\\PALDIR\\MOPAC.def"));
  if (!def) return;
  std::string line;
  std::getline(def, line);
  textio::chop_cr(line);
  line.resize(static_cast<size_t>(textio::trimmed_length(line)));
  std::string folder;
  const size_t cut = line.find_last_of("\\/");
  if (cut != std::string::npos) {
    folder = host::map_path(line.substr(0, cut + 1));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  }
  engine_console(folder);
}

// --- NewInput -------------------------------------------------------------------------------

struct DialogAnswer {
  int button = 0;
  int scf = 1, method = 0, run_type = 1, plot = 1;
  bool bond_rot = false, mopac2016 = false;
};

// The MOPAC the box "Mopac2016" stands for when nothing was chosen yet: MOPAC 2016 when it is
// the only MOPAC found (MOPAC 22 is the one MOPAC on Linux), else what MOP2016.TXT says.
void default_version() {
  if (host::exists("MOP2016.TXT")) {
    V().version = mopac::mopac2016;
    return;
  }
  if (V().version != mopac::mopac6 || !mopac::find_mopac6().command.empty()) return;
  V().version = mopac::mopac2016_code(mopac::find_mopac2016());
}

// Dialog 107, filled from the values of the mode; `kept` (a choice refused a moment ago) puts
// the user's buttons and boxes back as they were left.
DialogAnswer ask_method(const DialogAnswer* kept) {
  DialogAnswer a;
  auto d = K().load_dialog(method_dialog);
  if (!d) return a;
  using namespace method_ctl;
  d->put_text(first_method, "PDG");
  d->put_text(first_method + 1, "MDG");
  d->put_int(charge, V().charge);
  d->put_int(multiplicity, V().multiplicity);
  d->put_check(geo_ok, V().geo_ok);
  d->put_check(mm_ok, V().mm_ok);
  d->put_check(mass_wgt, V().mass_wgt);
  d->put_check(mopac2016, V().version != 0);
  if (kept) {
    d->put_radio(rhf, kept->scf);
    d->put_radio(energy, kept->run_type);
    if (kept->method > 0) d->put_radio(first_method, kept->method);
    d->put_radio(mo, kept->plot);
    d->put_check(bond_rot, kept->bond_rot);
    d->put_check(mopac2016, kept->mopac2016);
  }
  d->enable(max_iter, false);
  d->enable(density, false);
  a.button = d->show();
  V().charge = d->get_int(charge);
  V().multiplicity = d->get_int(multiplicity);
  a.scf = std::max(1, d->get_radio(rhf));
  a.run_type = std::max(1, d->get_radio(energy));
  a.method = d->get_radio(first_method);
  a.plot = std::max(1, d->get_radio(mo));
  V().geo_ok = d->get_check(geo_ok);
  V().mm_ok = d->get_check(mm_ok);
  a.bond_rot = d->get_check(bond_rot);
  V().mass_wgt = d->get_check(mass_wgt);
  a.mopac2016 = d->get_check(mopac2016);
  return a;
}

}  // namespace

void mopac_new_input(int command) {
  DialogAnswer a;
  bool again = false;  // the dialog is shown again after a refusal, with the choices kept
  bool run = false;
  for (;;) {
    V().run_type = mopac::run_energy;
    V().method = 0;
    V().scan = false;
    ccpr[ccpr_word::mopac_return] = 0.0f;
    default_version();
    a = ask_method(again ? &a : nullptr);
    again = true;
    // Any button but Save runs after writing, as does a NewInput that Run started.
    run = command == 6 || a.button != method_ctl::save;
    const std::string problem = mopac::deck_values_problem(V().charge, V().multiplicity);
    if (!problem.empty()) {
      message(problem);
      continue;
    }
    // Storing a dihedral clears the marked atoms: the stored state (2) or its file counts.
    if (a.bond_rot && display.highlight != 2 && !host::exists("idhed.dat")) {
      K().message(kit::Icon::Warning, kit::Buttons::Ok, "No Dihedral Stored", " ");
      return;
    }
    V().method = a.method;
    V().run_type = a.run_type;
    V().plot_kind = a.plot - 1;
    if (V().plot_kind == 1 && V().multiplicity < 2) V().plot_kind = 0;
    if (V().plot_kind == 0) ccpr[ccpr_word::plot_variant] = 0.0f;
    if (a.bond_rot) V().run_type = mopac::run_energy;
    ccpr[ccpr_word::total_charge] = static_cast<float>(V().charge);
    ccpr[ccpr_word::multiplicity] = static_cast<float>(V().multiplicity);
    V().energy_run = V().run_type == mopac::run_energy;
    V().scan = V().run_type == mopac::run_energy && a.bond_rot;

    host::remove("mop2016.txt");
    std::string why;
    if (a.mopac2016) {
      const host::EngineLookup found = mopac::find_mopac2016();
      V().version = mopac::mopac2016_code(found);
      if (V().version == mopac::mopac6) {
        host::remove("MOP2016.TXT");
        why = host::engine_missing("MOPAC 2016", found);
      } else {
        host::replace_file("MOP2016.TXT", "");
      }
    } else {
      V().version = mopac::mopac6;
    }
    if (why.empty() && V().version == mopac::mopac6 &&
        V().method >= mopac::first_mopac2016_method) {
      const std::string_view word = mopac::method_table[static_cast<size_t>(V().method - 1)];
      why = std::string(word.substr(0, word.find(' '))) + " needs MOPAC 2016: tick Mopac2016.";
    }
    // A refused choice comes back in the dialog as the user left it, whichever button left
    // it: an earlier deck never runs in place of the choices made.
    if (!why.empty()) {
      message(why);
      continue;
    }
    break;
  }

  mopac::DeckChoice c;
  c.method = V().method;
  c.charge = V().charge;
  c.multiplicity = V().multiplicity;
  c.run_type = V().run_type;
  c.geo_ok = V().geo_ok;
  c.mm_ok = V().mm_ok;
  c.version = V().version;
  const std::vector<std::string> part = mopac::keyword_part(c, job_name());
  mopac::write_lines(job_name() + ".INP", part);
  mopac::write_lines("mopac.inp", part);
  if (V().run_type == mopac::run_hessian) {
    V().run_type = mopac::run_optimise;
    V().force = true;
    host::remove(job_file("_ir.lst"));
  } else {
    V().force = false;
  }
  K().status(9, "Mopac input generated");
  V().deck = true;
  if (run) mopac_run();
}

namespace {

// "A, B and C".
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (size_t k = 0; k < words.size(); ++k)
    text += (k == 0 ? "" : k + 1 == words.size() ? " and " : ", ") + words[k];
  return text;
}

// The engine's reasons from the listing and the atoms the deck held fixed, as lines of a
// message about a run without its result.
std::string engine_account() {
  std::ifstream listing(host::resolve(job_file(".LST")), std::ios::binary);
  const mopac::RunAccount a = mopac::run_account(listing);
  std::string text;
  if (a.reasons.empty()) {
    text = "\r" + job_file(".LST") + " gives no reason.";
  } else {
    text = "\r" + job_file(".LST") + " says:";
    for (const std::string& r : a.reasons) text += "\r  " + r;
  }
  if (!V().fixed.empty()) {
    std::vector<std::string> names;
    for (int i : V().fixed)
      names.push_back(label_trimmed(srot.LABEL[i]) + " (" + std::to_string(i) + ")");
    text += "\rThe deck held the picked atoms " + joined(names) +
            " fixed (flag 0): only the other atoms were free to move.";
  }
  return text;
}

// The end of UpDate without a result. After a FORCE deck the run has said so already.
void parse_failed() {
  V().auto_update = false;
  if (!V().force) message(std::string(no_result) + engine_account());
  K().status(9, " ");
}

// A listing refused for a value or a count: said, and nothing of it taken.
// A run whose parse writes the spin log gets it begun afresh, empty: the densities of an earlier
// listing must not pass for this one's.
void listing_refused(const std::string& why) {
  V().auto_update = false;
  const bool spin_log_emptied =
      V().version == mopac::mopac6 && V().multiplicity > 1 && V().energy_run;
  if (spin_log_emptied) host::replace_file(job_file("_spn.log"), mopac::spin_log({}));
  message(job_file(".LST") + " " + why + ".\rNothing was read from it: the job was left as it was" +
          (spin_log_emptied ? ", but for the spin log " + job_file("_spn.log") +
                                  ", which now holds no densities (an earlier run's are not these)."
                            : std::string(".")));
  K().status(9, " ");
}

void write_file(const std::string& name, const std::string& text) {
  host::replace_file(name, text);
}

}  // namespace

host::RunRecord mopac_record() {
  return host::RunRecord(host::current_folder(), job_name() + ".mopac");
}

void mopac_update() {
  K().status(9, "Calculating");
  host::RunRecord record = mopac_record();
  // Only the listing of this job's last run is read: one an earlier run left stands for nothing.
  std::ifstream listing;
  if (record.has(job_file(".LST"))) listing.open(host::resolve(job_file(".LST")), std::ios::binary);
  if (!listing.is_open()) {
    V().auto_update = false;
    message("No " + job_file(".LST") + " of a MOPAC run on this job: nothing was read.");
    K().status(9, " ");
    return;
  }
  const int n = srot.NATOMS;
  const mopac::Update u =
      mopac::read_update(listing, V().version, n, V().multiplicity, V().energy_run);
  listing.close();
  if (!u.refused.empty()) return listing_refused(u.refused);

  if (V().version == mopac::mopac6) {
    if (u.energy_found) {
      job_log_line("");
      job_log_line(V().energy_run ? " Mopac Energy calculation" : " Mopac Optimize calculation");
      K().status(9, u.energy_text);
    }
    if (u.orbitals_found)
      for (const auto& l : mopac::orbital_log(u)) job_log().write(l);
    if (u.charges_found) {
      ccpr[ccpr_word::show_charges] = 1.0f;
      write_file(job_file("_chg.log"), mopac::charges_log(u.charges, n));
      record.add(job_file("_chg.log"));
      if (n <= mopac::max_logged_atoms)
        for (size_t k = 0; k < u.charges.size(); ++k)
          store_charge(static_cast<int>(k) + 1, u.charges[k]);
      if (ccpr[ccpr_word::keep_charges] < 0.5f) ccpr[ccpr_word::show_charges] = 0.0f;
    }
    // Begun before its block is sought, so densities of an earlier run never pass for these.
    if (u.spin_log) {
      write_file(job_file("_spn.log"), mopac::spin_log(u.spins));
      record.add(job_file("_spn.log"));
    }
    if (u.fault) return parse_failed();
    if (V().energy_run) {
      update();
      if (is_on(ccpr[ccpr_word::to_vixo_plot])) {
        V().leave = true;
        return;
      }
      V().auto_update = false;
      return;
    }
  }
  if (u.fault || !u.coordinates_found) return parse_failed();

  for (int i = 1; i <= n; ++i) {
    const auto& p = u.coordinates[static_cast<size_t>(i - 1)];
    float y = p[1], z = p[2];
    mopac::turn_two_degrees(y, z);
    srot.REC(i, rec_col::x) = p[0];
    srot.REC(i, rec_col::y) = y;
    srot.REC(i, rec_col::z) = z;
  }
  prepare_drawing();
  update();
  if (V().auto_update) {
    rebond();
    lbond();
    update();
    K().status(2, job_name());
    K().status(9, "Mopac finished structure updated");
  } else {
    K().status(9, " ");
  }
  V().auto_update = false;
}

bool mopac_engine_pass(bool quiet) {
  const host::EngineLookup engine = mopac::find_engine_for(V().version);
  if (engine.command.empty()) {
    message(host::engine_missing(mopac::engine_name(V().version), engine));
    return false;
  }
  const std::string job = job_name();
  host::RunRecord record = mopac_record();
  record.clear();
  host::remove(job_file("_chg.log"));
  ++V().runs;
  if (!quiet) K().status(9, "Mopac running");

  mopac::write_lines("pppbot.INP", mopac::geometry_lines(V().version, V().run_type));
  V().fixed = mopac::fixed_atoms(V().version);
  std::string deck;
  if (!mopac::join_deck(job) || !host::read_file(job_file(".INP"), deck)) {
    message("The deck " + job + ".INP could not be written.");
    return false;
  }
  // The engine opens its decks by their exact names: each written so, no other spelling left.
  for (const std::string& name : mopac::deck_copies(job, V().version))
    if (std::string problem; !host::replace_file_exact(name, deck, problem)) {
      message(name + " cannot be written: " + problem);
      return false;
    }
  const host::RunResult r =
      K().run(mopac::engine_argv(engine, V().version, job),
              mopac::run_options(job, V().version, host::current_folder(), record));

  if (!mopac::collect_listing(job, V().version, r, record)) {
    message(mopac::engine_name(V().version) + " left no listing (" +
            mopac::listing_of(job, V().version) + "): the run failed.");
    K().status(9, " ");
    return false;
  }
  const mopac::Conversion conv =
      mopac::convert_graphics(job, V().version, V().plot_kind, V().multiplicity, srot.NATOMS, r);
  record.add("graph.dat");
  if (conv.variant >= 0) ccpr[ccpr_word::plot_variant] = static_cast<float>(conv.variant);
  V().damaged = conv.damaged;
  V().graph_refused = conv.refused;
  return true;
}

void mopac_run() {
  if (V().run_type > 1) ccpr[ccpr_word::mopac_return] = 0.0f;
  if (!V().deck) return mopac_new_input(6);
  if (V().scan) return mopac_scan();
  if (!mopac_engine_pass(false)) return;
  const std::string job = job_name();
  if (!V().graph_refused.empty()) message(V().graph_refused);
  // A FORCE deck asks for vibrations, which UpDate does not read: their absence is said here.
  if (V().force) {
    std::ifstream listing(host::resolve(job_file(".LST")), std::ios::binary);
    if (!mopac::run_account(listing).vibrations)
      message(mopac::engine_name(V().version) +
              " ended without the vibrations that FORCE asks for." + engine_account());
  }
  {
    std::ifstream listing(host::resolve(job_file(".LST")), std::ios::binary);
    const mopac::NetCharges q = mopac::read_net_charges(listing, srot.NATOMS);
    if (!q.refused.empty()) {
      mopac::remove_scratch();
      K().status(10, "Mopac");
      return listing_refused(q.refused);
    }
    write_file(job_file("_chg.log"), mopac::charges_log(q.charges, srot.NATOMS));
    mopac_record().add(job_file("_chg.log"));
  }
  mopac::remove_scratch();
  K().status(9, "Mopac finished");
  K().status(10, "Mopac");
  V().auto_update = true;
  mopac_update();
  if (V().damaged && V().graph_refused.empty())
    K().status(9, job + ".mgf is incomplete: no graph.dat for plots");
}

void mopac_mode() {
  if (srot.NATOMS <= 0) return;
  entry_values();
  int key = 0, redraw = 0, command = 0;
  for (;;) {
    // Loop head.
    host::remove("input");
    K().install_menu(mopac_menu);
    K().install_toolbar(0);
    update();
    for (;;) {
      K().status(10, "Mopac");
      mread(key, redraw, screen.cursor_x, screen.cursor_y, command);
      const bool pressed = command == 311;
      if (pressed && (key == 'B' || key == 'b')) {
        ccpr[ccpr_word::leave_after_mode] = 0.0f;
        command = 13;
      }
      ccpr[ccpr_word::leave_after_mode] = command == 500 ? 1.0f : 0.0f;
      const bool redrawn = redraw == 1 || redraw == 2;
      if (redrawn) {
        if (redraw == 1) set_viewport();
        rot.axis = 0;
        gl_draw_scene();
        continue;
      }
      if ((pressed && (key == 3 || key == 'R' || key == 'r')) || command == 1 || command == 500) {
        end_mode();
        return;
      }
      switch (command) {
      case 13:
        build_command();
        if (is_on(ccpr[ccpr_word::leave_after_mode])) {  // the window was closed in the build mode
          end_mode();
          ccpr[ccpr_word::leave_after_mode] = 1.0f;
          return;
        }
        break;
      case 23: mopac_new_input(23); break;
      case 8:
      case 14:
      case 5: edit_command(command); break;
      case 6: mopac_run(); break;
      case 7: mopac_update(); break;
      case 9: msdos_command(); break;
      case 2: engine_comment(comment_dialog, comment_field); break;
      case 10: mopac_plot(); break;
      case 11: mopac_animate(); break;
      case 12: mopac_ir_window(); break;
      default: rotate_mode(key, redraw, screen.cursor_x, screen.cursor_y, command); break;
      }
      if (V().leave) return;
      if (command == 13) break;  // back to the loop head: menu 30004 again
    }
  }
}
