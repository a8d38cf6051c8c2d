/*
 * Builds and shows the curves of spectra and energy profiles. spectrum_plot and dihedral_plot only
 * fill a kit::Plot, which show_spectrum_plot and profile_plot_loop then draw, while
 * show_band_window draws its curve line by line through draw_bands. The drawing functions share
 * the one kit and its selected target, so those that switch to a bitmap or child window select the
 * main window again before they go on or return.
 */
#include "gui/curve_plot.h"

#include "gui/hardcopy.h"
#include "gui/lincol.h"
#include "model/colours.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <utility>

kit::Plot spectrum_plot(std::string title, std::string x_title, std::string y_title,
                        std::vector<double> x, std::vector<double> y, double x0, double x1,
                        double y0, double y1) {
  kit::Plot p;
  p.title = std::move(title);
  p.x_title = std::move(x_title);
  p.y_title = std::move(y_title);
  // The axis ends are taken as given, not worked out from the points as in dihedral_plot.
  p.x0 = x0, p.x1 = x1, p.y0 = y0, p.y1 = y1;
  p.left = 0.1, p.bottom = 0.1, p.right = 0.9, p.top = 0.9;
  p.ticks = p.numbers = true;
  kit::Series s;
  s.x = std::move(x);
  s.y = std::move(y);
  const NumberedColour c = numbered_colour(lincol_number(13));
  s.colour = {c.r, c.g, c.b};
  p.series.push_back(std::move(s));
  return p;
}

bool show_spectrum_plot(const kit::Plot& plot, const std::string& picture) {
  kit::Kit& k = kit::the();
  bool saved = false;
  // The picture is saved from the first drawing, then the window is cleared and drawn afresh,
  // whether or not the save succeeded.
  for (int pass = 1; pass <= 2; ++pass) {
    k.select(kit::main_window);
    k.clear();
    lincol(13);
    k.set_units(0.0f, 0.0f, 14.0f, 10.5f);
    k.plot(plot);
    if (pass == 1) saved = k.save_image(picture);
  }
  k.update_target();
  k.set_units(0.0f, 0.0f, 1.0f, 1.0f);
  return saved;
}

kit::Plot dihedral_plot(const std::string& labels, std::vector<double> dihedral,
                        std::vector<double> relative) {
  kit::Plot p;
  p.title = labels + " Dihedral";
  p.x_title = "Dihedral";
  p.y_title = "Energy kJ/mol";
  // Without points only the titles are set, since front() and back() need at least one. Otherwise
  // relative must hold an energy for each dihedral.
  if (dihedral.empty()) return p;
  p.x0 = dihedral.front();
  p.x1 = dihedral.back();
  p.y0 = relative.front();
  p.y1 = relative.front();
  for (double y : relative) {
    p.y0 = std::min(p.y0, y);
    p.y1 = std::max(p.y1, y);
  }
  // A single point or a flat profile would give an axis of no length: a lone point at 60 gets the
  // range 60 to 61.
  if (p.x1 <= p.x0) p.x1 = p.x0 + 1;
  if (p.y1 <= p.y0) p.y1 = p.y0 + 1;
  kit::Series line;
  line.x = std::move(dihedral);
  line.y = std::move(relative);
  p.series.push_back(std::move(line));
  return p;
}

void profile_plot_loop(const kit::Plot& plot, const std::function<void()>& scene, int preselected) {
  kit::Kit& k = kit::the();
  for (;;) {
    k.select(kit::main_window);
    k.clear();
    k.plot(plot);
    k.update_target();
    const int answer =
        k.message(kit::Icon::Question, kit::Buttons::YesNo,
                  "Note the Min. and Max.\rPlot on System Printer", " ", preselected);
    // Drawn before the answer is looked at, so the model is back on the window whichever way the
    // loop is left.
    scene();
    if (answer != kit::answer_yes) return;
    const kit::Target page = k.create_bitmap(1600, 1100);
    if (page == 0) return;
    // The plot is drawn again on the bitmap, which has to stay selected and alive until
    // save_hardcopy has run.
    k.select(page);
    k.clear();
    k.plot(plot);
    // Printed as every picture is: saved, then opened in the image viewer, which prints.
    const std::string picture = save_hardcopy({"plot.png", ""});
    k.destroy(page);
    k.select(kit::main_window);
    if (!picture.empty()) show_hardcopy(picture);
  }
}

namespace {

void draw_bands(const std::vector<float>& x, const std::vector<float>& y, const std::string& name,
                float scale) {
  kit::Kit& k = kit::the();
  k.set_units(0, 0, 1, 1);
  k.clear();
  k.colour({0, 0, 0});
  k.move_to(0.1f, 0.15f);
  k.line_to(0.86f, 0.15f);
  k.move_to(0.1f, 0.94f);
  k.line_to(0.86f, 0.94f);
  // Uprights stand 0.04 apart, which is 200 cm-1: the first at 0.1 for 4000 and the twentieth at
  // 0.86 for 200.
  for (int i = 1; i <= 20; ++i) {
    const float at = 0.06f + 0.04f * static_cast<float>(i);
    k.move_to(at, 0.15f);
    k.line_to(at, 0.94f);
  }
  // Wavenumbers centred on their lines: 4000 cm-1 at 0.1 and 5000 cm-1 to the unit.
  k.text(0.1f, 0.1f, "4000", 0, 1);
  k.text(0.3f, 0.1f, "3000", 0, 1);
  k.text(0.5f, 0.1f, "2000", 0, 1);
  k.text(0.7f, 0.1f, "1000", 0, 1);
  k.text(0.86f, 0.1f, "200", 0, 1);
  k.text(0.9f, 0.1f, "cm");
  k.text(0.92f, 0.12f, "-1");
  k.text(0.13f, 0.03f, name);
  k.text(0.45f, 0.03f, textio::fmt("(A13,F4.2)", {"Scale factor ", scale}));
  // The pen starts at the 200 cm-1 end, so a line joins this place to the first point. Lists of
  // unequal length are drawn as far as the shorter one goes.
  k.move_to(0.86f, 0.9f);
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) k.line_to(x[i], y[i]);
}

}  // namespace

void show_band_window(const std::string& caption, const std::vector<float>& x,
                      const std::vector<float>& y, const std::string& name, float scale,
                      const std::string& hgl, const std::string& png, const std::string& after) {
  kit::Kit& k = kit::the();
  const kit::Target child = k.open_child(band_window_size.w, band_window_size.h, caption);
  k.select(child);
  std::vector<std::string> written, failed;
  // draw_bands sets the units and clears the target itself, so each output starts from a complete
  // new drawing.
  for (const std::string* file : {&hgl, &png}) {
    draw_bands(x, y, name, scale);
    (k.save_image(*file) ? written : failed).push_back(*file);
  }
  draw_bands(x, y, name, scale);
  k.copy_to_clipboard();
  draw_bands(x, y, name, scale);
  k.update_target();
  // Reads files[0], so it may be called only with a list that is not empty, as both uses below
  // check.
  auto both = [](const std::vector<std::string>& files) {
    return files.size() == 2 ? files[0] + " and " + files[1] : files[0];
  };
  std::string note = "The spectrum has been copied to the clipboard";
  if (!written.empty()) note += "\rand written to " + both(written);
  // Added even when neither file was written.
  note += after;
  if (!failed.empty()) note += "\r" + both(failed) + " could not be written.";
  k.message(failed.empty() ? kit::Icon::Info : kit::Icon::Warning, kit::Buttons::Ok, note, " ");
  k.destroy(child);
  k.select(kit::main_window);
}
