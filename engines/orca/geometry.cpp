/*
 * Turns the text of an ORCA property file into atoms in Angstrom, and atoms into the text of a
 * deck or a PDB file. property_geometry looks for a $Geometry line to choose between the two
 * readers, and both take the last block. A result is usable when its block count is above zero;
 * otherwise its problem text gives the reason and its atom list is empty. The readers and text
 * builders work on lines already in memory, and replace_deck alone touches the disk, through host.
 */
#include "engines/orca/geometry.h"

#include "platform/textio/numbers.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>

namespace orca {

namespace {
constexpr std::string_view coordinates_mark = "    Coordinates:";
constexpr int deck_head_lines = 60;
}  // namespace

std::vector<PropertyAtom> property_coordinates(const std::vector<std::string>& lines, int natoms,
                                               int& blocks, numbers::Refusal* refused) {
  blocks = 0;
  size_t last = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].compare(0, coordinates_mark.size(), coordinates_mark) == 0) {
      ++blocks;
      last = i;
    }
  }
  std::vector<PropertyAtom> atoms;
  if (blocks == 0) return atoms;
  // Rows start on the line right after the title. With natoms of zero no row is read, but the
  // blocks are still counted.
  for (size_t k = last + 1; k < lines.size() && static_cast<int>(atoms.size()) < natoms; ++k) {
    PropertyAtom a;
    a.symbol = std::string(textio::field(lines[k], 18, 2));
    a.symbol.resize(2, ' ');
    std::string rec = lines[k];
    // Blanking the atom number and symbol makes x the first number the free-format read meets. The
    // min keeps the replacement inside a line shorter than 19 characters.
    rec.replace(0, std::min<size_t>(19, rec.size()), std::min<size_t>(19, rec.size()), ' ');
    std::string item;
    const numbers::Got got = numbers::read_finite(rec, {&a.x, &a.y, &a.z}, item);
    if (got == numbers::Got::NotFinite && refused)
      *refused = {k + 1, numbers::not_finite("the coordinate", item)};
    // Whatever does not read as three numbers ends the block, and the atoms before it are kept. A
    // block that stops early therefore shows only in its atom count, which property_geometry
    // checks.
    if (got != numbers::Got::Ok) break;
    atoms.push_back(a);
  }
  return atoms;
}

std::string property_file(const std::string& job, int version) {
  // Version 0, a listing without a release, takes the older name.
  return job + (version >= 6 ? ".property.txt" : "_property.txt");
}

namespace {

bool keyword(std::string_view line, std::string_view word) {
  const std::string t = trim_blanks(line);
  // The character after the word must end it, so "&NAtoms [" and "&NAtoms 20" match but a longer
  // key such as "&NAtomsX" does not.
  return t.substr(0, word.size()) == word &&
         (t.size() == word.size() || t[word.size()] == ' ' || t[word.size()] == '[');
}

// ORCA 6: the rows of the last $Geometry block, every one of its &NAtoms rows before its $End.
PropertyGeometry orca6_geometry(const std::vector<std::string>& lines) {
  PropertyGeometry g;
  size_t last = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (trim_blanks(lines[i]) == "$Geometry") ++g.blocks, last = i;
  // -1 stands for a count not read, which keeps it apart from a count of 0.
  int count = -1;
  // 0 can mean "not found" because the rows come after both the title and the keyword line, so a
  // real index is at least 2.
  size_t rows = 0;
  std::string units;
  // The scan stops at the coordinates keyword, so &NAtoms and its count must stand before it in
  // the block.
  for (size_t i = last + 1; i < lines.size() && trim_blanks(lines[i]) != "$End"; ++i) {
    if (keyword(lines[i], "&NAtoms")) {
      // "   &NAtoms [&Type "Integer"] 20": the count after the attributes.
      const std::string t = trim_blanks(lines[i]);
      const size_t close = t.find(']');
      // Without attributes the count starts after the 7 characters of "&NAtoms"; with them, after
      // the ']'.
      if (textio::list_read(std::string_view(t).substr(close == std::string::npos ? 7 : close + 1),
                            {&count}) != textio::Rd::Ok)
        count = -1;
    } else if (keyword(lines[i], "&CartesianCoordinates")) {
      const size_t u = lines[i].find("&Units \"");
      if (u != std::string::npos) {
        units = lines[i].substr(u + 8);
        units = units.substr(0, units.find('"'));
      }
      rows = i + 1;
      break;
    }
  }
  // Every refusal goes through here. Zeroing blocks also keeps the atom count check in
  // property_geometry from replacing the reason given.
  const auto fail = [&](std::string why) {
    g.blocks = 0;
    g.atoms.clear();
    g.problem = std::move(why);
    return g;
  };
  if (rows == 0) return fail("its last $Geometry block has no &CartesianCoordinates");
  if (count < 0) return fail("its last $Geometry block has no &NAtoms count");
  if (count > max_atoms)
    return fail("its last $Geometry block holds " + std::to_string(count) + " atoms; at most " +
                std::to_string(max_atoms) + " can be read");
  double factor = 0;
  if (units == "Bohr")
    factor = bohr_angstrom;
  else if (units == "Angstrom" || units == "Angs")
    factor = 1;
  else
    return fail("its coordinates are in units \"" + units + "\", not in Bohr");
  // The message is built before fail clears the atoms, so it still tells how many rows were read.
  const auto cut = [&] {
    return fail("its last $Geometry block is cut short: it holds " +
                std::to_string(g.atoms.size()) + " of its " + std::to_string(count) +
                " coordinate rows");
  };
  size_t k = rows;
  for (; static_cast<int>(g.atoms.size()) < count; ++k) {
    if (k == lines.size()) return cut();
    const std::string row = trim_blanks(lines[k]);
    const size_t blank = row.find(' ');
    double x = 0, y = 0, z = 0;
    std::string item;
    // The empty test must come first, since front() needs a character. A symbol has at most two
    // characters, and a row with no blank gives npos, which is also above 2, so substr gets a
    // valid position.
    const numbers::Got got = row.empty() || row.front() == '$' || row.front() == '&' || blank > 2
                                 ? numbers::Got::Bad
                                 : numbers::read_finite(std::string_view(row).substr(blank),
                                                        {&x, &y, &z}, item);
    if (got == numbers::Got::NotFinite)
      return fail("line " + std::to_string(k + 1) + ": " + numbers::not_finite("a coordinate", item));
    if (got != numbers::Got::Ok) return cut();
    PropertyAtom a;
    a.symbol = row.substr(0, blank);
    a.symbol.resize(2, ' ');
    // Scaled in double and rounded once to float: -2.678938354521 Bohr becomes about -1.417633
    // Angstrom.
    a.x = static_cast<float>(x * factor);
    a.y = static_cast<float>(y * factor);
    a.z = static_cast<float>(z * factor);
    // A coordinate beyond a float (in Angstrom) would reach the model as infinity.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z))
      return fail("line " + std::to_string(k + 1) + ": a coordinate of \"" + row +
                  "\" is not a finite number in single precision");
    g.atoms.push_back(a);
  }
  // The block's rows are whole only when its end follows them.
  while (k < lines.size() && trim_blanks(lines[k]).starts_with("&")) ++k;
  // Tested before lines[k] is looked at below, because the loop above may have run to the end of
  // the file.
  if (k == lines.size())
    return fail("its last $Geometry block is cut short: the file ends after its " +
                std::to_string(count) + " coordinate rows, before the block's $End");
  // A row beyond the count lands here: with &NAtoms 20, a 21st row stands where $End is expected.
  if (trim_blanks(lines[k]) != "$End")
    return fail("line " + std::to_string(k + 1) + ": its last $Geometry block holds more than its " +
                std::to_string(count) + " coordinate rows (&NAtoms) before its $End");
  return g;
}

}  // namespace

PropertyGeometry property_geometry(const std::vector<std::string>& lines, int natoms) {
  PropertyGeometry g;
  bool six = false;
  for (const std::string& l : lines)
    if (trim_blanks(l) == "$Geometry") {
      six = true;
      break;
    }
  if (six) {
    g = orca6_geometry(lines);
  } else {
    numbers::Refusal refused;
    // Asking for natoms rows would cut a longer block to the expected size and hide the mismatch.
    // Asking for one more than max_atoms lets a 21-atom block be refused for a 20-atom job.
    g.atoms = property_coordinates(lines, max_atoms + 1, g.blocks, &refused);
    if (g.blocks == 0)
      g.problem = "it holds neither ORCA 5's \"" + std::string(coordinates_mark) +
                  "\" blocks nor ORCA 6's $Geometry blocks";
    else if (refused)
      g.blocks = 0, g.atoms.clear(), g.problem = "line " + std::to_string(refused.line) + ": " + refused.reason;
  }
  if (g.blocks > 0 && static_cast<int>(g.atoms.size()) != natoms) {
    g.problem = "its last geometry holds " + std::to_string(g.atoms.size()) + " atoms; the job has " +
                std::to_string(natoms);
    g.blocks = 0;
    g.atoms.clear();
  }
  return g;
}

std::string rewritten_deck(const std::vector<std::string>& old_deck,
                           const std::vector<DeckAtom>& atoms) {
  std::string text;
  for (size_t i = 0; i < old_deck.size() && i < deck_head_lines; ++i) {
    std::string line = old_deck[i].substr(0, std::min<size_t>(old_deck[i].size(), 120));
    line.resize(120, ' ');
    text += line + "\n";
    // Tested after the line is added, so the "* xyz" line itself is kept. The mark counts only
    // when it starts within the first 50 columns.
    const size_t p = line.find("* xyz");
    if (p != std::string::npos && p < 50) break;
  }
  for (const DeckAtom& a : atoms)
    text += textio::fmt("(A4,A3,3F10.6)",
                        {std::string_view(a.label), std::string_view("   "), a.x, a.y, a.z}) +
            "\n";
  return text + " *\n";
}

std::string pdb_text(const std::vector<DeckAtom>& atoms, const std::vector<std::string>& symbols) {
  std::string text = "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00\n"
                     "SCALE1      1.000000  0.000000  0.000000\n"
                     "SCALE2      0.000000  1.000000  0.000000\n"
                     "SCALE3      0.000000  0.000000  1.000000\n";
  for (size_t i = 0; i < atoms.size(); ++i) {
    // The element right-justified in three columns: "  C", " Cl".
    std::string sym = i < symbols.size() ? symbols[i] : std::string("  ");
    sym.resize(2, ' ');
    // Either form is three characters wide, which keeps x starting at column 31 (6 + 5 + 3 + 16
    // columns before it). An atom without a symbol gets three blanks.
    const std::string name = sym[1] == ' ' ? std::string("  ") + sym[0] : " " + sym;
    text +=
        textio::fmt("(A6,I5,A3,A16,3F8.3)",
                    {std::string_view("HETATM"), static_cast<int>(i + 1), std::string_view(name),
                     std::string_view("   UNK     0    "), atoms[i].x, atoms[i].y, atoms[i].z}) +
        "\n";
  }
  return text;
}

bool replace_deck(const std::string& deck, const std::string& text) {
  const std::string folder = [&] {
    const size_t p = deck.find_last_of('/');
    // The slash is kept, so "run/a.inp" gives "run/"; a bare file name puts the scratch file in
    // the current folder.
    return p == std::string::npos ? std::string() : deck.substr(0, p + 1);
  }();
  const std::string scratch = folder + "ino.tmp";
  host::remove(scratch);
  // A deck that does not exist yet needs no copy and is simply written. When the copy fails, the
  // deck is left untouched.
  if (host::exists(deck) && !host::copy(deck, scratch)) {
    host::remove(scratch);  // a copy that failed part way
    return false;
  }
  // The result is held so that the scratch file is removed whether or not the write succeeded.
  const bool ok = host::replace_file(deck, text);
  host::remove(scratch);
  return ok;
}

}  // namespace orca
