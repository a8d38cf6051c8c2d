#pragma once
// The evaluator the program uses: the cube in blocks of points spread over threads; the basis
// values of a block computed once into a matrix, functions negligible on the block left out,
// the orbital as a matrix-vector product and the density as a product with the density matrix.
#include "tools/korvup/basis.h"

#include <vector>

namespace korvup {

// What the screening kept, summed over the blocks (functions kept and functions offered).
struct FastStats {
  long long kept = 0, offered = 0;
};

struct FastOptions {
  int threads = 0;  // 0: one per hardware thread
  int block = 6;    // points along each axis of a block
  // Neglect bound, in the units of the values: the functions left out of a block change no
  // value by more than this (twice this for the density).
  double tau = 1e-10;
  bool basis_only = false;  // fill the basis values and stop (for timing); values not usable
  // The density by the portable Eigen product even where the processor's own kernel could run.
  bool portable = false;
  FastStats* stats = nullptr;
};

// The same cube as evaluate_reference, to within rounding and the neglect bound.
std::vector<float> evaluate_fast(const GridSpec& g, const Field& f,
                                 const std::vector<AtomBasis>& atoms, const FastOptions& opt = {});

}  // namespace korvup
