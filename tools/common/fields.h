#pragma once
// Numbers in the fixed fields of the tools' output files: the checks and the widened field are
// the suite's number reader's (platform/textio/numbers.h); here the message that refuses a value
// where a program reads the file by columns.
#include "platform/textio/numbers.h"

#include <string>
#include <string_view>

namespace tools_common {

using numbers::fits_f;
using numbers::fits_i;
// Fw.d when the value fits; otherwise the narrowest wider field that holds it, with one blank
// before the number so that it never touches the field before it.
inline std::string f_widened(double v, int w, int d) { return numbers::f_field(v, w, d); }

// "<where>: <what> <value> does not fit the Fw.d field[ of <output>]; nothing is written", the
// value in %g form, so that a number too large for the field is shown in full.
std::string too_wide(std::string_view where, std::string_view what, double v, int w, int d,
                     std::string_view output = {});
std::string too_wide_i(std::string_view where, std::string_view what, long long v, int w);

}  // namespace tools_common
