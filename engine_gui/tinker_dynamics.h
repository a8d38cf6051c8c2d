#pragma once
// The settings of the modellers' Anneal and Dynamics commands. Dialog "DYNAMICS Options": what
// differs between the modellers is the dialog's number, the range of its step count and where
// the pressure is kept.
#include "engines/tinker/run.h"

#include <string>
#include <vector>

namespace tinker {

// The dialog's own limits of its real fields, which Tinker's DYNAMIC gets.
struct DynamicsLimit {
  double least, most;
};
inline constexpr DynamicsLimit step_limit{0.1, 100};         // step length, fs
inline constexpr DynamicsLimit dump_limit{0.001, 100};       // dump interval, ps
inline constexpr DynamicsLimit temperature_limit{5, 10000};  // K
inline constexpr DynamicsLimit pressure_limit{0.001, 1000};  // atm

// Registers the dialog as `dialog` with the step count spun from min_steps to max_steps and
// the real fields within the limits above.
void register_dynamics_dialog(int dialog, int min_steps, int max_steps);

// Shows the dialog filled from ccpr words 21 to 25 (steps, step length, dump interval, type,
// temperature) and `pressure`, puts what it holds on return back into them, and gives the
// run's settings (the type kept within 1..4). Values Tinker does not take are refused with a
// message and the old ones kept (take_dynamics_values); after OK the dialog shows them again.
// Without the dialog the settings come from the words as they stand.
DynamicsSettings ask_dynamics(int dialog, float& pressure);

// The dialog's real fields into ccpr words 22 (step length, fs), 23 (dump interval, ps), 25
// (temperature, K) and `pressure` (atm), each only when it lies within the dialog's limits and
// Tinker takes it: a finite number, and a dump interval of one step at least. Gives a line for
// each value refused (the old one kept); none when all were taken.
std::vector<std::string> take_dynamics_values(double step, double dump, double temperature,
                                              double pressure_in, float& pressure);

// The anneal's settings from ccpr words 3 to 9 and 26 (the cooling protocol).
AnnealSettings anneal_settings();

}  // namespace tinker
