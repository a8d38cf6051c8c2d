#pragma once
// A Firefly run's own files: its argument vector, the grid request <job>.KEW, the wavefunction
// taken from the punch file, the energy report of a single point and the two charges passes
// over the listing.
#include "engines/firefly/charges_log.h"
#include "engines/firefly/text_lines.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace firefly {

// `command` (the program as the engine lookup found it) + "-i <job>.INP -o <job>.LST", and
// "-np <cores>" for more than one core. The engine opens the names exactly as given, so the deck
// must lie on disk as <job>.INP, the spelling the mode writes.
std::vector<std::string> run_argv(const std::vector<std::string>& command, std::string_view job,
                                  int cores);

// <job>.KEW: one list-directed record of three values for milast: 1, 750, and 0 after a deck
// that asked for a plot, else 1.
std::string kew_record(bool plot);

// <job>.WFN: every punch record after "----- TOP OF INPUT FILE FOR BADER", trimmed; nothing
// when the punch file has no such record.
std::optional<std::string> wfn_from_punch(std::string_view punch);

// The single point's energy from the first " FINAL ENERGY IS" record, with its job-log records
// and the status text; nothing when the listing has no such record.
struct EnergyReport {
  double hartree = 0;
  std::vector<std::string> log;
  std::string status;
};
std::optional<EnergyReport> energy_report(const Lines& listing);
// The energy of the run's geometry: the " FINAL ENERGY IS" record of the located geometry of an
// optimisation (its last before "EQUILIBRIUM GEOMETRY LOCATED"), else the first one (a numerical
// Hessian adds one per displaced geometry), else the first "          TOTAL ENERGY" record
// "(29X,F20.10)"; nothing when the listing holds neither.
std::optional<double> final_energy(const Lines& listing);
// False only for a line that cannot hold "EQUILIBRIUM GEOMETRY LOCATED" in any case beginning
// within its first 25 columns: such a marker covers columns 25 to 28, which then hold four of its
// characters in a row. Every reader asks this of every line, so it looks at those four only.
bool may_be_equilibrium(std::string_view line);
// "EQUILIBRIUM GEOMETRY LOCATED" begins within the first 25 columns of the line.
inline bool equilibrium_line(std::string_view line) {
  constexpr std::string_view marker = "EQUILIBRIUM GEOMETRY LOCATED";
  return may_be_equilibrium(line) &&
         line.substr(0, 24 + marker.size()).find(marker) != std::string_view::npos;
}
// The same, the listing given one line at a time.
class FinalEnergy {
public:
  void line(std::string_view line);
  std::optional<double> result() const;

private:
  bool located_ = false;
  std::optional<std::string> first_, last_;  // the first and the last before the located geometry
  std::optional<std::string> total_;          // the first TOTAL ENERGY record
};

// First pass, after every run: "#Firefly chelpg atom charges" and the " NET CHARGES:" table
// (header only when the listing has none).
ChargeTable charges_pass1(const Lines& listing, std::span<const Label> labels);
// Second pass, after a single run: "#MOP atom charges" and the "NET ATOMIC CH" table; nothing
// when the listing has no such table, so the first pass's log stands.
std::optional<ChargeTable> charges_pass2(const Lines& listing, std::span<const Label> labels);

}  // namespace firefly
