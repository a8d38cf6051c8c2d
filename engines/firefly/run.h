#pragma once
// A Firefly run's own files: its argument vector, the grid request <job>.KEW, the wavefunction
// taken from the punch file, the energy report of a single point and the two charges passes
// over the listing.
#include "platform/textio/numbers.h"
#include "engines/firefly/charges_log.h"
#include "engines/firefly/text_lines.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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

// Before every run, the engine's MPI binding library for the core count in its bin folder
// <drive>:\vurnel\bin\: mpibind.dll becomes a copy of mpibind.nt-mpich-smp.dll (more than one
// core) or of mpibind.seq.dll (one). The old one goes first, with one left in <drive>:\EXE\, so
// a copy that fails never leaves the library of another core count in place.
void place_mpi_binding(char drive, int cores);

// <job>.KEW: one list-directed record of three values for milast: 1, 750, and 0 after a deck
// that asked for a plot, else 1.
std::string kew_record(bool plot);

// <job>.WFN: every punch record after "----- TOP OF INPUT FILE FOR BADER", trimmed; nothing
// when the punch file has no such record.
std::optional<std::string> wfn_from_punch(std::string_view punch);

// The charges log of a run: the net atomic charges table that a semi-empirical run prints
// ("              NET ATOMIC CH", two lines on, columns 1-23 blanked) as "#MOP atom charges",
// taken after a run but not after a scan step (`scan_step`); else the " NET CHARGES:" table
// (three lines on, columns 1-15 blanked) as "#Firefly chelpg atom charges"; each the first of
// its kind. A listing with neither gives the table the listing reader takes (listing_charges:
// the Mulliken charges of an ab-initio run); nothing when it holds no table at all. The net
// atomic and NET CHARGES logs hold models of at most 250 atoms (a larger model gets an empty
// log).
std::optional<ChargeTable> run_charges(const Lines& listing, std::span<const Label> labels,
                                       std::string_view job, bool chelpg, bool scan_step);

// The single point's energy from the first " FINAL ENERGY IS" record, with its job-log records
// and the status text; nothing when the listing has no such record.
struct EnergyReport {
  double hartree = 0;
  std::vector<std::string> log;
  std::string status;
  numbers::Refusal refused;  // an energy that is not a finite number: no log, no status
};
std::optional<EnergyReport> energy_report(const Lines& listing);
// The energy of the run's geometry: the " FINAL ENERGY IS" record of the located geometry of an
// optimisation (its last before "EQUILIBRIUM GEOMETRY LOCATED"), else the first one (a numerical
// Hessian adds one per displaced geometry), else the first "          TOTAL ENERGY" record
// "(29X,F20.10)"; nothing when the listing holds neither.
std::optional<double> final_energy(const Lines& listing);

namespace detail {

// The four characters from `at` of `text`, or-ed with 0x20 (a letter in either case, a blank as
// it is), as one word in the order the bytes lie in memory.
constexpr uint32_t folded_window(std::string_view text, size_t at) {
  std::array<unsigned char, 4> b{};
  for (size_t k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(text[at + k] | 0x20);
  return std::bit_cast<uint32_t>(b);
}

// The 25 windows of "EQUILIBRIUM GEOMETRY LOCATED" that can lie on columns 25 to 28, each in a
// slot of its own of a table of 128 by a multiplicative hash: one look-up tells whether four
// characters are one of them. An empty slot holds 0, which no folded window is.
struct WindowTable {
  uint32_t multiplier = 0;
  std::array<uint32_t, 128> slot{};
  static constexpr size_t at(uint32_t w, uint32_t multiplier) { return (w * multiplier) >> 25; }
};
constexpr WindowTable equilibrium_windows = [] {
  constexpr std::string_view marker = "EQUILIBRIUM GEOMETRY LOCATED";
  for (uint32_t m = 0x9e3779b1u;; m += 2) {
    WindowTable t{m, {}};
    bool clash = false;
    for (size_t at = 0; at < 25 && !clash; ++at) {
      const uint32_t w = folded_window(marker, at);
      uint32_t& s = t.slot[WindowTable::at(w, m)];
      clash = s != 0 && s != w;
      s = w;
    }
    if (!clash) return t;
  }
}();

}  // namespace detail

// False only for a line that cannot hold "EQUILIBRIUM GEOMETRY LOCATED" in any case beginning
// within its first 25 columns: such a marker covers columns 25 to 28, which then hold four of its
// characters in a row. Every reader asks this of every line, so it looks at those four only.
inline bool may_be_equilibrium(std::string_view line) {
  if (line.size() < 28) return false;
  uint32_t w;
  std::memcpy(&w, line.data() + 24, 4);
  if (w & 0x80808080u) return true;  // a byte the locale may upper-case to a letter
  w |= 0x20202020u;
  const detail::WindowTable& t = detail::equilibrium_windows;
  return t.slot[detail::WindowTable::at(w, t.multiplier)] == w;
}

// "EQUILIBRIUM GEOMETRY LOCATED" begins within the first 25 columns of the line.
inline bool equilibrium_line(std::string_view line) {
  constexpr std::string_view marker = "EQUILIBRIUM GEOMETRY LOCATED";
  return may_be_equilibrium(line) &&
         line.substr(0, 24 + marker.size()).find(marker) != std::string_view::npos;
}
// The same, the listing given one line at a time.
class FinalEnergy {
public:
  // Most lines are none of the records: they are passed over here, inline.
  void line(std::string_view line) {
    ++n_;
    if ((!located_ && (may_be_equilibrium(line) || begins(line, final_line))) ||
        (!total_ && begins(line, total_line)))
      marker(line);
  }
  // Nothing when the record does not read or its energy is not a finite number.
  std::optional<double> result() const;
  // The record's energy that is not a finite number, with its line; none otherwise.
  numbers::Refusal refused() const;
  static constexpr std::string_view final_line = " FINAL ENERGY IS";
  //           TOTAL ENERGY      =     -379.7779552139
  static constexpr std::string_view total_line = "          TOTAL ENERGY";

private:
  void marker(std::string_view line);
  // The record the energy is read from, with its line; its energy or why it is refused.
  struct Record {
    std::string text;
    size_t line = 0;
  };
  const std::optional<Record>& pick() const;
  numbers::Got read(const Record& r, double& e, std::string& item) const;
  size_t n_ = 0;
  bool located_ = false;
  std::optional<Record> first_, last_;  // the first and the last before the located geometry
  std::optional<Record> total_;          // the first TOTAL ENERGY record
};

}  // namespace firefly
