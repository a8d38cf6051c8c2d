#include "engines/firefly/scan.h"

#include "platform/textio/textio.h"

#include <cmath>

namespace firefly {

std::optional<double> step_energy(const Lines& listing, bool optimise) {
  double e = 0;
  for (std::string_view l : listing) {
    if (optimise && begins(l, "      ***** EQUILIBRIUM GEOMET")) return e;
    if (begins(l, " FINAL ENERGY IS")) {
      double v = 0;
      if (textio::list_read(l.substr(16), {&v}) == textio::Rd::Ok) e = v;
      if (!optimise && e <= -0.002) return e;
    }
  }
  return std::nullopt;
}

std::string scan_title(int method, std::string_view job) {
  static constexpr const char* words[] = {"MINI", "MIDI", "MNDO", "AM1 ", "PM3 ", "3-21G", "6-31G"};
  const char* w = method >= 1 && method <= 7 ? words[method - 1] : "";
  return textio::list_write({std::string_view("Firefly ") , std::string_view(w),
                             std::string_view(" calculation for "), job});
}

}  // namespace firefly
