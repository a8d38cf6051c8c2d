#include "tools/common/fields.h"

#include "platform/textio/textio.h"

#include <fmt/format.h>

#include <cmath>  // std::isfinite

namespace tools_common {

namespace {

// Room for any field these tools write (a widened F field stops below 400 columns).
constexpr int max_field = 400;

}  // namespace

bool fits_f(double v, int w, int d) {
  char field[max_field];
  return std::isfinite(v) && w <= max_field && textio::put_f(field, w, d, v);
}

bool fits_i(long long v, int w) {
  char field[max_field];
  return w <= max_field && textio::put_i(field, w, v);
}

std::string f_widened(double v, int w, int d) {
  int width = w;
  if (!fits_f(v, w, d)) {
    // A double has at most 309 digits before the point.
    width = w + 1;
    while (width < max_field && !fits_f(v, width, d)) ++width;
    ++width;  // the blank that keeps it apart from what stands before
  }
  std::string field(static_cast<size_t>(width), ' ');
  textio::put_f(field.data(), width, d, v);
  return field;
}

std::string too_wide(std::string_view where, std::string_view what, double v, int w, int d,
                     std::string_view output) {
  return fmt::format("{}: {} {:g} does not fit the F{}.{} field{}{}; nothing is written", where,
                     what, v, w, d, output.empty() ? "" : " of ", output);
}

std::string too_wide_i(std::string_view where, std::string_view what, long long v, int w) {
  return fmt::format("{}: {} {} does not fit the I{} field; nothing is written", where, what, v, w);
}

}  // namespace tools_common
