#pragma once
// The dihedral scan: its number of engine runs, the energy of one step's listing, and the
// table of tabulated steps with its job-log records and the sorted rows of the plot.
#include "engines/common/scan_table.h"
#include "engines/firefly/text_lines.h"
#include "platform/textio/numbers.h"

#include <optional>
#include <string>
#include <vector>

namespace firefly {

using scan::scan_points;

// The energy of a step from its listing: " FINAL ENERGY IS"; an Energy step stops at the first
// energy of -0.002 or lower, an Optimise step at "      ***** EQUILIBRIUM GEOMET" with the last
// energy before it. Nothing when the listing ends first, nor when a record's energy is not a
// finite number: `refused` then holds its line and value.
std::optional<double> step_energy(const Lines& listing, bool optimise, numbers::Refusal& refused);

// "Firefly " + method word + " calculation for " + job (ab-initio methods log their basis).
std::string scan_title(int method, std::string_view job);

using scan::ScanRow;
// The Firefly table: energies in hartree, rows in step order and then sorted.
struct ScanTable : scan::ScanTable {
  ScanTable() : scan::ScanTable(2625.519f, "  Dihedral     Rel.kJ/mol  Total Energy Hartrees", true) {}
};

}  // namespace firefly
