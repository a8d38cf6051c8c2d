#pragma once
// The Tinker mode's analyses: vibrations with their animation, the repair of undefined
// parameters, the dihedral energy profile, surface areas and volumes, the energy analysis and
// the key file's atom charges.
#include "engines/tinker/run.h"

#include <string>

constexpr int undefined_dialog = 118, spacefill_dialog = 108;

// Dialogs 105 (through the shared animation), 108 and 118.
void register_tinker_analysis_resources();

// Command 27: VIBRATE on the model; when its listing shows the analysis, the modes the user
// picks are animated and the structure restored.
void vibrate_command();
// Command 16: the undefined parameters of TAVREK.LOG, confirmed in dialog 118, appended to
// <job>.KEY.
void undefined_command();
// Command 2: ANALYZE at each step of a full turn of the stored dihedral; the table in the job
// log (and a copy in tavrek.log) and its graph.
void profile_command();
// Command 28: spacefill with the choices of dialog 108.
void spacefill_command();
// Command 21: ANALYZE with the qualifier letter of Setup.
void analyze_command();
// Command 3: the charges of <job>_chg.log as CHARGE lines at the end of <job>.KEY, unless the
// key holds charges already.
void add_charges_command();

// Shared with the mode's loop: one run of a Tinker program on its answers (false, with a
// message, when the program is missing or left no listing), and the model saved as drawn.
bool tinker_run(const char* name, const std::string& answers,
                const char* answers_file = tinker::answers_file);
void save_drawn_model();
