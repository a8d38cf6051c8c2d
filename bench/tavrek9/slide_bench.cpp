// FitMol's slide step (a 0.1 A move of the moving molecule and its contacts with the fixed one)
// at 100 and at 800 atoms: the time per atom of a step at each size and their ratio (the goal:
// within 1.5, as a step linear in the atoms gives). Two copies of a flat carbon lattice 1.5 A
// apart, five atoms deep in x and as long in y as the size needs, the moving one 9 A along x:
// the faces that touch, and so the contacts, grow with the atoms. The step is undone after
// each timing; the two sizes are measured in turns, so that both see the machine alike.
#include "model/model.h"
#include "tavrek9/moves.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Steps {
  double best_us = 1e300;  // the fastest step: the machine's other work only adds to a step
  size_t touches = 0, steps = 0;
};

// One turn of `reps` steps at n atoms, into `t`.
void measure(int n, int reps, Steps& t) {
  srot = Srot{};
  Moving moving(static_cast<size_t>(n) + 1, 0);
  const std::vector<float> r(static_cast<size_t>(n) + 1, 1.7f);
  const int half = n / 2;
  for (int k = 0; k < n; ++k) {
    const int i = k + 1, a = k % half, m = k / half;
    srot.REC(i, 1) = 1.5f * static_cast<float>(a % 5) + 9.0f * static_cast<float>(m);
    srot.REC(i, 2) = 1.5f * static_cast<float>(a / 5);
    srot.REC(i, 3) = 0.0f;
    moving[static_cast<size_t>(i)] = static_cast<char>(m);
  }
  srot.NATOMS = n;
  for (int s = 0; s < reps; ++s) {
    const auto t0 = Clock::now();
    t.touches += slide_step(moving, r, true).touch.size();
    t.best_us =
        std::min(t.best_us, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    for (int i = half + 1; i <= n; ++i) srot.REC(i, 1) += 0.1f;
  }
  t.steps += static_cast<size_t>(reps);
}

}  // namespace

int main() {
  Steps s100, s800;  // the two sizes in turns, so that both see the machine alike
  for (int turn = 0; turn < 20; ++turn) {
    measure(100, 1000, s100);
    measure(800, 200, s800);
  }
  for (const auto& [n, t] : {std::pair{100, s100}, std::pair{800, s800}})
    std::printf("%d atoms: %.1f contacts a step\n", n,
                static_cast<double>(t.touches) / static_cast<double>(t.steps));
  const double small = s100.best_us, large = s800.best_us;
  std::printf("slide step: %.3f us/atom at 100 atoms, %.3f us/atom at 800 atoms, ratio %.2f "
              "(goal: 1.5 or less)\n",
              small / 100, large / 800, (large / 800) / (small / 100));
  return 0;
}
