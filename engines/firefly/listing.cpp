#include "engines/firefly/listing.h"

#include "engines/firefly/run.h"
#include "platform/textio/textio.h"

#include <cctype>

namespace firefly {

namespace {

constexpr std::string_view card = " INPUT CARD>";
constexpr std::string_view net_charges = " NET CHARGES:";
constexpr std::string_view mopac_charges = "                    MOPAC CHARGES";
constexpr std::string_view mulliken = "          TOTAL MULLIKEN";
constexpr std::string_view chelpg_radii = " BRENEMAN (CHELPG) RADII";
constexpr std::string_view all_atoms = " COORDINATES OF ALL ATOMS";
constexpr size_t none = static_cast<size_t>(-1);

std::string free_text(std::string_view text) { return " " + std::string(trimmed(text)); }

size_t find_from(const Lines& l, size_t from, std::string_view head) {
  for (size_t i = from; i < l.size(); ++i)
    if (begins(l[i], head)) return i;
  return none;
}

// The input cards from " INPUT CARD> $CONTRL" at `i` up to and including " INPUT CARD> $DATA".
// Firefly echoes only the first 50 cards, so the copy also ends at the first line that is no
// card. Returns the index after the last card copied.
size_t card_lines(const Lines& l, size_t i, std::vector<std::string>& out, bool* chelpg) {
  for (; i < l.size() && begins(l[i], card); ++i) {
    out.emplace_back(trimmed(l[i]));
    if (chelpg && l[i].substr(0, 70).find("CHELPG") != std::string_view::npos) *chelpg = true;
    if (card_begins(l[i], "$DATA")) return i + 1;
  }
  return i;
}

//                       1          2          3          4          5
//                   -11.0393   -11.0392   -11.0289   -11.0288   -11.0288
//                      BU         AG         BU         AG         BU
//     1  C   1  S  -0.701330   0.701451   0.009339   0.013714  -0.010573
// False when the listing ends first; `table` stays empty when the blocks end early, cannot be
// read or the basis is larger than the table's 500 entries.
bool orbital_table(const Lines& l, int multiplicity, std::vector<std::string>& table) {
  int basis = 0, occupied = 0;
  size_t i = 0;
  for (;; ++i) {
    if (i >= l.size()) return false;
    if (begins(l[i], " TOTAL NUMBER OF BASIS FUNCTIONS"))
      textio::read_fmt(l[i], "(38X,I5)", {&basis});
    if (begins(l[i], " NUMBER OF OCCUPIED ORBITALS (ALPHA)")) {
      textio::read_fmt(l[i], "(38X,I5)", {&occupied});
      break;
    }
  }
  for (;; ++i) {
    if (i >= l.size()) return false;
    if (textio::field(l[i], 11, 12) == "EIGENVECTORS") break;
  }
  constexpr int max_orbitals = 500;
  if (basis > max_orbitals) return true;
  std::vector<float> ev;
  size_t p = i + 2;  // after the heading and its dashes
  while (static_cast<int>(ev.size()) < basis) {
    p += 2;  // a blank line and the orbital numbers
    if (p >= l.size()) return false;
    const std::string_view values = l[p++];
    if (textio::field(values, 26, 17) == "TIMING STATISTICS") return true;
    const int n = (textio::trimmed_length(values) - 15) / 11;
    if (n < 1 || n > 5) return true;
    float v[5] = {};
    const textio::Target t[5] = {&v[0], &v[1], &v[2], &v[3], &v[4]};
    if (textio::read_fmt(values, "(15X,5F11.4)",
                         std::span<const textio::Target>(t, static_cast<size_t>(n))) !=
        textio::Rd::Ok)
      return true;
    for (int k = 0; k < n; ++k) ev.push_back(v[k] * 27.211395f);
    p += 1 + static_cast<size_t>(basis);  // the symmetry line and the coefficient rows
    if (p > l.size()) return false;
  }
  if (multiplicity >= 2) {
    table.push_back(textio::list_write({std::string_view("Only alpha orbitals have been used")}));
    table.push_back(textio::list_write({std::string_view("you may need to check the HOMO no.")}));
  }
  table.emplace_back("     M.O.    Energy(eV)");
  for (int k = basis; k >= 1; --k) {
    std::string r = textio::fmt("(I8,F12.5)", {k, ev[static_cast<size_t>(k - 1)]});
    if (k == occupied + 1) r += " L.U.M.O";
    if (k == occupied) r += " H.O.M.O";
    table.push_back(r);
  }
  return true;
}

}  // namespace

bool card_begins(std::string_view line, std::string_view group) {
  if (!begins(line, card) || line.size() < card.size() + 1 + group.size() || line[card.size()] != ' ')
    return false;
  const std::string_view g = line.substr(card.size() + 1, group.size());
  for (size_t k = 0; k < g.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(g[k])) != group[k]) return false;
  return true;
}

ListingCharges listing_charges(const Lines& l, std::span<const Label> labels,
                               std::string_view job, bool chelpg) {
  ChargesSearch search(labels, job, chelpg);
  for (std::string_view line : l) search.line(line);
  return search.result();
}

ChargesSearch::ChargesSearch(std::span<const Label> labels, std::string_view job, bool chelpg)
    : labels_(labels), job_(job), chelpg_(chelpg) {}

void ChargesSearch::line(std::string_view line) {
  const size_t i = lines_++;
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
  } else if (rows_) {
    if (++after_ >= offset_ && more_) more_ = rows_->row(line);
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

ListingRead read_listing(const Lines& l, const ListingInput& in) {
  ListingRead r;
  r.run_pending = in.run_pending;
  r.natoms = static_cast<int>(in.labels.size());
  r.labels = in.labels;
  r.log.push_back(free_text("Firefly run for " + in.job));
  r.summary = lst_summary(l, in.job);

  // First pass: the input cards before the first charges table that counts, and that table.
  const ListingCharges charges = listing_charges(l, in.labels, in.job, in.chelpg);
  bool cards = false;
  for (size_t i = 0; i < charges.at && i < l.size(); ++i) {
    if (card_begins(l[i], "$CONTRL")) {
      cards = true;
      r.run_pending = true;
      card_lines(l, i, r.log, nullptr);
      break;
    }
  }
  if (!charges.table) return r;
  r.charges_kind = charges.kind;
  r.charges = charges.table;

  // Second pass: the atom count of an empty model and the equilibrium line.
  size_t i = 0;
  for (;; ++i) {
    if (i >= l.size()) return r;
    const std::string_view line = l[i];
    if (!cards && card_begins(line, "$CONTRL")) {
      cards = true;
      r.run_pending = true;
      for (size_t k = i; k < i + 3 && k < l.size(); ++k) r.log.push_back(free_text(l[k]));
    }
    if (r.natoms == 0 && begins(line, " TOTAL NUMBER OF ATOMS")) {
      int n = 0;
      textio::read_fmt(line, "(38X,I5)", {&n});
      if (n > max_atoms) {
        r.problem = "The listing holds " + std::to_string(n) + " atoms; at most " +
                    std::to_string(max_atoms) + " can be read.";
        return r;
      }
      if (n > 0) {
        r.natoms = n;
        r.labels.assign(static_cast<size_t>(n), make_label(""));
      }
    }
    // The marker begins within the first 25 columns.
    constexpr std::string_view marker = "EQUILIBRIUM GEOMETRY LOCATED";
    if (line.size() >= marker.size() &&
        line.substr(0, 24 + marker.size()).find(marker) != std::string_view::npos) {
      r.log.push_back(free_text(textio::field(line, 2, 40)));
      break;
    }
  }
  i = find_from(l, i, all_atoms);
  if (i == none) return r;
  i += 3;
  std::string elf;
  if (in.wfn) elf = textio::fmt("(I4)", {r.natoms}) + "\n";
  //  C           6.0   0.2292900177   1.3927230046   0.0000000000
  for (int a = 0; a < r.natoms; ++a, ++i) {
    if (i >= l.size()) return r;
    const std::string_view line = l[i];
    float charge = 0, x = 0, y = 0, z = 0;
    if (textio::list_read(line.size() > 3 ? line.substr(3) : "", {&charge, &x, &y, &z}) !=
        textio::Rd::Ok)
      break;
    if (in.loaded_from_listing)
      r.labels[static_cast<size_t>(a)] = make_label(std::string(textio::field(line, 2, 2)));
    r.xyz.push_back({x, y, z});
    if (in.wfn) elf += textio::list_write({x, y, z}) + "\n";
  }
  if (in.wfn) r.elf = elf;

  std::vector<std::string> table;
  if (!orbital_table(l, in.multiplicity, table)) return r;
  r.log.insert(r.log.end(), table.begin(), table.end());

  // The energy of the last geometry, as the queue runner logs it.
  const std::optional<double> energy = final_energy(l);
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

std::string lst_summary(const Lines& l, std::string_view job) {
  Summary summary(job);
  for (std::string_view line : l) summary.line(line);
  return summary.text();
}

Summary::Summary(std::string_view job) : out_(free_text(job) + "\n") {}

void Summary::line(std::string_view line) {
  energy_.line(line);
  switch (at_) {
  case At::Contrl:
    if (!card_begins(line, "$CONTRL")) return;
    at_ = At::Cards;
    [[fallthrough]];
  case At::Cards:
    if (begins(line, card)) {
      out_ += free_text(trimmed(line)) + "\n";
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
    // Firefly 8 prints the equilibrium line with blanks where older versions put "1".
    if ((begins(line, "1") || begins(line, " ")) &&
        line.substr(1, 39) == "     ***** EQUILIBRIUM GEOMETRY LOCATED") {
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
  for (; i < l.size() && trimmed(l[i]).size() == 61; ++i) {
    if (p.labels.size() == static_cast<size_t>(max_atoms)) {
      p.problem = "The punch file's geometry has more than " + std::to_string(max_atoms) +
                  " atoms; at most " + std::to_string(max_atoms) + " can be read.";
      return false;
    }
    float x = 0, y = 0, z = 0;
    if (textio::read_fmt(l[i], "(16X,3F15.10)", {&x, &y, &z}) != textio::Rd::Ok) return false;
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
