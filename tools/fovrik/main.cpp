// fovrik: pppdens.AGL in the current folder to the Fourier map file PPTEST.FOU.
#include "tools/fovrik/fourier.h"

#include <iostream>

int main() { return fovrik::run("", std::cerr); }
