// symmol: reads SYMMOL.INP in the current folder and writes the point group to SYMMOL.OUT, the
// symmetrised coordinates to SYMMETRZ.OUT and a listing to SYMMOL.LST.
#include "standins/symmol/symmol.h"

#include <iostream>

int main() { return symmol::run(std::cerr); }
