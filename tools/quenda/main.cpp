// quenda <name>: turns the ORCA optimisation listing <name>.lst of the current folder into
// <name>.oro and, for an optimisation that has not converged, <name>.ins.
#include "tools/quenda/orca_opt.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return quenda::quenda_main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
