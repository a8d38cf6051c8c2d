// The four-carbon job of the relative-move tests, in process and as a program.
#pragma once

namespace kit9_test {

// Three fixed carbons, the second and third 1.5 A apart (so the first and second halves of the
// atom list touch from the start), and a moving carbon 8 A along x from the first.
inline const char* const four_xyz = "     4 four\n"
                                    "     1  C1     0.000000    0.000000    0.000000     1\n"
                                    "     2  C2     0.000000    6.000000    0.000000     1\n"
                                    "     3  C3     0.000000    7.500000    0.000000     1\n"
                                    "     4  C4     8.000000    0.000000    0.000000     1\n";

}  // namespace kit9_test
