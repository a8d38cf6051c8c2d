#include "queues/lumbrik/scan.h"

#include "platform/textio/textio.h"

#include <algorithm>
#include <cctype>

namespace lumbrik {

namespace {

using firefly::begins;
using firefly::Lines;
constexpr size_t none = static_cast<size_t>(-1);
constexpr std::string_view card = " INPUT CARD>";
constexpr std::string_view mopac_charges = "                    MOPAC CHARGES";
constexpr std::string_view mulliken = "          TOTAL MULLIKEN";
constexpr std::string_view chelpg_radii = " BRENEMAN (CHELPG) RADII";
constexpr std::string_view net_charges = " NET CHARGES:";

// `word` starts within the first `columns` columns of the line.
bool starts_within(std::string_view line, std::string_view word, size_t columns) {
  const size_t p = line.find(word);
  return p != std::string_view::npos && p < columns;
}

size_t find_last(const Lines& l, std::string_view head, size_t before = none) {
  size_t last = none;
  for (size_t i = 0; i < l.size() && i < before; ++i)
    if (begins(l[i], head)) last = i;
  return last;
}

size_t find_from(const Lines& l, size_t from, std::string_view head) {
  for (size_t i = from; i < l.size(); ++i)
    if (begins(l[i], head)) return i;
  return none;
}

std::string upper79(std::string_view line) {
  std::string s(line);
  for (size_t i = 0; i < s.size() && i < 79; ++i)
    s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
  return s;
}

}  // namespace

Scan scan_listing(const Lines& l, const std::string& job, queues::JobAtoms& atoms) {
  Scan s;
  // The input cards, from " $CONTRL" to " $DATA"; Firefly echoes at most 50 of them, so the
  // copy also ends at the first line that is no card.
  size_t i = find_from(l, 0, " INPUT CARD> $CONTRL");
  if (i == none) {
    s.cut = "The listing holds no input cards";
    return s;
  }
  s.aimpac = starts_within(l[i], "AIMPAC=1", 73);
  bool chelpg = false;
  size_t last_card = i;
  for (; i < l.size() && begins(l[i], card); ++i) {
    if (starts_within(l[i], "RAMAN", 65)) {
      s.raman = true;
      return s;
    }
    s.cards.emplace_back(firefly::trimmed(l[i]));
    if (starts_within(l[i], "CHELPG", 65)) chelpg = true;
    last_card = i;
    if (begins(l[i], " INPUT CARD> $DATA")) break;
  }

  // The charges table: the first kind met after the cards, or CHELPG when the cards ask.
  int kind = chelpg ? 4 : 0;
  for (size_t k = last_card; kind == 0 && k < l.size(); ++k) {
    if (begins(l[k], net_charges)) {
      kind = 1;
      i = k + 4;
    } else if (begins(l[k], mopac_charges)) {
      kind = 2;
    } else if (begins(l[k], mulliken)) {
      kind = 3;
    }
  }
  const std::string head = "#Firefly " + job;
  int blanked = 0, sym_col = 0;
  std::string header;
  switch (kind) {
  case 0: s.cut = "The listing holds no charges table"; return s;
  case 1: blanked = 15, sym_col = 0, header = head + " Net atom charges"; break;
  case 2:
    i = find_last(l, mopac_charges) + 3, blanked = 23, sym_col = 22;
    header = head + " Mopac atom charges";
    break;
  case 3:
    i = find_last(l, mulliken) + 2, blanked = 28, sym_col = 7;
    header = head + " Mulliken atom charges";
    break;
  default: {
    const size_t radii = find_last(l, chelpg_radii);
    const size_t net = radii == none ? none : find_from(l, radii, net_charges);
    if (net == none) {
      s.cut = "The listing holds no CHELPG charges";
      return s;
    }
    i = net + 4, blanked = 6, sym_col = 2;
    header = head + " Chelpg atom charges";
  }
  }
  std::string log = header + "\n";
  for (const queues::JobAtom& a : atoms.atoms) {
    if (i >= l.size()) {
      s.cut = "The listing ends inside the charges table";
      return s;
    }
    const std::string_view line = l[i++];
    const std::string sym = sym_col ? std::string(textio::field(line, sym_col, 2)) : a.label.substr(0, 2);
    float q = 0;
    const std::string_view rest =
        line.size() > static_cast<size_t>(blanked) ? line.substr(static_cast<size_t>(blanked)) : "";
    if (textio::list_read(rest, {&q}) != textio::Rd::Ok) {
      s.cut = "The charges table is short of atoms";
      return s;
    }
    log += textio::fmt("(A2,F16.4)", {std::string_view(sym), q}) + "\n";
  }
  s.charges = log;

  // The run type and the located geometry.
  size_t eq = none;
  for (size_t k = 0; k < l.size(); ++k) {
    const std::string u = upper79(l[k]);
    if (begins(u, card) && u.find("OPTIMIZE", 12) != std::string::npos) s.optimize = true;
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
    std::string elf = textio::fmt("(I4)", {static_cast<int>(atoms.atoms.size())}) + "\n";
    for (queues::JobAtom& a : atoms.atoms) {
      float charge = 0, x = 0, y = 0, z = 0;
      if (k >= l.size() ||
          textio::list_read(l[k].size() > 3 ? l[k].substr(3) : "", {&charge, &x, &y, &z}) !=
              textio::Rd::Ok) {
        s.cut = "The listing ends inside the located geometry";
        return s;
      }
      ++k;
      a.x = x, a.y = y, a.z = z;
      elf += textio::list_write({x, y, z}) + "\n";
    }
    if (s.aimpac) s.elf = elf;
    s.located_log.push_back(" Structure Updated");
  }

  const size_t e = find_from(l, 0, "          TOTAL ENERGY");
  double energy = 0;
  if (e == none || textio::read_fmt(l[e], "(29X,F20.10)", {&energy}) != textio::Rd::Ok) {
    s.cut = "The listing holds no total energy";
    return s;
  }
  s.energy = energy;
  return s;
}

}  // namespace lumbrik
