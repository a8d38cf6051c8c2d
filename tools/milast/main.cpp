// milast: PUNCH and pppdens.KEW in the current folder to pppdens.AGL and pppdens.BGL.
#include "tools/milast/densmap.h"

#include <iostream>

int main() { return milast::run("", std::cerr); }
