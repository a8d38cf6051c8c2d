#pragma once
// The dihedral scan: its number of engine runs, the energy of one step's listing, and the
// table of tabulated steps with its job-log records and the sorted rows of the plot.
#include "engines/common/dihedral_profile.h"
#include "engines/firefly/text_lines.h"

#include <optional>
#include <string>
#include <vector>

namespace firefly {

// Engine runs of a scan with step angle `step` (degrees): 360 / s + 1 for s the rounded step;
// 0 when s is below 1 (no scan).
int scan_points(float step);

// The energy of a step from its listing: " FINAL ENERGY IS"; an Energy step stops at the first
// energy of -0.002 or lower, an Optimise step at "      ***** EQUILIBRIUM GEOMET" with the last
// energy before it. Nothing when the listing ends first.
std::optional<double> step_energy(const Lines& listing, bool optimise);

// "Firefly " + method word + " calculation for " + job (ab-initio methods log their basis).
std::string scan_title(int method, std::string_view job);

using ScanRow = engines_common::ProfileRow;  // energy in hartree
class ScanTable {
 public:
  // One tabulated step: energies above 99999.0 are kept as 99999.0.
  void add(float dihedral, float energy);
  int size() const { return static_cast<int>(rows_.size()); }
  // The job-log records of the results: minimum and maximum, the rows in step order, then the
  // rows sorted by increasing dihedral.
  std::vector<std::string> report() const;
  // The rows sorted by increasing dihedral, relative energies filled in.
  std::vector<ScanRow> sorted() const;

 private:
  std::vector<ScanRow> rows_;
  float lowest_ = 1e20f, highest_ = -1e20f, at_lowest_ = 0, at_highest_ = 0;
  std::vector<ScanRow> relative() const;
};

}  // namespace firefly
