/*
 * Turns the rows and extremes held by the base table into printable job-log records, computing no
 * energies of its own.
 */
#include "engines/common/scan_table.h"

#include "platform/textio/textio.h"


namespace scan {

std::vector<std::string> ScanTable::report() const {
  std::vector<std::string> out;
  out.push_back(textio::fmt("(A12,F7.2,A12,F7.2)",
                            {" Minimum at ", at_lowest(), " Maximum at ", at_highest()}));
  out.push_back(textio::list_write({}));
  out.push_back(textio::list_write({std::string_view(heading_)}));
  auto row = [](const ScanRow& r) {
    return textio::fmt("(F9.2,F15.2,F18.5)", {r.dihedral, r.relative, r.energy});
  };
  // With step_order_ set the scan is listed twice, first as stepped, then by dihedral.
  if (step_order_)
    for (const ScanRow& r : relative()) out.push_back(row(r));
  for (const ScanRow& r : sorted()) out.push_back(row(r));
  return out;
}

}  // namespace scan
