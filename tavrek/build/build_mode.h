#pragma once
// The build mode: the modal loop with menu 30003 and toolbar 30103 in which the user builds and
// edits the model by clicks, dialogs and picking commands. The caller installs the menu and
// toolbar, shows "Build Idle" and projects the atoms before the call.
//
// On return menu 30001 and toolbar 30101 are installed again; ccpr word 58 is 1 when the model
// was changed (left as it was otherwise) and ccpr word 80 is 1 when the mode was left through
// the window's close box, else 0.
void build_mode();
