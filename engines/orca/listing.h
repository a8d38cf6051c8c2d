#pragma once
// The ORCA listing <job>.LST: how the run ended (version, normal termination, convergence), the
// Mulliken charges and the IR, Raman and UV-visible line lists, and the summary (final energy,
// run time, thermochemistry tables). Read from the file in one pass over a reused buffer, or
// from lines in memory.
#include "platform/textio/numbers.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orca {

// A listing read once into memory: the whole text and its lines without their line ends
// (CR LF accepted). Lines point into the text, so a listing is neither copied nor moved.
class Listing {
public:
  Listing() = default;
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  bool load(const std::string& path);  // false when the file cannot be read
  void assign(std::string_view text);
  std::span<const std::string_view> lines() const { return lines_; }

private:
  void split();
  std::unique_ptr<char[]> text_;  // not zero-filled first: a listing may be hundreds of MB
  size_t size_ = 0;
  std::vector<std::string_view> lines_;
};
using Lines = std::span<const std::string_view>;

// The lines of a small text file (deck, property file); false when it cannot be opened.
bool read_lines(const std::string& path, std::vector<std::string>& lines);

// Passes 1 and 2.
struct Scan {
  int version = 0;          // major number of "Program Version N...", 0 when not found
  bool normal_end = false;  // "****ORCA TERMINATED NORMALLY****"
  bool converged = false;   // "OPTIMIZATION HAS CONVERGED" (also marks an optimisation)
  // <job>_chg.log: the header and one record per model atom from the last Mulliken block;
  // empty when the listing has none.
  std::string charges_log;
  // The line lists, each from the last table of its kind; absent when there is none. A list
  // whose table is cut off by the end of the listing has no "  END" line. The UV-visible list
  // holds the wavelength and T2 (D2 in ORCA 6) of the absorption table of any release.
  std::optional<std::string> ir_list, raman_list, uv_list;
  // Any IR or Raman table of the listing was completed (not only the last).
  bool ir_complete = false, raman_complete = false;

  // What the summary and the queue runner's log take (pass 3):
  float summary_energy = 0;  // the last "FINAL SINGLE POINT ENERGY" that could be read
  float energy = 0;          // the same, read into one value in turn (the queue runner's)
  std::string thermo;        // the thermochemistry tables, a table cut off by the end included
  std::string run_time;      // the last "TOTAL RUN TIME:" line, trimmed
  // Each whole thermochemistry table's lines and each run-time line, in order; nothing after
  // a table cut off by the end.
  std::vector<std::string> summary_log;
  // "Geometry convergence" in a line up to the first normal termination.
  bool geometry_convergence = false;
  // A value that is not a finite number (energy, charge, a row of a line list), or a Mulliken
  // block of other than the job's atoms (when the job has atoms): the listing is not taken.
  numbers::Refusal refused;
};

// The third header record of an IR list read from ORCA 5 on, whose intensities are in km/mol;
// ORCA 4's list keeps "   freq.cm**-1  Int." (its intensities are T**2 in atomic units).
constexpr std::string_view ir_header_km_mol = "   freq.cm**-1  Int. km/mol";
Scan scan_listing(Lines lines, int natoms);
// The same for the listing at `path` (a host path), read in one pass; false when it cannot be
// opened or read.
bool scan_listing(const std::string& path, int natoms, Scan& scan);

// Pass 3, for a run that ended normally and converged: the text of <job>_SUMMARY.LST.
// job: the job name (padded to its 50-character field in the file).
std::string summary_text(Lines lines, std::string_view job);
std::string summary_text(const Scan& scan, std::string_view job);

// The thermochemistry table whose title "Summary of contributions to the inner energy" is line
// i: the title and the 7 lines after it, trimmed, and the note lines after them, appended to
// `text` ('\n' after each). The index after the table; 0 when the listing ends inside it.
size_t thermo_block(Lines lines, size_t i, std::string& text);

// The summary's energy line: the final energy in kJ/mol, formed in double precision in an
// F20.5 field that widens for a value too wide for it.
std::string energy_line(float hartree);

}  // namespace orca
