#include "engines/orca/geometry.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"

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
