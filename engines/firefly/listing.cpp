#include "engines/firefly/listing.h"

#include "engines/firefly/run.h"
#include "model/lines.h"
#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <cctype>
#include <cmath>

namespace firefly {

namespace {

constexpr std::string_view card = " INPUT CARD>";
constexpr std::string_view net_charges = ChargesSearch::net_charges;
constexpr std::string_view mopac_charges = ChargesSearch::mopac_charges;
constexpr std::string_view mulliken = ChargesSearch::mulliken;
constexpr std::string_view chelpg_radii = ChargesSearch::chelpg_radii;
constexpr std::string_view all_atoms = " COORDINATES OF ALL ATOMS";
constexpr size_t none = static_cast<size_t>(-1);

std::string free_text(std::string_view text) { return " " + trim_end(text); }

}  // namespace

bool card_begins(std::string_view line, std::string_view group) {
  if (!begins(line, card) || line.size() < card.size() + 1 + group.size() || line[card.size()] != ' ')
    return false;
  const std::string_view g = line.substr(card.size() + 1, group.size());
  for (size_t k = 0; k < g.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(g[k])) != group[k]) return false;
  return true;
}

std::optional<int> total_atoms(std::string_view line) {
  int n = 0;
  if (!begins(line, " TOTAL NUMBER OF ATOMS") ||
      textio::read_fmt(line, "(38X,I5)", {&n}) != textio::Rd::Ok)
    return std::nullopt;
  return n;
}

numbers::Refusal other_atoms(size_t line_no, std::string_view what, size_t listed, int natoms) {
  return {line_no, std::string(what) + " holds " + std::to_string(listed) + " atoms; the job has " +
                       std::to_string(natoms)};
}

bool LocatedRows::line(std::string_view line, size_t line_no) {
  if (ended) return false;
  if (!titled) {
    titled = begins(line, all_atoms);
    title_line = line_no;
    skip_ = 2;
    return true;
  }
  if (skip_ > 0) return --skip_, true;
  float charge = 0, x = 0, y = 0, z = 0;
  std::string item;
  const numbers::Got got =
      numbers::read_finite(line.size() > 3 ? line.substr(3) : "", {&charge, &x, &y, &z}, item);
  if (got == numbers::Got::NotFinite)
    refused = {line_no, numbers::not_finite("a coordinate", item)};
  // A block beyond every model's capacity is of other than the job's atoms: its count is enough.
  if (got != numbers::Got::Ok || xyz.size() > static_cast<size_t>(max_atoms)) {
    ended = true;
    return false;
  }
  xyz.push_back({x, y, z});
  symbols.emplace_back(textio::field(line, 2, 2));
  return true;
}

numbers::Refusal LocatedRows::count(int natoms) const {
  if (!ended || refused || xyz.size() == static_cast<size_t>(natoms)) return {};
  return other_atoms(title_line, "the located geometry", xyz.size(), natoms);
}

ChargesSearch::ChargesSearch(std::span<const Label> labels, std::string_view job, bool chelpg)
    : labels_(labels), job_(job), chelpg_(chelpg) {}

void ChargesSearch::marker(std::string_view line, size_t i) {
  if (kind_ == 0) {
    int kind = 0;
    if (begins(line, chelpg_radii)) kind = 4;
    if (kind == 0 && begins(line, net_charges)) kind = 1;
    if (kind == 0 && begins(line, mopac_charges)) kind = 2;
    if (kind == 0 && !chelpg_ && begins(line, mulliken)) kind = 3;
    if (chelpg_ && kind < 4) kind = 0;
    if (kind == 0) return;
    kind_ = kind, at_ = i;
    if (kind == 1) return start(4);  // the first table
  }
  // The last table of kinds 2 and 3; for 4 the first net charges after the last radii.
  switch (kind_) {
  case 2:
    if (begins(line, mopac_charges)) start(3);
    break;
  case 3:
    if (begins(line, mulliken)) start(2);
    break;
  case 4:
    if (begins(line, chelpg_radii)) waiting_ = true, rows_.reset();
    else if (waiting_ && begins(line, net_charges)) waiting_ = false, start(4);
    break;
  }
}

void ChargesSearch::start(size_t offset) {
  static constexpr std::string_view names[] = {"", " Net atom charges", " Mopac atom charges",
                                               " Mulliken atom charges", " Chelpg atom charges"};
  static constexpr int blanked[] = {0, 15, 23, 28, 6};
  const size_t k = static_cast<size_t>(kind_);
  rows_.emplace(blanked[k], labels_, "#Firefly " + job_ + std::string(names[k]), true);
  offset_ = offset, after_ = 0, more_ = true;
}

ListingCharges ChargesSearch::result() const {
  ListingCharges c;
  c.at = kind_ == 0 ? lines_ : at_;
  if (!rows_) return c;  // kind 4 without net charges after its last radii
  c.kind = kind_;
  if (offset_ + labels_.size() > after_ + 1) return c;  // the listing ends inside the table
  c.table = rows_->table;
  return c;
}

ListingCharges listing_charges(const Lines& listing, std::span<const Label> labels,
                               std::string_view job, bool chelpg) {
  ChargesSearch search(labels, job, chelpg);
  for (std::string_view line : listing) search.line(line);
  return search.result();
}

namespace {

// The listing reader's passes in one, line by line; finish() settles the read in the order of
// the passes: the input cards before the first charges table that counts, and that table; the
// atom count of an empty model and the equilibrium line; the located geometry; the orbital
// energies; the final energy.
class Reader {
public:
  explicit Reader(const ListingInput& in)
      : in_(in), search_(in.labels, in.job, in.chelpg), summary_(in.job),
        natoms_(static_cast<int>(in.labels.size())) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  void line(std::string_view line);
  ListingRead finish();

private:
  void orbitals(std::string_view line);

  const ListingInput& in_;
  ChargesSearch search_;
  Summary summary_;
  size_t lines_ = 0;
  // The first $CONTRL card: copied whole when it comes before the charges table that counts
  // (pass 1), else its first three lines logged when pass 2 meets it.
  enum class Cards { Before, Copy, Three, After };
  Cards cards_ = Cards::Before;
  bool first_pass_cards_ = false;
  std::vector<std::string> card_log_;
  // Pass 2: until the equilibrium line or an atom count too large.
  bool pass2_ = true, problem_ = false;
  int natoms_;
  bool natoms_read_ = false;
  std::optional<std::string> eq_;
  numbers::Refusal count_;  // the listing's atom count is not the job's
  LocatedRows located_;
  // The orbital energies.
  enum class Orb { Counts, Vectors, Blocks, Done };
  Orb orb_ = Orb::Counts;
  int basis_ = 0, occupied_ = 0;
  long wait_ = 0;   // lines before the next line of energies
  long need_ = 0;   // lines the last block's rows still need
  enum class Table { None, Empty, Full };  // not read (the listing ended first), left empty, read
  Table table_ = Table::None;
  std::vector<float> ev_;
  numbers::Refusal orbital_refused_;
};

void Reader::line(std::string_view line) {
  const size_t i = lines_++;
  search_.line(line);
  summary_.line(line);
  switch (cards_) {
  case Cards::Before:
    if (!card_begins(line, "$CONTRL")) break;
    if (const size_t at = search_.decided_at(); at != none && at <= i) {
      if (!pass2_) {
        cards_ = Cards::After;
        break;
      }
      cards_ = Cards::Three;
      card_log_.push_back(free_text(line));
      break;
    }
    first_pass_cards_ = true;
    cards_ = Cards::Copy;
    [[fallthrough]];
  case Cards::Copy:
    // Firefly echoes only the first 50 cards: the copy ends at the first line that is no card.
    if (!begins(line, card)) {
      cards_ = Cards::After;
      break;
    }
    card_log_.emplace_back(trim_end_view(line));
    if (card_begins(line, "$DATA")) cards_ = Cards::After;
    break;
  case Cards::Three:
    card_log_.push_back(free_text(line));
    if (card_log_.size() == 3) cards_ = Cards::After;
    break;
  case Cards::After: break;
  }
  if (pass2_) {
    if (const std::optional<int> n = total_atoms(line)) {
      if (natoms_ == 0 && *n > max_atoms) {
        natoms_ = *n, problem_ = true, pass2_ = false;
        return orbitals(line);
      }
      if (natoms_ == 0 && *n > 0) {
        natoms_ = *n, natoms_read_ = true;
      } else if (natoms_ > 0 && *n != natoms_ && !count_) {
        count_ = other_atoms(i + 1, "the listing", static_cast<size_t>(*n), natoms_);
      }
    }
    if (equilibrium_line(line)) {
      eq_ = line;
      pass2_ = false;
    }
  }
  if (eq_) located_.line(line, i + 1);
  if (orb_ != Orb::Done) orbitals(line);
}

//                       1          2          3          4          5
//                   -11.0393   -11.0392   -11.0289   -11.0288   -11.0288
//                      BU         AG         BU         AG         BU
//     1  C   1  S  -0.701330   0.701451   0.009339   0.013714  -0.010573
// The table stays empty when the blocks end early, cannot be read or the basis is larger than
// the table's 500 entries; it is not read when the listing ends first.
void Reader::orbitals(std::string_view line) {
  constexpr int max_orbitals = 500;
  switch (orb_) {
  case Orb::Counts:
    if (begins(line, " TOTAL NUMBER OF BASIS FUNCTIONS")) textio::read_fmt(line, "(38X,I5)", {&basis_});
    if (!begins(line, " NUMBER OF OCCUPIED ORBITALS (ALPHA)")) return;
    textio::read_fmt(line, "(38X,I5)", {&occupied_});
    orb_ = Orb::Vectors;
    [[fallthrough]];
  case Orb::Vectors:
    if (textio::field(line, 11, 12) != "EIGENVECTORS") return;
    if (basis_ > max_orbitals || basis_ <= 0) {
      table_ = basis_ > max_orbitals ? Table::Empty : Table::Full;
      orb_ = Orb::Done;
      return;
    }
    orb_ = Orb::Blocks;
    wait_ = 4;  // the heading's dashes, a blank line and the orbital numbers
    return;
  case Orb::Blocks: {
    if (need_ > 0 && --need_ == 0 && static_cast<int>(ev_.size()) >= basis_) {
      table_ = Table::Full;
      orb_ = Orb::Done;
      return;
    }
    if (--wait_ > 0) return;
    const auto stop = [&] { table_ = Table::Empty, orb_ = Orb::Done; };
    if (textio::field(line, 26, 17) == "TIMING STATISTICS") return stop();
    const int n = (textio::trimmed_length(line) - 15) / 11;
    if (n < 1 || n > 5) return stop();
    float v[5] = {};
    const textio::Target t[5] = {&v[0], &v[1], &v[2], &v[3], &v[4]};
    const bool read = textio::read_fmt(line, "(15X,5F11.4)",
                                       std::span<const textio::Target>(t, static_cast<size_t>(n))) ==
                      textio::Rd::Ok;
    // A value that is no finite number, or none in electronvolts, is refused; a field the fixed
    // read fails for any other reason ends the table.
    for (int k = 0; k < n; ++k) {
      const std::string item = trim_blanks(textio::field(line, 16 + 11 * k, 11));
      float f = 0;
      std::string bad;
      const bool finite = read ? std::isfinite(v[k] * 27.211395f)
                               : numbers::read_finite(item, {&f}, bad) != numbers::Got::NotFinite;
      if (!finite) {
        orbital_refused_ = {lines_, numbers::not_finite("an orbital energy", item)};
        return stop();
      }
    }
    if (!read) return stop();
    for (int k = 0; k < n; ++k) ev_.push_back(v[k] * 27.211395f);
    need_ = 1 + basis_;  // the symmetry line and the coefficient rows
    wait_ = 1 + basis_ + 3;
    return;
  }
  case Orb::Done: return;
  }
}

ListingRead Reader::finish() {
  ListingRead r;
  r.run_pending = in_.run_pending;
  r.natoms = static_cast<int>(in_.labels.size());
  r.labels = in_.labels;
  r.log.push_back(free_text("Firefly run for " + in_.job));
  r.summary = summary_.text();

  const ListingCharges charges = search_.result();
  if (first_pass_cards_) {
    r.run_pending = true;
    r.log.insert(r.log.end(), card_log_.begin(), card_log_.end());
  }
  if (count_) {
    r.refused = count_;
    return r;
  }
  if (!charges.table) return r;
  r.charges_kind = charges.kind;
  r.charges = charges.table;

  if (!first_pass_cards_ && !card_log_.empty()) {
    r.run_pending = true;
    r.log.insert(r.log.end(), card_log_.begin(), card_log_.end());
  }
  if (problem_) {
    r.problem = "The listing holds " + std::to_string(natoms_) + " atoms; at most " +
                std::to_string(max_atoms) + " can be read.";
    return r;
  }
  if (natoms_read_) {
    r.natoms = natoms_;
    r.labels.assign(static_cast<size_t>(natoms_), make_label(""));
  }
  // The first value refused, by its line, refuses the listing.
  const auto refuse = [&](const numbers::Refusal& f) {
    if (f && (!r.refused || f.line < r.refused.line)) r.refused = f;
  };
  refuse(charges.table->refused);
  refuse(located_.refused);
  refuse(located_.count(r.natoms));
  refuse(orbital_refused_);
  refuse(summary_.energy().refused());
  if (r.refused) {
    r.charges.reset();
    r.charges_kind = 0;
    return r;
  }
  if (!eq_) return r;
  r.log.push_back(free_text(textio::field(*eq_, 2, 40)));
  if (!located_.titled) return r;
  std::string elf;
  if (in_.wfn) elf = textio::fmt("(I4)", {r.natoms}) + "\n";
  const size_t rows = std::min(located_.xyz.size(), static_cast<size_t>(r.natoms));
  for (size_t a = 0; a < rows; ++a) {
    const Xyz& p = located_.xyz[a];
    if (in_.loaded_from_listing) r.labels[a] = make_label(located_.symbols[a]);
    r.xyz.push_back(p);
    if (in_.wfn) elf += textio::list_write({p[0], p[1], p[2]}) + "\n";
  }
  if (!located_.ended) return r;  // the listing ends inside the geometry
  if (in_.wfn) r.elf = elf;

  if (table_ == Table::None) return r;
  if (table_ == Table::Full) {
    if (in_.multiplicity >= 2) {
      r.log.push_back(textio::list_write({std::string_view("Only alpha orbitals have been used")}));
      r.log.push_back(textio::list_write({std::string_view("you may need to check the HOMO no.")}));
    }
    r.log.emplace_back("     M.O.    Energy(eV)");
    for (int k = basis_; k >= 1; --k) {
      std::string row = textio::fmt("(I8,F12.5)", {k, ev_[static_cast<size_t>(k - 1)]});
      if (k == occupied_ + 1) row += " L.U.M.O";
      if (k == occupied_) row += " H.O.M.O";
      r.log.push_back(row);
    }
  }

  // The energy of the last geometry, as the queue runner logs it.
  const std::optional<double> energy = summary_.energy().result();
  if (!energy) return r;
  r.energy = *energy;
  const double e = r.energy;
  r.log.push_back(textio::fmt("(A16,3(F15.5,A9))", {std::string_view(" TOTAL ENERGY = "), e,
                                                    std::string_view(" HARTREES"), e * 27.211395,
                                                    std::string_view(" eV      "), e * 2625.4998,
                                                    std::string_view(" kJ/mol")}));
  r.complete = true;
  return r;
}

}  // namespace

ListingRead read_listing(const Lines& l, const ListingInput& in) {
  Reader reader(in);
  for (std::string_view line : l) reader.line(line);
  return reader.finish();
}

bool read_listing(const std::string& path, const ListingInput& in, ListingRead& read) {
  host::LineSource source(path);
  if (!source.is_open()) return false;
  Reader reader(in);
  for (std::string_view line; source.next(line);) reader.line(line);
  if (source.failed()) return false;
  read = reader.finish();
  return true;
}

std::string lst_summary(const Lines& l, std::string_view job) {
  Summary summary(job);
  for (std::string_view line : l) summary.line(line);
  return summary.text();
}

Summary::Summary(std::string_view job) : out_(free_text(job) + "\n") {}

void Summary::step(std::string_view line) {
  switch (at_) {
  case At::Contrl:
    if (!card_begins(line, "$CONTRL")) return;
    at_ = At::Cards;
    [[fallthrough]];
  case At::Cards:
    if (begins(line, card)) {
      out_ += free_text(trim_end_view(line)) + "\n";
      if (line.substr(0, 70).find("CHELPG") != std::string_view::npos) chelpg_ = true;
      if (card_begins(line, "$DATA")) at_ = chelpg_ ? At::Located : At::Charges;
      return;
    }
    at_ = chelpg_ ? At::Located : At::Charges;  // Firefly echoes only the first 50 cards
    return Summary::line_after_cards(line);
  default: return Summary::line_after_cards(line);
  }
}

void Summary::line_after_cards(std::string_view line) {
  switch (at_) {
  case At::Charges:
    if (begins(line, net_charges)) skip_ = 2;
    else if (begins(line, mopac_charges)) skip_ = 1;
    else if (begins(line, mulliken)) skip_ = 0;
    else return;
    at_ = skip_ > 0 ? At::Skip : At::Located;
    return;
  case At::Skip:
    if (--skip_ == 0) at_ = At::Located;
    return;
  case At::Located:
    if ((begins(line, "1") || begins(line, " ")) && begins(line.substr(1), located)) {
      out_ += free_text(line.substr(1)) + "\n";
      at_ = At::Done;
    }
    return;
  default: return;
  }
}

std::string Summary::text() const {
  // A listing without the input cards, or without a charges table after cards that do not ask
  // for CHELPG, ends the summary there.
  if (at_ == At::Contrl || at_ == At::Charges || (at_ == At::Cards && !chelpg_)) return out_;
  const std::optional<double> energy = energy_.result();
  if (!energy) return out_;
  const double e = *energy;
  return out_ +
         textio::fmt("(A16,F20.10,A9)",
                     {std::string_view(" TOTAL ENERGY = "), e, std::string_view(" HARTREES")}) +
         "\n" + textio::fmt("(11X,F20.5,A7)", {e * 2625.4998, std::string_view(" kJ/mol")}) +
         "\n";
}

namespace {

//  C           6.0  -0.2292900177  -1.3927230046   0.0000000000
// Reads the block of 61-character records from `i`; false when a coordinate cannot be read.
bool punch_block(const Lines& l, size_t i, PunchLoad& p) {
  p.labels.clear();
  p.xyz.clear();
  for (; i < l.size() && textio::trimmed_length(l[i]) == 61; ++i) {
    if (p.labels.size() == static_cast<size_t>(max_atoms)) {
      p.problem = "The punch file's geometry has more than " + std::to_string(max_atoms) +
                  " atoms; at most " + std::to_string(max_atoms) + " can be read.";
      return false;
    }
    float c[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      std::string item;
      const numbers::Got got = numbers::field_finite(l[i], 17 + 15 * k, 15, 10, c[k], item);
      if (got == numbers::Got::NotFinite)
        p.problem = "The punch file's line " + std::to_string(i + 1) + ": " +
                    numbers::not_finite("coordinate", item) + "; no geometry is loaded.";
      if (got != numbers::Got::Ok) return false;
    }
    const float x = c[0], y = c[1], z = c[2];
    p.labels.push_back(make_label(std::string(textio::field(l[i], 2, 4))));
    p.xyz.push_back({x, y, z});
  }
  return !p.labels.empty();
}

}  // namespace

PunchLoad punch_load(const Lines& l) {
  PunchLoad p;
  int count = 0;
  size_t last = none, marker = none;
  for (size_t i = 0; i < l.size(); ++i) {
    if (begins(l[i], "----- RESULTS FROM SUCCESSFUL")) {
      marker = i;
      break;
    }
    if (begins(l[i], " COORDINATES OF")) ++count, last = i;
  }
  if (marker != none && punch_block(l, marker + 5, p)) {
    p.kind = PunchLoad::Kind::Final;
    return p;
  }
  if (!p.problem.empty()) {
    p.kind = PunchLoad::Kind::Unreadable;
    return p;
  }
  if (last == none) {
    p.kind = PunchLoad::Kind::None;
    p.labels.clear();
    p.xyz.clear();
    return p;
  }
  p.cycles = count;
  p.kind = punch_block(l, last + 3, p) ? PunchLoad::Kind::Cycles : PunchLoad::Kind::Unreadable;
  if (p.kind == PunchLoad::Kind::Unreadable) p.labels.clear(), p.xyz.clear();
  return p;
}

std::string punch_message(const PunchLoad& p) {
  switch (p.kind) {
  case PunchLoad::Kind::Final: return "Equilibrium Geometry Loaded from PUNCH";
  case PunchLoad::Kind::Cycles:
    return "Geometry Loaded from PUNCH after " + std::to_string(p.cycles) + " cycles";
  case PunchLoad::Kind::None: return "No geometry found in the PUNCH file";
  case PunchLoad::Kind::Unreadable: return p.problem;
  }
  return {};
}

}  // namespace firefly
