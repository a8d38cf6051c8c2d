#include "engines/firefly/scan.h"

#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace firefly {

int scan_points(float step) { return engines_common::profile_points(step); }

std::optional<double> step_energy(const Lines& listing, bool optimise) {
  double e = 0;
  for (std::string_view l : listing) {
    if (optimise && begins(l, "      ***** EQUILIBRIUM GEOMET")) return e;
    if (begins(l, " FINAL ENERGY IS")) {
      double v = 0;
      if (textio::list_read(l.substr(16), {&v}) == textio::Rd::Ok) e = v;
      if (!optimise && e <= -0.002) return e;
    }
  }
  return std::nullopt;
}

std::string scan_title(int method, std::string_view job) {
  static constexpr const char* words[] = {"MINI", "MIDI", "MNDO", "AM1 ", "PM3 ", "3-21G", "6-31G"};
  const char* w = method >= 1 && method <= 7 ? words[method - 1] : "";
  return textio::list_write({std::string_view("Firefly ") , std::string_view(w),
                             std::string_view(" calculation for "), job});
}

void ScanTable::add(float dihedral, float energy) {
  energy = std::min(energy, 99999.0f);
  rows_.push_back({dihedral, 0.0f, energy});
  if (energy < lowest_) {
    lowest_ = energy;
    at_lowest_ = dihedral;
  }
  if (energy > highest_) {
    highest_ = energy;
    at_highest_ = dihedral;
  }
}

std::vector<ScanRow> ScanTable::relative() const {
  std::vector<ScanRow> r = rows_;
  for (ScanRow& row : r) row.relative = (row.energy - lowest_) * 2625.519f;
  return r;
}

std::vector<ScanRow> ScanTable::sorted() const {
  std::vector<ScanRow> r = relative();
  engines_common::sort_by_dihedral(r);
  return r;
}

std::vector<std::string> ScanTable::report() const {
  std::vector<std::string> out;
  out.push_back(textio::fmt("(A12,F7.2,A12,F7.2)",
                            {" Minimum at ", at_lowest_, " Maximum at ", at_highest_}));
  out.push_back(textio::list_write({}));
  out.push_back(textio::list_write({std::string_view("  Dihedral     Rel.kJ/mol  Total Energy Hartrees")}));
  auto row = [](const ScanRow& r) {
    return textio::fmt("(F9.2,F15.2,F18.5)", {r.dihedral, r.relative, r.energy});
  };
  for (const ScanRow& r : relative()) out.push_back(row(r));
  for (const ScanRow& r : sorted()) out.push_back(row(r));
  return out;
}

}  // namespace firefly
