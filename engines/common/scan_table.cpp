#include "engines/common/scan_table.h"

#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace scan {

int scan_points(float step) {
  const long s = std::lround(step);
  if (s < 1) return 0;
  return static_cast<int>(360 / s + 1);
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
  for (ScanRow& row : r) row.relative = (row.energy - lowest_) * factor_;
  return r;
}

std::vector<ScanRow> ScanTable::sorted() const {
  std::vector<ScanRow> r = relative();
  const int m = static_cast<int>(r.size());
  for (int gap = m / 2; gap > 0; gap /= 2)
    for (int i = gap; i < m; ++i)
      for (int j = i - gap; j >= 0 && r[static_cast<size_t>(j)].dihedral >
                                           r[static_cast<size_t>(j + gap)].dihedral;
           j -= gap)
        std::swap(r[static_cast<size_t>(j)], r[static_cast<size_t>(j + gap)]);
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
