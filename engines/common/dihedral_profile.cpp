/*
 * Keeps a drive's points in the order added and tracks their extremes; relative energies are
 * worked out on reading, because a later point may still lower the reference.
 */
#include "engines/common/dihedral_profile.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engines_common {

// A step of 30 gives 13 points, both 0 and 360 counted; 25 gives 14 + 1 = 15, as the division
// drops the remainder.
int profile_points(float step) {
  const long s = std::lround(step);
  if (s < 1) return 0;
  return static_cast<int>(360 / s + 1);
}

void sort_by_dihedral(std::vector<ProfileRow>& r) {
  const int m = static_cast<int>(r.size());
  for (int gap = m / 2; gap > 0; gap /= 2)
    for (int i = gap; i < m; ++i)
      for (int j = i - gap;
           j >= 0 && r[static_cast<size_t>(j)].dihedral > r[static_cast<size_t>(j + gap)].dihedral;
           j -= gap)
        std::swap(r[static_cast<size_t>(j)], r[static_cast<size_t>(j + gap)]);
}

void ProfileTable::add(float dihedral, float energy) {
  // Capping comes first, so the highest energy cannot exceed the cap. Ties keep the earlier
  // dihedral.
  energy = std::min(energy, cap_);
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

std::vector<ProfileRow> ProfileTable::relative() const {
  std::vector<ProfileRow> r = rows_;
  for (ProfileRow& row : r) row.relative = (row.energy - lowest_) * factor_;
  return r;
}

std::vector<ProfileRow> ProfileTable::sorted() const {
  std::vector<ProfileRow> r = relative();
  sort_by_dihedral(r);
  return r;
}

}  // namespace engines_common
