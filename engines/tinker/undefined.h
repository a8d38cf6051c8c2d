#pragma once
// The undefined-parameter tables of a Tinker listing and the key-file lines that repair them:
// bonds, angles and out-of-plane terms with values the user confirms, torsions set to zero.
#include "model/model.h"

#include <array>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace tinker {

// Atom numbers 1 to 4, then atom classes 1 to 4, of one listing row (0 where there is none).
using Restraint = std::array<int, 8>;
constexpr int max_restraints = 20;
using Restraints = std::array<Restraint, max_restraints>;

// n = 10 x record count + code (2 bonds, 3 angles, 4 torsions): orders the classes of each
// record, clears the classes of every later duplicate and compacts the list; n is then the
// record count. Any other code returns the list and n unchanged.
void dedupe_restraints(Restraints& list, int& n);

enum class Term { bond, angle, opbend, torsion };
struct UndefinedTable {
  Term term = Term::bond;
  int kind = 1;  // 1 plain, 2 four-membered ring, 3 five-membered ring
  std::vector<Restraint> records;  // after dedupe_restraints
};
struct UndefinedScan {
  std::vector<UndefinedTable> tables;  // in listing order
  bool undefined_atom = false;         // the scan stopped at "Undefined Atom"
};
// Reads the listing's tables (rows taken after the banner's one-column shift). A listing of
// fewer than five lines holds none.
UndefinedScan scan_undefined(std::istream& listing);

// Key-file lines.
std::string bond_line(int kind, int type1, int type2, float force, float length);
std::string angle_line(int kind, int type1, int type2, int type3, float force, float angle);
std::string opbend_line(const Restraint& r, float force);
std::string torsion_line(int kind, const Restraint& r);

// What the user is asked for one bond, angle or out-of-plane term (dialog 118).
struct ParameterAsk {
  std::string name;         // "Bond-Stretch", "5-Angle-Bend", "Angle-OP", ...
  std::string atoms;        // label (MM3 type) of each atom
  std::string value_label;  // "Length", "Angle", " "
  float value = 0;          // measured in the model
  bool value_enabled = true;
  float force = 0;
};
// The user's answer: value and force constant.
using AskParameter = std::function<void(const ParameterAsk& ask, float& value, float& force)>;
// The key lines for the tables, measuring bonds and angles in the model and asking through
// `ask` for each bond, angle and out-of-plane record (torsions are not asked).
std::vector<std::string> repair_lines(const std::vector<UndefinedTable>& tables,
                                      const AskParameter& ask);

}  // namespace tinker
