/*
 * Splits the rows of a dihedral scan into angles and relative energies and hands both columns, in
 * row order, to the shared profile plot loop.
 */
#include "tavrek/modes/scan_plot.h"

#include "gui/curve_plot.h"
#include "platform/kit/kit.h"
#include "tavrek/refresh.h"

void show_scan_profile(const std::string& labels, const std::vector<scan::ScanRow>& rows) {
  if (rows.size() < 2) return;  // one point makes no profile
  std::vector<double> x, y;
  for (const scan::ScanRow& r : rows) {
    x.push_back(r.dihedral);
    y.push_back(r.relative);
  }
  profile_plot_loop(dihedral_plot(labels, std::move(x), std::move(y)), update, kit::answer_yes);
}
