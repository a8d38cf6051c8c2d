#include "engines/common/scan_table.h"

#include "platform/textio/textio.h"

#include <algorithm>
#include <utility>

namespace scan {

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
  for (ScanRow& row : r) row.relative = (row.energy - lowest_) * factor_;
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
  out.push_back(textio::list_write({std::string_view(heading_)}));
  auto row = [](const ScanRow& r) {
    return textio::fmt("(F9.2,F15.2,F18.5)", {r.dihedral, r.relative, r.energy});
  };
  if (step_order_)
    for (const ScanRow& r : relative()) out.push_back(row(r));
  for (const ScanRow& r : sorted()) out.push_back(row(r));
  return out;
}

}  // namespace scan
