#pragma once
// lumbrik's scan of a Firefly listing: the input cards for the logs, the charges log, the located
// geometry, the energy and the ELF coordinate file.
#include "engines/firefly/listing.h"
#include "engines/firefly/text_lines.h"
#include "engines/firefly/vibrations.h"

#include <optional>
#include <string>
#include <vector>

namespace lumbrik {

struct Scan {
  std::vector<std::string> cards;    // the input cards, trimmed, for both logs
  bool raman = false;                // a card holds RAMAN: the queue ends with this job
  bool aimpac = false, optimize = false, located = false;
  std::optional<std::string> charges;  // <job>_chg.log; absent when no table was found
  // The equilibrium line; " Structure Updated" follows it in the logs once the job's files are in
  // place.
  std::vector<std::string> located_log;
  std::optional<double> energy;          // the energy of the last geometry, hartree
  std::optional<std::string> elf;        // <job>.TXT for an AIMPAC job with a located geometry
  std::string cut;  // why the scan could not finish (the listing ended early); empty when whole
  // A value that is not a finite number, or a listing or located geometry of other than the
  // job's atoms: nothing of the listing is taken and the model is left as it was.
  numbers::Refusal refused;
  std::string summary;        // <job>.TXT as Update writes it (firefly::lst_summary)
  firefly::VibRead vib;       // the normal modes of the model's atoms (no Raman activities)
};

// Scans `listing` for `job`, whose atoms are the model's; a located geometry's coordinates go
// into the model.
Scan scan_listing(const firefly::Lines& listing, const std::string& job);
// The same for the listing at `path` (a host path), read in one pass; false when it cannot be
// opened or read, and then the model is left as it was.
bool scan_listing(const std::string& path, const std::string& job, Scan& scan);

}  // namespace lumbrik
