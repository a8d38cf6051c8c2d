// Bonding (rebond) and molecule numbering (dring 4000) at 250 and at 2500 atoms: the time per
// atom of each, and the ratio of the two sizes' times per atom (the goal: within 1.5, as a
// routine linear in the atoms gives). The atoms are carbon chains 1.5 A apart along x, the
// chains 4 A apart in a square block, numbered against the chain order (the order that needed a
// sweep per atom). Each figure is the fastest of many calls, the two sizes measured in turns so
// that both see the machine alike.
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/model.h"
#include "tests/model/element_tables.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void build_chains(int n) {
  srot = Srot{};
  sdevic = Sdevic{};
  // A block of chains at either size: 5 x 5 chains of 10 atoms, or 10 x 10 chains of 25.
  const int per_chain = n <= 250 ? 10 : 25, chains_per_row = n <= 250 ? 5 : 10;
  for (int k = 0; k < n; ++k) {
    const int i = n - k;  // against the chain order
    const int chain = k / per_chain, along = k % per_chain;
    srot.LABEL[i] = make_label("C" + std::to_string(i % 99 + 1));
    srot.REC(i, 1) = 1.5f * static_cast<float>(along);
    srot.REC(i, 2) = 4.0f * static_cast<float>(chain % chains_per_row);
    srot.REC(i, 3) = 4.0f * static_cast<float>(chain / chains_per_row);
  }
  srot.NATOMS = n;
}

// The fastest of `reps` calls, in microseconds: the machine's other work only adds to a call.
template <class Setup, class F>
double best_us(int reps, Setup setup, F f) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    setup();
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  return best;
}

struct Times {
  double rebond = 1e300, numbering = 1e300;
  int molecules = 0;
};

// One turn at n atoms: `reps` calls of each, the fastest kept in `t`.
void measure(int n, int reps, Times& t) {
  build_chains(n);
  t.rebond = std::min(t.rebond, best_us(reps, [] {}, [] { rebond(); }));
  rebond();
  const auto unnumber = [n] {
    for (int i = 1; i <= n; ++i) srot.REC(i, rec_col::molecule) = 0.0f;
  };
  const auto number = [n] {
    Arr1<int, 7> L;
    int b = 0, count = n;
    dring(L, dring_number, b, count);
  };
  t.numbering = std::min(t.numbering, best_us(reps, unnumber, number));
  t.molecules = NMOLS();
}

}  // namespace

int main() {
  fill_element_tables();
  Times small, large;
  for (int turn = 0; turn < 20; ++turn) {
    measure(250, 100, small);
    measure(2500, 10, large);
  }
  std::printf("%-22s %14s %14s %8s\n", "", "250 atoms", "2500 atoms", "ratio");
  const auto row = [](const char* what, double a, double b) {
    std::printf("%-22s %8.3f us/at %8.3f us/at %8.2f   (goal: 1.5 or less)\n", what, a / 250, b / 2500,
                (b / 2500) / (a / 250));
  };
  row("bonding (rebond)", small.rebond, large.rebond);
  row("molecule numbering", small.numbering, large.numbering);
  std::printf("(%d and %d molecules)\n", small.molecules, large.molecules);
  return 0;
}
