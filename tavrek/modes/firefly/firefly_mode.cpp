/*
 * Drives a Firefly job from the setup dialog to the updated model. The loop in firefly_mode()
 * reads a command, firefly_action() turns it into a step according to what is still pending, and
 * the steps share one FireflyState. A new input writes the deck, the run hands it to the engine
 * and leaves the follow-up in s.command: 7 reads the geometry, 3 the vibrations. Data passes
 * between the steps through the job's files, so a run first removes the results of the one before.
 * enter() must precede the loop, and end_clean_up() closes the mode unless the entry itself was
 * given up.
 */
#include "tavrek/modes/engine_build.h"
#include "tavrek/modes/firefly/firefly_files.h"
#include "tavrek/modes/firefly/firefly_mode.h"

#include "engines/firefly/listing.h"
#include "engines/firefly/run.h"
#include "engines/firefly/vibrations.h"
#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/joblog.h"
#include "model/model.h"
#include "model/mru.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/build/build_mode.h"
#include "tavrek/display_mode.h"
#include "tavrek/modes/firefly/firefly_resources.h"
#include "tavrek/outside_programs.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace {

using firefly_mode_files::message;
using firefly_mode_files::model_atoms;
using firefly_mode_files::read_whole;
using firefly_mode_files::remove_every;
using firefly_mode_files::replace;
using firefly_mode_files::replace_exact;
using firefly_mode_files::run_options;
using firefly_mode_files::run_record;

// Words of ccpr this mode sets.
constexpr int orbital_asked = 81, cores_word = 85, nbo_word = 87;

constexpr std::string_view convergence_fault = "Convergence Fault or NO parameters/file";
constexpr std::string_view no_wavefunction =
    "it left no punch file, or none with the record \"----- TOP OF INPUT FILE FOR BADER\"";

kit::Kit& k() { return kit::the(); }

void log_records(const std::vector<std::string>& records) {
  for (const std::string& r : records) job_log().write(r);
}

std::vector<Label> model_labels() {
  std::vector<Label> l;
  for (int i = 1; i <= srot.NATOMS; ++i) l.push_back(srot.LABEL[i]);
  return l;
}

// The model becomes the atoms read: labels, positions and radii, no neighbours yet.
void take_atoms(const std::vector<Label>& labels, const std::vector<firefly::Xyz>& xyz,
                bool mm3_types) {
  srot.NATOMS = static_cast<int>(labels.size());
  for (int i = 1; i <= srot.NATOMS; ++i) {
    // arad gets a copy, and the label stored below is taken from the list again, so a change arad
    // may make to its argument does not reach the model.
    Label l = labels[static_cast<size_t>(i - 1)];
    float r = 0.0f;
    arad(l, r, 0);
    // Atoms without a position go to the origin: with 5 labels and 3 positions, atoms 4 and 5 are
    // stored at 0, 0, 0.
    const firefly::Xyz p = static_cast<size_t>(i) <= xyz.size() ? xyz[static_cast<size_t>(i - 1)]
                                                                : firefly::Xyz{0, 0, 0};
    store_new_atom(i, labels[static_cast<size_t>(i - 1)], p[0], p[1], p[2], r);
    if (mm3_types) amtyp(srot.LABEL[i], sdevic.CONN(i, conn_col::type));
  }
}

void show_orbital(int n) { k().status(8, textio::fmt("(I4)", {n})); }

// Dialog 116 filled from the mode state; every other field shows its initial value.
void fill_setup(kit::Dialog& d, const FireflyState& s) {
  const firefly::DeckChoice& c = s.deck;
  d.put_int(ff_ctl::charge, c.charge);
  d.put_int(ff_ctl::multiplicity, c.multiplicity);
  d.put_check(ff_ctl::zmat, s.zmat);
  d.put_int(ff_ctl::np, c.np);
  d.put_int(ff_ctl::nd, c.nd);
  // Just run type 1 and methods 6 and 7 are put back. For another value, such as run type 3, the
  // radio group stays as the dialog was loaded.
  if (c.run_type == 1) d.put_radio(ff_ctl::run_type, 1);
  if (c.method == 6 || c.method == 7) d.put_radio(ff_ctl::method, c.method);
  if (c.plot_kind != 0) d.put_check(ff_ctl::plot, true);
  d.put_check(ff_ctl::dft, c.dft);
  d.put_int(ff_ctl::cores, s.cores);
  d.put_check(ff_ctl::nbo, c.nbo);
}

// Dialog 110: the orbital of the plot. h is the HOMO.
int ask_orbital(FireflyState& s, int h) {
  if (ccpr[ccpr_word::user_level] < 1.5f) ccpr[orbital_asked] = 0.0f;
  std::unique_ptr<kit::Dialog> d = k().load_dialog(orbital_dialog);
  if (!d) return h;
  d->enable(mo_ctl::grid, false);
  // A remembered number of 0 means that none was given yet, so the HOMO is offered.
  d->put_int(mo_ctl::orbital, s.remembered_orbital != 0 ? s.remembered_orbital : h);
  d->put_text(mo_ctl::homo_text, textio::fmt("(I4)", {h}));
  d->show();
  s.remembered_orbital = d->get_int(mo_ctl::orbital);
  const bool lumo = d->get_radio(mo_ctl::homo) == 2;
  // The LUMO button wins over the number typed: with h = 21 it gives 22, whatever the field holds.
  int n = lumo ? h + 1 : s.remembered_orbital;
  // A typed number below 1 falls back to the HOMO: with h = 21 and 0 typed, 21 is returned. The 0
  // stays remembered, so the next dialog offers the HOMO again.
  if (n < 1) n = lumo ? h + 1 : h;
  return n;
}

// The deck as far as it is complete replaces <job>.INP; the scan deck's top goes with it.
bool write_deck(const FireflyState& s) {
  const firefly::DeckChoice& c = s.deck;
  std::optional<std::string> punch;
  if (c.raman) punch = read_whole(job_file(".PUN"));
  const firefly::Deck d =
      firefly::build_deck(c, job_name(), model_atoms(), punch ? &*punch : nullptr);
  // The status picks the message and nothing else. Whether a deck is written depends on d.inp
  // being empty or not, so a deck that draws a message can still go out as far as it got.
  switch (d.status) {
  case firefly::DeckStatus::NoPunch:
  case firefly::DeckStatus::NoHessian: message(firefly::no_hessian_message); break;
  case firefly::DeckStatus::SemiEmpiricalRaman: message(firefly::semi_raman_message); break;
  case firefly::DeckStatus::Written: break;
  }
  if (d.inp.empty()) return false;
  // The Z-matrix comes from a MOPAC 6 run that shares the job's run record. When the program is
  // not found or gives no records, the function ends before <job>.INP is touched.
  if (c.zmat) {
    const std::vector<std::string> mopac6 = firefly_find_mopac6();
    if (mopac6.empty()) return false;
    host::RunRecord record = run_record();
    const std::optional<std::string> records = firefly_zmatrix(mopac6, record);
    if (!records) return false;
    // A deck that could not be written is no deck: the run must not take an older one.
    if (!replace_exact(job_file(".INP"), firefly::with_zmatrix(d.inp, *records))) return false;
    replace("pppgamet.tmp", d.top);
    return true;
  }
  if (!replace_exact(job_file(".INP"), d.inp)) return false;
  // The result is not tested: a failure here is told to the user by replace(), but the deck
  // already written still counts.
  replace("pppgamet.tmp", d.top);
  return true;
}

}  // namespace

FireflyState firefly_start_state() {
  FireflyState s;
  s.deck.method = 1;
  s.deck.np = s.deck.nd = 1;
  s.deck.dft = true;
  s.deck.run_type = 2;
  // Charge, multiplicity, NBO and core count come from ccpr, where the setup dialog stores them,
  // so they outlast a reset of the state. A core word of 0 gives one core.
  s.deck.charge = ccpr_int(ccpr[ccpr_word::total_charge]);
  s.deck.multiplicity = ccpr_int(ccpr[ccpr_word::multiplicity]);
  s.deck.nbo = is_on(ccpr[nbo_word]);
  s.cores = std::max(1, ccpr_int(ccpr[cores_word]));
  return s;
}

// The order of the tests is the precedence. With a run pending and no Raman flag, command 23 gives
// Update and not NewInput, while command 11 still gives PlotMo because it is tested before the
// pending run.
FireflyAction firefly_action(bool raman, bool run_pending, int command, int key, int redraw) {
  using A = FireflyAction;
  const bool end =
      command == 1 || command == 500 || command == 4 || key == 'R' || key == 'r' || key == 3;
  // A request to end does not leave while work is pending: a redraw comes first, then the unread
  // listing or the Raman vibrations. Those reads clear their flags, so repeating the request
  // reaches End.
  if (end) {
    if (redraw == 1 || redraw == 2) return A::Repaint;
    if (raman) return run_pending ? A::Update : A::VibrationRead;
    if (run_pending) return A::Update;
    return A::End;
  }
  if (redraw == 1 || redraw == 2) return A::Repaint;
  if (command == 18) return A::EditGeo;
  if (command == 17) return A::Animate;
  if (command == 20) return A::ReadRaman;
  // A pending Raman read takes over the commands below this line, plots and build included. When a
  // run is pending too, the geometry update goes first and the vibrations follow on the next
  // command.
  if (raman) return run_pending ? A::Update : A::VibrationRead;
  if (command == 11) return A::PlotMo;
  if (command == 15) return A::Build;
  if (run_pending) return A::Update;
  switch (command) {
  case 7: return A::Update;
  case 23: return A::NewInput;
  case 6: return A::Run;
  case 3: return A::VibrationRead;
  case 2:
  case 16: return A::PlotSpectrum;
  case 10:
  case 13:
  case 14: return A::Queue;
  case 5: return A::EditInp;
  case 8: return A::EditLst;
  case 9: return A::Console;
  default: return A::Rotate;
  }
}

// Returns 1 when a file was accepted for loading, 0 when there is none to offer and -1 when the
// user said No. The listing has priority: declining it ends the offer without a question about the
// punch file.
int firefly_load_offer(FireflyState& s) {
  auto ask = [](const std::string& question) {
    return k().message(kit::Icon::Question, kit::Buttons::YesNo, question, " ", kit::answer_yes) ==
           kit::answer_yes;
  };
  if (host::exists(job_file(".LST"))) {
    if (!ask("Attempt to load molecule from Firefly LST file?")) return -1;
    s.loaded_from_listing = true;
    // Both flags are passed on to the listing reader, which firefly_update() calls because lpun
    // stays false on this path.
    s.run_pending = true;
    return 1;
  }
  if (!host::exists(job_file(".PUN"))) {
    if (!host::exists("PUNCH")) return 0;
    // firefly_update() reads the punch data under the job's name, so a bare PUNCH is copied there
    // before the question is asked.
    host::copy("PUNCH", job_file(".PUN"));
  }
  if (!ask("Attempt to load molecule from Firefly jname.pun file?")) return -1;
  s.lpun = true;
  return 1;
}

// Returns true when a run is to follow, and false when the deck was just saved, the dialog was
// closed or no deck could be made. The loop goes round again in one case: an orbital plot asked
// for with a semi-empirical method, where the dialog returns filled from the choices already
// stored.
bool firefly_new_input(FireflyState& s) {
  for (;;) {
    firefly::DeckChoice& c = s.deck;
    const bool nbo_before = is_on(ccpr[nbo_word]);
    c.nbo = nbo_before;
    // Cleared while the dialog is up. Leaving through Save or Run sets it again if the box is
    // ticked, and closing the dialog puts the earlier value back.
    ccpr[nbo_word] = 0.0f;
    std::unique_ptr<kit::Dialog> d = k().load_dialog(firefly_dialog);
    if (!d) return false;
    fill_setup(*d, s);
    const int exit = d->show();
    if (exit != ff_ctl::save && exit != ff_ctl::run) {
      // The close box or Esc: nothing is written and nothing runs.
      ccpr[nbo_word] = nbo_before ? 1.0f : 0.0f;
      s.command = 0;
      return false;
    }
    // Entries outside a range are moved to its nearest limit and not refused: a multiplicity of 0
    // becomes 1, a charge of -12 becomes -10, 100 cores become 64.
    c.scf = std::clamp(d->get_radio(ff_ctl::scf), 1, 3);
    c.charge = std::clamp(d->get_int(ff_ctl::charge), -10, 10);
    c.multiplicity = std::clamp(d->get_int(ff_ctl::multiplicity), 1, 12);
    s.zmat = d->get_check(ff_ctl::zmat);
    s.lpun = d->get_check(ff_ctl::lpun);
    c.timlim = std::clamp(d->get_int(ff_ctl::time), 1, 99999);
    c.chelpg = d->get_check(ff_ctl::chelpg);
    c.profile = d->get_check(ff_ctl::profile);
    c.method = std::clamp(d->get_radio(ff_ctl::method), 1, 7);
    c.np = std::clamp(d->get_int(ff_ctl::np), 0, 3);
    c.nd = std::clamp(d->get_int(ff_ctl::nd), 0, 3);
    int run_type = std::clamp(d->get_radio(ff_ctl::run_type), 1, 4);
    const bool plot = d->get_check(ff_ctl::plot);
    const int kind = d->get_radio(ff_ctl::plot_kind) == 1 ? 1 : 2;
    c.opttol = static_cast<float>(d->get_real(ff_ctl::opttol));
    c.dft = d->get_check(ff_ctl::dft);
    c.dispersion = d->get_check(ff_ctl::dispersion);
    c.maxit = std::clamp(d->get_int(ff_ctl::maxit), 10, 9000);
    c.nstep = std::clamp(d->get_int(ff_ctl::nstep), 5, 9000);
    s.cores = std::clamp(d->get_int(ff_ctl::cores), 1, 64);
    ccpr[cores_word] = static_cast<float>(s.cores);
    c.nbo = d->get_check(ff_ctl::nbo);
    if (c.nbo) ccpr[nbo_word] = 1.0f;
    c.wfn = d->get_check(ff_ctl::wfn);
    d.reset();

    // 23 stops after the deck and 6 goes on to the run; the return at the end of the loop body
    // tests this value.
    s.command = exit == ff_ctl::save ? 23 : 6;
    if (c.profile && !host::exists("idhed.dat")) {
      message("No Dihedral Stored");
      s.command = 0;
      return false;
    }
    c.zmat = s.zmat;
    // Raman is choice 4 in the dialog but has no run type of its own in the deck: it becomes run
    // type 3 with c.raman set. s.raman keeps the difference, so that the vibration reader later
    // knows which kind of listing it gets.
    c.raman = run_type == 4;
    s.raman = c.raman;
    if (run_type == 4) run_type = 3;
    c.run_type = run_type;
    ccpr[ccpr_word::total_charge] = static_cast<float>(c.charge);
    ccpr[ccpr_word::multiplicity] = static_cast<float>(c.multiplicity);
    const std::vector<firefly::DeckAtom> atoms = model_atoms();
    const int electrons = firefly::electron_count(c.method, atoms);
    // Asked just for scf 1: with multiplicity 3, Yes changes scf to 2 and No leaves the choice as
    // it was made.
    if (c.scf == 1 && c.multiplicity >= 2 &&
        k().message(kit::Icon::Question, kit::Buttons::YesNo,
                    "Multiplicity > 1 and RHF selected\rDo you want to swiich to UHF?", " ",
                    kit::answer_yes) == kit::answer_yes)
      c.scf = 2;
    if (firefly::semi_empirical(c.method)) {
      if (plot) {
        message("Firefly orbital plots only available\rat HF 3-21G and above.\r"
                "Use Mopac for Semi-Empirical orbital plots");
        if (s.command == 6 && s.deck_written) return true;  // the run takes the earlier deck
        continue;
      }
      c.plot_kind = 0;
    } else if (plot) {
      // A plot overrides the chosen run type with 1. With an electron count of 0 the plot itself
      // is dropped, and no orbital is asked for below.
      c.run_type = 1;
      c.plot_kind = electrons == 0 ? 0 : kind;
    } else {
      c.plot_kind = 0;
    }
    // A profile narrows the run type once more: with the Z-matrix a 3 becomes 2 while 1 and 2
    // stay, and without it the result is 1 whatever was chosen.
    if (c.profile) c.run_type = s.zmat ? std::min(c.run_type, 2) : 1;
    // run_options() carries IRCDATA into the run's folder, so a Hessian or Raman run would
    // otherwise start with the file of an earlier run.
    if (c.run_type >= 3) host::remove("IRCDATA");
    const int h = firefly::homo_number(electrons, c.charge, c.multiplicity);
    // Without a plot the orbital is the HOMO and no question is asked.
    int n = h;
    if (c.plot_kind != 0) n = ask_orbital(s, h);
    c.orbital = n;
    show_orbital(n);
    s.plot_orbital = n;
    if (!write_deck(s)) {
      // The command ends here, left as NewInput after "Save" (the loop then clears the Raman
      // flag). No deck was written, so no Raman deck is pending after "Run Firefly" either: the
      // flag goes now, or the next command, End among them, would read an older listing's
      // vibrations in its place.
      s.raman = false;
      return false;
    }
    if (c.plot_kind == 1) message("MCE set Sec.Level to .002");
    k().status(9, "Firefly input generated");
    // From now on firefly_run() takes this deck without showing the dialog.
    s.deck_written = true;
    return s.command == 6;
  }
}

// Runs the engine on the current deck and takes energies and charges from its listing. The caller
// learns what to do next from s.command: where the run stops early for want of the engine or a
// listing, or on a refused value, it is 0 and nothing more is read.
void firefly_run(FireflyState& s) {
  const std::string drive(1, rot.drive);
  const host::EngineLookup ff =
      host::find_engine({drive + ":\\vurnel\\bin\\firefly"}, "firefly", {"firefly"});
  if (ff.command.empty()) {
    k().message(kit::Icon::Warning, kit::Buttons::Ok, host::engine_missing("Firefly", ff));
    s.command = 0;
    return;
  }
  // Without a deck the setup dialog comes first. Leaving it with Save writes the deck but ends the
  // command here; the engine starts when Run was chosen.
  if (!s.deck_written) {
    s.command = 23;
    if (!firefly_new_input(s)) return;
  }
  // The results of the job's last Firefly run (the mode's or the queue runner's) go: none of
  // them is ever taken as this run's.
  host::RunRecord record = run_record();
  record.clear();
  for (const char* f : {"punch", "INPUT"}) host::remove(f);
  // The setup does the same, but a run that takes the deck already written does not pass through
  // it.
  if (s.deck.run_type == 3) host::remove("IRCDATA");
  replace(job_file(".KEW"), firefly::kew_record(s.deck.plot_kind != 0));
  // True means that the scan took the place of the single run, so none of the reading below
  // applies. On false the ordinary pass follows.
  if (s.deck.profile && firefly_scan(s, ff.command, record)) {
    s.command = 0;
    return;
  }
  k().status(9, "Firefly running");
  const FireflyPass pass = firefly_engine_pass(s, ff.command, record);
  if (s.deck.wfn && !pass.wavefunction)
    message("Firefly wrote no wavefunction: " + std::string(no_wavefunction) + ".\r" +
            job_file(".WFN") + " was not written, and none of an earlier run is left.");
  k().status(9, "Firefly finished");
  // The file's presence is not enough: it is read when this pass reports having written it,
  // otherwise the text stays empty and the command stops.
  const std::optional<std::string> text =
      pass.listing ? read_whole(job_file(".LST")) : std::nullopt;
  if (!text) {
    message("Firefly wrote no listing " + job_file(".LST") + ": nothing was read.");
    s.command = 0;
    return;
  }
  const firefly::Lines listing = firefly::split_lines(*text);
  host::remove_matching("", "for01");
  host::remove("shutdown");
  const auto refused = [&](const numbers::Refusal& f) {
    message(f.message(job_file(".LST")) + ".\rNothing was taken from it.");
    s.command = 0;
  };
  // Both are read before anything is taken: a refusal of either leaves the log as it was.
  const auto e = s.deck.run_type == 1 ? firefly::energy_report(listing) : std::nullopt;
  if (e && e->refused) return refused(e->refused);
  const std::vector<Label> labels = model_labels();
  const std::optional<firefly::ChargeTable> c =
      firefly::run_charges(listing, labels, job_name(), s.deck.chelpg, false);
  if (c && c->refused) return refused(c->refused);
  if (e) {
    log_records(e->log);
    k().status(9, e->status);
  }
  // Joining the record lets record.clear() remove this log at the next run, so old charges do not
  // stand beside a new listing.
  if (c && replace(job_file("_chg.log"), c->log)) record.add(job_file("_chg.log"));
  // An optimisation goes on to the listing reader, a Hessian or Raman run of at most 100
  // atoms to the vibration reader.
  s.command = s.deck.run_type == 2 ? 7 : s.deck.run_type == 3 && srot.NATOMS <= 100 ? 3 : 0;
}

// Makes one pass of the engine: it deletes the outputs about to be replaced, runs, and reports
// what came of it. The answer rests on r.wrote(), which speaks for this run, and not on whether a
// file of that name exists.
FireflyPass firefly_engine_pass(const FireflyState& s, const std::vector<std::string>& engine,
                                host::RunRecord& record) {
  host::remove(job_file("_chg.log"));
  host::remove("punch");
  host::remove_matching("", "dictnry");
  // The listing the engine writes is the only one under any spelling.
  remove_every(job_file(".LST"));
  // The wavefunction of an earlier run never stands as this one's.
  if (s.deck.wfn) remove_every(job_file(".WFN"));
  firefly::place_mpi_binding(rot.drive, s.cores);
  const host::RunResult r =
      k().run(firefly::run_argv(engine, job_name(), s.cores), run_options(record));
  FireflyPass pass;
  pass.listing = r.wrote(job_file(".LST"));
  // Only this run's punch file: the copy and the wavefunction are never made from another.
  const bool punched = r.wrote("punch") && host::copy("punch", job_file(".pun"));
  if (punched) record.add(job_file(".pun"));
  if (!s.deck.wfn) return pass;
  if (punched)
    if (const auto punch = read_whole(job_file(".PUN")))
      if (const auto wfn = firefly::wfn_from_punch(*punch)) {
        if (replace_exact(job_file(".WFN"), *wfn))  // a failed write is said there
          record.add(job_file(".WFN"));
        // Set even if the file could not be written, because the user has been told that already.
        // Left false, it would make firefly_run() say that the engine gave no wavefunction.
        pass.wavefunction = true;
        return pass;
      }
  // Reached when one of three steps failed: this run gave no punch file that could be copied, the
  // copy could not be read, or it holds no wavefunction.
  job_log_line(" No wavefunction: " + std::string(no_wavefunction) + ", so no " +
               job_file(".WFN") + " was written");
  return pass;
}

// Brings the model up to date from the punch file when lpun is set, otherwise from the listing.
// False means that the file could not be read, and the callers then leave the mode. A refused or
// incomplete listing still returns true, since the user has been told and the mode can go on.
bool firefly_update(FireflyState& s) {
  if (s.lpun) {
    const std::optional<std::string> text = read_whole(job_file(".PUN"));
    if (!text) return false;
    job_log_line("Goemetry Loaded from PUNCH file");
    const firefly::PunchLoad p = firefly::punch_load(firefly::split_lines(*text));
    // For another kind of result the model keeps its atoms; the flags are cleared all the same and
    // the message, if there is one, is shown.
    if (p.kind == firefly::PunchLoad::Kind::Final || p.kind == firefly::PunchLoad::Kind::Cycles) {
      take_atoms(p.labels, p.xyz, true);
      rebond();
      lbond();
      update();
      prepare_drawing();
      update();
    }
    // Cleared so that the next update goes to the listing instead of loading the same punch file
    // again.
    s.lpun = false;
    s.run_pending = false;
    if (const std::string m = firefly::punch_message(p); !m.empty()) message(m);
    return true;
  }
  const std::string lst = job_file(".LST");
  if (!host::exists(lst) || host::is_folder(lst)) return false;
  firefly::ListingInput in;
  in.job = job_name();
  in.labels = model_labels();
  in.chelpg = s.deck.chelpg;
  in.wfn = s.deck.wfn;
  in.multiplicity = ccpr_int(ccpr[ccpr_word::multiplicity]);
  in.loaded_from_listing = s.loaded_from_listing;
  // The reader answers with a flag of its own, r.run_pending. That one, not the state's, decides
  // below about the convergence message and the new bonds.
  in.run_pending = s.run_pending;
  k().status(9, "Calculating");
  firefly::ListingRead r;
  if (!firefly::read_listing(host::resolve(lst), in, r)) return false;
  if (r.refused) {
    message(r.refused.message(lst) + ".\rNothing was taken: the job's files are as they were.");
    k().status(9, " ");
    // The flag must go on this path too: left set, firefly_action() would answer most commands
    // with another read of the same refused listing.
    s.run_pending = false;
    s.loaded_from_listing = false;
    return true;
  }
  log_records(r.log);
  // What the listing gives joins the record of the job's Firefly run.
  host::RunRecord record = run_record();
  const auto derived = [&](const std::string& name, std::string_view text) {
    // A file that could not be written stays out of the record.
    if (replace(name, text)) record.add(name);
  };
  derived(job_file(".TXT"), r.summary);
  if (r.elf) {
    // This replaces the summary written just above, as both go to <job>.TXT, and it must be in
    // place before pranik is started for the job.
    derived(job_file(".TXT"), *r.elf);
    k().run({std::string(1, rot.drive) + ":\\vurnel\\bin\\pranik", job_name()},
            run_options(record));
  }
  if (!r.problem.empty()) k().message(kit::Icon::Warning, kit::Buttons::Ok, r.problem);
  // The charges the listing holds, whether or not it goes on to a located geometry: the queue
  // runner writes the same log for the same listing.
  if (r.charges) {
    derived(job_file("_chg.log"), r.charges->log);
    // The charge table counts from 0 and the model from 1: charges[0] belongs to atom 1.
    for (size_t i = 0; i < r.charges->charges.size(); ++i)
      store_charge(static_cast<int>(i) + 1, r.charges->charges[i]);
    ccpr[ccpr_word::show_charges] = is_on(ccpr[ccpr_word::keep_charges]) ? 1.0f : 0.0f;
  }
  // An incomplete listing has given its log, summary and charges by now, but its geometry is not
  // taken: the model keeps its coordinates.
  if (!r.complete) {
    if (r.run_pending) message(convergence_fault);
    s.run_pending = false;
    s.loaded_from_listing = false;
    return true;
  }
  // A different atom count replaces the whole model, and the old neighbours go with it. With an
  // equal count the atoms are moved in place and keep their labels, unless the listing is itself
  // the source of the model.
  if (r.natoms != srot.NATOMS) {
    take_atoms(r.labels, r.xyz, false);
  } else {
    for (size_t i = 0; i < r.xyz.size(); ++i) {
      const int a = static_cast<int>(i) + 1;
      if (s.loaded_from_listing) srot.LABEL[a] = r.labels[i];
      srot.REC(a, rec_col::x) = r.xyz[i][0];
      srot.REC(a, rec_col::y) = r.xyz[i][1];
      srot.REC(a, rec_col::z) = r.xyz[i][2];
    }
  }
  prepare_drawing();
  update();
  if (s.loaded_from_listing) {
    message("To add bonds exit Tavrek and use\rFormats INS >>> XYZ conversion\r"
            "the new XYZ file will have bond information");
    s.loaded_from_listing = false;
  }
  k().status(9, " ");
  // Bonds are worked out again just when the reader reports a finished run, and after the
  // coordinates are in place, since they follow from the new distances.
  if (r.run_pending) {
    rebond();
    lbond();
    update();
    k().status(9, "Firefly finished structure updated");
    k().status(2, job_name());
    job_log_line("Structure updated");
  }
  s.run_pending = false;
  return true;
}

namespace {

void edit_and_update(const char* suffix) {
  open_in_editor(job_file(suffix));
  update();
}

// Build: the build mode with its menu and toolbar; the Firefly mode then starts afresh. True
// when the build mode was left through the close box: the Firefly mode ends too.
bool build() {
  // The defaults apply: the drawn coordinates are copied back and the entry is marked.
  build_from_engine_mode();
  return is_on(ccpr[ccpr_word::leave_after_mode]);
}

// Restores the display mode's menu and toolbar and deletes the work files. The punch file goes
// too, while the deck and the listing stay, so a later entry with an empty model can still offer
// the listing.
void end_clean_up() {
  k().install_menu(display_menu);
  k().install_toolbar(display_toolbar);
  for (const char* f : {"input", "PUNCH", "pppgamet.tmp", "pppgameb.tmp", "output", "output2",
                        "fort.26", "fort.19", "file.48"})
    host::remove(f);
  host::remove(job_file(".PUN"));
  host::remove_matching("", "dictnry");
  host::remove_matching("", "AOINTS.");
}

// Run, and after an optimisation the listing reader at once. False when the mode has ended.
bool run_and_read(FireflyState& s) {
  firefly_run(s);
  // An animation is prepared for a plain Hessian run within the atom limit, not for Raman. The
  // Raman flag is cleared after the read, or the next command would read the same vibrations
  // again.
  if (s.command == 3) {
    firefly_vibrations(s, s.raman, !s.raman && srot.NATOMS <= firefly::animation_atom_limit);
    s.raman = false;
    return true;
  }
  if (s.command != 7) return true;
  // When the listing cannot be read the mode is over. The clean-up is done here, so a caller that
  // gets false just returns.
  if (firefly_update(s)) return true;
  end_clean_up();
  return false;
}

enum class Entry { Start, Loaded, Leave };

// The entry: the offer for an empty model, the state, menu 30002 without a toolbar.
Entry enter(FireflyState& s) {
  // The state is reset before the offer, because the offer sets the flags that steer the load.
  // After a load it is reset again, so that no pending run or choice of source is left for the
  // first command.
  s = firefly_start_state();
  int offer = 0;
  // A model with atoms is kept as it is and no question is asked.
  if (srot.NATOMS < 1) offer = firefly_load_offer(s);
  if (offer < 0) return Entry::Leave;
  if (offer > 0) {
    if (!firefly_update(s)) return Entry::Leave;
    // The mode starts as usual after the load.
    s = firefly_start_state();
  }
  gvari.list_unit = 56;
  k().install_menu(firefly_menu);
  k().install_toolbar(0);
  update();
  return offer > 0 ? Entry::Loaded : Entry::Start;
}

}  // namespace

void firefly_mode() {
  FireflyState s;
  if (enter(s) == Entry::Leave) return;
  int key = 0, redraw = 0, command = 0;
  float x = 0.0f, y = 0.0f;
  for (;;) {
    k().status(10, "Firefly");
    // s.command still holds the previous command here. After a Raman deck was saved but not run it
    // is 23, and without this line the next command would look for vibrations that no run has
    // produced.
    if (s.command == 23) s.raman = false;
    mread(key, redraw, x, y, command);
    k().status(9, " ");
    // The B key stands for command 15. It is translated before the command is stored and the
    // action chosen, so both see the same number.
    if (key == 'B' || key == 'b') command = 15;
    s.command = command;
    switch (firefly_action(s.raman, s.run_pending, command, key, redraw)) {
    case FireflyAction::Repaint: update(); break;
    case FireflyAction::End: end_clean_up(); return;
    case FireflyAction::Update:
      if (!firefly_update(s)) {
        end_clean_up();
        return;
      }
      break;
    case FireflyAction::VibrationRead:
      firefly_vibrations(s, s.raman, !s.raman && srot.NATOMS <= firefly::animation_atom_limit);
      s.raman = false;
      break;
    case FireflyAction::Animate: firefly_vibrations(s, false, true); break;
    case FireflyAction::ReadRaman: firefly_vibrations(s, true, false); break;
    case FireflyAction::PlotMo: firefly_plot_mo(s); break;
    case FireflyAction::PlotSpectrum: firefly_spectrum_plot(s, command == 16); break;
    case FireflyAction::Queue: firefly_queue_command(command); break;
    case FireflyAction::Build:
      if (build()) {
        end_clean_up();
        return;
      }
      // After a build the mode begins anew. The fresh state has no deck written, so the next Run
      // shows the setup dialog and the deck is made from the changed model.
      if (enter(s) == Entry::Leave) return;
      break;
    case FireflyAction::NewInput:
      s.command = 23;
      // The run starts when the setup returned true. run_and_read() has already cleaned up when it
      // gives false, so the mode returns at once.
      if (firefly_new_input(s) && !run_and_read(s)) return;
      break;
    case FireflyAction::Run:
      if (!run_and_read(s)) return;
      break;
    case FireflyAction::EditGeo: edit_job_log(); break;
    case FireflyAction::EditInp: edit_and_update(".INP"); break;
    case FireflyAction::EditLst: edit_and_update(".LST"); break;
    case FireflyAction::Console:
      // A console with the suite's programs (Firefly among them) on its PATH.
      engine_console(host::map_path(std::string(1, rot.drive) + ":\\vurnel\\bin"));
      rotate_mode(key, redraw, x, y, command);
      break;
    case FireflyAction::Rotate: rotate_mode(key, redraw, x, y, command); break;
    }
  }
}
