#pragma once
// Fitting (command 38 of the build mode): the user picks pairs of corresponding atoms, one in
// molecule 1 (atoms 1 to ccpr word 78) and one in molecule 2 (the atoms after it); molecule 1 is
// centred on its picked atoms, molecule 2 centred on its own and turned onto them by the
// least-squares rotation. The fit goes to the job log and to fit_<nn>.XYZ; ccpr word 83 then asks
// the hand-back for "FIT". With MultiFit (word 82) the fitted pair becomes molecule 1.

// Runs the command with its own pick loop on the current model and drawing; returns when it ends.
void fitting();
