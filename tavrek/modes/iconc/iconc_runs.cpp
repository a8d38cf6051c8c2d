// RunIconc: the ICONC atom list, the two runs, the energy with its levels in the job log, and
// the three calculation types: Energy (charges and the density-grid request), B-Scan (the marked
// bonds stretched step by step, with a graph) and Optimize (coordinate descent).
#include "engines/iconc/inputc.h"
#include "engines/iconc/run.h"
#include "engines/iconc/scan.h"
#include "gui/curve_plot.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/geometry.h"
#include "model/joblog.h"
#include "model/model.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/modes/iconc/iconc_mode.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"

#include <fstream>
#include <optional>

namespace {

using iconc::IconcAtom;

kit::Kit& K() { return kit::the(); }
IconcSettings& S() { return iconc_settings; }

void message(const std::string& text) {
  K().message(kit::Icon::Warning, kit::Buttons::Ok, text, " ");
}

// The ICONC atom list of one command: the names, asked for once per transition metal, and the
// model's coordinates.
struct Run {
  // The programs and data files as find_installation reports them; its problem text must be empty
  // before anything is run.
  iconc::Installation engine;
  // Counts from 0, so atom i of the model is element i - 1.
  std::vector<IconcAtom> atoms;
};

// Returns the list with its names kept and its positions read afresh from the model. The list must
// already have NATOMS elements.
std::vector<IconcAtom> model_coordinates(std::vector<IconcAtom> atoms) {
  for (int i = 1; i <= srot.NATOMS; ++i) {
    IconcAtom& a = atoms[static_cast<size_t>(i - 1)];
    a.x = srot.REC(i, rec_col::x);
    a.y = srot.REC(i, rec_col::y);
    a.z = srot.REC(i, rec_col::z);
  }
  return atoms;
}

// The reverse of model_coordinates. Until it is called, moves made in the list do not show in the
// model.
void to_model(const std::vector<IconcAtom>& atoms) {
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const IconcAtom& a = atoms[static_cast<size_t>(i - 1)];
    srot.REC(i, rec_col::x) = a.x;
    srot.REC(i, rec_col::y) = a.y;
    srot.REC(i, rec_col::z) = a.z;
  }
}

// Names come from the model's labels, but a transition metal is put to the user, atom by atom: two
// iron atoms bring up two dialogs. The button is not looked at, so the text in the field is taken
// however the dialog is closed. If the dialog cannot be loaded, the derived name stands.
std::vector<IconcAtom> atom_list() {
  std::vector<IconcAtom> atoms(static_cast<size_t>(srot.NATOMS));
  for (int i = 1; i <= srot.NATOMS; ++i) {
    int z = 0;
    Label name = iconc::element_name(srot.LABEL[i], z);
    if (iconc::is_transition_metal(z)) {
      if (auto d = K().load_dialog(metal_name_dialog)) {
        d->put_text(metal_name_field, label_text(name));
        d->show();
        name = make_label(d->get_text(metal_name_field));
      }
    }
    // Applied after the dialog, so a typed name goes through the same treatment as a derived one.
    iconc::label_letters(name);
    atoms[static_cast<size_t>(i - 1)].name = name;
  }
  return model_coordinates(std::move(atoms));
}

// run_iconc: the answers, then inputc and ICONC in the job folder, each waited for. The energy
// of ENERTOT.DAT; nullopt, with a message, when the run left none.
std::optional<float> run_iconc(const Run& r) {
  iconc::Answers a;
  a.charge = S().charge;
  a.iteration = S().iteration;
  a.iteration_atoms = S().iteration_atoms;
  std::string problem;
  if (!host::replace_file("inputc.inp", iconc::inputc_inp(r.atoms, a), problem)) {
    message("inputc.inp cannot be written: " + problem);
    return std::nullopt;
  }
  // The previous run's files go; only what this run writes is read.
  host::RunRecord record = iconc::run_record(job_name());
  record.clear();
  iconc::remove_run_results();
  const std::string folder = host::current_folder();
  // The outcome of inputc is not tested at this point. If it fails, that shows below as a missing
  // energy, which is why the message points to inputc.lst.
  K().run(r.engine.inputc.command, iconc::inputc_options(folder, record));
  const host::RunResult run = K().run(r.engine.iconc.command, iconc::iconc_options(folder, record));
  // What the mode reads is this run's, also when the engine wrote it over an earlier file in
  // place.
  for (const char* f : {"ENERTOT.DAT", "iconc.out"})
    if (run.wrote(f)) record.add(f);
  float e = 0.0f;
  numbers::Refusal refused;
  // Whether this run wrote the file is tested before it is read, so an energy left by an earlier
  // run cannot be taken for this one. refused tells a number that could not be read from a file
  // without an energy.
  if (!run.wrote("ENERTOT.DAT") || !iconc::read_enertot(e, &refused)) {
    message(refused ? refused.message("ENERTOT.DAT") + ": the run gave no energy."
                    : "ICONC left no ENERTOT.DAT or none with an energy: the run gave no energy "
                      "(see inputc.lst and iconc.out).");
    K().status(9, " ");
    return std::nullopt;
  }
  return e;
}

// Esc pressed since the last look.
bool escaped() {
  int key = 0, repaint = 0;
  poll_interrupt(key, repaint);
  // The command loop does not run during a scan or optimisation, so a repaint noticed here is
  // carried out at once.
  if (repaint) gl_draw_scene();
  return key == kit::key_esc;
}

void log_records(const std::vector<std::string>& records) {
  for (const std::string& r : records) job_log().write(r);
}

// --- Energy ----------------------------------------------------------------------------------

// The listing of the job's last run copied to <job>.LST; false when that run wrote none.
bool listing_to_lst() {
  host::RunRecord record = iconc::run_record(job_name());
  if (!record.has("iconc.out") || !host::copy("iconc.out", job_file(".LST"))) return false;
  record.add(job_file(".LST"));
  return true;
}

// Takes the charges from the listing of the run just made, stores them in the model and writes
// them to the job's charge log. The density-grid request at the end is written even when the
// listing held no charges or they were refused, but not when there is no listing.
void energy_charges() {
  if (!listing_to_lst()) {
    message("ICONC left no iconc.out: no charges were read.");
    return;
  }
  std::ifstream listing(host::resolve(job_file(".LST")), std::ios::binary);
  if (!listing) return;
  std::vector<Label> labels;
  std::vector<int> types;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    labels.push_back(srot.LABEL[i]);
    types.push_back(sdevic.CONN(i, conn_col::type));
  }
  const iconc::NetCharges c = iconc::read_charges(listing, labels, types);
  if (c.refused)
    message(c.refused.message(job_file(".LST")) + "; the charges are not taken and " +
            job_file("_chg.log") + " is not written.");
  else if (c.found) {
    host::replace_file(job_file("_chg.log"), c.log);
    iconc::run_record(job_name()).add(job_file("_chg.log"));
    // Raised while the charges are stored, and lowered again below unless keep_charges is at least
    // 0.5.
    ccpr[ccpr_word::show_charges] = 1.0f;
    // A model with more than max_charges atoms gets the log file but no stored charges.
    if (srot.NATOMS <= max_charges)
      for (size_t k = 0; k < c.charges.size(); ++k)
        store_charge(static_cast<int>(k) + 1, c.charges[k]);
    if (ccpr[ccpr_word::keep_charges] < 0.5f) ccpr[ccpr_word::show_charges] = 0.0f;
  }
  host::replace_file("pppdens.KEW", iconc::pppdens_kew());
  gl_draw_scene();
}

// --- B-Scan ----------------------------------------------------------------------------------

void pick_pair(const std::vector<IconcAtom>& atoms, int a, int b) {
  const int at[2] = {a, b};
  for (int p = 1; p <= 2; ++p) {
    const IconcAtom& t = atoms[static_cast<size_t>(at[p - 1] - 1)];
    gvari.atom[p] = at[p - 1];
    gvari.label[p] = srot.LABEL[at[p - 1]];
    gvari.XYZP(p, 1) = t.x;
    gvari.XYZP(p, 2) = t.y;
    gvari.XYZP(p, 3) = t.z;
  }
}

// Marks b's side of the bond a-b, b itself included.
void mark_side(int a, int b) {
  Arr1<int, 7> list;
  // dring hands its answer back through its arguments, so it is given copies and b stays intact
  // for the line that marks it.
  int bb = b, n = srot.NATOMS;
  dring(list, a, bb, n);
  sdevic.CONN(b, conn_col::mark) = 1;
}

// Stretches the bond by d: bextn on picks 1 and 2, the shift taken off every marked atom.
void stretch(std::vector<IconcAtom>& atoms, float d) {
  // d is a change in length, not the new length. bextn leaves the shift in row 3 of XYZP, so
  // pick_pair and mark_side must have been called for this bond first. Only the marked side moves;
  // the atoms on the other side keep their places.
  bextn(d);
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (sdevic.CONN(i, conn_col::mark) == 1) {
      IconcAtom& t = atoms[static_cast<size_t>(i - 1)];
      t.x -= gvari.XYZP(3, 1);
      t.y -= gvari.XYZP(3, 2);
      t.z -= gvari.XYZP(3, 3);
    }
}

// The stored pairs of ICONV.DAT that can be scanned: bonded and in no ring, at most ten (a
// further pair replaces the tenth).
std::vector<std::pair<int, int>> scan_bonds(std::ifstream& in) {
  std::vector<std::pair<int, int>> bonds;
  textio::Reader r(in);
  int a = 0, b = 0;
  // Reading stops at the first record that is not a proper pair, whether by end of file or by bad
  // text. A pair that reads well but names atoms outside the model, or the same atom twice, is
  // merely skipped.
  while (r.list({&a, &b}) == textio::Rd::Ok) {
    if (a < 1 || b < 1 || a > srot.NATOMS || b > srot.NATOMS || a == b) continue;
    Arr1<int, 7> list;
    int bb = b, n = srot.NATOMS;
    dring(list, a, bb, n);
    sdevic.CONN(b, conn_col::mark) = 1;
    if (n != 1) continue;
    // With twelve usable pairs, the first nine and the twelfth are scanned.
    if (static_cast<int>(bonds.size()) == iconc::max_scan_bonds) bonds.pop_back();
    bonds.emplace_back(a, b);
  }
  return bonds;
}

// Needs at least one point, since it takes the first and last distance as the ends of the axis.
kit::Plot scan_plot(const std::vector<float>& d, const std::vector<float>& e, int a, int b,
                    const iconc::ScanExtremes& x) {
  kit::Plot p;
  p.title = textio::fmt("(A4,A1,A4,A7,F4.2,A2,F8.3,A3)",
                        {label_text(srot.LABEL[a]), "-", label_text(srot.LABEL[b]), "Min.at ",
                         d[x.min_step], " A", x.min_energy, " EV"});
  p.x_title = "Distance";
  p.y_title = "Energy";
  kit::Series s;
  s.x.assign(d.begin(), d.end());
  s.y.assign(e.begin(), e.end());
  p.x0 = s.x.front();
  p.x1 = s.x.back();
  // A scan of a single length would give an axis of no width, so it is widened to 1; the energy
  // axis below is treated likewise when the energies do not differ.
  if (p.x1 <= p.x0) p.x1 = p.x0 + 1;
  p.y0 = x.min_energy;
  p.y1 = x.max_energy;
  if (p.y1 <= p.y0) p.y1 = p.y0 + 1;
  p.series.push_back(std::move(s));
  return p;
}

// One scanned bond; false when the scan was abandoned (Esc or a run without energy).
bool scan_bond(Run& r, int a, int b) {
  job_log_line("  ICONC RUN");
  r.atoms = model_coordinates(std::move(r.atoms));
  pick_pair(r.atoms, a, b);
  float j = 0.0f;
  // Measures the present bond length from the two picks, so pick_pair has to come first.
  dist(j, 0);
  job_log().write(
      textio::fmt("(A27,14X,A2,21X,A6)", {" ATOMs       NO.s     Dist.", "EV", "kJ/mol"}));
  const iconc::ScanLengths lengths = iconc::scan_lengths(j, S().step, S().steps);
  mark_side(a, b);
  // Brings the bond from its measured length to the first length of the scan. From here on k holds
  // the length the atom list has now.
  stretch(r.atoms, lengths.start - j);
  float k = lengths.start;
  std::vector<float> d, e;
  for (const float length : lengths.lengths) {
    // Moves by the difference to the length already reached: from 1.40 to 1.44 the stretch is
    // 0.04. Passing the full length would add it to the bond.
    stretch(r.atoms, length - k);
    k = length;
    // Looked at between runs, because a run is waited for and cannot be broken off from here.
    if (escaped()) return false;
    const std::optional<float> energy = run_iconc(r);
    if (!energy) return false;
    K().status(9, textio::fmt("(2I3,F22.8,F9.3)", {a, b, *energy, k}));
    job_log().write(textio::fmt("(2A4,1X,2I4,F9.3,F22.8,F22.3)",
                                {label_text(srot.LABEL[a]), label_text(srot.LABEL[b]), a, b, k,
                                 *energy, *energy * iconc::kj_per_ev}));
    d.push_back(k);
    e.push_back(*energy);
  }
  const iconc::ScanExtremes x = iconc::scan_extremes(e);
  S().min_length = d[x.min_step];
  // min_step counts from 0 while the log counts steps from 1, so index 0 is reported as step 1.
  job_log().write(
      textio::list_write({"  Min at step", static_cast<int>(x.min_step) + 1, d[x.min_step]}));
  profile_plot_loop(scan_plot(d, e, a, b, x), gl_draw_scene, kit::answer_no);
  if (S().apply_scan) stretch(r.atoms, d[x.min_step] - k);
  return true;
}

void bond_scan(Run& r) {
  std::ifstream in;
  // With no highlight set the file is not even opened, so pairs left in ICONV.DAT from before are
  // not scanned.
  if (display.highlight != 0) in.open(host::resolve("ICONV.DAT"), std::ios::binary);
  if (display.highlight == 0 || !in) {
    K().message(kit::Icon::Warning, kit::Buttons::Ok, "No Bond Stored", " ");
    return;
  }
  const std::vector<std::pair<int, int>> bonds = scan_bonds(in);
  if (bonds.empty()) {
    update();
    K().status(9, "B-Scan: no bond scanned (the stored bonds are not bonded or lie in rings)");
    gl_draw_scene();
    return;
  }
  // Esc or a run without energy in one bond drops the remaining bonds as well, and the closing
  // steps below are skipped.
  for (const auto& [a, b] : bonds)
    if (!scan_bond(r, a, b)) return;
  K().status(9, " ");
  // The listing kept as the job's .LST is that of the last run, which is the last length of the
  // last bond.
  listing_to_lst();
  update();
  K().status(9, textio::fmt("(A14,F7.3,A9)", {"B-Scan Min.at ", S().min_length, " see .GEO"}));
  gl_draw_scene();
}

// --- Optimize --------------------------------------------------------------------------------

void refresh_from(const std::vector<IconcAtom>& atoms) {
  to_model(atoms);
  update();
  gl_draw_scene();
}

// Lowers the energy by moving one coordinate at a time, with iconc::descend doing the search and
// the hooks supplying energies, progress and the chance to stop. start is the energy of the run
// already made on this geometry.
void optimise(Run& r, float start) {
  float best = start;
  std::vector<bool> fixed;
  // Atoms with a scan mark of 0.5 or more are held in place. The list counts from 0, like the atom
  // list.
  for (int i = 1; i <= srot.NATOMS; ++i) fixed.push_back(srot.REC(i, rec_col::scan_mark) >= 0.5f);
  iconc::DescentHooks h;
  // The hook holds r by reference, and descend is given the same r.atoms to change, so each run
  // sees the coordinates being tried. With a copy the energy would not change.
  h.energy = [&r] { return run_iconc(r); };
  h.step_done = [](int atom, int coord, float e) {
    K().status(9, textio::fmt("(2I3,F26.8)", {atom, coord, e}));
    return !escaped();
  };
  // With Update the model is redrawn after each atom; without it, after each sweep.
  if (S().update) h.atom_done = [&r] { refresh_from(r.atoms); };
  h.sweep_done = [&r] {
    refresh_from(r.atoms);
    return !escaped();
  };
  // If the descent ends in another way, such as Esc, no optimised energy is logged and the model
  // keeps the coordinates of its last refresh.
  if (iconc::descend(r.atoms, fixed, best, S().step, S().ediff, h) != iconc::DescentEnd::Finished)
    return;
  job_log().write(textio::list_write({" STABILIZATION + REPULSION  optimized = ", best}));
  job_log().write(textio::list_write({"                  = ", best * iconc::kj_per_ev, " kJ/mol"}));
  K().status(9, "Optimization Finished");
}

}  // namespace

// Carries out one calculation with the stored settings. Whatever the type, it begins with a single
// run on the present geometry, whose energy is logged and which optimise takes as its starting
// value. The installation is checked before atom_list, so that nobody is asked for metal names
// when nothing can be run.
void iconc_run() {
  Run r;
  r.engine = iconc::find_installation();
  if (!r.engine.problem.empty()) {
    message(r.engine.problem + "\rNothing was run.");
    return;
  }
  r.atoms = atom_list();
  if (!iconc::copy_data_files(r.engine)) {
    message("ICONC's data files could not be copied into the job folder: nothing was run.");
    return;
  }
  K().status(9, "Iconc running");
  // Set before the run and not after it, so the engine input can be opened for a look even when
  // the run gives no energy.
  S().run_made = true;
  const std::optional<float> e = run_iconc(r);
  // The levels are logged before the energy is tested, so a listing from a run without an energy
  // still reaches the job log.
  if (iconc::run_record(job_name()).has("iconc.out")) {
    std::ifstream listing(host::resolve("iconc.out"), std::ios::binary);
    log_records(iconc::energy_levels(listing));
  }
  if (!e) return;
  log_records(iconc::energy_records(*e));
  K().status(9, textio::fmt("(F12.5,A3)", {*e, " eV"}));
  switch (S().calc_type) {
  case 1: energy_charges(); break;
  case 3: optimise(r, *e); break;
  // Type 2, B-Scan, comes here, as would a value other than 1 or 3.
  default: bond_scan(r); break;
  }
}
