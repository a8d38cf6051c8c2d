#pragma once
// The settings at their start values and the element tables filled, as the model tests need them
// before they build or read a model.
#include "core/ccpr.h"
#include "core/elements.h"
#include "core/model.h"

inline void fill_element_tables() {
  ccpr_start_values();
  element_init();
  mm3_tables();
  Label none = make_label("");
  float v = 0;
  arad(none, v, 2);  // every radius marked as asked: no question comes up
}
