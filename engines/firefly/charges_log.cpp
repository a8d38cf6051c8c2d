/*
 * Collects one charge per atom from consecutive listing lines and builds the log text alongside.
 * charge_table feeds a whole listing through ChargeRows, which a streaming reader can drive
 * itself, calling row until it returns false.
 */
#include "engines/firefly/charges_log.h"

#include "platform/textio/textio.h"

namespace firefly {

ChargeTable charge_table(const Lines& listing, size_t first, int blanked,
                         std::span<const Label> labels, std::string_view header,
                         bool every_atom) {
  ChargeRows rows(blanked, labels, header, every_atom);
  for (size_t at = first; at < listing.size() && rows.row(listing[at], at + 1); ++at) {
  }
  return std::move(rows.table);
}

// An empty label list ends the table at once, so row never indexes labels_ out of range.
ChargeRows::ChargeRows(int blanked, std::span<const Label> labels, std::string_view header,
                       bool every_atom)
    : blanked_(blanked), labels_(labels),
      written_(every_atom || labels.size() <= static_cast<size_t>(max_charges)) {
  if (written_) {
    table.log.append(header);
    table.log.push_back('\n');
  }
  ended_ = labels.empty();
}

bool ChargeRows::row(std::string_view line, size_t line_no) {
  if (ended_) return false;
  const std::string_view rest =
      line.size() > static_cast<size_t>(blanked_) ? line.substr(static_cast<size_t>(blanked_)) : "";
  float q = 0.0f;
  std::string item;
  const numbers::Got got = numbers::read_finite(rest, {&q}, item);
  // The refusal is noted before the table ends, which tells a bad number from a plain end.
  if (got == numbers::Got::NotFinite) table.refused = {line_no, numbers::not_finite("the charge", item)};
  if (got != numbers::Got::Ok) return ended_ = true, false;
  // Counting goes on past the cap: 300 atoms give rows 300 but 250 charges.
  const size_t i = table.rows++;
  if (i < static_cast<size_t>(max_charges)) table.charges.push_back(q);
  if (written_) {
    table.log += textio::fmt("(A4)", {label_text(labels_[i])}) + numbers::f_field(q, 16, 4);
    table.log.push_back('\n');
  }
  ended_ = table.rows == labels_.size();
  return !ended_;
}

}  // namespace firefly
