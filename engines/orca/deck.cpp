/*
 * Builds the text of an ORCA input deck from the dialog's choices and the atoms. deck_text picks
 * one of three layouts, takes most of its words from the numbered keyword table, and closes every
 * layout with the same coordinate block, which carries the charge and multiplicity.
 */
#include "engines/orca/deck.h"

#include "platform/textio/textio.h"

#include <cmath>

namespace orca {

namespace {

// clang-format off
constexpr std::array<std::string_view, 13> keywords = {
    "B3LYP", "wB97X-D3", "3-21G", "6-31G**", "SP", "OPT", "%method",
    "Method", "AM1 end", "! opt", "def2-TZVP", "MP2", "6-311G**",
};
// clang-format on

// A free-format line: one blank, then the items.
std::string free_line(std::initializer_list<textio::Value> items) {
  return textio::list_write(items) + "\n";
}

std::string coordinate_block(const DeckChoice& c, const std::vector<DeckAtom>& atoms) {
  std::string text = free_line({std::string_view("* xyz"), c.charge, c.multiplicity});
  for (const DeckAtom& a : atoms)
    text += textio::fmt("(A4,3F9.4)", {std::string_view(a.label), a.x, a.y, a.z}) + "\n";
  return text + free_line({std::string_view("*")});
}

}  // namespace

int nearest_integer(float value) { return static_cast<int>(std::lround(value)); }

// deck_text selects words by position, so reordering the table changes the decks. An index outside
// 1..13 throws std::out_of_range; 0 does too, since -1 becomes a huge size_t.
std::string_view keyword(int index) { return keywords.at(static_cast<size_t>(index - 1)); }

std::string deck_text(std::string_view job, const DeckChoice& c,
                      const std::vector<DeckAtom>& atoms) {
  const std::string title = "# " + std::string(job);
  std::string text = free_line({std::string_view("# Orca input from Vurnel / Tavrek")});
  // AM1 is tested before the spectrum, so AM1 with spectrum 3 still gives the AM1 deck.
  if (c.method == 3) {
    // AM1 always optimises, on one core, without spectrum lines.
    text += free_line({std::string_view(title)});
    text += free_line({std::string_view("# The method can be AM1 PM3 ZNDDO_1 ZNDDO_2 etc.")});
    text += free_line({keyword(7)});
    // The joined string is a temporary that lives until the semicolon, long enough because
    // free_line returns text of its own.
    text += free_line({std::string_view(std::string(keyword(8)) + " " + std::string(keyword(9)))});
    text += free_line({keyword(10)});
  } else if (c.spectrum == 3) {
    // The UV-visible deck is fixed, whatever method and basis were chosen.
    text += " !B3LYP DEF2-TZVP CPCM(HEXANE)\n%TDDFT\n   NROOTS   30\nEND\n";
  } else {
    // Choices are mapped to table positions, not used as them: method 4 is keyword 12 (MP2) and
    // basis 3 is keyword 11 (def2-TZVP). A value not listed falls back to B3LYP, 3-21G or SP.
    const std::string_view method = keyword(c.method == 2 ? 2 : c.method == 4 ? 12 : 1);
    const std::string_view basis = keyword(c.basis == 2   ? 4
                                           : c.basis == 3 ? 11
                                           : c.basis == 4 ? 13
                                                          : 3);
    const std::string_view run = keyword(c.run == 2 ? 6 : 5);
    const std::string_view scf = c.multiplicity > 1 ? "UHF" : "RHF";
    text += free_line({std::string_view(title)});
    const std::string line3 =
        "! " + std::string(scf) + " " + std::string(method) + " " + std::string(basis);
    text += free_line({std::string_view(line3)});
    const std::string line4 = "! " + std::string(run) + " TightSCF Pmodel" + (c.wfn ? " AIM" : "");
    text += free_line({std::string_view(line4)});
    // IR and Raman both request numerical frequencies; Raman also needs the polarizability block
    // further down.
    if (c.spectrum == 1 || c.spectrum == 2) text += " !numfreq\n";
    text += free_line({std::string_view("%maxcore 1024")});
    // One core writes no parallel block at all.
    if (c.cores > 1) {
      text += free_line({std::string_view("%PAL NPROC "), c.cores});
      text += free_line({std::string_view("end")});
    }
    if (c.spectrum == 2) {
      text += free_line({std::string_view("%elprop Polar 1")});
      text += free_line({std::string_view("end")});
    }
  }
  return text + coordinate_block(c, atoms);
}

}  // namespace orca
