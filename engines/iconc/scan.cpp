/*
 * Plans the bond lengths of a scan, finds the extremes of its energies and walks atoms downhill
 * one coordinate at a time. The three functions are independent and keep no state between calls.
 * The descent gets each energy and each decision to go on from its hooks, and changes the caller's
 * atoms, best energy and step in place.
 */
#include "engines/iconc/scan.h"

namespace iconc {

ScanLengths scan_lengths(float j, float& step, int steps) {
  ScanLengths s;
  // For j = 1.5 and step 0.1 the start is 0.9 and the first length 1.0; for j = 0.3 the product
  // 0.18 is too short, so the start is 0.3 and the step 0.05.
  float k = 0.6f * j;
  if (k < 0.2f) {
    step *= 0.5f;
    k = j;
  }
  s.start = k;
  for (int i = 1; i <= steps; ++i) {
    k += step;
    s.lengths.push_back(k);
  }
  return s;
}

ScanExtremes scan_extremes(const std::vector<float>& energies) {
  ScanExtremes x;
  x.min_energy = x.max_energy = energies.front();
  for (size_t s = 1; s < energies.size(); ++s) {
    // Strictly lower, so the earliest of equal energies keeps its step.
    if (energies[s] < x.min_energy) {
      x.min_energy = energies[s];
      x.min_step = s;
    }
    if (energies[s] > x.max_energy) x.max_energy = energies[s];
  }
  return x;
}

DescentEnd descend(std::vector<IconcAtom>& atoms, const std::vector<bool>& fixed, float& best,
                   float& step, float ediff, const DescentHooks& h) {
  const int n = static_cast<int>(atoms.size());
  for (;;) {
    int improvements = 0;
    for (int d = 2; d <= n; ++d) {
      if (static_cast<size_t>(d - 1) < fixed.size() && fixed[static_cast<size_t>(d - 1)]) continue;
      IconcAtom& a = atoms[static_cast<size_t>(d - 1)];
      for (int g = 1; g <= 3; ++g) {
        bool moved = false;
        for (const float dir : {1.0f, -1.0f}) {
          if (moved) break;
          for (;;) {
            a.coord(g) += dir * step;
            const std::optional<float> e = h.energy();
            if (!e) {
              // Without an energy the trial move is undone, leaving the last accepted position.
              a.coord(g) -= dir * step;
              return DescentEnd::NoEnergy;
            }
            if (!h.step_done(d, g, *e)) return DescentEnd::Stopped;
            // Each accepted move lowers best by more than ediff, which keeps the walk from
            // circling on a flat energy.
            if (best - *e > ediff) {
              best = *e;
              ++improvements;
              moved = true;
            } else {
              break;
            }
          }
          a.coord(g) -= dir * step;
        }
      }
      if (h.atom_done) h.atom_done();
    }
    if (!h.sweep_done()) return DescentEnd::Stopped;
    if (improvements == 0) return DescentEnd::Finished;
    if (improvements < n && step > 0.015f) step *= 0.5f;
  }
}

}  // namespace iconc
