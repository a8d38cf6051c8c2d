#pragma once
// Numbers in the fixed fields of the tools' output files: whether a value fits its field, the
// field widened where no program reads the file by columns, and the message that refuses a
// value where one does.
#include <string>
#include <string_view>

namespace tools_common {

// Whether Fw.d or Iw writes the value in digits (not asterisks, not Inf or NaN).
bool fits_f(double v, int w, int d);
bool fits_i(long long v, int w);

// Fw.d when the value fits; otherwise the narrowest wider field that holds it, with one blank
// before the number so that it never touches the field before it. Infinity and NaN are never
// given to it (the callers refuse them).
std::string f_widened(double v, int w, int d);

// "<where>: <what> <value> does not fit the Fw.d field[ of <output>]; nothing is written", the
// value in %g form, so that a number too large for the field is shown in full.
std::string too_wide(std::string_view where, std::string_view what, double v, int w, int d,
                     std::string_view output = {});
std::string too_wide_i(std::string_view where, std::string_view what, long long v, int w);

}  // namespace tools_common
