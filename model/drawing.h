#pragma once
// The drawing copy: the centred and scaled copy of the model that the scene draws and rotates.
#include "model/model.h"

struct Drawing {
  Drawing();
  int count = 0;  // drawn atoms
  Arr1<Label, max_slots> label;
  Arr1<float, max_slots> x, y, z;   // scene units
  Arr1<float, max_slots> radius;    // Angstrom, unscaled
  Arr1<float, max_slots> colour;    // colour number
  Arr1<float, max_slots> emphasis;  // 1.0 when emphasised
};
extern Drawing drawing;
