#pragma once
// tavrek9's build mode: the modal loop `mbuild` with menu 30003 and toolbar 30103, in which the
// user builds and edits the model by choosing a command and clicking atoms of the flat drawing.
constexpr int build_menu9 = 30003, build_toolbar9 = 30103;
constexpr int build_options_dialog9 = 102, add_h_dialog9 = 112, value_dialog9 = 107;

// Registers the menu, toolbar, dialogs 102, 112 and 107 and the tooltips of the build mode.
void register_build_resources9();

// Runs the build mode until the user leaves it; then menu 30001 and toolbar 30101 are back.
void mbuild();
// Start Build Mode of the display loop: the bond list file written again at the next drawing,
// no point group kept, status parts 7 and 8 cleared, the view written into the coordinates (so
// that a turn made in the display loop stays and clicks pick the atoms where they are drawn),
// then the build mode.
void start_build_mode9();

// The help page in the HTML viewer named in hostprogs.def.
void help9();
