#pragma once
// Points sorted into cubic cells, for the searches of pairs closer than a given reach: a pair
// closer than the reach lies in the same or in neighbouring cells, so each point is tested
// against a few dozen others instead of all of them.
#include <span>
#include <vector>

class CellGrid {
public:
  // An atom as the grid holds it: its id and its coordinates, next to each other in cell order.
  struct Entry {
    int id;
    float x, y, z;
  };

  // Sorts the atoms `ids` with their coordinates `xyz` (three per atom, in the order of `ids`)
  // into cells no narrower than `reach`. Atoms with a coordinate that is not finite are left
  // out: no distance test can pass for them. A reach that is not finite gives one cell.
  CellGrid(float reach, const std::vector<int>& ids, const std::vector<float>& xyz) {
    assign(reach, ids, xyz);
  }
  // An empty grid, to be filled by assign().
  CellGrid() = default;
  // As the constructor, replacing what the grid held; its storage is kept for the next one, so
  // that a caller sorting atoms again and again allocates nothing once it has the room.
  void assign(float reach, const std::vector<int>& ids, const std::vector<float>& xyz);
  // The atoms of the cells around (x, y, z), in ascending order, into `out` (replaced): every
  // atom within the reach of the point is among them.
  void near(float x, float y, float z, std::vector<int>& out) const;
  // Calls f(own, around) once for every cell that holds atoms: `own` its atoms, `around` the
  // atoms of it and of the cells around it (in cell order, not by id; held in `buffer`). Every
  // atom within the reach of an atom of `own` is in `around`. The atoms lie in cell order with
  // their coordinates, so a walk by cell reads them in order and each row of cells in one run.
  template <class F>
  void each_cell(std::vector<Entry>& buffer, F f) const;

private:
  int cell_of(double v, int axis) const;
  void gather(int i, int j, int k, std::vector<Entry>& out) const;

  double edge_ = 1, lo_[3] = {0, 0, 0};
  int n_[3] = {1, 1, 1};
  std::vector<int> start_;  // cell c holds entries_[start_[c] .. start_[c + 1])
  std::vector<Entry> entries_;
  std::vector<int> kept_, cell_;  // assign()'s work space: the atoms taken, and the cell of each
};

template <class F>
void CellGrid::each_cell(std::vector<Entry>& buffer, F f) const {
  int c = 0;
  for (int i = 0; i < n_[0]; ++i)
    for (int j = 0; j < n_[1]; ++j)
      for (int k = 0; k < n_[2]; ++k, ++c) {
        const int from = start_[static_cast<size_t>(c)], to = start_[static_cast<size_t>(c) + 1];
        if (from == to) continue;
        gather(i, j, k, buffer);
        f(std::span<const Entry>(entries_.data() + from, static_cast<size_t>(to - from)),
          std::span<const Entry>(buffer));
      }
}
