#pragma once
// The display as the modeller sets it up on a bound window before it reads a job: no turn
// running, the rendering context, the colour map from the suite tree and the element tables;
// start_display also puts the settings at their start values.
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/elements.h"
#include "model/model.h"
#include "tavrek/scene.h"

inline void start_drawing() {
  display = Display();
  rotating = 0;
  gl_init();
  load_colour_map();
  element_init();
  mm3_tables();
}

inline void start_display() {
  ccpr_start_values();
  start_drawing();
}
