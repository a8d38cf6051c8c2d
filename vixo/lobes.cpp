#include "vixo/lobes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vixo {

namespace {

// Points sorted by the key of their grid cell, for the search of the cells around a point.
struct Grid {
  double x0 = 0, y0 = 0, z0 = 0, side = 1;
  long long ny = 1, nz = 1;
  std::vector<std::pair<long long, int>> cells;  // (cell key, point)

  std::array<long long, 3> cell_of(int i) const {
    return {static_cast<long long>(std::floor((vmodel.x[i] - x0) / side)),
            static_cast<long long>(std::floor((vmodel.y[i] - y0) / side)),
            static_cast<long long>(std::floor((vmodel.z[i] - z0) / side))};
  }
  long long key(long long ix, long long iy, long long iz) const { return (ix * ny + iy) * nz + iz; }
};

}  // namespace

int group_lobes(int f, int n, float reach) {
  for (int i = f; i <= n; ++i) vmodel.lobe[i] = 0;
  if (f < 1 || f > n) return 0;

  Grid g;
  g.side = reach > 0.0f ? reach : 1.0;
  double x1 = vmodel.x[f], y1 = vmodel.y[f], z1 = vmodel.z[f];
  g.x0 = x1, g.y0 = y1, g.z0 = z1;
  for (int i = f; i <= n; ++i) {
    g.x0 = std::min<double>(g.x0, vmodel.x[i]), x1 = std::max<double>(x1, vmodel.x[i]);
    g.y0 = std::min<double>(g.y0, vmodel.y[i]), y1 = std::max<double>(y1, vmodel.y[i]);
    g.z0 = std::min<double>(g.z0, vmodel.z[i]), z1 = std::max<double>(z1, vmodel.z[i]);
  }
  g.ny = static_cast<long long>(std::floor((y1 - g.y0) / g.side)) + 3;
  g.nz = static_cast<long long>(std::floor((z1 - g.z0) / g.side)) + 3;
  g.cells.reserve(static_cast<size_t>(n - f + 1));
  for (int i = f; i <= n; ++i) {
    const auto c = g.cell_of(i);
    g.cells.emplace_back(g.key(c[0], c[1], c[2]), i);
  }
  std::sort(g.cells.begin(), g.cells.end());

  // Points of lobes beyond the capacity are marked here only, to be counted.
  std::vector<char> seen(static_cast<size_t>(n - f + 1), 0);
  std::vector<int> queue;
  int lobes = 0, next_seed = n;
  int seed = f;
  while (seed >= f) {
    ++lobes;
    const int number = lobes <= max_lobes ? lobes : 0;
    queue.assign(1, seed);
    seen[static_cast<size_t>(seed - f)] = 1;
    vmodel.lobe[seed] = number;
    for (size_t q = 0; q < queue.size(); ++q) {
      const int i = queue[q];
      const auto c = g.cell_of(i);
      for (long long dx = -1; dx <= 1; ++dx)
        for (long long dy = -1; dy <= 1; ++dy)
          for (long long dz = -1; dz <= 1; ++dz) {
            const long long k = g.key(c[0] + dx, c[1] + dy, c[2] + dz);
            auto it = std::lower_bound(g.cells.begin(), g.cells.end(), std::make_pair(k, 0));
            for (; it != g.cells.end() && it->first == k; ++it) {
              const int j = it->second;
              if (seen[static_cast<size_t>(j - f)] || !joined(i, j, reach)) continue;
              seen[static_cast<size_t>(j - f)] = 1;
              vmodel.lobe[j] = number;
              queue.push_back(j);
            }
          }
    }
    while (next_seed >= f && seen[static_cast<size_t>(next_seed - f)]) --next_seed;
    seed = next_seed;
  }
  return lobes;
}

void outline_lobes(int f, int n, int count, int& dropped) {
  dropped = 0;
  if (f < 1 || f > n || count < 1) return;
  count = std::min(count, max_lobes);
  std::vector<std::vector<int>> members(static_cast<size_t>(count) + 1);
  for (int i = f; i <= n; ++i)
    if (vmodel.lobe[i] >= 1 && vmodel.lobe[i] <= count)
      members[static_cast<size_t>(vmodel.lobe[i])].push_back(i);

  auto add = [&](int a, int b) {
    if (vmodel.noutline == max_outline_bonds) {
      ++dropped;
      return;
    }
    ++vmodel.noutline;
    vmodel.o1[vmodel.noutline] = a;
    vmodel.o2[vmodel.noutline] = b;
  };
  std::vector<int> column, up, down;
  float column_x = 0.0f;
  auto close_column = [&] {
    if (column.size() >= 4) {
      double zm = 0;
      for (int i : column) zm += vmodel.z[i];
      zm /= static_cast<double>(column.size());
      up.clear();
      down.clear();
      for (int i : column) (vmodel.z[i] - zm > 0 ? up : down).push_back(i);
      for (size_t t = 0; t + 1 < up.size(); ++t) add(up[t], up[t + 1]);
      for (int s = static_cast<int>(down.size()) - 1; s >= 1; --s)
        add(down[static_cast<size_t>(s)], down[static_cast<size_t>(s) - 1]);
      // A flat column (no point above the mean) is the lower chain alone.
      if (!up.empty() && !down.empty()) {
        add(up.back(), down.back());
        add(down.front(), up.front());
      }
    }
    column.clear();
  };
  // The column list runs on from one lobe into the next; the last column is never closed.
  for (int k = 1; k <= count; ++k)
    for (int i : members[static_cast<size_t>(k)]) {
      if (column.empty()) {
        column.push_back(i);
        column_x = vmodel.x[i];
      } else if (std::fabs(vmodel.x[i] - column_x) < 0.0001f) {
        column.push_back(i);
      } else {
        close_column();
      }
    }
}

}  // namespace vixo
