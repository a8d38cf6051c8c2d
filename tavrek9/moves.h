#pragma once
// Moves of molecules against the rest of the model: Move Molecule Relative (`mmove`, menu
// 30002), in which marked molecules turn about their centroid, shift along the axes or slide
// along -x into contact; and FitMol (`zmmove`), which steps the molecule's orientation, slides
// a copy of it into contact at each step and logs the share of atoms in close contact.
#include "model/model.h"

#include <string_view>
#include <vector>

constexpr int moves_menu9 = 30002, moves_toolbar9 = 30102;
void register_moves_resources9();

// The moving atoms, from 1 (index 0 unused): 1 moving, 0 fixed.
using Moving = std::vector<char>;

// The van der Waals radius of each atom 1..n (index 0 unused).
std::vector<float> contact_radii(int n);

struct Touch {
  int i = 0, j = 0;  // i < j, one moving and one fixed
  float d = 0, rsum = 0;
};
// The moving-fixed pairs whose gap (distance minus radius sum) is below `limit`, or at most
// `limit` when `inclusive`; by i, then j.
std::vector<Touch> touching(const Moving& moving, const std::vector<float>& r, float limit,
                            bool inclusive);
// True when every moving atom lies beyond contact on the -x side of every fixed atom, so that
// a slide along -x can never bring them within `limit`.
bool passed_all(const Moving& moving, const std::vector<float>& r, float limit);

struct Near {
  int pairs = 0;        // moving-fixed pairs with a gap below 1.0
  int fixed_atoms = 0;  // fixed atoms with a gap below 1.0 to some moving atom
};
Near near_contacts(const Moving& moving, const std::vector<float>& r);

// One slide step: every moving atom 0.1 Angstrom along -x, then the contacts (gap below 0.2,
// or at most 0.2 when `inclusive`). `passed` is set when there is none and none can come.
struct SlideStep {
  std::vector<Touch> touch;
  bool passed = false;
};
SlideStep slide_step(const Moving& moving, const std::vector<float>& r, bool inclusive);

// INACTIVE -a b of <job>.KEY (the first line that begins INACTIVE in any case): atoms a to b,
// when a is negative and 1 <= -a <= b <= atoms; false otherwise.
bool inactive_range(std::string_view key_file, int atoms, int& first, int& last);

// The pointer drag of the display loop and of Move Molecule Relative: a left press starts it
// and a release (command 411) ends it, both with the kit's pointer tracking; while it lasts, a
// move of the cursor becomes the cursor key of its larger change (command 311).
struct PointerDrag {
  bool on = false;
  float lx = 0, ly = 0;
  // True when the event was the press or the release and is used up; a move during the drag
  // rewrites key and command.
  bool take(int& key, int& command, float x, float y);
};

// The mode; returns with menu 30001 and toolbar 30101 installed again.
void mmove();

// The doubled model of a FitMol step: atom n + i is atom i moved 18 Angstrom along x, its
// neighbours (only the filled slots) raised by n. The caller checks that 2n atoms fit.
void fitmol_copy(int n);

struct FitMolResult {
  float best = 0.0f;      // the largest contact share, per cent
  long slide_steps = 0;   // slide steps made, each testing every pair
  bool refused = false;   // the doubled model would not fit
};
// FitMol on the current model; `pauses` off only for measuring.
FitMolResult zmmove(bool pauses = true);
