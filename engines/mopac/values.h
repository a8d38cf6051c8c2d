#pragma once
// Numbers as the MOPAC readers take them from the engine's files, through the suite's number
// reader (platform/textio/numbers.h): a value that is not a finite
// number (NaN, Inf, or beyond the range of its target) is refused where it enters, with the line
// it stands on; and the fixed fields of our own files, widened for a value they cannot hold.
#include "platform/textio/textio.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace mopac {

enum class Num {
  Ok,         // a finite number
  None,       // no number here (a line of another kind)
  NotFinite,  // a number that is not finite or does not fit its target
};

// The first value of a list-directed read of `record`, as a double or as a float.
Num first_real(std::string_view record, double& value);
Num first_real(std::string_view record, float& value);
// A fixed-column field read as Fw.d reads it (a blank field is zero).
Num field_real(std::string_view record, int first, int width, int decimals, float& value);
// A list-directed read of the record into `targets` (one blank-separated word each): Ok when
// it reads and every real is finite; NotFinite, `bad` set to the word, when a word is a number
// that is not finite or does not fit its target; None otherwise.
Num read_checked(std::string_view record, std::initializer_list<textio::Target> targets,
                 std::string& bad);

// The text of a refused value for a message: the first word of `text`, at most 24 characters.
std::string word_of(std::string_view text);
// "line <n>: \"<word>\" is not a finite number", for a message that puts the file in front.
std::string not_finite(long line, std::string_view text);

// Fw.d, widened to hold the value with a blank before it when w columns cannot.
std::string fixed(double value, int width, int decimals);

}  // namespace mopac
