#pragma once
// The bookkeeping of ICONC's bond scan and coordinate descent, apart from the runs: the bond
// lengths of a scan, its lowest and highest energy, and the sweeps of the descent with their
// step halving.
#include "engines/iconc/inputc.h"

#include <functional>
#include <optional>
#include <vector>

namespace iconc {

constexpr int max_scan_bonds = 10, max_scan_steps = 60;

// The lengths at which a bond of length j is computed: from 0.6 j on, one step further each
// time, `steps` lengths (the start itself is not computed). When 0.6 j is below 0.2 the scan
// starts at j with half the step, and `step` keeps the halved value.
struct ScanLengths {
  float start = 0;             // the length the bond is set to before the first step
  std::vector<float> lengths;  // one per step
};
ScanLengths scan_lengths(float j, float& step, int steps);

// The first step with the lowest energy (0-based) and the highest energy; both searches start
// at the first step's energy. `energies` is not empty.
struct ScanExtremes {
  size_t min_step = 0;
  float min_energy = 0, max_energy = 0;
};
ScanExtremes scan_extremes(const std::vector<float>& energies);

// What the descent asks of its caller.
struct DescentHooks {
  // The energy of the atoms as they are now (a run); nullopt when the run gave none.
  std::function<std::optional<float>()> energy;
  // After each run, with the atom (1-based), the coordinate 1..3 and the energy: false stops.
  std::function<bool(int atom, int coord, float e)> step_done;
  // After each atom that moved (may be empty).
  std::function<void()> atom_done;
  // After each sweep: false stops.
  std::function<bool()> sweep_done;
};
enum class DescentEnd { Finished, Stopped, NoEnergy };

// Coordinate-by-coordinate descent over atoms 2.. of `atoms` whose `fixed` entry is false: each
// coordinate moves forward by `step` while the energy falls by more than `ediff` below `best`,
// the last unimproved move taken back, and backward the same way when forward brought nothing.
// A sweep without improvement finishes; one with fewer improvements than atoms halves the step
// while it exceeds 0.015. `best` is the energy at the start and holds the lowest found; `ediff`
// must be above 0.
DescentEnd descend(std::vector<IconcAtom>& atoms, const std::vector<bool>& fixed, float& best,
                   float& step, float ediff, const DescentHooks& h);

}  // namespace iconc
