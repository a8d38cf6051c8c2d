#include "vixo/lobes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace vixo {

namespace {

// The points in cells of side `reach`: a point's neighbours within reach lie in the 27 cells
// around its own. Cells are numbered densely over the points' box, each holding a run of the
// points in cell order.
struct Grid {
  double x0 = 0, y0 = 0, z0 = 0, side = 1;
  long long nx = 1, ny = 1, nz = 1;
  std::vector<int> start;  // cell c holds the points start[c] .. start[c + 1] - 1 in cell order

  std::array<long long, 3> cell_of(int i) const {
    return {static_cast<long long>(std::floor((vmodel.x[i] - x0) / side)),
            static_cast<long long>(std::floor((vmodel.y[i] - y0) / side)),
            static_cast<long long>(std::floor((vmodel.z[i] - z0) / side))};
  }
  long long key(long long ix, long long iy, long long iz) const { return (ix * ny + iy) * nz + iz; }
};

// Cells beyond this many make the grid coarser: a few far points must not make it huge.
constexpr long long max_cells = 4000000;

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
  // Counted in double: points far apart (the reader takes finite coordinates only) would
  // overflow an integer count before the grid is made coarser.
  auto along = [&g](double extent) { return std::floor(extent / g.side) + 1.0; };
  // A coarser grid still holds every neighbour in the 27 cells around a point.
  while (along(x1 - g.x0) * along(y1 - g.y0) * along(z1 - g.z0) > static_cast<double>(max_cells))
    g.side *= 2.0;
  g.nx = static_cast<long long>(along(x1 - g.x0));
  g.ny = static_cast<long long>(along(y1 - g.y0));
  g.nz = static_cast<long long>(along(z1 - g.z0));
  const size_t cells = static_cast<size_t>(g.nx * g.ny * g.nz);
  const size_t count = static_cast<size_t>(n - f + 1);
  // Each point's cell, by point.
  struct Cell {
    int x, y, z;
  };
  std::vector<Cell> cell_at(count);
  std::vector<size_t> key_of(count);
  g.start.assign(cells + 1, 0);
  for (int i = f; i <= n; ++i) {
    const auto c = g.cell_of(i);
    cell_at[static_cast<size_t>(i - f)] = {static_cast<int>(c[0]), static_cast<int>(c[1]),
                                           static_cast<int>(c[2])};
    const size_t k = static_cast<size_t>(g.key(c[0], c[1], c[2]));
    key_of[static_cast<size_t>(i - f)] = k;
    ++g.start[k + 1];
  }
  for (size_t c = 1; c <= cells; ++c) g.start[c] += g.start[c - 1];

  // The points in cell order, so that a cell's points lie side by side, kept small (a search
  // reads them by the thousand); the test is joined()'s. Each cell's run begins with its points
  // not yet in a lobe (`open` of them): a point that joins one is swapped behind them, so that
  // a search reads only points still open.
  struct Near {
    float x, y, z;
    int positive;
    int point;
  };
  std::vector<Near> near(count);
  std::vector<int> slot_of(count);
  {
    std::vector<int> fill(g.start.begin(), g.start.end() - 1);
    for (int i = f; i <= n; ++i) {
      const size_t at = static_cast<size_t>(fill[key_of[static_cast<size_t>(i - f)]]++);
      near[at] = {vmodel.x[i], vmodel.y[i], vmodel.z[i], vmodel.radius[i] > 0.0f ? 1 : 0, i};
      slot_of[static_cast<size_t>(i - f)] = static_cast<int>(at);
    }
  }
  std::vector<int> open(cells);
  for (size_t c = 0; c < cells; ++c) open[c] = g.start[c + 1] - g.start[c];
  std::vector<char> taken(count, 0);
  auto take = [&](size_t at, size_t k) {
    const size_t last = static_cast<size_t>(g.start[k] + --open[k]);
    std::swap(near[at], near[last]);
    slot_of[static_cast<size_t>(near[at].point - f)] = static_cast<int>(at);
    slot_of[static_cast<size_t>(near[last].point - f)] = static_cast<int>(last);
    taken[static_cast<size_t>(near[last].point - f)] = 1;
  };

  const float reach2 = reach * reach;
  std::vector<int> queue;
  int lobes = 0, next_seed = n;
  int seed = f;
  while (seed >= f) {
    ++lobes;
    // Points of lobes beyond the capacity keep 0 and are only counted.
    const int number = lobes <= max_lobes ? lobes : 0;
    queue.assign(1, seed);
    take(static_cast<size_t>(slot_of[static_cast<size_t>(seed - f)]),
         key_of[static_cast<size_t>(seed - f)]);
    vmodel.lobe[seed] = number;
    for (size_t q = 0; q < queue.size(); ++q) {
      const int i = queue[q];
      const Near a = near[static_cast<size_t>(slot_of[static_cast<size_t>(i - f)])];
      const Cell c = cell_at[static_cast<size_t>(i - f)];
      for (long long ix = std::max(0, c.x - 1); ix <= std::min<long long>(g.nx - 1, c.x + 1); ++ix)
        for (long long iy = std::max(0, c.y - 1); iy <= std::min<long long>(g.ny - 1, c.y + 1);
             ++iy)
          for (long long iz = std::max(0, c.z - 1); iz <= std::min<long long>(g.nz - 1, c.z + 1);
               ++iz) {
            const size_t k = static_cast<size_t>(g.key(ix, iy, iz));
            for (size_t at = static_cast<size_t>(g.start[k]);
                 at < static_cast<size_t>(g.start[k] + open[k]);) {
              const Near& b = near[at];
              const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
              if (b.positive != a.positive || !(dx * dx + dy * dy + dz * dz < reach2)) {
                ++at;
                continue;
              }
              const int point = b.point;
              take(at, k);  // the point read next now stands at `at`
              vmodel.lobe[point] = number;
              queue.push_back(point);
            }
          }
    }
    while (next_seed >= f && taken[static_cast<size_t>(next_seed - f)]) --next_seed;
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
