// The MOPAC mode's Properties: the orbital and spin-density plot request that ends in the
// viewer, the vibration animation with its band list, the IR window; and the dihedral scan.
#include "engines/common/band_curve.h"
#include "engines/common/scan_table.h"
#include "engines/mopac/deck.h"
#include "engines/mopac/listing.h"
#include "engines/mopac/plot.h"
#include "engines/mopac/run.h"
#include "engines/mopac/vibrations.h"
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
#include "tavrek/handover_requests.h"
#include "tavrek/modes/mopac/mopac_mode.h"
#include "tavrek/modes/plot_dialogs.h"
#include "tavrek/modes/scan_plot.h"
#include "tavrek/modes/vibration_dialog.h"
#include "tavrek/refresh.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

kit::Kit& K() { return kit::the(); }
MopacValues& V() { return mopac_values; }

void message(const std::string& text) {
  K().message(kit::Icon::Warning, kit::Buttons::Ok, text, " ");
}

std::optional<std::string> read_whole(const std::string& name) {
  std::string s;
  if (!host::read_file(name, s)) return std::nullopt;
  return s;
}

std::vector<Label> model_labels() {
  std::vector<Label> l;
  for (int i = 1; i <= srot.NATOMS; ++i) l.push_back(srot.LABEL[i]);
  return l;
}

// A program of the suite's bin folder by the usual lookup; empty when missing (then said).
std::vector<std::string> suite_program(const std::string& file, const std::string& name) {
  const host::EngineLookup p = host::find_engine(
      {std::string(1, rot.drive) + ":\\vurnel\\bin\\" + file}, name, {name});
  if (p.command.empty()) message(host::engine_missing(name, p));
  return p.command;
}

// Runs a program hidden in a folder of its own inside the working folder and waits; what it
// wrote joins the job's MOPAC record. With `output`, what it writes (standard error too) goes to
// that file.
host::RunResult run_here(const std::vector<std::string>& argv, host::RunRecord& record,
                         const std::string& output = {}) {
  host::RunOptions o;
  o.wait = true;
  o.folder = host::current_folder();
  o.own_folder = true;
  o.record = &record;
  o.stdout_file = output;
  o.stderr_to_stdout = !output.empty();
  return K().run(argv, o);
}

// The first line of a file, without its line end; empty when there is none.
std::string first_line(const std::string& name) {
  std::string text = read_whole(name).value_or("");
  text.resize(std::min(text.size(), text.find_first_of("\r\n")));
  return text;
}

// The job's listing when its last MOPAC run left it; else none, with `what` to do said.
std::optional<std::string> run_listing(const std::string& what) {
  if (!mopac_record().has(job_file(".LST"))) {
    message("No " + job_file(".LST") + " of a MOPAC run on this job: " + what);
    return std::nullopt;
  }
  return read_whole(job_file(".LST"));
}

}  // namespace

// --- Plot MO / Spin Density ---------------------------------------------------------------------

void mopac_plot() {
  if (V().scan) {
    K().status(9, "Run an Energy Calculation");
    return;
  }
  // The plot ends in the viewer: without it the hand-over would end the modeller.
  if (!successor_installed(Successor::VixoPlot)) return;
  const bool back = is_on(ccpr[ccpr_word::mopac_return]);
  // What the request needs, named when it is missing; nothing is requested then. Only the
  // graphics file of the job's last run counts.
  host::RunRecord record = mopac_record();
  if (!record.has("graph.dat")) {
    message("No graph.dat: run MOPAC on this model first. No plot was requested.");
    return;
  }
  int n = 0;
  if (back) {
    const std::optional<std::string> ele = read_whole("pppele.dat");
    std::string t = ele ? *ele : std::string();
    for (char& c : t)
      if (c == '\n' || c == '\r') c = ' ';
    if (!ele || textio::list_read(t, {&n}) != textio::Rd::Ok) {
      message("No electron count in pppele.dat (the viewer writes it): no plot was requested.");
      return;
    }
  } else {
    const std::vector<Label> labels = model_labels();
    n = mopac::plot_electrons(labels);
  }
  if (host::exists("MOP2016.TXT")) V().version = std::max(V().version, 1);
  std::optional<std::array<int, 2>> mop2016;
  if (V().version > 0) {
    const std::optional<std::string> t = read_whole("MOP2016.TXT");
    mop2016 = t ? mopac::read_mop2016(*t) : std::nullopt;
    if (!mop2016) {
      message("MOP2016.TXT holds no orbital count and H.O.M.O. (MOPAC 2016 not run on this "
              "model, or 200 atoms or more): no plot was requested.");
      return;
    }
  }
  const mopac::PlotStart start =
      mopac::plot_start(n, V().charge, V().multiplicity, srot.NATOMS, back,
                        mop2016 ? std::optional<int>((*mop2016)[1]) : std::nullopt);
  const int h = start.homo;
  int m = start.orbital, grid = start.grid;
  bool lumo = false;
  if (auto d = K().load_dialog(orbital_dialog)) {
    d->put_int(mo_ctl::orbital, m);
    d->put_int(mo_ctl::grid, grid);
    d->put_text(mo_ctl::homo_text, textio::fmt("(I3)", {h}));
    d->show();
    lumo = d->get_radio(mo_ctl::homo) == 2;
    m = d->get_int(mo_ctl::orbital);
    grid = d->get_int(mo_ctl::grid);
  }
  m = mopac::chosen_orbital(m, h, lumo);
  K().status(8, textio::fmt("(I4)", {m}));
  const int s = mopac::plot_selector(m, h, lumo);
  const int orbital = s - 10000;
  ccpr[ccpr_word::plot_orbital] = static_cast<float>(orbital);
  // The kind of the last NewInput; on a return from the viewer without one, the kind of the map
  // the viewer showed.
  const int kind = back && !V().deck ? std::clamp(ccpr_int(ccpr[ccpr_word::plot_variant]), 0, 2)
                                     : V().plot_kind;

  // No stale map or cube stands in for the one asked.
  host::remove("pppdens.AGL");
  const std::string cube = textio::fmt("(A3,I3.3,A4)", {"mo_", orbital % 1000, ".cub"});
  host::remove(cube);
  host::replace_file("pppdens.KEW",
                     mopac::request_record(s, grid, mop2016 ? (*mop2016)[0] : 0, kind,
                                           srot.NATOMS));
  job_log().write(textio::list_write({std::string_view("Plotting Orbital "), s % 10000}));

  K().status(9, "Calculating Map");
  const std::vector<std::string> korvu = suite_program("KORVU.EXE", "korvu");
  if (korvu.empty()) return;
  const host::RunResult map = run_here(korvu, record, "korvu.log");
  // Korvu's own line says why it made no map (a request the graphics file cannot answer).
  const std::string why = map.wrote("korvu.log") ? first_line("korvu.log") : std::string();
  host::remove("korvu.log");
  if (!map.wrote("pppdens.AGL")) {
    K().status(9, " ");
    message("Korvu made no map (pppdens.AGL): the viewer was not started." +
            (why.empty() ? std::string() : "\r" + why));
    return;
  }
  // MOPAC 2016's map is what was asked: the viewer names a spin density or a density so.
  if (V().version > 0) ccpr[ccpr_word::plot_variant] = static_cast<float>(kind);
  ccpr[ccpr_word::to_vixo_plot] = 1.0f;
  ccpr[ccpr_word::mopac_return] = 1.0f;

  std::vector<std::array<float, 3>> xyz;
  for (int i = 1; i <= srot.NATOMS; ++i)
    xyz.push_back({srot.REC(i, rec_col::x), srot.REC(i, rec_col::y), srot.REC(i, rec_col::z)});
  const std::vector<Label> labels = model_labels();
  host::replace_file("pppdens.atl", mopac::atom_list(labels, xyz));
  K().status(9, "Calculating Map");
  const std::vector<std::string> korvup = suite_program("KORVUP.EXE", "korvup");
  const auto made_cube = [&] {
    const host::RunResult r = run_here(korvup, record);
    return r.started && r.exit_code == 0 && r.wrote(cube);
  };
  if (korvup.empty() || !made_cube()) K().status(9, "korvup made no cube file " + cube);

  std::vector<std::vector<int>> neighbours;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    std::vector<int> nb;
    const int count = std::min(sdevic.CONN(i, conn_col::count), 8);
    for (int k = 1; k <= count; ++k) nb.push_back(neighbour(i, k));
    neighbours.push_back(nb);
  }
  host::replace_file(job_file("_mo.pdb"), mopac::plot_pdb(labels, xyz, neighbours));
  record.add(job_file("_mo.pdb"));
  V().leave = true;
}

// --- Animate Vib. -------------------------------------------------------------------------------

namespace {

// The listing's orientation into the model, refreshed.
void take_orientation(const mopac::NormalModes& m) {
  if (m.orientation.empty()) return;
  set_model_positions(m.orientation);
  prepare_drawing();
  update();
}

}  // namespace

void mopac_animate() {
  if (srot.NATOMS > spectrum::animation_atom_limit) {
    message("The atom limit for animation is 35");
    return;
  }
  const std::optional<std::string> listing = run_listing("run an IR-Hessian calculation first.");
  if (!listing) return;
  const mopac::NormalModes modes =
      mopac::read_normal_modes(*listing, srot.NATOMS, model_positions(), V().mass_wgt);
  if (!modes.refused.empty()) {
    message(job_file(".LST") + " " + modes.refused + ": no vibrations were read.");
    ccpr[ccpr_word::fast_drawing] = 0.0f;
    return;
  }
  if (modes.gradient_too_large) {
    message("Optimise the Structure/add LET see LST file");
    ccpr[ccpr_word::fast_drawing] = 0.0f;
    return;
  }
  take_orientation(modes);
  host::replace_file(job_file("_IR.LST"), mopac::band_list(modes));
  mopac_record().add(job_file("_IR.LST"));
  const std::vector<std::string> rows = mopac::band_rows(modes);

  int choice = 1, amplitude = 5;
  bool forty = false;
  while (!rows.empty()) {
    std::unique_ptr<kit::Dialog> d = K().load_dialog(animate_dialog);
    if (!d) break;
    d->put_items(anim_ctl::modes, rows);
    d->put_int(anim_ctl::modes, choice);
    d->put_check(anim_ctl::steps40, forty);
    const int exit = d->show();
    choice = std::clamp(d->get_int(anim_ctl::modes), 1, static_cast<int>(rows.size()));
    amplitude = std::clamp(d->get_int(anim_ctl::amplitude), 1, 10);
    forty = d->get_check(anim_ctl::steps40);
    d.reset();
    if (exit != 1) break;
    take_orientation(modes);
    const auto& disp = modes.displacement[static_cast<size_t>(choice - 1)];
    if (disp.empty()) {
      message("The listing holds no displacements of mode " + std::to_string(choice) + ".");
      continue;
    }
    animate_vibration(model_positions(), disp, amplitude, forty);
    save_movie_frames();
  }
  K().status(9, " ");
  for (int i = 1; i <= srot.NATOMS; ++i) {
    float y = srot.REC(i, rec_col::y), z = srot.REC(i, rec_col::z);
    mopac::turn_two_degrees(y, z);
    srot.REC(i, rec_col::y) = y;
    srot.REC(i, rec_col::z) = z;
  }
  prepare_drawing();
  update();
  ccpr[ccpr_word::fast_drawing] = 0.0f;
}

// --- IR window ------------------------------------------------------------------------------------

namespace {

// The band list of an IR-Hessian run that Animate Vib. has not written yet: the bands read from
// <job>.LST as Animate Vib. reads them, without turning the model, and written to <job>_IR.LST.
// None, with the reason said, when the listing holds no vibrations.
std::optional<std::string> band_list_from_listing() {
  const std::optional<std::string> listing = run_listing("run an IR-Hessian calculation first.");
  if (!listing) return std::nullopt;
  const mopac::NormalModes modes =
      mopac::read_normal_modes(*listing, srot.NATOMS, model_positions(), V().mass_wgt);
  if (!modes.refused.empty()) {
    message(job_file(".LST") + " " + modes.refused + ": no vibrations were read.");
    return std::nullopt;
  }
  if (modes.gradient_too_large) {
    message("Optimise the Structure/add LET see LST file");
    return std::nullopt;
  }
  if (modes.read == 0) {
    message(job_file(".LST") + " holds no vibrations: run an IR-Hessian calculation first.");
    return std::nullopt;
  }
  std::string list = mopac::band_list(modes);
  host::replace_file(job_file("_IR.LST"), list);
  mopac_record().add(job_file("_IR.LST"));
  return list;
}

}  // namespace

void mopac_ir_window() {
  if (auto d = K().load_dialog(scale_dialog)) {
    d->put_real(scale_ctl::scale, V().scale);
    d->show();
    V().scale = static_cast<float>(d->get_real(scale_ctl::scale));
  }
  // The band list of the job's last run; else the bands of its listing.
  std::optional<std::string> list;
  if (mopac_record().has(job_file("_IR.LST"))) list = read_whole(job_file("_IR.LST"));
  if (!list) list = band_list_from_listing();
  if (!list) {
    prepare_drawing();
    update();
    return;
  }
  job_log_line("");
  job_log_line(" IR Spectrum");
  job_log().write(textio::list_write({std::string_view(" frequency scale factor "), V().scale}));
  job_log_line(" freq.cm**-1  Int.");
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < list->size();) {
    size_t end = list->find('\n', at);
    if (end == std::string::npos) end = list->size();
    std::string_view l(list->data() + at, end - at);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    at = end + 1;
  }
  numbers::Refusal refused;
  const std::vector<spectrum::Peak> peaks = spectrum::read_spectrum_list(lines, refused);
  if (refused) {
    message(refused.message(job_file("_IR.LST")) + "; no spectrum is drawn.");
    prepare_drawing();
    update();
    return;
  }
  const spectrum::Curve c = spectrum::spectrum_curve(peaks, V().scale, false);
  for (const std::string& row : c.log) job_log().write(row);
  job_log_line("");
  show_band_window("IR Spectrum", c.x, c.y, job_name(), V().scale, job_name() + "_ir.hgl",
                   job_name() + "_ir.png", "");
  prepare_drawing();
  update();
}

// --- Dihedral scan ------------------------------------------------------------------------------

namespace {

struct Dihedral {
  int a[4] = {0, 0, 0, 0};
  std::string labels;  // the four labels, 16 characters
};

void pick(const Dihedral& q) {
  for (int p = 1; p <= 4; ++p) {
    const int i = q.a[p - 1];
    gvari.atom[p] = i;
    gvari.label[p] = srot.LABEL[i];
    gvari.XYZP(p, 1) = srot.REC(i, rec_col::x);
    gvari.XYZP(p, 2) = srot.REC(i, rec_col::y);
    gvari.XYZP(p, 3) = srot.REC(i, rec_col::z);
  }
}

float measure(const Dihedral& q) {
  pick(q);
  float d = 0;
  dangle(d, 0);
  return d;
}

// Marks atom 3 and everything beyond it; the ring test's answer (0, 1, 2).
int mark_far_side(const Dihedral& q) {
  Arr1<int, 7> ring;
  int b = q.a[2], result = srot.NATOMS;
  dring(ring, q.a[1], b, result);
  sdevic.CONN(q.a[2], conn_col::mark) = 1;
  return result;
}

std::string_view part(const std::string& s, size_t k) { return std::string_view(s).substr(4 * k, 4); }

}  // namespace

void mopac_scan() {
  // Set-up.
  K().status(10, "Calculating");
  const std::string_view word = mopac::method_table[static_cast<size_t>(std::max(V().method, 1) - 1)];
  job_log().write(textio::list_write({std::string_view("Mopac "), word,
                                      std::string_view(" calculation for "),
                                      std::string_view(job_name())}));
  Dihedral q;
  {
    std::optional<std::string> idhed = read_whole("idhed.dat");
    std::string t = idhed ? *idhed : std::string();
    for (char& c : t)
      if (c == '\n' || c == '\r') c = ' ';
    if (!idhed || textio::list_read(t, {&q.a[0], &q.a[1], &q.a[2], &q.a[3]}) != textio::Rd::Ok) {
      message("No Dihedral Stored");
      V().scan = false;
      K().status(10, "Mopac");
      return;
    }
  }
  for (int i : q.a)
    if (i < 1 || i > srot.NATOMS) {
      message("idhed.dat names an atom the model does not have: no scan was made.");
      K().status(10, "Mopac");
      return;
    }
  for (int p = 0; p < 4; ++p) q.labels += std::string(label_text(srot.LABEL[q.a[p]]));
  float d = measure(q);
  const std::string head = textio::fmt(
      "(A4,4A4,A10,F8.2)",
      {" ", part(q.labels, 0), part(q.labels, 1), part(q.labels, 2), part(q.labels, 3),
       " Dihedral ", d});
  job_log_line(head);
  K().status(9, head);
  if (const int r = mark_far_side(q); r != 1) {
    message(r == 0 ? "Atoms not Adjacent" : "Atoms in Ring");
    update();
    K().status(10, "Mopac");
    return;
  }
  const int n = scan::scan_points(ccpr[ccpr_word::bond_rot_step]);
  if (n == 0) {
    message("The bond rotation step rounds below 1 degree: no scan was made.");
    K().status(10, "Mopac");
    return;
  }

  // Steps: one run each; the dihedral measured after the run, its energy tabulated, then the
  // far side turned by one step. The last run, back at the start, is not tabulated.
  const AtomPositions start = model_positions();
  std::vector<scan::ScanRow> rows;
  bool heat = false;
  for (int step = 1; step <= n; ++step) {
    if (!mopac_engine_pass(true)) break;
    if (step == n) break;
    d = measure(q);
    K().status(9, textio::fmt("(4A4,A9,F8.2,A7)",
                              {part(q.labels, 0), part(q.labels, 1), part(q.labels, 2),
                               part(q.labels, 3), " Dihedral", d, " Mopac "}));
    const std::optional<std::string> listing = read_whole(job_file(".LST"));
    const std::optional<mopac::StepEnergy> e =
        listing ? mopac::step_energy(*listing) : std::nullopt;
    if (!e) {
      message("The scan stopped at run " + std::to_string(step) + " of " + std::to_string(n) +
              " (dihedral" + textio::fmt("(F8.2)", {d}) + "): " + job_name() +
              ".LST holds no energy.");
      break;
    }
    if (!e->refused.empty()) {
      message("The scan stopped at run " + std::to_string(step) + " of " + std::to_string(n) +
              ": " + job_name() + ".LST " + e->refused + ".");
      break;
    }
    heat = heat || e->heat_of_formation;
    rows.push_back({d, 0.0f, e->ev});
    mark_far_side(q);
    rotate_about_bond(q.a[1], q.a[2]);
    prepare_drawing();
    update();
  }

  // Finish: the user's conformer back (the turns need not add up to a full circle, and the
  // scan may have ended early), then the rows so far.
  set_model_positions(start);
  measure(q);
  prepare_drawing();
  update();
  mopac::remove_scratch();
  K().status(10, "Mopac");
  if (rows.empty()) return;
  K().status(9, "Mopac finished results in.GEO");
  const std::string heading =
      std::string("  Dihedral     Rel.kJ/mol  ") + (heat ? "Heat of Form. EV" : "Total Energy EV");
  scan::ScanTable table(96.4853f, heading, false);
  for (const scan::ScanRow& r : rows) table.add(r.dihedral, r.energy);
  for (const std::string& r : table.report()) job_log().write(r);
  show_scan_profile(q.labels, table.sorted());
}
