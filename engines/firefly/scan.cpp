/*
 * Takes one energy from a step's listing and words the scan's title. step_energy goes through the
 * lines once from the top, so the order of energy records and the end marker decides its result.
 */
#include "engines/firefly/scan.h"

#include "platform/textio/textio.h"

#include <cmath>

namespace firefly {

std::optional<double> step_energy(const Lines& listing, bool optimise, numbers::Refusal& refused) {
  refused = {};
  double e = 0;
  for (size_t i = 0; i < listing.size(); ++i) {
    const std::string_view l = listing[i];
    if (optimise && begins(l, "      ***** EQUILIBRIUM GEOMET")) return e;
    if (begins(l, " FINAL ENERGY IS")) {
      // The value starts at index 16, just past the 16 characters of " FINAL ENERGY IS".
      double v = 0;
      std::string item;
      const numbers::Got got = numbers::read_finite(l.substr(16), {&v}, item);
      if (got == numbers::Got::NotFinite) {
        refused = {i + 1, numbers::not_finite("the final energy", item)};
        return std::nullopt;
      }
      // An energy field that cannot be read at all leaves `e` as it was; only a non-finite one
      // ends the search.
      if (got == numbers::Got::Ok) e = v;
      if (!optimise && e <= -0.002) return e;
    }
  }
  return std::nullopt;
}

std::string scan_title(int method, std::string_view job) {
  static constexpr const char* words[] = {"MINI", "MIDI", "MNDO", "AM1 ", "PM3 ", "3-21G", "6-31G"};
  // Method 4 takes words[3], "AM1 "; a number outside 1 to 7 gives an empty word instead of an
  // index past the table.
  const char* w = method >= 1 && method <= 7 ? words[method - 1] : "";
  return textio::list_write({std::string_view("Firefly ") , std::string_view(w),
                             std::string_view(" calculation for "), job});
}

}  // namespace firefly
