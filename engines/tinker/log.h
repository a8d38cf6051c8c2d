#pragma once
// The Tinker listing TAVREK.LOG: the energy read after its key text, the undefined-parameter
// test, and the energy report of the status bar and the job log.
#include "platform/textio/numbers.h"

#include <istream>
#include <string>
#include <string_view>

namespace tinker {

// Key texts of the energy readers.
constexpr std::string_view final_value = "Final Function Value";
constexpr std::string_view total_potential = "Total Potential Energy :";

// A line as the readers compare it: when the listing's fifth line begins " #" (Tinker's
// banner), shifted left by one character within its first 80 characters.
std::string shifted(std::string_view line, bool banner);

struct Energy {
  bool found = false;
  double value = 0.0;        // kcal/mol
  numbers::Refusal refused;  // a value that is not a finite number: nothing is found
};
// The first line that begins with `key` (after the shift) with columns 1 to 25 blanked gives
// the first number of the rest. Nothing is found in a listing of fewer than five lines, nor
// when no line matches or the number does not read or is not finite (`refused` then says so).
Energy read_energy(std::istream& log, std::string_view key = final_value);
// True when a line of the listing begins with " Undefined" (compared unshifted).
bool lists_undefined(std::istream& log);

// Status part 9: "(F15.2,A9)" with " kcal/mol".
std::string energy_status(double e);
// The job-log line "(A17,2(F15.5,A9))": " Tinker energy = ", kcal/mol and kJ/mol.
std::string energy_log_line(double e);

}  // namespace tinker
