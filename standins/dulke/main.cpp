// dulke: reads dulke.fhz in the current folder and writes the Z-matrix to <job>_zmat.txt.
#include "standins/dulke/zmatrix.h"

#include <iostream>

int main() { return dulke::run(std::cerr); }
