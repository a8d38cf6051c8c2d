#pragma once
// The settings at their start values and the element tables filled, as the model tests need them
// before they build or read a model; or all that on an empty model.
#include "model/ccpr.h"
#include "model/elements.h"
#include "model/model.h"

inline void fill_element_tables() {
  ccpr_start_values();
  element_init();
  mm3_tables();
  Label none = make_label("");
  float v = 0;
  arad(none, v, 2);  // every radius marked as asked: no question comes up
}

// An empty model (records, connectivity, bond list, workspace, marked bonds, display switches,
// picks), the settings at their start values and the element tables filled.
inline void fresh_model() {
  srot = Srot{};
  sdevic = Sdevic{};
  bonds = Bonds{};
  workspace = Workspace{};
  marked_bonds = MarkedBonds{};
  display = Display{};
  gvari = Gvari{};
  fill_element_tables();
}
