#pragma once
// tavrek9's model reader, refresh cycle and Setup dialog, on the kit.
#include <string>

// Reads <job>.XYZ, gives the atoms tavrek9's radii and colours, sets the view up and draws:
// 1 read, 2 cannot open, 0 bad file (see ofile).
int ofile9();
// The part of ofile9 after the read: radii, colours, the view set up and the drawing.
void take_read9();
// Writes the job files, reads them back and draws.
void update9();
// Writes the view into the coordinates: a quarter turn about x, the job files written in the
// view frame and read back, so that the atoms stay where they were drawn under the default view
// (Update Files, Move Molecule Relative, the build mode's entry and its drag).
void bake_view9();
// Setup: dialog 106 filled from ccpr and the qualifier, read back on OK.
void mdefault(std::string& qualifier);
