#pragma once
// The dihedral scans of the Firefly and MOPAC modes: the number of engine runs, and the table of
// tabulated steps with its job-log records and the sorted rows of the plot.
#include "engines/common/dihedral_profile.h"

#include <string>
#include <vector>

namespace scan {

// Engine runs of a scan with step angle `step` (degrees): one per point of the full turn.
inline int scan_points(float step) { return engines_common::profile_points(step); }

using ScanRow = engines_common::ProfileRow;

// `factor` turns an energy difference into kJ/mol; `heading` is the table's heading record;
// `step_order` adds the rows in step order before the sorted ones.
class ScanTable {
 public:
  ScanTable(float factor, std::string heading, bool step_order)
      : factor_(factor), heading_(std::move(heading)), step_order_(step_order) {}
  // One tabulated step: energies above 99999.0 are kept as 99999.0.
  void add(float dihedral, float energy);
  int size() const { return static_cast<int>(rows_.size()); }
  // The job-log records of the results: minimum and maximum, a blank record, the heading, the
  // rows (in step order when asked, then sorted by increasing dihedral).
  std::vector<std::string> report() const;
  // The rows sorted by increasing dihedral (a shell sort moving whole rows), relative energies
  // filled in.
  std::vector<ScanRow> sorted() const;

 private:
  float factor_;
  std::string heading_;
  bool step_order_;
  std::vector<ScanRow> rows_;
  float lowest_ = 1e20f, highest_ = -1e20f, at_lowest_ = 0, at_highest_ = 0;
  std::vector<ScanRow> relative() const;
};

}  // namespace scan
