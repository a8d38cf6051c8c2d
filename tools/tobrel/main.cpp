// tobrel: reads tobrel.lst in the current folder and writes the flatness report flatness.lst.
#include "tools/tobrel/flatness.h"

#include <iostream>

int main() { return tobrel::run(std::cerr); }
