// The Firefly mode's Z-matrix coordinates from MOPAC 6 and the dihedral scan: one engine run
// per step of the stored dihedral, the energy table in the job log, and its plot.
#include "engines/firefly/deck.h"
#include "engines/firefly/listing.h"
#include "engines/firefly/run.h"
#include "engines/firefly/scan.h"
#include "engines/firefly/zmatrix.h"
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
#include "tavrek/modes/firefly/firefly_files.h"
#include "tavrek/modes/firefly/firefly_mode.h"
#include "tavrek/modes/scan_plot.h"
#include "tavrek/refresh.h"

#include <optional>
#include <utility>

namespace {

using firefly_mode_files::message;
using firefly_mode_files::model_atoms;
using firefly_mode_files::read_whole;
using firefly_mode_files::remove_every;
using firefly_mode_files::replace;
using firefly_mode_files::replace_exact;
using firefly_mode_files::run_options;

kit::Kit& k() { return kit::the(); }

// The Cartesian atom records of the deck and " $END": the tail of the deck after "C1".
std::string cartesian_records(const FireflyState& s) {
  firefly::DeckChoice c = s.deck;
  // The choice is a copy, so dropping raman here leaves the mode's own deck settings alone.
  c.raman = false;
  const firefly::Deck d = firefly::build_deck(c, job_name(), model_atoms(), nullptr);
  // Searching from the end finds the last line that is exactly C1, and the 4 added below skips
  // that line with both of its line breaks. Without such a line the result is an empty string.
  const size_t at = d.inp.rfind("\nC1\n");
  return at == std::string::npos ? std::string() : d.inp.substr(at + 4);
}

// Loads the four atoms into gvari picks 1 to 4, with labels and coordinates, for dangle and
// labels4. The array counts from 0 and the picks from 1. Indices must already lie within 1 and
// NATOMS. Coordinates are copied, so the picks go stale once the model moves and have to be loaded
// again.
void pick(const int a[4]) {
  for (int p = 1; p <= 4; ++p) {
    const int i = a[p - 1];
    gvari.atom[p] = i;
    gvari.label[p] = srot.LABEL[i];
    gvari.XYZP(p, 1) = srot.REC(i, rec_col::x);
    gvari.XYZP(p, 2) = srot.REC(i, rec_col::y);
    gvari.XYZP(p, 3) = srot.REC(i, rec_col::z);
  }
}

// Joins the labels of the four picks without separators. Callers cut the text at 0, 4, 8 and 12,
// so each label has to fill four characters.
std::string labels4() {
  std::string l;
  for (int p = 1; p <= 4; ++p) l += std::string(label_text(gvari.label[p]));
  return l;
}

}  // namespace

// An empty result means MOPAC 6 was not found and the user has been told, so a caller just stops.
std::vector<std::string> firefly_find_mopac6() {
  const host::EngineLookup m =
      host::find_engine({std::string(1, rot.drive) + ":\\vurnel\\bin\\mopac6"}, "mopac6", {"mopac6"});
  if (m.command.empty())
    k().message(kit::Icon::Warning, kit::Buttons::Ok,
                host::engine_missing("MOPAC 6", m) +
                    "\rZ-matrix decks and relaxed scans need MOPAC 6: nothing was written.");
  return m.command;
}

// Gets internal coordinates by writing the model to INPUT, running MOPAC 6 and parsing its OUTPUT,
// then turns them into deck records. nullopt means no deck can be made. z_out may be null when the
// caller wants just the records.
std::optional<std::string> firefly_zmatrix(const std::vector<std::string>& mopac6,
                                           host::RunRecord& record,
                                           std::vector<firefly::ZAtom>* z_out) {
  // One snapshot serves both the MOPAC input and the final records, so the two agree on atom
  // order.
  const std::vector<firefly::DeckAtom> atoms = model_atoms();
  if (!replace_exact("INPUT", firefly::mopac_input(atoms))) return std::nullopt;
  const host::RunResult r = k().run(mopac6, run_options(record));
  host::remove_matching("", "for0");
  // Only the OUTPUT of this run: one an earlier run left is not this model's.
  const std::optional<std::string> out = r.wrote("OUTPUT") ? read_whole("OUTPUT") : std::nullopt;
  if (out && host::copy("OUTPUT", "output2")) record.add("output2");
  numbers::Refusal refused;
  const auto z = out ? firefly::read_zmatrix(firefly::split_lines(*out), srot.NATOMS, refused)
                     : std::nullopt;
  // A refused number is reported ahead of the general case, so that the message names what could
  // not be read instead of saying that coordinates are absent.
  if (refused) {
    message(refused.message("OUTPUT") + ": no Z-matrix deck was written.");
    return std::nullopt;
  }
  if (!z) {
    message(out ? "The MOPAC 6 OUTPUT holds no internal coordinates (\"NB:NA:I\") for every "
                  "atom: no Z-matrix deck was written."
                : "MOPAC 6 wrote no OUTPUT: no Z-matrix deck was written.");
    return std::nullopt;
  }
  if (z_out) *z_out = *z;
  return firefly::zmatrix_records(atoms, *z);
}

// Makes one engine run per scan point, turning the bond between the second and third stored atoms
// after a run and tabling angle against energy. pppgamet.tmp must already hold the top of the
// deck. The result is false only when idhed.dat cannot be read; a refusal or a scan cut short is
// told to the user and still returns true.
bool firefly_scan(FireflyState& s, const std::vector<std::string>& engine, host::RunRecord& record) {
  k().status(10, "Calculating");
  job_log().write(firefly::scan_title(s.deck.method, job_name()));
  std::optional<std::string> idhed = read_whole("idhed.dat");
  if (!idhed) return false;
  // With line breaks made blanks, the four numbers are read as one record even when they stand on
  // several lines.
  for (char& c : *idhed)
    if (c == '\n' || c == '\r') c = ' ';
  int a[4] = {0, 0, 0, 0};
  if (textio::list_read(*idhed, {&a[0], &a[1], &a[2], &a[3]}) != textio::Rd::Ok) {
    message("No Dihedral Stored");
    s.deck.profile = false;
    return true;
  }
  // This has to precede pick, which indexes the model's arrays without a check.
  for (int i : a)
    if (i < 1 || i > srot.NATOMS) {
      message("idhed.dat names an atom the model does not have: no scan was made.");
      return true;
    }
  pick(a);
  float d = 0;
  dangle(d, 0);
  const std::string head = textio::fmt("(A4,4A4,A10,F8.2)", {" ", std::string_view(labels4()).substr(0, 4),
                                       std::string_view(labels4()).substr(4, 4),
                                       std::string_view(labels4()).substr(8, 4),
                                       std::string_view(labels4()).substr(12, 4), " Dihedral ", d});
  k().status(9, head);
  job_log_line(head);
  Arr1<int, 7> ring;
  // dring reports through result: 1 means the bond can be turned, 0 that the atoms are not
  // adjacent, and other values that the bond lies in a ring, where turning one side would tear the
  // ring.
  int b = a[2], result = srot.NATOMS;
  dring(ring, a[1], b, result);
  if (result != 1) {
    message(result == 0 ? "Atoms not Adjacent" : "Atoms in Ring");
    update();
    return true;
  }
  // The third atom is marked here in addition to dring's own marking, so that it belongs to the
  // side that turns.
  sdevic.CONN(a[2], conn_col::mark) = 1;
  const int points = firefly::scan_points(ccpr[ccpr_word::bond_rot_step]);
  if (points == 0) {
    message("The bond rotation step rounds below 1 degree: no scan was made.");
    return true;
  }
  // Taken before the first turn, because the restoration after the loop copies these coordinates
  // back.
  std::vector<firefly::DeckAtom> start = model_atoms();
  std::vector<std::string> mopac6;
  // MOPAC 6 is looked for before the loop, so a missing program stops the scan before an engine
  // run is spent.
  if (s.zmat) {
    mopac6 = firefly_find_mopac6();
    if (mopac6.empty()) return true;
  }
  firefly::ScanTable table;
  const std::vector<Label> labels = [] {
    std::vector<Label> l;
    for (int i = 1; i <= srot.NATOMS; ++i) l.push_back(srot.LABEL[i]);
    return l;
  }();
  for (int step = 1; step <= points; ++step) {
    // The deck of a step is the stored top followed by this bottom, which is built anew because
    // the coordinates change from step to step. From here on a failure leaves the loop by break
    // and not by return, since the model still has to be put back.
    std::string bottom;
    if (s.zmat) {
      std::vector<firefly::ZAtom> z;
      const std::optional<std::string> records = firefly_zmatrix(mopac6, record, &z);
      if (!records) break;
      bottom = *records;
      // The index is looked up while it is still 0; once found it is kept for the later steps, and
      // the log line is written that one time.
      if (s.frozen_index == 0)
        if (const auto f = firefly::frozen_dihedral(model_atoms(), z, a[1], a[2])) {
          s.frozen_index = f->index;
          job_log().write(f->log);
        }
    } else {
      bottom = cartesian_records(s);
    }
    replace("pppgameb.tmp", bottom);
    std::optional<std::string> top = read_whole("pppgamet.tmp");
    if (!top) break;
    if (s.frozen_index != 0) {
      *top = firefly::freeze_top(*top, s.frozen_index);
      replace("pppgamet.tmp", *top);
    }
    replace_exact(job_file(".INP"), *top + bottom);
    // Each step reads only the listing of its own run.
    const FireflyPass pass = firefly_engine_pass(s, engine, record);
    const std::optional<std::string> lst =
        pass.listing ? read_whole(job_file(".LST")) : std::nullopt;
    if (!lst) break;
    const firefly::Lines listing = firefly::split_lines(*lst);
    numbers::Refusal refused;
    const std::optional<double> e = firefly::step_energy(listing, s.deck.run_type == 2, refused);
    if (refused)
      message("The scan stopped at run " + std::to_string(step) + " of " +
              std::to_string(points) + ": " + refused.message(job_file(".LST")) + ".");
    // Ending the loop here keeps the points already tabled, which are still logged and plotted
    // below.
    if (!e) break;
    if (s.deck.run_type == 1)
      if (const auto report = firefly::energy_report(listing))
        for (const std::string& r : report->log) job_log().write(r);
    const std::optional<firefly::ChargeTable> c =
        firefly::run_charges(listing, labels, job_name(), s.deck.chelpg, true);
    if (c && !c->refused && replace(job_file("_chg.log"), c->log)) record.add(job_file("_chg.log"));
    if (step == points) break;
    // The angle is measured again on the model as it stands after the run, and tabled before the
    // bond is turned, so that each energy is paired with its own geometry.
    pick(a);
    dangle(d, 0);
    k().status(9, textio::fmt("(4A4,A9,F8.2,A8)",
                              {std::string_view(labels4()).substr(0, 4),
                               std::string_view(labels4()).substr(4, 4),
                               std::string_view(labels4()).substr(8, 4),
                               std::string_view(labels4()).substr(12, 4), " Dihedral", d,
                               " Firefly"}));
    table.add(d, static_cast<float>(*e));
    // The refresh re-reads the model, so the turning side is marked again before each turn.
    b = a[2];
    result = srot.NATOMS;
    dring(ring, a[1], b, result);
    sdevic.CONN(a[2], conn_col::mark) = 1;
    rotate_about_bond(a[1], a[2]);
    prepare_drawing();
    update();
    host::remove("punch");
    host::remove("INPUT");
  }
  // The model and its job files go back to where the scan started.
  for (int i = 1; i <= srot.NATOMS; ++i) {
    // start counts from 0 and the model from 1, hence the shift by one. Coordinates alone are put
    // back; labels and connections are not touched here.
    srot.REC(i, rec_col::x) = start[static_cast<size_t>(i - 1)].x;
    srot.REC(i, rec_col::y) = start[static_cast<size_t>(i - 1)].y;
    srot.REC(i, rec_col::z) = start[static_cast<size_t>(i - 1)].z;
  }
  prepare_drawing();
  update();
  host::remove_matching("", "for01");
  host::remove("shutdown");
  if (table.size() == 0) {
    message("The scan ended before its first step had an energy.");
    return true;
  }
  for (const std::string& r : table.report()) job_log().write(r);
  k().status(9, "Firefly finished results in.GEO");
  show_scan_profile(labels4(), table.sorted());
  return true;
}
