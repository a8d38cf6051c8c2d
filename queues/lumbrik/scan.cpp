#include "queues/lumbrik/scan.h"

#include "engines/firefly/listing.h"
#include "engines/firefly/run.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/textio/textio.h"
#include "queues/common/queue_runner.h"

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

size_t find_from(const Lines& l, size_t from, std::string_view head) {
  for (size_t i = from; i < l.size(); ++i)
    if (begins(l[i], head)) return i;
  return none;
}

// The line with its first 79 columns upper-cased, the rest as it is.
std::string upper79(std::string_view line) {
  const std::string_view head = line.substr(0, 79);
  return upper_case(head) + std::string(line.substr(head.size()));
}

}  // namespace

Scan scan_listing(const Lines& l, const std::string& job) {
  Scan s;
  // The input cards, from " $CONTRL" to " $DATA", as typed; Firefly echoes at most 50 of them,
  // so the copy also ends at the first line that is no card. A listing without them goes on.
  size_t i = 0;
  while (i < l.size() && !firefly::card_begins(l[i], "$CONTRL")) ++i;
  bool chelpg = false;
  if (i < l.size()) {
    s.aimpac = starts_within(upper79(l[i]), "AIMPAC=1", 73);
    for (; i < l.size() && begins(l[i], " INPUT CARD>"); ++i) {
      const std::string u = upper79(l[i]);
      if (starts_within(u, "RAMAN", 65)) {
        s.raman = true;
        return s;
      }
      s.cards.push_back(trim_end(l[i]));
      if (starts_within(u, "CHELPG", 65)) chelpg = true;
      if (firefly::card_begins(l[i], "$DATA")) break;
    }
  }

  // The charges table, read as the Firefly mode's Update reads it.
  std::vector<Label> labels;
  for (int a = 1; a <= srot.NATOMS; ++a) labels.push_back(srot.LABEL[a]);
  const firefly::ListingCharges c = firefly::listing_charges(l, labels, job, chelpg);
  if (c.kind == 0) {
    s.cut = chelpg ? "The listing holds no CHELPG charges" : "The listing holds no charges table";
    return s;
  }
  if (!c.table || c.table->rows < labels.size()) {
    s.cut = "The listing ends inside the charges table";
    return s;
  }
  s.charges = c.table->log;

  // The run type and the located geometry.
  size_t eq = none;
  for (size_t k = 0; k < l.size(); ++k) {
    const std::string u = upper79(l[k]);
    if (begins(u, " INPUT CARD>") && u.find("OPTIMIZE", 12) != std::string::npos) s.optimize = true;
    if (starts_within(u, "EQUILIBRIUM GEOMETRY LOCATED", 25)) {
      eq = k;
      break;
    }
  }
  if (eq != none) {
    s.located = true;
    s.located_log.push_back(queues::free_text(textio::field(l[eq], 2, 40)));
    size_t k = find_from(l, eq, " COORDINATES OF ALL ATOMS");
    if (k == none) {
      s.cut = "The listing ends before the located geometry";
      return s;
    }
    k += 3;
    std::string elf = textio::fmt("(I4)", {srot.NATOMS}) + "\n";
    for (int a = 1; a <= srot.NATOMS; ++a, ++k) {
      float charge = 0, x = 0, y = 0, z = 0;
      if (k >= l.size() ||
          textio::list_read(l[k].size() > 3 ? l[k].substr(3) : "", {&charge, &x, &y, &z}) !=
              textio::Rd::Ok) {
        s.cut = "The listing ends inside the located geometry";
        return s;
      }
      srot.REC(a, rec_col::x) = x;
      srot.REC(a, rec_col::y) = y;
      srot.REC(a, rec_col::z) = z;
      elf += textio::list_write({x, y, z}) + "\n";
    }
    if (s.aimpac) s.elf = elf;
    s.located_log.push_back(" Structure Updated");
  }

  s.energy = firefly::final_energy(l);
  if (!s.energy) {
    s.cut = "The listing holds no energy";
  } else if (*s.energy == 0.0) {
    // Firefly prints an energy of 0 after " SCF IS UNCONVERGED, TOO MANY ITERATIONS".
    for (std::string_view line : l)
      if (begins(line, " SCF IS UNCONVERGED")) s.cut = "The SCF did not converge: the listing's energy is 0";
  }
  return s;
}

}  // namespace lumbrik
