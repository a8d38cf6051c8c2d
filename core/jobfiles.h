#pragma once
// The job files written beside <job>.XYZ each time the model is saved.

// Writes <job>.KEY when absent, <job>.INS, SYMMOL.INP and tobrel.lst for the current model,
// and shows the atom and bond counts in the status bar.
void wfile_companions();
