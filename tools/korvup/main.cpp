// korvup: the cube file of one MOPAC orbital or of the electron density, in the current folder.
#include "platform/host/host.h"
#include "tools/korvup/korvup.h"

#include <iostream>

int main(int, char** argv) {
  host::set_root_from_argv0(argv[0]);
  return korvup::korvup_main(".", std::cerr);
}
