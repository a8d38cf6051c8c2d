#pragma once
// The display mode's hand-over requests "Switch to Tavrek-9" (40) and "Run Vixo" (65), which the
// shut-down carries out, and the ORCA structure file that the display mode makes from
// orca1.pdb after the ORCA mode.
#include "tavrek/main_program.h"

// After the ORCA mode: <job>_orca.pdb from the four header lines and one line per atom of
// orca1.pdb (the atom count of the job structure file), followed by one "CONECT" record per
// atom, and orca1.pdb deleted. A short orca1.pdb is reported and kept, and no <job>_orca.pdb
// is written from it. True when the file was written.
bool take_orca_result();

// Whether the successor's program is installed; when it is not, a message says where it was
// looked for and that the job stays open. A hand-over is requested only after this, since one
// that cannot start its program ends the modeller.
bool successor_installed(Successor successor);

// Switch to Tavrek-9 (40) or Run Vixo (65): the orientation on the screen stored in the model,
// the job files written, the continue flag cleared and ccpr word 56 or 68 set for the shut-down.
// When the successor program is not installed, nothing of this happens: a message says where it
// was looked for, the job stays open and the result is false.
bool request_successor(int command);
