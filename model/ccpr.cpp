/*
 * Defines the settings array shared by the modes and resets it by zeroing words 1 to 88, then
 * writing defaults over them, so the clearing must come first.
 */
#include "model/ccpr.h"

#include <cmath>

Arr1<float, ccpr_words> ccpr;

void ccpr_start_values() {
  for (int w = 1; w <= 88; ++w) ccpr[w] = 0.0f;
  const auto set = [](int first, std::initializer_list<float> values) {
    int w = first;
    for (float v : values) ccpr[w++] = v;
  };
  set(1, {6.0f, 0.01f, 1000.0f, 0.0f, 0.0f, 4000.0f, 1.0f, 0.1f, 0.0f, 0.0f, 0.5f, 40.0f});
  set(17, {0.0f, 1.0f, 0.0f, 5.0f, 3000.0f, 1.0f, 0.1f, 1.0f, 300.0f, 1.0f, 0.0f, 0.07f});
  set(29, {0.28f, 0.14f, 0.0f});
  ccpr[35] = 1.0f;
  ccpr[37] = 0.25f;
  ccpr[40] = 0.2f;
  ccpr[52] = 1.0f;
  ccpr[54] = 69.0f;  // the letter E
  ccpr[55] = 20.0f;
  ccpr[61] = 0.01f;
  ccpr[65] = 1.0f;
  ccpr[73] = 0.1f;
  ccpr[78] = 10.0f;
  ccpr[83] = 1.0f;
  ccpr[85] = 1.0f;
  ccpr[88] = 0.25f;
  // The clearing loop stops at 88, so later words need explicit zeros; those not assigned here
  // keep their old value.
  ccpr[89] = ccpr[90] = ccpr[91] = 0.0f;
  ccpr[94] = 0.2f;
  ccpr[100] = 30.0f;
  ccpr[109] = 0.0f;
  ccpr[110] = 1.0f;
}

// A plain cast would truncate -0.9999 to 0; rounding gives -1.
int ccpr_int(float word) { return static_cast<int>(std::lround(word)); }
