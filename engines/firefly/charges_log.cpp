#include "engines/firefly/charges_log.h"

#include "platform/textio/textio.h"

namespace firefly {

ChargeTable charge_table(const Lines& listing, size_t first, int blanked,
                         std::span<const Label> labels, std::string_view header,
                         bool every_atom) {
  ChargeTable t;
  const size_t n = labels.size();
  const bool written = every_atom || n <= static_cast<size_t>(max_charges);
  if (written) {
    t.log.append(header);
    t.log.push_back('\n');
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t at = first + i;
    if (at >= listing.size()) break;
    const std::string_view line = listing[at];
    const std::string_view rest =
        line.size() > static_cast<size_t>(blanked) ? line.substr(static_cast<size_t>(blanked)) : "";
    float q = 0.0f;
    if (textio::list_read(rest, {&q}) != textio::Rd::Ok) break;
    ++t.rows;
    if (i < static_cast<size_t>(max_charges)) t.charges.push_back(q);
    if (written) {
      t.log += textio::fmt("(A4,F16.4)", {label_text(labels[i]), q});
      t.log.push_back('\n');
    }
  }
  return t;
}

}  // namespace firefly
