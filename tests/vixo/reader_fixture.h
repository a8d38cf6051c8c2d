#pragma once
// A suite tree with the shipped colour files, the viewer's records at their start values and
// the job's files written into the job folder.
#include "model/notify.h"
#include "tests/support/test_support.h"
#include "vixo/records.h"

#include <string>

struct ViewerFiles {
  test_support::SuiteTree tree;
  ViewerFiles() {
    vixo::vview_start_values();
    vixo::vstart = vixo::Vstart();
    vixo::vstart.job = "job";
    vixo::vfile = vixo::Vfile();
    vixo::vmodel.N = 0;
    reset_notify();
  }
  void agl(const std::string& text, const std::string& job = "job") const {
    test_support::write_file(tree.work / (job + ".AGL"), text);
  }
  void bgl(const std::string& text, const std::string& job = "job") const {
    test_support::write_file(tree.work / (job + ".BGL"), text);
  }
};

// A map file of milast's layout: the lobe switch, the x step, then atom and point lines.
inline std::string map_file(int lobe_switch, const std::string& records, float step = 0.1f) {
  char nstep[80];
  std::snprintf(nstep, sizeof nstep, "REM  NSTEP %10.5f%10.5f%10.5f%5d\n", step, step, step,
                lobe_switch);
  return std::string("TITL Orbital/Density MAP Firefly\n    QDXMP\n"
                     "CELL   0.71069  1. 1. 1. 90. 90. 90.\n") +
         nstep + "FVAR\n" + records + "HKLF 4\n";
}

// A map-point line of 49 characters.
inline std::string point(float x, float y, float z, float v) {
  char line[80];
  std::snprintf(line, sizeof line, "%s    1  %10.5f%10.5f%10.5f%10.5f\n", v > 0 ? "O1" : "N1", x, y,
                z, v);
  return line;
}
