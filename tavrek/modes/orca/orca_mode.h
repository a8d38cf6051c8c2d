#pragma once
// The ORCA mode: the modal command loop with menu 30008 (no toolbar) in which the user writes
// ORCA decks (dialog 125), runs ORCA, reads its listing back into the model and the suite's
// result files, and queues decks for varno.
#include <string>

constexpr int orca_menu = 30008, orca_cores_dialog = 104, orca_input_dialog = 125;

// Menu 30008 and dialogs 104 and 125.
void register_orca_resources();

// Display command 85: the ORCA mode when ORCA is found, else a message naming the places
// looked at, and nothing else. True when the mode was entered.
bool use_orca();

// The mode's loop; returns 1 when a listing read in this visit reported a converged
// optimisation, else 0.
int orca_mode();

// The queue file of ORCA decks that varno runs.
std::string orca_queue_file();
