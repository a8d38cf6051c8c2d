/*
 * Prepares atom names for ICONC and writes the answer file for its input generator. The answers
 * are read by position, so the order of the records is part of the format.
 */
#include "engines/iconc/inputc.h"

#include "model/elements.h"
#include "platform/textio/textio.h"

#include <cmath>

namespace iconc {

void label_letters(Label& name) {
  for (char& c : name) {
    // "Fe1" becomes "FE": digits and signs lie below 'A' in the character set. The unsigned
    // comparison keeps bytes above 127 from counting as negative and being blanked.
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (static_cast<unsigned char>(c) < 'A')
      c = ' ';
  }
}

// The letter case is settled before the lookup, which can rewrite the label; `label` is a copy, so
// the caller's stays.
Label element_name(Label label, int& z) {
  ulcase(label);
  float value = 0.0f;
  arad(label, value, -6);
  // A known element gives its atomic number; an unknown label keeps its text and a value
  // below 1 (a radius, or 0 for a centroid).
  z = value >= 1.0f ? static_cast<int>(std::lround(value)) : 0;
  return label;
}

bool is_transition_metal(int z) {
  return (z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 71 && z <= 80);
}

bool is_centroid(const Label& name) { return name[0] == 'C' && name[1] == 'N'; }

std::string inputc_inp(const std::vector<IconcAtom>& atoms, const Answers& a) {
  std::string s;
  const auto rec = [&s](const std::string& r) { s += r + "\n"; };
  const auto name = [](const IconcAtom& t) {
    Label n = t.name;
    label_letters(n);
    return std::string(label_text(n));
  };
  // This count announces the names and coordinates below, so all three loops must skip the same
  // centroids.
  int n = 0;
  for (const IconcAtom& t : atoms)
    if (!is_centroid(t.name)) ++n;
  rec(textio::fmt("(A1)", {"1"}));
  rec(textio::fmt("(A8)", {"ICONCINP"}));
  rec(textio::fmt("(A5)", {"PTEST"}));
  rec(textio::fmt("(I4)", {n}));
  rec(textio::fmt("(I3)", {a.charge}));
  for (const IconcAtom& t : atoms)
    if (!is_centroid(t.name)) rec(textio::fmt("(A4)", {name(t)}));
  for (const IconcAtom& t : atoms)
    if (!is_centroid(t.name)) rec(textio::fmt("(3F12.5)", {t.x, t.y, t.z}));
  // Without iteration "N" is the last answer, and nothing may follow it.
  if (!a.iteration) {
    rec("N");
    return s;
  }
  for (const char* r : {"Y", "1", "B", "B"}) rec(r);
  rec(textio::fmt("(I1)", {a.iteration_atoms}));
  // Stops at the end of the list when more iterating atoms are asked for than there are.
  for (int k = 0; k < a.iteration_atoms && k < static_cast<int>(atoms.size()); ++k)
    rec(textio::fmt("(A4)", {name(atoms[static_cast<size_t>(k)])}));
  rec("Y");
  rec("9");
  return s;
}

}  // namespace iconc
