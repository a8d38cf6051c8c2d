/*
 * Checks how metal complexes are sorted into L and X functions, first as text made from given
 * counts, then along the whole path from a bonded structure to the message and the job log. A
 * small builder numbers atoms as they are added and yields the label and bond strings that
 * molecule() takes together with the charge. lewis_command() must then report the Classified
 * route. The expected oxidation state is the charge plus the X count.
 */
#include "model/cbc.h"
#include "model/ccpr.h"
#include "model/notify.h"
#include "tests/model/lewis_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

class Cbc : public lewis_fixture::LewisModel {};

// Atoms and bonds of a complex, given in any order; the bonds are listed sorted, as the
// connectivity table would list them.
struct Complex {
  std::string labels;
  std::vector<std::pair<int, int>> pairs;
  // Both the atom count and the newest atom's number: numbering starts at 1 and follows the order
  // of the labels, so 0 can stand for no atom.
  int n = 0;
  int atom(const std::string& label) {
    labels += label + " ";
    return ++n;
  }
  void bond(int a, int b) { pairs.emplace_back(std::min(a, b), std::max(a, b)); }
  int ligand(int metal, const std::string& label) {
    const int a = atom(label);
    bond(metal, a);
    return a;
  }
  void hydrogens(int a, int count) {
    // n + 1 is read before atom() raises n, so a hydrogen's label carries its own atom number, not
    // a count of hydrogens.
    for (int k = 0; k < count; ++k) bond(a, atom("H" + std::to_string(n + 1)));
  }
  std::string bonds() {
    std::sort(pairs.begin(), pairs.end());
    std::string s;
    for (const auto& [a, b] : pairs) s += std::to_string(a) + "-" + std::to_string(b) + " ";
    return s;
  }
};

// The metal is atom 1, and carbonyl k takes 2k for its carbon and 2k + 1 for its oxygen; callers
// pass that 1 directly when they add ligands.
Complex carbonyls(const char* metal, int count) {
  Complex c;
  const int m = c.atom(metal);
  for (int k = 1; k <= count; ++k) {
    const int C = c.ligand(m, "C" + std::to_string(k));
    c.bond(C, c.atom("O" + std::to_string(k)));
  }
  return c;
}

// CpFe(CO)2Cl: the cyclopentadienyl ring bonded through all five carbons; the chloride stands in
// the iron's eighth neighbour slot.
Complex cp_iron() {
  Complex c = carbonyls("Fe1", 2);
  int first = 0, last = 0;
  for (int k = 1; k <= 5; ++k) {
    const int C = c.ligand(1, "C" + std::to_string(10 + k));
    c.hydrogens(C, 1);
    // last is 0 on the first pass, with no earlier carbon to join. The ring carbons become atoms
    // 6, 8, 10, 12 and 14, so bond 6-14 after the loop closes the ring.
    if (last) c.bond(last, C);
    if (!first) first = C;
    last = C;
  }
  c.bond(first, last);
  c.ligand(1, "Cl1");
  return c;
}

}  // namespace

// A zero count is left out unless both are zero, which gives L0. Brackets and the charge, digits
// before sign, appear only when q is not 0. Copper with q 2 and two X has state 4.
TEST(CbcText, CountsChargeAndOxidationState) {
  const struct {
    const char* metal;
    int q, nL, nX;
    const char* text;
  } cases[] = {
      {"Fe", 0, 4, 2, "Covalent Bond Classification FeL4X2  OS  2"},
      {"Co", 3, 6, 0, "Covalent Bond Classification [CoL6]3+  OS  3"},
      {"Fe", -4, 0, 6, "Covalent Bond Classification [FeX6]4-  OS  2"},
      {"Ni", 0, 4, 0, "Covalent Bond Classification NiL4  OS  0"},
      {"Os", 0, 0, 8, "Covalent Bond Classification OsX8  OS  8"},
      {"Cu", 2, 2, 2, "Covalent Bond Classification [CuL2X2]2+  OS  4"},
      {"Mo", -2, 0, 0, "Covalent Bond Classification [MoL0]2-  OS -2"},
      // Counts of ten and more keep all their digits.
      {"U", 0, 12, 0, "Covalent Bond Classification UL12  OS  0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cbc_text(c.metal, c.q, c.nL, c.nX), c.text);
  }
}

TEST_F(Cbc, ClassifiesCommonComplexes) {
  struct Case {
    const char* name;
    Complex c;
    int charge;
    const char* shown;
  };
  std::vector<Case> cases;
  {
    Complex c = carbonyls("Fe1", 4);
    c.ligand(1, "Cl1");
    c.ligand(1, "Cl2");
    cases.push_back({"Fe(CO)4Cl2", c, 0, "CBC FeL4X2  OS  2"});
  }
  {
    Complex c;
    const int co = c.atom("Co1");
    for (int k = 1; k <= 6; ++k) c.hydrogens(c.ligand(co, "N" + std::to_string(k)), 3);
    cases.push_back({"hexammine cobalt(III)", c, 3, "CBC [CoL6]3+  OS  3"});
  }
  {
    Complex c;
    const int cu = c.atom("Cu1");
    for (int k = 1; k <= 6; ++k) c.hydrogens(c.ligand(cu, "O" + std::to_string(k)), 2);
    cases.push_back({"hexaaqua copper(II)", c, 2, "CBC [CuL6]2+  OS  2"});
  }
  {
    Complex c;
    const int cu = c.atom("Cu1");
    // Hydroxide and water differ here only in their hydrogens: one on the oxygen makes it X, two
    // make it L.
    c.hydrogens(c.ligand(cu, "O1"), 1);
    c.hydrogens(c.ligand(cu, "O2"), 1);
    c.hydrogens(c.ligand(cu, "O3"), 2);
    c.hydrogens(c.ligand(cu, "O4"), 2);
    cases.push_back({"Cu(OH)2(H2O)2", c, 0, "CBC CuL2X2  OS  2"});
  }
  {
    Complex c;
    const int fe = c.atom("Fe1");
    for (int k = 1; k <= 6; ++k) {
      const int C = c.ligand(fe, "C" + std::to_string(k));
      c.bond(C, c.atom("N" + std::to_string(k)));
    }
    cases.push_back({"hexacyanoferrate(II)", c, -4, "CBC [FeX6]4-  OS  2"});
  }
  {
    Complex c;
    const int os = c.atom("Os1");
    // Each bare oxygen counts as X2, so four of them give X8.
    for (int k = 1; k <= 4; ++k) c.ligand(os, "O" + std::to_string(k));
    cases.push_back({"osmium tetroxide", c, 0, "CBC OsX8  OS  8"});
  }
  // The carbonyls give L2 and the chloride X, which leaves L2X for the ring.
  cases.push_back({"CpFe(CO)2Cl", cp_iron(), 0, "CBC FeL4X2  OS  2"});
  cases.push_back({"tungsten hexacarbonyl", carbonyls("W1", 6), 0, "CBC WL6  OS  0"});
  {
    // Zeise's anion: ethylene side-on, three chlorides.
    Complex c;
    const int pt = c.atom("Pt1");
    // Both carbons are bonded to platinum, yet the ethylene counts as a single L.
    const int c1 = c.ligand(pt, "C1"), c2 = c.ligand(pt, "C2");
    c.bond(c1, c2);
    c.hydrogens(c1, 2);
    c.hydrogens(c2, 2);
    for (int k = 1; k <= 3; ++k) c.ligand(pt, "Cl" + std::to_string(k));
    cases.push_back({"Zeise's anion", c, -1, "CBC [PtL1X3]1-  OS  2"});
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, since message_count() must be 1 for each.
    reset_notify();
    molecule(c.c.labels, c.c.bonds(), c.charge);
    EXPECT_EQ(lewis_command(), LewisRoute::Classified);
    EXPECT_EQ(message_count(), 1);
    EXPECT_EQ(last_message(), c.shown);
  }
}

TEST_F(Cbc, JobLogListsTheLigands) {
  Complex c;
  const int zn = c.atom("Zn1");
  // Ethylenediamine as a chelate, and two chlorides.
  const int n1 = c.ligand(zn, "N1");
  // The order of calls fixes the numbers in the log: the carbons take 3 and 4, N2 is 5, the eight
  // hydrogens take 6 to 13, then Cl1 is 14 and O1 is 15.
  const int c1 = c.atom("C1"), c2 = c.atom("C2");
  const int n2 = c.ligand(zn, "N2");
  c.bond(n1, c1);
  c.bond(c1, c2);
  c.bond(c2, n2);
  c.hydrogens(n1, 2);
  c.hydrogens(c1, 2);
  c.hydrogens(c2, 2);
  c.hydrogens(n2, 2);
  c.ligand(zn, "Cl1");
  const int o = c.ligand(zn, "O1");  // a terminal oxo
  (void)o;
  molecule(c.labels, c.bonds(), 0);
  EXPECT_EQ(lewis_command(), LewisRoute::Classified);
  // X3 is one from the chloride and two from the oxo.
  EXPECT_EQ(log_text(), " Metal in chelate\n"
                        " Metal in chelate\n"
                        " Covalent Bond Classification ZnL2X3  OS  3\n"
                        " ligands\n"
                        " no. name type\n"
                        "  2  N1   L\n"
                        "  5  N2   L\n"
                        " 14  Cl1  X\n"
                        " 15  O1   X2\n");
  // The Lewis analysis is not run for a complex.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "lewis.brt"));
}
