#include "engines/orca/geometry.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>

namespace orca {

namespace {
constexpr std::string_view coordinates_mark = "    Coordinates:";
constexpr int deck_head_lines = 60;
}  // namespace

std::vector<PropertyAtom> property_coordinates(const std::vector<std::string>& lines, int natoms,
                                               int& blocks) {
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
  for (size_t k = last + 1; k < lines.size() && static_cast<int>(atoms.size()) < natoms; ++k) {
    PropertyAtom a;
    a.symbol = std::string(textio::field(lines[k], 18, 2));
    a.symbol.resize(2, ' ');
    std::string rec = lines[k];
    rec.replace(0, std::min<size_t>(19, rec.size()), std::min<size_t>(19, rec.size()), ' ');
    if (textio::list_read(rec, {&a.x, &a.y, &a.z}) != textio::Rd::Ok) break;
    atoms.push_back(a);
  }
  return atoms;
}

std::string property_file(const std::string& job, int version) {
  return job + (version >= 6 ? ".property.txt" : "_property.txt");
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool keyword(std::string_view line, std::string_view word) {
  const std::string_view t = trim(line);
  return t.substr(0, word.size()) == word &&
         (t.size() == word.size() || t[word.size()] == ' ' || t[word.size()] == '[');
}

// ORCA 6: the rows of the last $Geometry block.
PropertyGeometry orca6_geometry(const std::vector<std::string>& lines, int natoms) {
  PropertyGeometry g;
  size_t last = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (trim(lines[i]) == "$Geometry") ++g.blocks, last = i;
  int count = -1;
  size_t rows = 0;
  std::string_view units;
  for (size_t i = last + 1; i < lines.size() && trim(lines[i]) != "$End"; ++i) {
    if (keyword(lines[i], "&NAtoms")) {
      // "   &NAtoms [&Type "Integer"] 20": the count after the attributes.
      const std::string_view t = trim(lines[i]);
      const size_t close = t.find(']');
      if (textio::list_read(t.substr(close == std::string_view::npos ? 7 : close + 1), {&count}) !=
          textio::Rd::Ok)
        count = -1;
    } else if (keyword(lines[i], "&CartesianCoordinates")) {
      const size_t u = lines[i].find("&Units \"");
      if (u != std::string::npos) {
        units = std::string_view(lines[i]).substr(u + 8);
        units = units.substr(0, units.find('"'));
      }
      rows = i + 1;
      break;
    }
  }
  const auto fail = [&](std::string why) {
    g.blocks = 0;
    g.atoms.clear();
    g.problem = std::move(why);
    return g;
  };
  if (rows == 0) return fail("its last $Geometry block has no &CartesianCoordinates");
  if (count < 0) return fail("its last $Geometry block has no &NAtoms count");
  double factor = 0;
  if (units == "Bohr")
    factor = bohr_angstrom;
  else if (units == "Angstrom" || units == "Angs")
    factor = 1;
  else
    return fail("its coordinates are in units \"" + std::string(units) + "\", not in Bohr");
  for (size_t k = rows;
       k < lines.size() && static_cast<int>(g.atoms.size()) < std::min(count, natoms); ++k) {
    const std::string_view row = trim(lines[k]);
    const size_t blank = row.find(' ');
    double x = 0, y = 0, z = 0;
    if (row.empty() || row.front() == '$' || row.front() == '&' || blank > 2 ||
        textio::list_read(row.substr(blank), {&x, &y, &z}) != textio::Rd::Ok)
      return fail("its last $Geometry block holds " + std::to_string(g.atoms.size()) + " of its " +
                  std::to_string(count) + " coordinate rows");
    PropertyAtom a;
    a.symbol = std::string(row.substr(0, blank));
    a.symbol.resize(2, ' ');
    a.x = static_cast<float>(x * factor);
    a.y = static_cast<float>(y * factor);
    a.z = static_cast<float>(z * factor);
    g.atoms.push_back(a);
  }
  return g;
}

}  // namespace

PropertyGeometry property_geometry(const std::vector<std::string>& lines, int natoms) {
  for (const std::string& l : lines)
    if (trim(l) == "$Geometry") return orca6_geometry(lines, natoms);
  PropertyGeometry g;
  g.atoms = property_coordinates(lines, natoms, g.blocks);
  if (g.blocks == 0)
    g.problem = "it holds neither ORCA 5's \"" + std::string(coordinates_mark) +
                "\" blocks nor ORCA 6's $Geometry blocks";
  return g;
}

std::string rewritten_deck(const std::vector<std::string>& old_deck,
                           const std::vector<DeckAtom>& atoms) {
  std::string text;
  for (size_t i = 0; i < old_deck.size() && i < deck_head_lines; ++i) {
    std::string line = old_deck[i].substr(0, std::min<size_t>(old_deck[i].size(), 120));
    line.resize(120, ' ');
    text += line + "\n";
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
    return p == std::string::npos ? std::string() : deck.substr(0, p + 1);
  }();
  const std::string scratch = folder + "ino.tmp";
  host::remove(scratch);
  if (host::exists(deck) && !host::copy(deck, scratch)) {
    host::remove(scratch);  // a copy that failed part way
    return false;
  }
  const bool ok = host::replace_file(deck, text);
  host::remove(scratch);
  return ok;
}

}  // namespace orca
