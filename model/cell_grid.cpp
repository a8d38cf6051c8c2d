#include "model/cell_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

}  // namespace

CellGrid::CellGrid(float reach, const std::vector<int>& ids, const std::vector<float>& xyz) {
  double hi[3];
  for (int a = 0; a < 3; ++a) {
    lo_[a] = std::numeric_limits<double>::infinity();
    hi[a] = -lo_[a];
  }
  std::vector<int> kept;
  kept.reserve(ids.size());
  for (size_t k = 0; k < ids.size(); ++k) {
    const float* p = &xyz[3 * k];
    if (!finite3(p)) continue;
    kept.push_back(static_cast<int>(k));
    for (int a = 0; a < 3; ++a) {
      lo_[a] = std::min(lo_[a], static_cast<double>(p[a]));
      hi[a] = std::max(hi[a], static_cast<double>(p[a]));
    }
  }
  if (kept.empty())
    for (int a = 0; a < 3; ++a) lo_[a] = hi[a] = 0;
  // A little wider than the reach, so that a distance rounded in single precision never
  // reaches past the next cell; never so narrow that the cells outnumber the atoms by far.
  edge_ = std::isfinite(reach) ? std::max(static_cast<double>(reach), 1e-3) * (1 + 1e-4) + 1e-4
                               : std::numeric_limits<double>::infinity();
  const double cap = 8.0 * static_cast<double>(kept.size()) + 64;
  for (;;) {
    double cells = 1;
    for (int a = 0; a < 3; ++a) cells *= std::floor((hi[a] - lo_[a]) / edge_) + 1;
    if (cells <= cap) break;
    edge_ *= 2;
  }
  int total = 1;
  for (int a = 0; a < 3; ++a) {
    n_[a] = static_cast<int>(std::floor((hi[a] - lo_[a]) / edge_)) + 1;
    total *= n_[a];
  }
  // Counting sort by cell; atoms keep their order within a cell.
  std::vector<int> cell(kept.size());
  start_.assign(static_cast<size_t>(total) + 1, 0);
  for (size_t k = 0; k < kept.size(); ++k) {
    const float* p = &xyz[3 * static_cast<size_t>(kept[k])];
    cell[k] = (cell_of(p[0], 0) * n_[1] + cell_of(p[1], 1)) * n_[2] + cell_of(p[2], 2);
    ++start_[static_cast<size_t>(cell[k]) + 1];
  }
  for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  ids_.resize(kept.size());
  std::vector<int> fill(start_.begin(), start_.end() - 1);
  for (size_t k = 0; k < kept.size(); ++k)
    ids_[static_cast<size_t>(fill[static_cast<size_t>(cell[k])]++)] = ids[static_cast<size_t>(kept[k])];
}

int CellGrid::cell_of(double v, int axis) const {
  const double c = std::floor((v - lo_[axis]) / edge_);
  return static_cast<int>(std::clamp(c, -2.0, static_cast<double>(n_[axis]) + 1));
}

void CellGrid::near(float x, float y, float z, std::vector<int>& out) const {
  out.clear();
  const float p[3] = {x, y, z};
  if (!finite3(p)) return;
  int from[3], to[3];
  for (int a = 0; a < 3; ++a) {
    const int c = cell_of(p[a], a);
    from[a] = std::max(c - 1, 0);
    to[a] = std::min(c + 1, n_[a] - 1);
  }
  for (int i = from[0]; i <= to[0]; ++i)
    for (int j = from[1]; j <= to[1]; ++j)
      for (int k = from[2]; k <= to[2]; ++k) {
        const int c = (i * n_[1] + j) * n_[2] + k;
        out.insert(out.end(), ids_.begin() + start_[static_cast<size_t>(c)],
                   ids_.begin() + start_[static_cast<size_t>(c) + 1]);
      }
  std::sort(out.begin(), out.end());
}
