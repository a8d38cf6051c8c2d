/*
 * Words the refusal for a number that does not fit its column field. Nothing is checked or written
 * here: the caller tests the value first and must itself stop the output.
 */
#include "tools/common/fields.h"

#include <fmt/format.h>

namespace tools_common {

std::string too_wide(std::string_view where, std::string_view what, double v, int w, int d,
                     std::string_view output) {
  return fmt::format("{}: {} {:g} does not fit the F{}.{} field{}{}; nothing is written", where,
                     what, v, w, d, output.empty() ? "" : " of ", output);
}

std::string too_wide_i(std::string_view where, std::string_view what, long long v, int w) {
  return fmt::format("{}: {} {} does not fit the I{} field; nothing is written", where, what, v, w);
}

}  // namespace tools_common
