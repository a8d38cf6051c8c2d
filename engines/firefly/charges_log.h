#pragma once
// The charges log <job>_chg.log as the Firefly mode writes it: a header record "#" + a
// description, then one record per atom "(A4,F16.4)" (label, charge) for models of at most 250
// atoms; a larger model gets an empty log.
#include "platform/textio/numbers.h"
#include "engines/firefly/text_lines.h"
#include "model/model.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace firefly {

struct ChargeTable {
  std::string log;             // the whole file, records ended by '\n'
  std::vector<float> charges;  // atoms 1.. in order, at most 250
  size_t rows = 0;             // charges read, however many atoms
  numbers::Refusal refused;    // a charge that is not a finite number ends the table
};

// Reads one charge per atom from the listing lines from `first` on: each line with its first
// `blanked` columns blanked, the first number after them. The table ends with the listing, at a
// line that holds no number there, or at a charge that is not a finite number (refused). A
// charge too wide for its F16.4 field widens it. `header` is written first ("#..." without its
// line end).
// `every_atom`: the log holds every atom whatever the model's size (the listing reader's log).
ChargeTable charge_table(const Lines& listing, size_t first, int blanked,
                         std::span<const Label> labels, std::string_view header,
                         bool every_atom = false);

// The same table taken one line at a time, for a reader that streams the listing. `labels`
// must outlive it.
class ChargeRows {
public:
  ChargeRows(int blanked, std::span<const Label> labels, std::string_view header, bool every_atom);
  // Takes the next line, line `line_no` of the listing; false once the table has ended (every
  // atom read, or a line without a number, which is not taken).
  bool row(std::string_view line, size_t line_no);
  ChargeTable table;

private:
  int blanked_;
  std::span<const Label> labels_;
  bool written_, ended_ = false;
};

}  // namespace firefly
