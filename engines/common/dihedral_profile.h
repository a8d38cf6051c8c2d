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

// The points of a profile with their extremes: energies above `cap` are kept as `cap`; `factor`
// turns an energy difference into kJ/mol.
class ProfileTable {
 public:
  ProfileTable(float factor, float cap) : factor_(factor), cap_(cap) {}
  void add(float dihedral, float energy);
  int size() const { return static_cast<int>(rows_.size()); }
  // The points in the order added, relative energies filled in.
  std::vector<ProfileRow> relative() const;
  // The points sorted by increasing dihedral, relative energies filled in.
  std::vector<ProfileRow> sorted() const;
  float at_lowest() const { return at_lowest_; }
  float at_highest() const { return at_highest_; }

 private:
  float factor_, cap_;
  std::vector<ProfileRow> rows_;
  float lowest_ = 1e20f, highest_ = -1e20f, at_lowest_ = 0, at_highest_ = 0;
};

}  // namespace engines_common
