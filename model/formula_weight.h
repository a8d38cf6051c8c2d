#pragma once
// Composition report of an element count list: mass percentage of every element and the formula
// weight, with the cell's electron count, density and volume per non-hydrogen atom when a
// unit-cell volume is given. Uses its own table of atomic masses (H to Lr, and D).
#include <array>
#include <span>

using Symbol2 = std::array<char, 2>;  // upper case, a one-letter symbol followed by a blank

// Atomic mass of an upper-case symbol ("H ", "CL", "D "), 0.0 when it is no element.
float atomic_mass(Symbol2 symbol);

struct FormulaWeight {
  float weight = 0.0f;  // grams per mole
  float f000 = 0.0f;    // electrons
  float non_h = 0.0f;   // atoms other than hydrogen
};

// Appends the report to the job log: one "  % " line per entry, the total, the formula weight
// (cell formula weight and F000 when volume > -0.5), and when volume > 0.001 the density and
// the volume per non-hydrogen atom. A symbol not in the mass table gets 0.00 and adds nothing.
// volume is in cubic Angstrom, negative when there is no cell.
FormulaWeight formula_weight(std::span<const int> counts, std::span<const Symbol2> symbols,
                             float volume);
