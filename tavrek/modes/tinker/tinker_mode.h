#pragma once
// The Tinker mode: the modal command loop with menu 30006 and toolbar 30102 in which the user
// minimises or optimises the model with Tinker's programs, anneals it once or in automatic
// anneal-and-minimise cycles, runs molecular dynamics and replays the trajectories as movies,
// edits the Tinker files and adds comments to the job log.

constexpr int tinker_menu = 30006, tinker_toolbar = 30102, dynamics_dialog = 109;

// Menu 30006, toolbar 30102 (tooltips 40000 + command) and dialog 109.
void register_tinker_resources();

// Display command 13: when all of Tinker's programs are found, drops the display-only bonds,
// saves the model in the drawn orientation, fixes the key file's parameter line and runs the
// mode; else a message names the missing programs and where they were looked for, and nothing
// changes.
void use_tinker();

// The mode's loop. It returns with menu 30001 and toolbar 30101 installed again and ccpr word
// 80 = 1 when it was left through the close box (else 0).
void tinker_mode(char drive);

// The pressure of the dynamics dialog, kept apart from the anneal's cooling protocol.
extern float dynamics_pressure;
