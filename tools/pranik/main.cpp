// pranik <job>: writes the DGRID input set of <job> from <job>.TXT in the current folder.
#include "tools/pranik/elf_input.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  return pranik::pranik_main(std::vector<std::string>(argv + 1, argv + argc), std::cerr);
}
