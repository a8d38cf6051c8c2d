/*
 * Weighs a list of element counts against a built-in mass table and logs the composition.
 * formula_weight first walks the table, summing weight, electrons and non-hydrogen atoms while it
 * keeps the mass of each entry; the percentages come in a second loop because they need the
 * finished sum. The volume then selects the closing lines of the report. atomic_mass goes through
 * lookup, whereas the report walks the same table itself.
 */
#include "model/formula_weight.h"

#include "model/units.h"
#include "platform/textio/textio.h"

#include <cstddef>
#include <vector>

namespace {

struct Mass {
  const char* symbol;
  float mass;
};

// Atomic numbers 1 to 103 in order; deuterium follows as a hydrogen isotope.
// clang-format off
constexpr Mass masses[] = {
    {"H ", 1.0079f},    {"HE", 4.0026f},    {"LI", 6.941f},     {"BE", 9.01218f},
    {"B ", 10.81f},     {"C ", 12.011f},    {"N ", 14.0067f},   {"O ", 15.9994f},
    {"F ", 18.998404f}, {"NE", 20.179f},    {"NA", 22.98977f},  {"MG", 24.305f},
    {"AL", 26.98154f},  {"SI", 28.0855f},   {"P ", 30.97376f},  {"S ", 32.06f},
    {"CL", 35.453f},    {"AR", 39.948f},    {"K ", 39.0983f},   {"CA", 40.08f},
    {"SC", 44.9559f},   {"TI", 47.9f},      {"V ", 50.9415f},   {"CR", 51.996f},
    {"MN", 54.938f},    {"FE", 55.847f},    {"CO", 58.9332f},   {"NI", 58.7f},
    {"CU", 63.546f},    {"ZN", 65.38f},     {"GA", 69.72f},     {"GE", 72.59f},
    {"AS", 74.9216f},   {"SE", 78.96f},     {"BR", 79.904f},    {"KR", 83.8f},
    {"RB", 85.4678f},   {"SR", 87.62f},     {"Y ", 88.9059f},   {"ZR", 91.22f},
    {"NB", 92.9064f},   {"MO", 95.94f},     {"TC", 97.0f},      {"RU", 101.07f},
    {"RH", 102.9055f},  {"PD", 106.4f},     {"AG", 107.868f},   {"CD", 112.41f},
    {"IN", 114.82f},    {"SN", 118.69f},    {"SB", 121.75f},    {"TE", 127.6f},
    {"I ", 126.9045f},  {"XE", 131.3f},     {"CS", 132.9054f},  {"BA", 137.33f},
    {"LA", 138.9055f},  {"CE", 140.12f},    {"PR", 140.9077f},  {"ND", 144.24f},
    {"PM", 145.0f},     {"SM", 150.4f},     {"EU", 151.96f},    {"GD", 157.25f},
    {"TB", 158.9254f},  {"DY", 162.5f},     {"HO", 164.9304f},  {"ER", 167.26f},
    {"TM", 168.9342f},  {"YB", 173.04f},    {"LU", 174.967f},   {"HF", 178.49f},
    {"TA", 180.9479f},  {"W ", 183.85f},    {"RE", 186.207f},   {"OS", 190.2f},
    {"IR", 192.22f},    {"PT", 195.09f},    {"AU", 196.9665f},  {"HG", 200.59f},
    {"TL", 204.37f},    {"PB", 207.2f},     {"BI", 208.9804f},  {"PO", 209.0f},
    {"AT", 210.0f},     {"RN", 222.0f},     {"FR", 223.0f},     {"RA", 226.0254f},
    {"AC", 227.0278f},  {"TH", 232.0381f},  {"PA", 231.0369f},  {"U ", 238.029f},
    {"NP", 237.0482f},  {"PU", 244.0f},     {"AM", 243.0f},     {"CM", 247.0f},
    {"BK", 247.0f},     {"CF", 251.0f},     {"ES", 252.0f},     {"FM", 257.0f},
    {"MD", 258.0f},     {"NO", 259.0f},     {"LR", 260.0f},
};
// clang-format on
constexpr int elements = 103;
// Kept apart from the table, where the index is the atomic number less one: as row 104 it would be
// taken for element 104.
constexpr Mass deuterium = {"D ", 2.0141f};

// Compares both characters as they stand, so "Cl" does not match "CL" and a one-letter symbol
// needs its trailing blank.
bool same(const char* a, Symbol2 b) { return a[0] == b[0] && a[1] == b[1]; }

// Atomic number (deuterium 1) and mass of a symbol; 0 when it is no element.
int lookup(Symbol2 symbol, float& mass) {
  for (int z = 1; z <= elements; ++z)
    if (same(masses[z - 1].symbol, symbol)) {
      mass = masses[z - 1].mass;
      return z;
    }
  if (same(deuterium.symbol, symbol)) {
    mass = deuterium.mass;
    return 1;
  }
  mass = 0.0f;
  return 0;
}

}  // namespace

float atomic_mass(Symbol2 symbol) {
  float mass = 0.0f;
  lookup(symbol, mass);
  return mass;
}

FormulaWeight formula_weight(std::span<const int> counts, std::span<const Symbol2> symbols,
                             float volume) {
  // The shorter list sets the number of entries; surplus counts or symbols are ignored instead of
  // being read past the end of the other list.
  const std::size_t n = counts.size() < symbols.size() ? counts.size() : symbols.size();
  FormulaWeight r;
  std::vector<float> entry_mass(n, 0.0f);
  // Sums in single precision, entry by entry in atomic-number order as the report adds them.
  for (int z = 1; z <= elements + 1; ++z) {
    // The extra pass after the last element is deuterium. It counts with atomic number 1, so it
    // adds one electron per atom and stays out of non_h.
    const Mass& m = z <= elements ? masses[z - 1] : deuterium;
    const int atomic_number = z <= elements ? z : 1;
    for (std::size_t k = 0; k < n; ++k) {
      if (!same(m.symbol, symbols[k])) continue;
      const float count = static_cast<float>(counts[k]);
      // For C 6 and H 6 the hydrogen pass adds 6.0474 and the carbon pass 72.066: weight 78.1134,
      // f000 6 + 36 = 42, non_h 6, and shares of 7.74 and 92.26 percent. A symbol listed twice is
      // weighed in both entries.
      entry_mass[k] = count * m.mass;
      r.weight += entry_mass[k];
      r.f000 += static_cast<float>(atomic_number) * count;
      if (atomic_number != 1) r.non_h += count;
    }
  }
  OutUnit& log = job_log();
  float total = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    // With nothing weighed every share is 0.00, not a division by zero.
    const float share = r.weight > 0.0f ? entry_mass[k] / r.weight * 100.0f : 0.0f;
    total += share;
    const std::string_view sym(symbols[k].data(), 2);
    log.write(textio::fmt("('  % ',A2,5X,F6.2)", {sym, share}));
  }
  log.write(textio::fmt("('  % Tot ',3X,F6.2)", {total}));
  log.write(textio::list_write({" "}));
  // The two volume tests overlap on purpose of the ranges: a volume of 0 still gets the cell lines
  // but no density, while -1 gets the plain formula weight alone.
  if (volume > -0.5f) {
    log.write(textio::fmt("('  Cell Formula Wt ',F11.3)", {r.weight}));
    log.write(textio::fmt("('  F000   ',F8.1)", {r.f000}));
  } else {
    log.write(textio::list_write({" Formula Wt. ", r.weight}));
  }
  if (volume > 0.001f) {
    // The factor is Avogadro's number times the cubic centimetres in a cubic Angstrom, which gives
    // grams per cubic centimetre: a weight of 180 in a volume of 200 is 180 / 120.44, about 1.49.
    log.write(textio::fmt("('  The calculated density is      ',F6.3)",
                          {r.weight / (0.6022045f * volume)}));
    // A cell of hydrogen atoms only has no volume per non-hydrogen atom to report.
    if (r.non_h > 0.0f)
      log.write(
          textio::fmt("('  Atomic Volume per NonH Atom is ',F6.2,' Agst^^3')", {volume / r.non_h}));
  }
  log.write(textio::list_write({" "}));
  return r;
}
