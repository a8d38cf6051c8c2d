#include "queues/lumbrik/scan.h"

#include "engines/firefly/listing.h"
#include "engines/firefly/run.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "queues/common/queue_runner.h"

#include <array>
#include <cctype>

namespace lumbrik {

namespace {

using firefly::begins;
using firefly::Lines;
constexpr size_t none = static_cast<size_t>(-1);

// `word` starts within the first `columns` columns of the line.
bool starts_within(std::string_view line, std::string_view word, size_t columns) {
  const size_t p = line.find(word);
  return p != std::string_view::npos && p < columns;
}

std::string upper79(std::string_view line) {
  const std::string_view head = line.substr(0, 79);
  return upper_case(head) + std::string(line.substr(head.size()));
}

std::vector<Label> model_labels() {
  std::vector<Label> labels;
  for (int a = 1; a <= srot.NATOMS; ++a) labels.push_back(srot.LABEL[a]);
  return labels;
}

// The scan's passes in one, line by line; what it found is settled in finish(), in the order
// of the checks: the input cards (a RAMAN card ends the scan), the charges table, the located
// geometry, the energy.
class Scanner {
public:
  explicit Scanner(const std::string& job)
      : labels_(model_labels()),
        charges_{firefly::ChargesSearch(labels_, job, false),
                 firefly::ChargesSearch(labels_, job, true)},
        summary_(job), modes_(srot.NATOMS, false) {}
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;
  bool raman() const { return s_.raman; }  // nothing after a RAMAN card counts

  void line(std::string_view line) {
    ++n_;
    if (s_.raman) return;
    if (cards_ != At::After) {
      cards(line);
      if (s_.raman) return;
    }
    // Once the cards are read, whether CHELPG was asked for is settled: one search is enough.
    if (cards_ == At::After)
      charges_[chelpg_ ? 1 : 0].line(line);
    else
      for (firefly::ChargesSearch& c : charges_) c.line(line);
    // Only a card line can ask to optimise, and only a line that may hold the marker within its
    // first 25 columns can be the equilibrium line: most lines go no further than this.
    if (located_ == At::In ||
        (located_ == At::Before && (card_line(line) || firefly::may_be_equilibrium(line))))
      located(line);
    summary_.line(line);
    modes_.line(line);
    if (begins(line, " SCF IS UNCONVERGED")) unconverged_ = true;
    if (!count_ && begins(line, " TOTAL NUMBER OF ATOMS"))
      if (const std::optional<int> n = firefly::total_atoms(line); n && *n != srot.NATOMS)
        count_ = firefly::other_atoms(n_, "the listing", static_cast<size_t>(*n), srot.NATOMS);
  }

  Scan finish();

private:
  // The input cards, from " $CONTRL" to " $DATA", as typed; Firefly echoes at most 50 of them,
  // so the copy also ends at the first line that is no card. A listing without them goes on.
  void cards(std::string_view line) {
    switch (cards_) {
    case At::Before:
      if (!firefly::card_begins(line, "$CONTRL")) return;
      s_.aimpac = starts_within(upper79(line), "AIMPAC=1", 73);
      cards_ = At::In;
      [[fallthrough]];
    case At::In: {
      if (!begins(line, " INPUT CARD>")) {
        cards_ = At::After;
        return;
      }
      const std::string u = upper79(line);
      if (starts_within(u, "RAMAN", 65)) {
        s_.raman = true;
        return;
      }
      s_.cards.emplace_back(trim_end_view(line));
      if (starts_within(u, "CHELPG", 65)) chelpg_ = true;
      if (firefly::card_begins(line, "$DATA")) cards_ = At::After;
      return;
    }
    case At::After: return;
    }
  }

  // The run type and the located geometry: " COORDINATES OF ALL ATOMS" from the equilibrium
  // line on, its rows three lines after it. Before that line only card lines and lines that
  // may be it come here.
  void located(std::string_view line) {
    switch (located_) {
    case At::Before: {
      const std::string u = upper79(line);
      if (begins(u, " INPUT CARD>") && u.find("OPTIMIZE", 12) != std::string::npos) optimize_ = true;
      if (!starts_within(u, "EQUILIBRIUM GEOMETRY LOCATED", 25)) return;
      eq_ = line;
      located_ = At::In;
      [[fallthrough]];
    }
    case At::In:
      if (!rows_.line(line, n_)) located_ = At::After;
      return;
    case At::After: return;
    }
  }

  // The line begins with " INPUT CARD>" in any case.
  static bool card_line(std::string_view line) {
    constexpr std::string_view card = " INPUT CARD>";
    if (line.size() < card.size() || line[0] != ' ') return false;
    // No ASCII character but i upper-cases to I: most lines end here without a locale call.
    const unsigned char c = static_cast<unsigned char>(line[1]);
    if (c < 0x80 && c != 'I' && c != 'i') return false;
    for (size_t k = 0; k < card.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(line[k])) != card[k]) return false;
    return true;
  }

  enum class At { Before, In, After };
  Scan s_;
  std::vector<Label> labels_;
  firefly::ChargesSearch charges_[2];  // without and with CHELPG asked for
  firefly::Summary summary_;
  firefly::ModesRead modes_;
  At cards_ = At::Before, located_ = At::Before;
  bool chelpg_ = false, optimize_ = false, unconverged_ = false;
  std::optional<std::string> eq_;  // the equilibrium line
  firefly::LocatedRows rows_;      // the located geometry after it
  size_t n_ = 0;                   // lines read
  numbers::Refusal count_;         // the listing's atom count is not the job's
};

Scan Scanner::finish() {
  Scan s = std::move(s_);
  if (s.raman) return s;
  s.summary = summary_.text();
  s.vib = modes_.result();
  const firefly::ListingCharges c = charges_[chelpg_ ? 1 : 0].result();
  // The first value refused, by its line, refuses the listing: nothing of it is taken.
  const auto refuse = [&](const numbers::Refusal& f) {
    if (f && (!s.refused || f.line < s.refused.line)) s.refused = f;
  };
  refuse(count_);
  if (c.table) refuse(c.table->refused);
  if (eq_) refuse(rows_.refused), refuse(rows_.count(srot.NATOMS));
  refuse(summary_.energy().refused());
  refuse(s.vib.refused);
  if (s.refused) return s;
  if (c.kind == 0) {
    s.cut = chelpg_ ? "The listing holds no CHELPG charges" : "The listing holds no charges table";
    return s;
  }
  if (!c.table || c.table->rows < labels_.size()) {
    s.cut = "The listing ends inside the charges table";
    return s;
  }
  s.charges = c.table->log;

  s.optimize = optimize_;
  if (eq_) {
    s.located = true;
    s.located_log.push_back(queues::free_text(textio::field(*eq_, 2, 40)));
    if (!rows_.titled) {
      s.cut = "The listing ends before the located geometry";
      return s;
    }
    if (!rows_.ended) {
      s.cut = "The listing ends inside the located geometry";
      return s;
    }
    std::string elf = textio::fmt("(I4)", {srot.NATOMS}) + "\n";
    for (int a = 1; a <= srot.NATOMS; ++a) {
      const auto [x, y, z] = rows_.xyz[static_cast<size_t>(a - 1)];
      srot.REC(a, rec_col::x) = x;
      srot.REC(a, rec_col::y) = y;
      srot.REC(a, rec_col::z) = z;
      elf += textio::list_write({x, y, z}) + "\n";
    }
    if (s.aimpac) s.elf = elf;
  }

  s.energy = summary_.energy().result();
  if (!s.energy) {
    s.cut = "The listing holds no energy";
  } else if (*s.energy == 0.0 && unconverged_) {
    // Firefly prints an energy of 0 after " SCF IS UNCONVERGED, TOO MANY ITERATIONS".
    s.cut = "The SCF did not converge: the listing's energy is 0";
  }
  return s;
}

}  // namespace

Scan scan_listing(const Lines& l, const std::string& job) {
  Scanner scanner(job);
  for (std::string_view line : l) scanner.line(line);
  return scanner.finish();
}

bool scan_listing(const std::string& path, const std::string& job, Scan& scan) {
  host::LineSource in(path);
  if (!in.is_open()) return false;
  Scanner scanner(job);
  for (std::string_view line; !scanner.raman() && in.next(line);) scanner.line(line);
  if (in.failed()) return false;
  scan = scanner.finish();
  return true;
}

}  // namespace lumbrik
