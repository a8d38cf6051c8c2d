/*
 * Turns the undefined-parameter messages of a listing into key-file lines. scan_undefined holds
 * the listing in memory, finds the table headings and hands each table's rows to records_of, which
 * reads them by fixed columns and drops duplicates through dedupe_restraints. repair_lines then
 * walks the tables in order, measures bonds and angles, lets the caller's function change the
 * offered numbers and formats one line per record. Scanning leaves the model alone, but repairing
 * reads the global srot and sdevic and overwrites the picks in gvari, so the listing's structure
 * has to be in the model by then.
 */
#include "engines/tinker/undefined.h"

#include "engines/tinker/log.h"
#include "model/geometry.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <utility>

namespace tinker {

// n arrives packed and leaves as a plain count: 32 means three bond records, and if two of them
// match it comes back as 2. Only classes are compared, so the first of several equal records keeps
// its atom numbers and stands for the rest.
void dedupe_restraints(Restraints& r, int& n) {
  const int count = n / 10, code = n % 10;
  // The count is checked before any indexing because it bounds the loops over the fixed array.
  if (code < 2 || code > 4 || count < 0 || count > max_restraints) return;
  // Classes of record i are r[i][4..7].
  auto cls = [&](int i, int c) -> int& { return r[static_cast<size_t>(i)][static_cast<size_t>(3 + c)]; };
  // A term reads the same from either end, so each record is first turned to one direction;
  // otherwise 5-1 and 1-5 would not compare equal. An angle swaps only its ends, the middle class
  // being its apex. A torsion is reversed whole: 3-1-2-1 becomes 1-2-1-3.
  for (int i = 0; i < count; ++i) {
    if (code == 2 && cls(i, 1) > cls(i, 2)) std::swap(cls(i, 1), cls(i, 2));
    if (code == 3 && cls(i, 1) > cls(i, 3)) std::swap(cls(i, 1), cls(i, 3));
    if (code == 4 && cls(i, 4) < cls(i, 1)) {
      std::swap(cls(i, 1), cls(i, 4));
      std::swap(cls(i, 2), cls(i, 3));
    }
  }
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      // A first class of 0 marks a record already cleared as a duplicate.
      if (cls(j, 1) == 0 || cls(j, 1) != cls(i, 1)) continue;
      bool same = true;
      for (int c = 2; c <= code; ++c) same = same && cls(j, c) == cls(i, c);
      if (!same) continue;
      for (int c = 1; c <= code; ++c) cls(j, c) = 0;
    }
  int left = count;
  for (int i = 0; i < left;) {
    // After a removal i stays put, because the next record has just moved into its place;
    // advancing would skip the second of two adjacent cleared records. A row that itself gave 0
    // for both classes is dropped as well.
    if (cls(i, 1) == 0 && cls(i, 2) == 0) {
      for (int j = i; j + 1 < left; ++j) r[static_cast<size_t>(j)] = r[static_cast<size_t>(j + 1)];
      --left;
    } else {
      ++i;
    }
  }
  n = left;
}

namespace {

// A line shorter than the word compares unequal, so callers need no length check.
bool begins(std::string_view line, std::string_view word) {
  return line.compare(0, word.size(), word) == 0;
}

int kind_of(std::string_view row, std::string_view word) {
  if (begins(row, word)) return 1;
  if (begins(row, "4-Ri")) return 2;
  if (begins(row, "5-Ri")) return 3;
  return 0;
}

// A bond row has its atoms in columns 13-17 and 23-27 and its classes in 39-43 and 44-48, counted
// after the banner shift. Each further atom field takes ten columns and pushes the classes right
// by as much.
constexpr const char* bond_row = "(12X,I5,5X,I5,11X,2I5)";
constexpr const char* angle_row = "(12X,I5,5X,I5,5X,I5,11X,3I5)";
constexpr const char* four_row = "(12X,I5,5X,I5,5X,I5,5X,I5,11X,4I5)";

bool read_row(std::string_view line, Term t, Restraint& r) {
  // Bonds and angles fill only part of the record, and the entries they leave must be 0.
  r = {};
  switch (t) {
  case Term::bond:
    return textio::read_fmt(line, bond_row, {&r[0], &r[1], &r[4], &r[5]}) == textio::Rd::Ok;
  case Term::angle:
    return textio::read_fmt(line, angle_row, {&r[0], &r[1], &r[2], &r[4], &r[5], &r[6]}) ==
           textio::Rd::Ok;
  default:
    return textio::read_fmt(line, four_row,
                            {&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7]}) ==
           textio::Rd::Ok;
  }
}

// Rows of one table into the 20 records (later rows all into the last), then deduplicated.
std::vector<Restraint> records_of(const std::vector<std::string>& rows, Term t) {
  Restraints list{};
  int count = 0;
  for (const std::string& row : rows) {
    Restraint r;
    if (!read_row(row, t, r)) continue;
    // From the twentieth readable row on, each overwrites the last slot: of 23 rows, 1 to 19 are
    // kept and row 23 takes the twentieth place.
    list[static_cast<size_t>(std::min(count, max_restraints - 1))] = r;
    count = std::min(count + 1, max_restraints);
  }
  // Four angles are packed as 43. An out-of-plane table has code 0 and passes n = 1, which
  // dedupe_restraints takes as no records of code 1 and leaves alone; n then becomes 1 or 0 by
  // whether the row was read.
  const int code = t == Term::bond ? 2 : t == Term::angle ? 3 : t == Term::torsion ? 4 : 0;
  int n = code ? 10 * count + code : 1;
  dedupe_restraints(list, n);
  if (!code) n = std::min(count, 1);
  return {list.begin(), list.begin() + n};
}

}  // namespace

UndefinedScan scan_undefined(std::istream& listing) {
  UndefinedScan scan;
  std::vector<std::string> lines;
  for (std::string line; std::getline(listing, line);) lines.push_back(line);
  if (lines.size() < 5) return scan;
  // The fifth line decides for the whole listing how next shifts its lines.
  const bool banner = begins(lines[4], " #");
  size_t at = 0;
  auto next = [&](std::string& out) {
    if (at >= lines.size()) return false;
    out = shifted(lines[at++], banner);
    return true;
  };
  std::string line, row;
  while (next(line)) {
    if (!begins(line, "Undefined")) continue;
    // Tables found before this line stay in the result.
    if (begins(line, "Undefined Atom")) {
      scan.undefined_atom = true;
      return scan;
    }
    // A heading that matches none of the three counts as a bond table, but its row must still pass
    // kind_of below.
    const Term t = begins(line, "Undefined Angle Bending P")   ? Term::angle
                   : begins(line, "Undefined Out-of-Plane Be") ? Term::opbend
                   : begins(line, "Undefined Torsional Param") ? Term::torsion
                                                               : Term::bond;
    // Three lines after the heading are passed over; the fourth stays in row as the first table
    // row.
    for (int k = 0; k < 4; ++k)
      if (!next(row)) return scan;
    const int kind = t == Term::bond     ? kind_of(row, "Bond")
                     : t == Term::angle  ? kind_of(row, "Angl")
                     : t == Term::opbend ? (begins(row, "Angle-OP") ? 1 : 0)
                                         : kind_of(row, "Tors");
    // The search goes on after this row, without looking again at the lines just passed. For
    // torsions it ends.
    if (kind == 0) {
      if (t == Term::torsion) return scan;
      continue;
    }
    std::vector<std::string> rows = {row};
    bool ended = false;
    if (t != Term::opbend) {
      for (;;) {
        if (!next(line)) {
          ended = true;
          break;
        }
        // Angle rows go on while their first four columns hold text; bond and torsion rows must
        // repeat the word.
        const bool more = t == Term::angle ? textio::trimmed_length(line.substr(0, 4)) > 0
                                           : begins(line, t == Term::bond ? "Bond" : "Tors");
        if (!more) {
          // It may be the next heading, which the outer loop would otherwise miss.
          --at;  // the line after the table is looked at again
          break;
        }
        rows.push_back(line);
      }
    }
    scan.tables.push_back({t, kind, records_of(rows, t)});
    if (ended || t == Term::torsion) return scan;
  }
  return scan;
}

namespace {

// Clamping keeps the index inside the three names for any kind.
const char* prefix(const char* const (&names)[3], int kind) {
  return names[std::clamp(kind, 1, 3) - 1];
}

}  // namespace

// The force constant is printed before the length, the reverse of the value and force pair in
// repair_lines.
std::string bond_line(int kind, int type1, int type2, float force, float length) {
  static const char* const names[] = {"bond      ", "bond4     ", "bond5     "};
  return prefix(names, kind) + textio::fmt("(2I5,4X,2F11.4)", {type1, type2, force, length});
}

std::string angle_line(int kind, int type1, int type2, int type3, float force, float angle) {
  static const char* const names[] = {"angle     ", "angle4    ", "angle5    "};
  return prefix(names, kind) +
         textio::fmt("(3I5,F10.3,F11.3)", {type1, type2, type3, force, angle});
}

// Prints the classes of the listing's record, whereas bond and angle lines get the types
// repair_lines looks up in the model.
std::string opbend_line(const Restraint& r, float force) {
  return "opbend   " + textio::fmt("(4I5,F6.2)", {r[4], r[5], r[6], r[7], force});
}

std::string torsion_line(int kind, const Restraint& r) {
  static const char* const names[] = {"torsion  ", "torsion4 ", "torsion5 "};
  return prefix(names, kind) + textio::fmt("(4I5)", {r[4], r[5], r[6], r[7]}) +
         "      0.000 0.0 1    0.000 180.0 2    0.000 0.0";
}

namespace {

// Atom numbers come from the listing's text and the model arrays count from 1, so lookups are
// tested here first. A number the model does not hold gives type 0, a blank label and zero
// coordinates.
bool is_atom(int i) { return i >= 1 && i <= srot.NATOMS; }
int type_of(int i) { return is_atom(i) ? sdevic.CONN(i, conn_col::type) : 0; }

// Atoms as picks 1..n of gvari.
void pick(const Restraint& r, int n) {
  for (int p = 1; p <= n; ++p) {
    const int i = r[static_cast<size_t>(p - 1)];
    gvari.atom[p] = i;
    gvari.label[p] = is_atom(i) ? srot.LABEL[i] : Label{' ', ' ', ' ', ' '};
    for (int c = 1; c <= 3; ++c) gvari.XYZP(p, c) = is_atom(i) ? srot.REC(i, c) : 0.0f;
  }
}

// "label (type)" of each atom, joined by `gap`.
std::string atom_line(const Restraint& r, int n, std::string_view gap) {
  std::string s;
  for (int p = 0; p < n; ++p) {
    const int i = r[static_cast<size_t>(p)];
    const Label l = is_atom(i) ? srot.LABEL[i] : Label{' ', ' ', ' ', ' '};
    if (p) s += gap;
    s += std::string(label_text(l)) + " (" + textio::fmt("(I4)", {type_of(i)}) + ")";
  }
  return s;
}

// A bond (2 atoms) or an angle (3 atoms) of the record measured in the model and offered with
// the force constant `force`.
ParameterAsk measured(const Restraint& r, int n, std::string name, const char* value_label,
                      float force) {
  ParameterAsk a;
  // dist and angle are given no atom numbers, so the picks must be set first. The user's former
  // picks are not restored.
  pick(r, n);
  if (n == 2)
    dist(a.value, 0);
  else
    angle(a.value, 0);
  a.name = std::move(name);
  a.atoms = atom_line(r, n, "   ");
  a.value_label = value_label;
  a.force = force;
  return a;
}

}  // namespace

std::vector<std::string> repair_lines(const std::vector<UndefinedTable>& tables,
                                      const AskParameter& ask) {
  std::vector<std::string> out;
  static const char* const prefixes[] = {"", "4-", "5-"};
  // The value and force constant the user gives, a's own offered first.
  auto answer = [&](const ParameterAsk& a) {
    // An ask that changes nothing thereby accepts the offered pair.
    std::pair<float, float> given{a.value, a.force};
    ask(a, given.first, given.second);
    return given;
  };
  for (const UndefinedTable& t : tables) {
    const std::string ring = prefixes[std::clamp(t.kind, 1, 3) - 1];
    for (const Restraint& r : t.records) {
      switch (t.term) {
      case Term::bond: {
        const auto [value, force] = answer(measured(r, 2, ring + "Bond-Stretch", "Length", 10.0f));
        out.push_back(bond_line(t.kind, type_of(r[0]), type_of(r[1]), force, value));
        break;
      }
      case Term::angle: {
        const auto [value, force] = answer(measured(r, 3, ring + "Angle-Bend", "Angle", 1.0f));
        out.push_back(
            angle_line(t.kind, type_of(r[0]), type_of(r[1]), type_of(r[2]), force, value));
        break;
      }
      case Term::opbend: {
        ParameterAsk a;
        a.name = "Angle-OP";
        a.atoms = atom_line(r, 4, " ");
        a.value_label = " ";
        // Only the force constant of the answer is used.
        a.value_enabled = false;
        a.force = 0.2f;
        out.push_back(opbend_line(r, answer(a).second));
        break;
      }
      case Term::torsion: out.push_back(torsion_line(t.kind, r)); break;
      }
    }
  }
  return out;
}

}  // namespace tinker
