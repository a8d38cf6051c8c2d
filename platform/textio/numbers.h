#pragma once
// Numbers as the engines' files give them and the suite's own files write them, for every
// reader and writer of the suite: a list-directed or column read that tells a value that is no
// finite number (nan, inf, 1e309) or lies beyond its type (2147483648 for an int) from a record
// without numbers, the place and reason of a refused value, and fixed fields that never hold
// asterisks for a finite value.
#include "platform/textio/textio.h"

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace numbers {

// Why a reader refused its input: the line (from 1) and the reason; line 0 when nothing was.
struct Refusal {
  size_t line = 0;
  std::string reason;
  explicit operator bool() const { return line != 0; }
  // "<file> line <n>: <reason>".
  std::string message(std::string_view file) const;
};
// The reason for an item that is no finite number: what + " \"" + item + "\" is not a finite
// number" (what may be empty: then the reason begins with the quoted item).
std::string not_finite(std::string_view what, std::string_view item);

enum class Got { Ok, Bad, NotFinite };
// textio::list_read of `targets`, with a third outcome: NotFinite when an item read has the form
// of a number but no finite value of its target's type (nan, inf, 1e309, 1e39 for a float,
// 2147483648 for an int); `item` then holds it as written. Bad where list_read gives Err or End
// for any other reason.
Got read_finite(std::string_view record, std::span<const textio::Target> targets, std::string& item);
Got read_finite(std::string_view record, std::initializer_list<textio::Target> targets,
                std::string& item);
// textio::Reader::list of `targets`, with the same three outcomes (Bad when the file ends
// first); the value refused lies in reader.record(), at line reader.line_number().
Got list_finite(textio::Reader& reader, std::span<const textio::Target> targets, std::string& item);
Got list_finite(textio::Reader& reader, std::initializer_list<textio::Target> targets,
                std::string& item);
// The column field as textio::field_real reads it (decimals < 0: as it stands; otherwise as the
// descriptor Fw.d does), with the same three outcomes; `item` holds the field, trimmed.
Got field_finite(std::string_view record, int first, int width, int decimals, float& value,
                 std::string& item);
Got field_finite(std::string_view record, int first, int width, double& value, std::string& item);
// Whether `text` (one item, no blanks) has the form of a number of the kind asked: a real in any
// Fortran form or a spelling of infinity or nan; an integer: a sign and digits.
bool real_form(std::string_view text);
bool integer_form(std::string_view text);

// Whether Fw.d or Iw writes the value in digits (not asterisks, not Inf or NaN).
bool fits_f(double value, int w, int d);
bool fits_i(long long value, int w);
// The value as Fw.d, the field widened to the value's own width and one blank before it when w
// is too narrow, so a finite value is never written as asterisks.
std::string f_field(double value, int w, int d);

}  // namespace numbers
