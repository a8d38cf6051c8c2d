#pragma once
// The Firefly listing reader: the run's input cards for the job log, one table of atomic charges
// for the charges log, the optimised geometry, the table of orbital energies, the total energy,
// the listing summary <job>.TXT and the ELF coordinate file; and the geometry of a punch file.
// Every routine works on a text read once into memory.
#include "engines/firefly/charges_log.h"
#include "engines/firefly/run.h"
#include "engines/firefly/text_lines.h"
#include "model/model.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace firefly {

struct ListingInput {
  std::string job;
  std::vector<Label> labels;  // the model's atoms; none for an empty model
  bool chelpg = false;        // take only the CHELPG charges
  bool wfn = false;           // write the ELF coordinate file
  int multiplicity = 1;
  bool loaded_from_listing = false;  // an empty model takes atoms and labels from the listing
  bool run_pending = false;
};

using Xyz = std::array<float, 3>;

struct ListingRead {
  bool complete = false;         // the read reached the total energy
  bool run_pending = false;      // the flag after the read met the run's input cards
  std::vector<std::string> log;  // job-log records in order
  std::string summary;           // <job>.TXT
  int charges_kind = 0;          // 1 NET CHARGES, 2 MOPAC, 3 Mulliken, 4 CHELPG; 0 none taken
  std::optional<ChargeTable> charges;
  int natoms = 0;                  // the model's atom count after the read
  std::vector<Label> labels;       // the labels after the read (natoms of them)
  std::vector<Xyz> xyz;            // coordinates of atoms 1.. as far as they were read
  std::optional<std::string> elf;  // the ELF coordinate file, when asked for and reached
  double energy = 0;               // hartree
  std::string problem;             // a capacity the listing exceeds
  // A value that is not a finite number, or a listing or located geometry of other than the
  // job's atoms: nothing of the listing is taken.
  numbers::Refusal refused;
};

// The atom count of " TOTAL NUMBER OF ATOMS               =   20" "(38X,I5)"; nothing for
// another line.
std::optional<int> total_atoms(std::string_view line);
// The refusal of a listing of `listed` atoms for a job of `natoms` at line `line_no`.
numbers::Refusal other_atoms(size_t line_no, std::string_view what, size_t listed, int natoms);

// The located geometry, fed the lines after the equilibrium line: the title
// " COORDINATES OF ALL ATOMS", two lines, then one row per atom up to the first line that is no
// row:  " C           6.0   0.2292900177   1.3927230046   0.0000000000"
class LocatedRows {
public:
  // False once the block has ended.
  bool line(std::string_view line, size_t line_no);
  bool titled = false;  // the title was met
  bool ended = false;   // a line after the rows ended them (else the listing ended inside)
  size_t title_line = 0;
  std::vector<Xyz> xyz;
  std::vector<std::string> symbols;  // columns 2-3 of each row
  numbers::Refusal refused;          // a coordinate that is not a finite number
  // The refusal of a geometry of other than `natoms` atoms; none for a block that is whole.
  numbers::Refusal count(int natoms) const;

private:
  int skip_ = 0;
};

// " INPUT CARD> $CONTRL ..." ... "EQUILIBRIUM GEOMETRY LOCATED" ... the final energy
ListingRead read_listing(const Lines& listing, const ListingInput& in);
// The same for the listing at `path` (a host path), read in one pass; false when it cannot be
// opened or read.
bool read_listing(const std::string& path, const ListingInput& in, ListingRead& read);

// The echoed input card that begins the group `group` (" INPUT CARD> $CONTRL", "... $DATA"),
// in any case: Firefly echoes a deck as it was typed.
bool card_begins(std::string_view line, std::string_view group);

// The charges table of a listing, the one search of the listing reader and the queue runner
// (ChargesSearch below): the first kind met (" NET CHARGES:" 1, "MOPAC CHARGES" 2, "TOTAL MULLIKEN" 3, a CHELPG table
// 4 after " BRENEMAN (CHELPG) RADII"), with `chelpg` only the CHELPG table; the last table of
// kinds 2 to 4. The log "#Firefly <job> ... atom charges" holds one "(A4,F16.4)" record per
// label, every atom.
struct ListingCharges {
  int kind = 0;                      // 0: the listing holds no table of the kind asked for
  size_t at = 0;                     // the line where the kind was met (the listing's end for 0)
  std::optional<ChargeTable> table;  // absent for kind 0 and when the listing ends first
};
// The search, the listing given one line at a time: a later table of its kind starts anew.
class ChargesSearch {
public:
  ChargesSearch(std::span<const Label> labels, std::string_view job, bool chelpg);
  // A table's rows are taken and most other lines passed over here, inline; a line that begins
  // with a marker goes on to marker().
  void line(std::string_view line) {
    const size_t i = lines_++;
    if (rows_ && ++after_ >= offset_ && more_) more_ = rows_->row(line, lines_);
    if (begins(line, chelpg_radii) || begins(line, net_charges) || begins(line, mopac_charges) ||
        begins(line, mulliken))
      marker(line, i);
  }
  ListingCharges result() const;
  // The line where the kind was met; size_t(-1) before.
  size_t decided_at() const { return kind_ == 0 ? static_cast<size_t>(-1) : at_; }

  static constexpr std::string_view net_charges = " NET CHARGES:";
  static constexpr std::string_view mopac_charges = "                    MOPAC CHARGES";
  static constexpr std::string_view mulliken = "          TOTAL MULLIKEN";
  static constexpr std::string_view chelpg_radii = " BRENEMAN (CHELPG) RADII";

private:
  void marker(std::string_view line, size_t i);
  void start(size_t offset);
  std::span<const Label> labels_;
  std::string job_;
  bool chelpg_;
  size_t lines_ = 0;     // lines taken
  int kind_ = 0;
  size_t at_ = 0;
  bool waiting_ = false;  // kind 4: after a radii line, before its net charges
  size_t offset_ = 0;     // the table's first row this many lines after its marker
  size_t after_ = 0;      // lines taken after the marker
  std::optional<ChargeRows> rows_;
  bool more_ = false;     // the table takes further rows
};

// The search over a listing read into memory: the charges log the run, the listing reader and
// the queue runner all write for the same listing.
ListingCharges listing_charges(const Lines& listing, std::span<const Label> labels,
                               std::string_view job, bool chelpg);

// <job>.TXT: the job name, the input cards, the equilibrium line and the total energy.
std::string lst_summary(const Lines& listing, std::string_view job);
// The same, the listing given one line at a time.
class Summary {
public:
  explicit Summary(std::string_view job);
  // While the summary waits for a charges table or the equilibrium line, most lines are passed
  // over here, inline.
  void line(std::string_view line) {
    energy_.line(line);
    if (at_ == At::Done) return;
    if (at_ == At::Located && (line.size() <= located.size() || !begins(line.substr(1), located)))
      return;
    if (at_ == At::Charges && !begins(line, ChargesSearch::net_charges) &&
        !begins(line, ChargesSearch::mopac_charges) && !begins(line, ChargesSearch::mulliken))
      return;
    step(line);
  }
  std::string text() const;
  const FinalEnergy& energy() const { return energy_; }  // the run's final energy, fed alike

private:
  // Firefly 8 prints the equilibrium line with blanks where older versions put "1".
  static constexpr std::string_view located = "     ***** EQUILIBRIUM GEOMETRY LOCATED";
  void step(std::string_view line);
  void line_after_cards(std::string_view line);
  enum class At { Contrl, Cards, Charges, Skip, Located, Done };
  At at_ = At::Contrl;
  std::string out_;
  bool chelpg_ = false;
  int skip_ = 0;
  FinalEnergy energy_;
};

// The geometry of a punch file: the block after "----- RESULTS FROM SUCCESSFUL", else the last
// block after " COORDINATES OF", each record of exactly 61 characters. Only a whole block counts.
struct PunchLoad {
  enum class Kind { Final, Cycles, None, Unreadable };
  Kind kind = Kind::None;
  int cycles = 0;  // coordinate blocks counted (Cycles)
  std::vector<Label> labels;
  std::vector<Xyz> xyz;
  std::string problem;  // a capacity the file exceeds
};
PunchLoad punch_load(const Lines& punch);
// The message a punch load ends with; empty for an unreadable last block.
std::string punch_message(const PunchLoad& p);

}  // namespace firefly
