/*
 * Turns the list files of the job's last ORCA run into spectra and a moving model. Each plot reads
 * its list through read_list, broadens it into a curve, saves the curve as text and draws it into
 * a picture; a missing, stale or refused list ends in a message instead. The animation moves the
 * atoms of the global model srot itself, so it saves the coordinates first and puts them back
 * after every showing.
 */
#include "tavrek/modes/orca/orca_plots.h"

#include "engines/common/band_curve.h"
#include "engines/orca/listing.h"
#include "engines/orca/curves.h"
#include "engines/orca/run.h"
#include "gui/curve_plot.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/model.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "tavrek/modes/vibration_dialog.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/refresh.h"

#include <vector>

namespace {

kit::Kit& k() { return kit::the(); }

void say(const std::string& text) { k().message(kit::Icon::Info, kit::Buttons::Ok, text, " "); }

// A failed write only produces a message, so the callers carry on and the plot is still shown when
// its curve file cannot be saved.
void replace_or_say(const std::string& file, const std::string& text) {
  std::string problem;
  if (!host::replace_file(file, text, problem)) say(file + " could not be written: " + problem);
}

// A list of the job's last ORCA run (Update or the queue runner wrote it from the run's
// listing); one an earlier run left is never taken.
bool read_list(const std::string& file, std::vector<std::string>& lines) {
  return orca::run_record(job_name()).has(file) && orca::read_lines(host::resolve(file), lines);
}

// A curve with no intensity keeps an axis of 0 to 1.
double axis_end(float value) { return value != 0.0f ? value : 1.0; }

using Coordinates = std::vector<std::array<float, 3>>;

Coordinates save_coordinates() {
  Coordinates c;
  for (int i = 1; i <= srot.NATOMS; ++i)
    c.push_back({srot.REC(i, 1), srot.REC(i, 2), srot.REC(i, 3)});
  return c;
}

void put_coordinates(const Coordinates& c) {
  // Bounded by both counts, so a model whose atom number differs from the saved one is not indexed
  // past either end.
  for (int i = 1; i <= srot.NATOMS && i <= static_cast<int>(c.size()); ++i)
    for (int d = 0; d < 3; ++d)
      srot.REC(i, d + 1) = c[static_cast<size_t>(i - 1)][static_cast<size_t>(d)];
}

// The chosen item (from 1), or 0 when the dialog was left by anything but OK.
int choose(const std::vector<std::string>& items) {
  // The list opens on item 1, and the selection is read after show returns; the button decides
  // whether it counts. Without the dialog the answer is 0, which animate_vibration takes as
  // Cancel.
  auto d = k().load_dialog(animate_dialog);
  if (!d) return 0;
  d->put_items(anim_ctl::modes, items);
  d->put_int(anim_ctl::modes, 1);
  const int button = d->show();
  const int item = d->get_int(anim_ctl::modes);
  return button == 1 ? item : 0;
}

}  // namespace

void plot_uv_visible(std::span<const float, 40> g) {
  std::vector<std::string> list;
  const std::string uv = job_file("_UV.LST");
  if (!read_list(uv, list)) {
    say("No UV-visible spectrum to plot: " + uv +
        (!host::exists(uv)                          ? " is missing."
         : !orca::run_record(job_name()).has(uv) ? " is not of the job's last ORCA run."
                                                    : " cannot be read.") +
        "\rUpdate writes it from a listing with an absorption spectrum (a TD-DFT or CIS run).");
    return;
  }
  const orca::UvCurve c = orca::uv_curve(list, g);
  if (c.refused) {
    say(c.refused.message(uv) + "; no spectrum is drawn.");
    return;
  }
  replace_or_say(job_file("_UVvis.LST"), orca::uv_curve_file(c));
  std::vector<double> x, y;
  for (int i = 1; i <= orca::uv_points; ++i) {
    x.push_back(orca::wavelength(i));
    y.push_back(c.y[static_cast<size_t>(i - 1)]);
  }
  // peak is a 1-based point number with 0 for none. A peak of 40 reads c.y[39]; with 0 the top
  // stays 0 and axis_end makes the axis 0 to 1, so its two ends do not coincide.
  const float top = c.peak ? c.y[static_cast<size_t>(c.peak - 1)] : 0.0f;
  const kit::Plot p =
      spectrum_plot(job_name() + " UV-visible spectrum", "Wavlength nm", "Absorbance", x, y,
                    orca::wavelength(1), orca::wavelength(orca::uv_points), 0.0, axis_end(top));
  if (!show_spectrum_plot(p, job_file("_UVvis.png")))
    say(job_file("_UVvis.png") + " could not be written.");
}

void plot_ir_raman_spectrum(float scale, const std::string& job, int kind) {
  const bool ir = kind == 1;
  std::vector<std::string> list;
  // The name is built from `job`, yet read_list checks it against the record of job_name(), so
  // `job` has to be the current job for its list to be found.
  const std::string file = job + (ir ? "_IR.LST" : "_RA.LST");
  if (!read_list(file, list)) {
    say(std::string("No ") + (ir ? "IR" : "Raman") + " spectrum to plot: " + file +
        (host::exists(file) ? " is not of the job's last ORCA run." : " is missing.") +
        "\rUpdate writes it from the listing of a frequency run.");
    return;
  }
  // These lines go to the job log before the list is evaluated, so the heading and the scale
  // factor stay there even when a value in the list is refused.
  job_log_line("");
  job_log_line(ir ? " IR Spectrum" : " Raman Spectrum");
  job_log().write(textio::list_write({" frequency scale factor ", scale}));
  job_log_line(" freq.cm**-1  Int.");
  const spectrum::WavenumberCurve c = spectrum::wavenumber_curve(list, scale);
  if (c.refused) {
    say(c.refused.message(job + (ir ? "_IR.LST" : "_RA.LST")) + "; no spectrum is drawn.");
    return;
  }
  for (const std::string& line : c.log) job_log().write(line);
  if (c.imaginary) return;
  job_log_line("");

  std::vector<double> x, y;
  for (int i = 1; i <= spectrum::wavenumber_points; ++i) {
    x.push_back(spectrum::wavenumber(i));
    y.push_back(c.y[static_cast<size_t>(i - 1)]);
  }
  // Wavenumbers fall from left to right; the intensity runs from the peak at the bottom to 0
  // at the top, so the bands point down. An IR list names its unit in its column header.
  const std::string unit = !ir                                                         ? ""
                           : list.size() > 2 && list[2] == std::string(orca::ir_header_km_mol) ? " km/mol"
                                                                                       : " T**2 (a.u.)";
  const kit::Plot p =
      spectrum_plot(job + (ir ? " IR spectrum" : " Raman spectrum"), "Wavenumber 1/cm",
                    "Intensity" + unit, x, y, spectrum::wavenumber(spectrum::wavenumber_points),
                    spectrum::wavenumber(1), axis_end(c.y[static_cast<size_t>(c.peak - 1)]), 0.0);
  const std::string picture = job + (ir ? "_IR.png" : "_Raman.png");
  if (!show_spectrum_plot(p, picture)) say(picture + " could not be written.");
  replace_or_say(job + (ir ? "_irspec.lst" : "_raspec.lst"), spectrum::curve_file_text(c));
}

void animate_vibration(int kind) {
  // Taken once before any frame is loaded, so each return to the chooser starts from the user's
  // geometry and not from the last frame.
  const Coordinates saved = save_coordinates();
  std::vector<std::string> list;
  const std::string list_file = job_file(kind == 1 ? "_IR.LST" : "_RA.LST");
  if (!read_list(list_file, list)) {
    say("No vibrations to animate: " + list_file +
        (host::exists(list_file) ? " is not of the job's last ORCA run." : " is missing.") +
        "\rUpdate writes it from the listing of a frequency run.");
    return;
  }
  numbers::Refusal row_refused;
  const std::vector<orca::ListLine> rows = orca::list_rows(list, row_refused);
  if (row_refused) {
    say(row_refused.message(list_file) + ": the vibration is not animated.");
    return;
  }
  const std::vector<std::string> items = orca::vibration_choices(rows);
  const int passes = kind == 1 ? 2 : 3;
  for (;;) {
    const int item = choose(items);
    if (item < 1) return;
    const std::string file =
        orca::frame_file(job_name(), item, static_cast<int>(rows.size()), srot.NATOMS);
    std::vector<std::string> lines;
    std::vector<orca::Frame> frames;
    numbers::Refusal refused;
    // Only frames orca_pltvib made after the job's last ORCA run: an earlier run's are not this
    // listing's vibrations.
    if (orca::run_record(job_name()).has(file) && orca::read_lines(host::resolve(file), lines))
      frames = orca::read_frames(lines, srot.NATOMS, refused);
    if (refused) {
      say(refused.message(file) + ": the vibration is not animated.");
      return;
    }
    // Frames are shown as they are read: a file cut short plays up to where it ends.
    const int read = static_cast<int>(frames.size());
    // whole turns false at the first frame number beyond those read, which ends both loops. With
    // no frames read this happens at f = 1 of the first pass, so nothing moves and only the
    // message appears.
    bool whole = true;
    for (int pass = 1; pass <= passes && whole; ++pass)
      for (int f = 1; f <= orca::frames_per_file; ++f) {
        if (f > read) {
          whole = false;
          break;
        }
        put_coordinates(frames[static_cast<size_t>(f - 1)]);
        // Each frame read is put into the model, but only 5 to 16 are drawn, so a pass shows at
        // most 12 pictures: 24 for the two IR passes and 36 for the three Raman ones.
        if (f >= 5 && f <= 16) {
          k().wait(10);
          update();
        }
      }
    if (!whole) say("Check LST file to troubleshoot");
    // Restored before the chooser opens again or the function returns; update then redraws the
    // model at rest.
    put_coordinates(saved);
    update();
    if (!whole) return;
  }
}
