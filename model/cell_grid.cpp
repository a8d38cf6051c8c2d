#include "model/cell_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool finite3(const float* p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

}  // namespace

void CellGrid::assign(float reach, const std::vector<int>& ids, const std::vector<float>& xyz) {
  double hi[3];
  for (int a = 0; a < 3; ++a) {
    lo_[a] = std::numeric_limits<double>::infinity();
    hi[a] = -lo_[a];
  }
  std::vector<int>& kept = kept_;
  kept.clear();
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
  // Counting sort by cell; atoms keep their order within a cell. start_[c] counts the atoms of
  // cell c, then holds the end of the cell, then (filled from the back) its beginning.
  std::vector<int>& cell = cell_;
  cell.resize(kept.size());
  start_.assign(static_cast<size_t>(total) + 1, 0);
  for (size_t k = 0; k < kept.size(); ++k) {
    const float* p = &xyz[3 * static_cast<size_t>(kept[k])];
    cell[k] = (cell_of(p[0], 0) * n_[1] + cell_of(p[1], 1)) * n_[2] + cell_of(p[2], 2);
    ++start_[static_cast<size_t>(cell[k])];
  }
  for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  entries_.resize(kept.size());
  for (size_t k = kept.size(); k-- > 0;) {
    const size_t at = static_cast<size_t>(kept[k]);
    const float* p = &xyz[3 * at];
    entries_[static_cast<size_t>(--start_[static_cast<size_t>(cell[k])])] = {ids[at], p[0], p[1],
                                                                             p[2]};
  }
}

int CellGrid::cell_of(double v, int axis) const {
  const double c = std::floor((v - lo_[axis]) / edge_);
  return static_cast<int>(std::clamp(c, -2.0, static_cast<double>(n_[axis]) + 1));
}

// The cells of one row (i, j) lie next to each other, so the three cells k - 1 .. k + 1 of a row
// are one run of entries.
void CellGrid::gather(int i, int j, int k, std::vector<Entry>& out) const {
  out.clear();
  const int k0 = std::max(k - 1, 0), k1 = std::min(k + 1, n_[2] - 1);
  for (int a = std::max(i - 1, 0); a <= std::min(i + 1, n_[0] - 1); ++a)
    for (int b = std::max(j - 1, 0); b <= std::min(j + 1, n_[1] - 1); ++b) {
      const int row = (a * n_[1] + b) * n_[2];
      out.insert(out.end(), entries_.begin() + start_[static_cast<size_t>(row + k0)],
                 entries_.begin() + start_[static_cast<size_t>(row + k1) + 1]);
    }
}

void CellGrid::near(float x, float y, float z, std::vector<int>& out) const {
  out.clear();
  const float p[3] = {x, y, z};
  if (!finite3(p)) return;
  int c[3];
  for (int a = 0; a < 3; ++a) c[a] = cell_of(p[a], a);
  const int k0 = std::max(c[2] - 1, 0), k1 = std::min(c[2] + 1, n_[2] - 1);
  if (k0 > k1) return;
  for (int a = std::max(c[0] - 1, 0); a <= std::min(c[0] + 1, n_[0] - 1); ++a)
    for (int b = std::max(c[1] - 1, 0); b <= std::min(c[1] + 1, n_[1] - 1); ++b) {
      const int row = (a * n_[1] + b) * n_[2];
      for (int e = start_[static_cast<size_t>(row + k0)];
           e < start_[static_cast<size_t>(row + k1) + 1]; ++e)
        out.push_back(entries_[static_cast<size_t>(e)].id);
    }
  std::sort(out.begin(), out.end());
}
