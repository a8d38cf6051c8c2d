#pragma once
#include "model/symmol_out.h"  // read_symmol_line, is_c1
// The display mode's Point Group command (31), which runs the point-group program and the
// flatness program on the job and reports the group, and Align to PG symm. ops (29), which puts
// the model into the symmetrised coordinates that the point-group program left.
#include <string>
#include <string_view>

// The held point-group symbol (7 characters, blank padded; blank until a group was read).
const std::string& held_point_group();

// Point Group: with more than two atoms, writes the job files, runs SYMMOL and Tobrel, reads
// SYMMOL.OUT, shows the symbol in status part 7 and writes it to the job log, sets ccpr word 27
// (1.0 when the group is anything but C1) and clears up the run files. When the point-group
// program leaves no result, a message says so with the line it gave as its reason; the held
// symbol and ccpr word 27 stay as they were.
void point_group_command();

// Align to PG symm. ops: when ccpr word 27 is set and SYMMETRZ.OUT holds a line for every atom
// of the model that the last Point Group was run on, the atoms take the symmetrised coordinates,
// tilted by 2 degrees about x, and the job files are written and read back. A model whose
// elements or interatomic distances changed since that run is told and left as it is.
void align_command();

// The model has been replaced (a job opened, an engine geometry read): the symmetrised
// coordinates of the last run belong to another model, so Align is off until the next run.
void forget_point_group();


// The job-log text of a result: "Point Group = ", the symbol in 7 columns and the value, F5.4
// for a general molecule and one blank and F7.4 for a linear one (whose C2v and D2h are shown
// as C(inf)v and D(inf)h; the symbol is changed in place). The magnitude of the value is taken
// and one above 0.91 becomes 0.9.
std::string point_group_line(std::string& symbol, float value, bool linear);

