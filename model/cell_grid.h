#pragma once
// Points sorted into cubic cells, for the searches of pairs closer than a given reach: a pair
// closer than the reach lies in the same or in neighbouring cells, so each point is tested
// against a few dozen others instead of all of them.
#include <vector>

class CellGrid {
public:
  // Sorts the atoms `ids` with their coordinates `xyz` (three per atom, in the order of `ids`)
  // into cells no narrower than `reach`. Atoms with a coordinate that is not finite are left
  // out: no distance test can pass for them. A reach that is not finite gives one cell.
  CellGrid(float reach, const std::vector<int>& ids, const std::vector<float>& xyz);
  // The atoms of the cells around (x, y, z), in ascending order, into `out` (replaced): every
  // atom within the reach of the point is among them.
  void near(float x, float y, float z, std::vector<int>& out) const;

private:
  int cell_of(double v, int axis) const;

  double edge_ = 1, lo_[3] = {0, 0, 0};
  int n_[3] = {1, 1, 1};
  std::vector<int> start_, ids_;  // cell c holds ids_[start_[c] .. start_[c + 1])
};
