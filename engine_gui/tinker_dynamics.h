#pragma once
// The settings of the modellers' Anneal and Dynamics commands. Dialog "DYNAMICS Options": what
// differs between the modellers is the dialog's number, the range of its step count and where
// the pressure is kept.
#include "engines/tinker/run.h"

namespace tinker {

// Registers the dialog as `dialog` with the step count spun from min_steps to max_steps.
void register_dynamics_dialog(int dialog, int min_steps, int max_steps);

// Shows the dialog filled from ccpr words 21 to 25 (steps, step length, dump interval, type,
// temperature) and `pressure`, puts what it holds on return back into them, and gives the
// run's settings (the type kept within 1..4). Without the dialog the settings come from the
// words as they stand.
DynamicsSettings ask_dynamics(int dialog, float& pressure);

// The anneal's settings from ccpr words 3 to 9 and 26 (the cooling protocol).
AnnealSettings anneal_settings();

}  // namespace tinker
