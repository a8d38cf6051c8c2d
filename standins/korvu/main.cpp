// korvu: the density map pppdens.AGL of a MOPAC plot request, in the current folder.
#include "platform/host/host.h"
#include "standins/korvu/korvu.h"

#include <iostream>

int main(int, char** argv) {
  host::set_root_from_argv0(argv[0]);
  return korvu::run(".", std::cerr);
}
