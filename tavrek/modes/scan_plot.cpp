#include "tavrek/modes/scan_plot.h"

#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/refresh.h"

#include <algorithm>

namespace {

kit::Plot profile_plot(const std::string& labels, const std::vector<scan::ScanRow>& rows) {
  kit::Plot p;
  p.title = labels + " Dihedral";
  p.x_title = "Dihedral";
  p.y_title = "Energy kJ/mol";
  kit::Series line;
  for (const scan::ScanRow& r : rows) {
    line.x.push_back(r.dihedral);
    line.y.push_back(r.relative);
  }
  p.x0 = line.x.front();
  p.x1 = line.x.back();
  p.y0 = line.y.front();
  p.y1 = line.y.front();
  for (double y : line.y) {
    p.y0 = std::min(p.y0, y);
    p.y1 = std::max(p.y1, y);
  }
  if (p.x1 <= p.x0) p.x1 = p.x0 + 1;
  if (p.y1 <= p.y0) p.y1 = p.y0 + 1;
  p.series.push_back(line);
  return p;
}

}  // namespace

void show_scan_profile(const std::string& labels, const std::vector<scan::ScanRow>& rows) {
  kit::Kit& k = kit::the();
  if (rows.size() < 2) return;  // one point makes no profile
  const kit::Plot p = profile_plot(labels, rows);
  for (;;) {
    k.select(kit::main_window);
    k.clear();
    k.plot(p);
    k.update_target();
    const int answer = k.message(kit::Icon::Question, kit::Buttons::YesNo,
                                   "Note the Min. and Max.\rPlot on System Printer", " ",
                                   kit::answer_yes);
    update();
    if (answer != kit::answer_yes) return;
    const kit::Target page = k.create_bitmap(1600, 1100);
    if (page == 0) return;
    k.select(page);
    k.clear();
    k.plot(p);
    const std::string file = "plot.png";
    const bool printed = k.save_image(file) && k.print_file(file);
    k.destroy(page);
    k.select(kit::main_window);
    host::remove(file);
    if (!printed) k.message(kit::Icon::Info, kit::Buttons::Ok, "No printer took the plot.", " ");
  }
}

