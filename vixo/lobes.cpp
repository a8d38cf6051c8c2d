#include "vixo/lobes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vixo {

namespace {

// The points in cells of side `reach`: a point's neighbours within reach lie in the 27 cells
// around its own. Cells are numbered densely over the points' box, each holding a run of
// `order`.
struct Grid {
  double x0 = 0, y0 = 0, z0 = 0, side = 1;
  long long nx = 1, ny = 1, nz = 1;
  std::vector<int> start;  // cell c holds order[start[c] .. start[c + 1] - 1]
  std::vector<int> order;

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
  std::vector<long long> key_of(static_cast<size_t>(n - f + 1));
  g.start.assign(cells + 1, 0);
  for (int i = f; i <= n; ++i) {
    const auto c = g.cell_of(i);
    const long long k = g.key(c[0], c[1], c[2]);
    key_of[static_cast<size_t>(i - f)] = k;
    ++g.start[static_cast<size_t>(k) + 1];
  }
  for (size_t c = 1; c <= cells; ++c) g.start[c] += g.start[c - 1];
  g.order.assign(static_cast<size_t>(n - f + 1), 0);
  {
    std::vector<int> fill(g.start.begin(), g.start.end() - 1);
    for (int i = f; i <= n; ++i) {
      const size_t k = static_cast<size_t>(key_of[static_cast<size_t>(i - f)]);
      g.order[static_cast<size_t>(fill[k]++)] = i;
    }
  }

  // The points in cell order, so that a cell's points lie side by side, kept small (a search
  // reads them by the thousand); the test is joined()'s.
  struct Near {
    float x, y, z;
    int positive;
  };
  std::vector<Near> near(g.order.size());
  std::vector<int> slot_of(static_cast<size_t>(n - f + 1));
  for (size_t at = 0; at < g.order.size(); ++at) {
    const int i = g.order[at];
    near[at] = {vmodel.x[i], vmodel.y[i], vmodel.z[i], vmodel.radius[i] > 0.0f ? 1 : 0};
    slot_of[static_cast<size_t>(i - f)] = static_cast<int>(at);
  }
  const float reach2 = reach * reach;
  // Points of each cell not yet in a lobe: a cell without any is passed over.
  std::vector<int> unseen(cells);
  for (size_t c = 0; c < cells; ++c) unseen[c] = g.start[c + 1] - g.start[c];
  auto cell_index = [&](int i) { return static_cast<size_t>(key_of[static_cast<size_t>(i - f)]); };

  // Points of lobes beyond the capacity are marked here only, to be counted; by place in `near`.
  std::vector<char> seen(g.order.size(), 0);
  auto slot = [&](int i) { return static_cast<size_t>(slot_of[static_cast<size_t>(i - f)]); };
  std::vector<int> queue;
  int lobes = 0, next_seed = n;
  int seed = f;
  while (seed >= f) {
    ++lobes;
    const int number = lobes <= max_lobes ? lobes : 0;
    queue.assign(1, seed);
    seen[slot(seed)] = 1;
    --unseen[cell_index(seed)];
    vmodel.lobe[seed] = number;
    for (size_t q = 0; q < queue.size(); ++q) {
      const int i = queue[q];
      const Near& a = near[slot(i)];
      const auto c = g.cell_of(i);
      for (long long ix = std::max(0LL, c[0] - 1); ix <= std::min(g.nx - 1, c[0] + 1); ++ix)
        for (long long iy = std::max(0LL, c[1] - 1); iy <= std::min(g.ny - 1, c[1] + 1); ++iy)
          for (long long iz = std::max(0LL, c[2] - 1); iz <= std::min(g.nz - 1, c[2] + 1); ++iz) {
            const size_t k = static_cast<size_t>(g.key(ix, iy, iz));
            for (int at = g.start[k]; unseen[k] > 0 && at < g.start[k + 1]; ++at) {
              const Near& b = near[static_cast<size_t>(at)];
              if (b.positive != a.positive || seen[static_cast<size_t>(at)]) continue;
              const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
              if (!(dx * dx + dy * dy + dz * dz < reach2)) continue;
              seen[static_cast<size_t>(at)] = 1;
              --unseen[k];
              const int point = g.order[static_cast<size_t>(at)];
              vmodel.lobe[point] = number;
              queue.push_back(point);
            }
          }
    }
    while (next_seed >= f && seen[slot(next_seed)]) --next_seed;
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
