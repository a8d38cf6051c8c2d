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
// `step_order` adds the rows in step order before the sorted ones. Energies above 99999.0 are
// kept as 99999.0.
class ScanTable : public engines_common::ProfileTable {
 public:
  ScanTable(float factor, std::string heading, bool step_order)
      : ProfileTable(factor, 99999.0f), heading_(std::move(heading)), step_order_(step_order) {}
  // The job-log records of the results: minimum and maximum, a blank record, the heading, the
  // rows (in step order when asked, then sorted by increasing dihedral).
  std::vector<std::string> report() const;

 private:
  std::string heading_;
  bool step_order_;
};

}  // namespace scan
