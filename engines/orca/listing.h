#pragma once
// The ORCA listing <job>.LST, read once into memory and scanned in three passes: how the run
// ended (version, normal termination, convergence), the Mulliken charges and the IR, Raman and
// UV-visible line lists, and the summary (final energy, run time, thermochemistry tables).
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
  // whose table is cut off by the end of the listing has no "  END" line and is not complete.
  std::optional<std::string> ir_list, raman_list, uv_list;
  bool ir_complete = false, raman_complete = false;
  // An absorption table whose title stands where this reader does not look (ORCA 6's layout):
  // it was not read.
  bool uv_not_read = false;
};
Scan scan_listing(Lines lines, int natoms);

// Pass 3, for a run that ended normally and converged: the text of <job>_SUMMARY.LST.
// job: the job name (padded to its 50-character field in the file).
std::string summary_text(Lines lines, std::string_view job);

// The thermochemistry table whose title "Summary of contributions to the inner energy" is line
// i: the title and the 7 lines after it, trimmed, and the note lines after them, appended to
// `text` ('\n' after each). The index after the table; 0 when the listing ends inside it.
size_t thermo_block(Lines lines, size_t i, std::string& text);

// The summary's energy line: the final energy in kJ/mol, formed in single precision.
std::string energy_line(float hartree);

}  // namespace orca
