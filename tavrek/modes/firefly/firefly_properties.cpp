// The Firefly mode's Properties and LumbrikQ commands: the vibration reader with its spectrum
// lists and animation, the spectrum plot, Plot.MO, and the job queue.
#include "engines/common/queue_file.h"
#include "engines/firefly/vibrations.h"
#include "gui/curve_plot.h"
#include "model/ccpr.h"
#include "model/joblog.h"
#include "model/model.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/modes/firefly/firefly_files.h"
#include "tavrek/modes/firefly/firefly_mode.h"
#include "tavrek/modes/firefly/firefly_resources.h"
#include "tavrek/modes/vibration_dialog.h"
#include "tavrek/outside_programs.h"
#include "tavrek/refresh.h"

#include <algorithm>
#include <optional>

namespace {

using firefly_mode_files::message;
using firefly_mode_files::read_whole;
using firefly_mode_files::replace;
using firefly_mode_files::run_record;

// Index into ccpr. firefly_vibrations puts this entry to 0 when the structure is not stationary
// and once a spectrum list has been dealt with; its other early returns leave the entry as it was.
constexpr int fast_drawing = 62;

kit::Kit& k() { return kit::the(); }

using Positions = AtomPositions;

Positions positions() { return model_positions(); }
void set_positions(const Positions& p) { set_model_positions(p); }

// Dialog 117 until it is left without OK.
void choose_and_animate(const firefly::Lines& listing, const firefly::Vibrations& v,
                        const Positions& start) {
  // One entry per selectable vibration, in the order that the dialog's 1-based choice counts; with
  // none there is nothing to animate and no dialog opens.
  const std::vector<std::string> entries = firefly::mode_choices(v);
  if (entries.empty()) return;
  // Kept outside the loop so that each new dialog opens with the values last used.
  int choice = 1, amplitude = 5;
  for (;;) {
    std::unique_ptr<kit::Dialog> d = k().load_dialog(animate_dialog);
    if (!d) return;
    d->put_items(anim_ctl::modes, entries);
    d->put_int(anim_ctl::modes, choice);
    d->put_int(anim_ctl::amplitude, amplitude);
    const int exit = d->show();
    // The controls are read before d.reset() destroys the dialog. The clamps keep a typed or
    // missing choice inside the list, so with 12 entries a 0 becomes 1 and a 40 becomes 12.
    choice = std::clamp(d->get_int(anim_ctl::modes), 1, static_cast<int>(entries.size()));
    amplitude = std::clamp(d->get_int(anim_ctl::amplitude), 1, 10);
    d.reset();
    if (exit != 1) {
      k().status(9, " ");
      return;
    }
    // The choice counts from 1 within the list, and v.m0 shifts it to the mode number in the
    // listing: if m0 were 6, the first entry would ask for mode 7.
    const std::optional<Positions> disp = firefly::displacements(listing, v, v.m0 + choice);
    if (!disp) return;
    // Each round begins from the same geometry, whatever the previous round left in the model.
    set_positions(start);
    animate_vibration(start, *disp, amplitude, false);
    save_movie_frames();
  }
}

}  // namespace

// Works in two stages: everything that can be refused is read and checked first, and only then are
// the state, the model and the list file changed. An early return therefore leaves s.raman and the
// atom positions alone.
void firefly_vibrations(FireflyState& s, bool raman, bool animation) {
  if (animation && srot.NATOMS > firefly::animation_atom_limit) {
    // The number in this text is typed separately from animation_atom_limit, so a change of the
    // limit has to be made in both places.
    message("The atom limit for animation is 35");
    return;
  }
  const std::optional<std::string> text = read_whole(job_file(".LST"));
  if (!text) {
    message(job_file(".LST") + " is missing: no vibrations were read.");
    return;
  }
  const firefly::Lines listing = firefly::split_lines(*text);
  const firefly::VibRead r = firefly::read_vibrations(listing, srot.NATOMS, raman);
  if (r.status == firefly::VibStatus::NotStationary) {
    message("First Optimise the Structure");
    ccpr[fast_drawing] = 0.0f;
    return;
  }
  if (r.status != firefly::VibStatus::Read) {
    // A status other than Read without a refusal ends here silently; only a refusal has a reason
    // to show.
    if (r.refused) message(r.refused.message(job_file(".LST")) + "; no spectrum list is written.");
    return;
  }
  std::optional<std::vector<firefly::Xyz>> geometry;
  // Only the IR branch takes the geometry from the listing; for Raman it stays empty and the model
  // keeps its positions.
  if (!raman) {
    numbers::Refusal refused;
    geometry = firefly::input_geometry(listing, srot.NATOMS, refused);
    if (refused) {
      message(refused.message(job_file(".LST")) + "; no spectrum list is written.");
      return;
    }
  }
  s.raman = false;
  // Must come before the animation below, which takes its starting positions from the model.
  if (geometry) set_positions(*geometry);
  const std::string list = job_file(raman ? "_RA.LST" : "_IR.LST");
  // The list enters the run record only when it was really written. firefly_spectrum_plot looks
  // for it there and refuses a list that is not recorded.
  if (replace(list, firefly::spectrum_list(r.v, raman))) run_record().add(list);
  if (raman) {
    k().status(9, "Raman Spectrum file written");
    ccpr[fast_drawing] = 0.0f;
    return;
  }
  // The list is already on disk at this point, so leaving the dialog at once loses nothing.
  if (animation) choose_and_animate(listing, r.v, positions());
  ccpr[fast_drawing] = 0.0f;
  k().status(9, "IR Spectrum file written");
}

void firefly_spectrum_plot(FireflyState& s, bool raman) {
  if (std::unique_ptr<kit::Dialog> d = k().load_dialog(scale_dialog)) {
    d->put_real(scale_ctl::scale, s.scale);
    d->show();
    // The factor is held between 0.1 and 1.0, so 1.7 becomes 1.0 and 0.05 becomes 0.1. It stays in
    // the state and is offered again at the next plot.
    s.scale = static_cast<float>(std::clamp(d->get_real(scale_ctl::scale), 0.1, 1.0));
  }
  const std::string lower = raman ? "_ra" : "_ir";
  // Only a list of the job's last Firefly run: one an earlier run left is not this model's.
  const std::string file = job_file(raman ? "_RA.LST" : "_IR.LST");
  const std::optional<std::string> list =
      run_record().has(file) ? read_whole(file) : std::nullopt;
  if (!list) {
    message(std::string("No ") + (raman ? "Raman" : "IR") + " spectrum to plot: " + file +
            (host::exists(file) ? " is not of the job's last Firefly run." : " is missing.") +
            "\rThe vibration reader writes it from the listing of a Hessian or Raman run.");
    // Each way out of this function restores the axis from copy_back before the drawing is
    // prepared and shown again; a new return needs the same three steps.
    rot.axis = copy_back;
    prepare_drawing();
    update();
    return;
  }
  job_log_line("");
  job_log_line(raman ? " Raman Spectrum" : " IR Spectrum");
  job_log().write(textio::list_write({std::string_view(" frequency scale factor "), s.scale}));
  job_log_line(" freq.cm**-1  Int.");
  numbers::Refusal refused;
  const std::vector<firefly::Peak> peaks =
      firefly::read_spectrum_list(firefly::split_lines(*list), refused);
  if (refused) {
    message(refused.message(job_file(raman ? "_RA.LST" : "_IR.LST")) + "; no spectrum is drawn.");
    rot.axis = copy_back;
    prepare_drawing();
    update();
    return;
  }
  // One call yields both the plotted points and the lines for the job log, so the two come from
  // the same peaks and scale factor.
  const firefly::Curve c = firefly::spectrum_curve(peaks, s.scale, raman);
  for (const std::string& line : c.log) job_log().write(line);
  job_log_line("");

  const std::string hgl = job_name() + lower + ".hgl", png = job_name() + lower + ".png";
  const std::string j = job_name();
  // The last argument is a text whose parts are split by "\r". For a job abc it reads
  // "\rabc_RA.LST and abc.GEO contain..." for Raman, and the same with _IR.LST and a leading comma
  // for IR.
  show_band_window(raman ? "Raman Spectrum" : "IR Spectrum", c.x, c.y,
                   job_name() + (raman ? " Raman" : " IR"), s.scale, hgl, png,
                   std::string(raman ? "" : ",") + "\r" + j + (raman ? "_RA.LST" : "_IR.LST") +
                       " and " + j + ".GEO contain original and corr. peaks.");
  rot.axis = copy_back;
  prepare_drawing();
  update();
}

namespace {

// A program of the suite's bin folder, by the usual lookup; empty when missing (then said).
std::vector<std::string> suite_program(const std::string& name) {
  // The first argument offers the full path on the drive in rot.drive: for drive C and milast that
  // is C:\vurnel\bin\milast.
  const host::EngineLookup p = host::find_engine(
      {std::string(1, rot.drive) + ":\\vurnel\\bin\\" + name}, name, {name});
  if (p.command.empty()) k().message(kit::Icon::Warning, kit::Buttons::Ok, host::engine_missing(name, p));
  return p.command;
}

}  // namespace

void firefly_plot_mo(const FireflyState& s) {
  const std::string folder = host::current_folder();
  std::string proposed = job_name() + ".pun";
  std::string title = "Find the PUN file to Plot";
  host::RunRecord record = run_record();
  // The orbital's copy only of the punch file of the job's last run.
  if (s.plot_orbital > 0 && record.has(job_file(".pun"))) {
    // I4 is the Fortran descriptor for a right-justified field of four, so orbital 12 of job abc
    // gives "abc  12.pun", with two blanks.
    proposed = job_name() + textio::fmt("(I4)", {s.plot_orbital}) + ".pun";
    if (host::copy(job_file(".pun"), proposed)) record.add(proposed);
    title = "Plot this PUN file";
  }
  const std::optional<std::string> chosen =
      k().open_file("Firefly PUN file|*.pun|", title, folder + "/" + proposed);
  if (!chosen || chosen->empty()) return;
  // No file name is added to the milast command, so the chosen file is handed over under the fixed
  // name PUNCH.
  if (!host::copy(*chosen, "PUNCH")) {
    message(*chosen + " cannot be read: no map was made.");
    return;
  }
  // The result is not tested: the map is still attempted when the job has no .kew file.
  host::copy(job_file(".kew"), "pppdens.kew");
  const std::vector<std::string> milast = suite_program("milast");
  if (milast.empty()) return;
  k().status(9, "Calculating Map");
  // milast in a folder of its own; the map it made before goes first.
  host::RunRecord maps("", "pppdens.milast");
  maps.clear();
  host::RunOptions o;
  // The viewer needs the finished map, so this run is waited for, unlike that of vixo below.
  o.wait = true;
  o.own_folder = true;
  o.record = &maps;
  const host::RunResult r = k().run(milast, o);
  k().status(9, " ");
  // An exit code of 0 is not enough: pppdens.AGL must also have been written by this very run.
  if (!r.started || r.exit_code != 0 || !r.wrote("pppdens.AGL")) {
    message("milast made no map from " + *chosen + ": the viewer was not started.");
    return;
  }
  std::vector<std::string> vixo = suite_program("vixo");
  if (!vixo.empty()) {
    for (const char* a : {"pppdens", "1", "FIREFLY"}) vixo.push_back(a);
    host::RunOptions beside;
    beside.wait = false;
    k().run(vixo, beside);
  }
  update();
}

// The three commands share one queue file, found from the drive. Any other command value falls
// through without effect.
void firefly_queue_command(int command) {
  const char drive = rot.drive;
  const std::string queue = engines_common::firefly_queue_file(drive);
  if (command == 10) {
    if (!host::exists(job_name() + ".inp")) return;
    const std::string inp = job_name() + ".inp";
    switch (engines_common::queue_add_firefly(drive, host::current_folder(), job_name())) {
    case engines_common::Queued::NoFolder: {
      const std::string path = host::map_path(queue);
      // Cuts the path before its last slash to name the folder: "/a/b/queue" gives "/a/b".
      message("The queue folder " + path.substr(0, path.find_last_of('/')) +
              " does not exist: " + inp + " was not queued.");
      return;
    }
    case engines_common::Queued::NotWritten:
      message(host::map_path(queue) + " could not be written: " + inp + " was not queued.");
      return;
    case engines_common::Queued::TooLong:
      message("The path of " + inp + " is longer than 160 characters: it was not queued.");
      return;
    // Takes every result not listed above as success, so a new failure value of Queued needs its
    // own case or it would be announced as added.
    default: message(inp + " Added to Q");
    }
    return;
  }
  if (command == 14) {
    open_in_editor(host::map_path(queue));
    update();
    return;
  }
  // The file is removed only on an explicit Yes; any other answer leaves the queue as it is.
  if (command == 13 &&
      k().message(kit::Icon::Question, kit::Buttons::YesNo, "Delete LumbrikQ ?", " ",
                  kit::answer_yes) == kit::answer_yes)
    host::remove(queue);
}
