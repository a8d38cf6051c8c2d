#pragma once
// What tavrek9 writes for and reads from Tinker's ANALYZE, VIBRATE and SPACEFILL and its energy
// line, without a window. MINIMIZE, OPTIMIZE, ANNEAL and DYNAMIC take the answers of
// engines/tinker.
#include "platform/textio/numbers.h"

#include <istream>
#include <string>
#include <string_view>

// <job>.xyz, then the qualifier (at most 40 characters; "E" when longer or empty) and a line
// "ALL" after a qualifier beginning "A" or "P".
std::string analyze_answers9(std::string_view job, std::string_view qualifier);
// <job>.xyz, the mode (nearest integer), "0".
std::string vibrate_answers9(std::string_view job, float mode);
// <job>.xyz, the calculation type 1-3, the probe radius "(F4.1)" for types 2 and 3, "Y", "N".
std::string spacefill_answers9(std::string_view job, int type, float probe);

// The listing of MINIMIZE or OPTIMIZE: the energy of the last line beginning
// " Final Function Value" (columns 1 to 25 blanked), unless a line beginning " Undefined" comes
// first, which ends the reading. An energy that is not a finite number ends the reading too:
// nothing is found, and `refused` holds its line and value.
struct Minimised {
  bool found = false;
  double energy = 0.0;
  bool undefined = false;
  numbers::Refusal refused;
};
Minimised read_minimise_log9(std::istream& log);
// Status part 7: "(F6.1,A5)" with "kcal.".
std::string energy_status9(double e);

// True when a line of the listing begins "Vibrat" or " Vibrat".
bool lists_vibrations9(std::istream& log);
