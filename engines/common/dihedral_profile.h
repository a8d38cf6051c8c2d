#pragma once
// What the dihedral drives of the engine modes share: the number of points of a full turn and
// the rows of a profile sorted by dihedral for its graph.
#include <vector>

namespace engines_common {

// Points of a full turn with step angle `step` (degrees): 360 / s + 1 for s the rounded step;
// 0 when s is below 1 (no turn).
int profile_points(float step);

struct ProfileRow {
  float dihedral = 0, relative = 0, energy = 0;  // degrees, kJ/mol, the engine's unit
};
// Shell sort by increasing dihedral (gap halved from count / 2), rows carried whole.
void sort_by_dihedral(std::vector<ProfileRow>& rows);

}  // namespace engines_common
