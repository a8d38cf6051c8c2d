/*
 * Reads a Lewis structure file in one forward pass: title line with counts, coordinates, ATOM
 * block, BOND block. The title's counts size the atom and bond lists, and each block must repeat
 * its count. Lines supplies the text and tracks the position, and Failure uses that position to
 * word an error and return false in one expression. The ATOM block completes the entries that the
 * coordinate lines began, matched by order in the file.
 */
#include "standins/pelgo/lewis_file.h"

#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <array>
#include <string_view>

namespace pelgo {

namespace {

using textio::Rd;

// Sequential lines with the number of the last one read, for the messages.
class Lines {
public:
  explicit Lines(std::istream& in) : reader_(in) {}
  // The number rises only after a successful read, so at the end of the file it still names the
  // last line present, which is what early reports.
  bool next(std::string& line) {
    if (reader_.line(line) != Rd::Ok) return false;
    ++number_;
    return true;
  }
  int number() const { return number_; }

private:
  textio::Reader reader_;
  int number_ = 0;
};

// Strips spaces only, not tabs. The result points into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A prefix test after leading spaces: "HKLF 4" matches "HKLF", and a longer word with the same
// beginning matches too.
bool starts_with(std::string_view line, std::string_view word) {
  return trimmed(line).substr(0, word.size()) == word;
}

// Holds references to the caller's message and line counter, so it must not outlive either. Both
// calls return false so that a reader can write "return fail(...)".
struct Failure {
  std::string& error;
  const Lines& lines;
  bool operator()(const std::string& what) const {
    error = "line " + std::to_string(lines.number()) + ": " + what;
    return false;
  }
  bool early(const std::string& what) const {
    error = "the file ends after line " + std::to_string(lines.number()) + ", before " + what;
    return false;
  }
};

// A line that must be the keyword `word`.
bool keyword(Lines& lines, const Failure& fail, std::string_view word) {
  std::string line;
  if (!lines.next(line)) return fail.early("\"" + std::string(word) + "\"");
  if (!starts_with(line, word)) return fail("\"" + std::string(word) + "\" expected");
  return true;
}

// A count record of a block that must equal the count of the title line.
bool block_count(Lines& lines, const Failure& fail, std::string_view block, int want) {
  std::string line;
  int n = -1;
  if (!lines.next(line)) return fail.early("the count of the " + std::string(block) + " block");
  if (textio::list_read(line, {&n}) != Rd::Ok)
    return fail("no count of the " + std::string(block) + " block");
  if (n != want)
    return fail("the " + std::string(block) + " block holds " + std::to_string(n) +
                " entries, the title line says " + std::to_string(want));
  return true;
}

}  // namespace

bool read_lewis(std::istream& in, LewisFile& out, std::string& error) {
  // Clears earlier contents; after a failure out may be partly filled and is not to be used.
  out = LewisFile{};
  Lines lines(in);
  const Failure fail{error, lines};
  std::string line;

  // IEXCPT
  // TITL  LEWIS   3   2
  if (!lines.next(line)) return fail.early("the title line");
  if (starts_with(line, "IEXCPT")) {
    out.octet_exception = true;
    if (!lines.next(line)) return fail.early("the title line");
  }
  if (!starts_with(line, "TITL")) return fail("\"TITL  LEWIS\" expected");
  // "TITL  LEWIS" takes 11 characters, so the counts are read from index 11 on: "TITL  LEWIS   3
  // 2" gives 3 atoms and 2 bonds. The length test also keeps substr from throwing on a short line.
  int natoms = -1, nbonds = -1;
  if (line.size() < 12 ||
      textio::list_read(std::string_view(line).substr(11), {&natoms, &nbonds}) != Rd::Ok)
    return fail("no atom and bond counts on the title line");
  // Both counts are bounded before they size a list, because a negative one would turn into a huge
  // size_t.
  if (natoms < 1 || natoms > max_atoms)
    return fail(std::to_string(natoms) + " atoms, at most " + std::to_string(max_atoms) +
                " can be read");
  if (nbonds < 0 || nbonds > max_bonds)
    return fail(std::to_string(nbonds) + " bonds, at most " + std::to_string(max_bonds) +
                " can be read");

  // CELL, LATT and FVAR, then one site per atom:
  // O1   1    0.0000   0.0000   0.0000 11. .05
  out.atoms.resize(static_cast<size_t>(natoms));
  // The index advances only at the end of the body, so a CELL, LATT or FVAR line is passed over
  // without using up an atom.
  for (int i = 1; i <= natoms;) {
    if (!lines.next(line)) return fail.early("atom " + std::to_string(i));
    if (starts_with(line, "CELL") || starts_with(line, "LATT") || starts_with(line, "FVAR"))
      continue;
    Atom& a = out.atoms[static_cast<size_t>(i - 1)];
    // The label is in columns 1-4 and the coordinates are in 8-16, 17-25 and 26-34; the columns
    // between are not read.
    a.label = std::string(trimmed(textio::field(line, 1, 4)));
    if (a.label.empty()) return fail("no label and coordinates for atom " + std::to_string(i));
    for (const auto& [first, value] :
         {std::pair{8, &a.x}, std::pair{17, &a.y}, std::pair{26, &a.z}}) {
      std::string item;
      const numbers::Got got = numbers::field_finite(line, first, 9, -1, *value, item);
      if (got == numbers::Got::NotFinite)
        return fail("atom " + std::to_string(i) + ": " +
                    numbers::not_finite("the coordinate", item));
      if (got != numbers::Got::Ok)
        return fail("no label and coordinates for atom " + std::to_string(i));
    }
    ++i;
  }
  // The bond midpoints (BM sites) are not needed: the bonds come from the BOND block.
  for (;;) {
    // Running out of lines here is an error, since the ATOM and BOND blocks must still follow.
    if (!lines.next(line)) return fail.early("\"HKLF 4\"");
    if (starts_with(line, "HKLF")) break;
  }

  // The || order matters: the keyword line has to be consumed before the count line. The helper
  // that fails has already set the message, so a plain false is enough.
  if (!keyword(lines, fail, "ATOM") || !block_count(lines, fail, "ATOM", natoms)) return false;
  if (!lines.next(line)) return fail.early("the ATOM block");  // column header
  // O1      1    4    0   -2    8    2
  for (int i = 1; i <= natoms; ++i) {
    if (!lines.next(line)) return fail.early("the line of atom " + std::to_string(i));
    // The same entry that received the label and coordinates above now gets its remaining values.
    Atom& a = out.atoms[static_cast<size_t>(i - 1)];
    std::string label;
    int number = 0;
    // The sample line above gives number 1, lone 4, charge 0, os -2, Z 8 and coord 2. The number
    // must equal the position, which catches a missing or reordered line; the label read here is
    // not compared with the first one.
    if (textio::read_fmt(line, "(A4,6I5)",
                         {&label, &number, &a.lone, &a.charge, &a.os, &a.Z, &a.coord}) != Rd::Ok ||
        number != i)
      return fail("the line of atom " + std::to_string(i) + " expected");
  }
  if (!keyword(lines, fail, "ENDATOM") || !keyword(lines, fail, "BOND") ||
      !block_count(lines, fail, "BOND", nbonds))
    return false;
  if (!lines.next(line)) return fail.early("the BOND block");  // column header
  // With no bonds the loop is skipped, but the count, the column header and ENDBOND are still
  // required.
  out.bonds.resize(static_cast<size_t>(nbonds));
  for (Bond& b : out.bonds) {
    if (!lines.next(line)) return fail.early("the end of the BOND block");
    if (textio::list_read(line, {&b.a, &b.b, &b.order}) != Rd::Ok)
      return fail("a bond of two atoms and its order expected");
    // Bond ends stay 1-based, as in the file, so code indexing atoms must subtract 1. With 3
    // atoms, 3-4 and 2-2 are both refused.
    if (b.a < 1 || b.a > natoms || b.b < 1 || b.b > natoms || b.a == b.b)
      return fail("a bond between atoms " + std::to_string(b.a) + " and " + std::to_string(b.b));
    // An order of 0 is accepted.
    if (b.order < 0) return fail("a bond order of " + std::to_string(b.order));
  }
  if (!keyword(lines, fail, "ENDBOND")) return false;

  // The electronegativities and donor bonds that follow are not drawn.
  return true;
}

// Gives an empty string for a number outside 1 to 103, so callers need no range test of their own.
std::string element_symbol(int Z) {
  // clang-format off
  static constexpr std::array<const char*, 103> symbols = {
      "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
      "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
      "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
      "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
      "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
      "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
      "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr",
  };
  // clang-format on
  if (Z < 1 || Z > static_cast<int>(symbols.size())) return {};
  // The table starts with hydrogen at index 0, so Z = 8 reads index 7, "O".
  return symbols[static_cast<size_t>(Z - 1)];
}

}  // namespace pelgo
