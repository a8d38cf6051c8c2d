/*
 * Follows atom labels through renumbering and into the formula line. model() loads the global
 * srot, unique_names rewrites the labels there and fills a FormulaTable, formula_order sorts that
 * table, and formula_line or report_formula turns it into text. The order of these calls matters,
 * since the text follows the order of the table entries.
 */
#include "model/names.h"
#include "model/notify.h"
#include "model/units.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Clearing srot first drops the atoms of the previous case. Atoms count from 1, the vector from 0.
void model(const std::vector<std::string>& labels) {
  srot = Srot{};
  srot.NATOMS = static_cast<int>(labels.size());
  for (int i = 1; i <= srot.NATOMS; ++i) srot.LABEL[i] = make_label(labels[i - 1]);
}

std::vector<std::string> labels() {
  std::vector<std::string> out;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    std::string l(label_text(srot.LABEL[i]));
    // For an all-blank label npos + 1 wraps to 0, leaving an empty string.
    out.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
  }
  return out;
}

struct NameCase {
  std::vector<std::string> in, out;
};

// Carbon has its own counter, H and D share a second, the rest share a third: N, C, O, Cl become
// N1, C1, O2, Cl3. Old numbers are dropped.
TEST(UniqueNames, NumbersPerCarbonHydrogenAndOthers) {
  const NameCase cases[] = {
      {{"N", "C", "O", "Cl"}, {"N1", "C1", "O2", "Cl3"}},
      {{"H", "D", "H"}, {"H1", "D2", "H3"}},
      {{"C5", "Ca", "C", "H9", "Fe12", "FE3"}, {"C1", "Ca1", "C2", "H1", "Fe2", "FE3"}},
      // Box points, centres and dummies keep their labels and use no number.
      {{"BX1", "C7", "CEN1", "Dum1", "O"}, {"BX1", "C1", "CEN1", "Dum1", "O1"}},
  };
  for (const NameCase& c : cases) {
    model(c.in);
    FormulaTable t;
    unique_names(t);
    EXPECT_EQ(labels(), c.out);
  }
}

TEST(UniqueNames, BenzeneFormulaLine) {
  model({"C", "C", "C21", "C9", "C", "C", "H", "H1", "H", "H", "H", "H"});
  FormulaTable t;
  unique_names(t);
  EXPECT_EQ(labels()[5], "C6");
  EXPECT_EQ(labels()[11], "H6");
  formula_order(t);
  EXPECT_EQ(formula_line(t), "C   6 H   6 ");
}

// Labels stop at 99 for oxygen and 999 for carbon, so later atoms repeat the last name, while the
// table goes on counting: 101 oxygens print in full, 1000 carbons overflow three places as ***.
TEST(UniqueNames, CountersStopAtTheirMaximum) {
  std::vector<std::string> in(101, "O");
  in.insert(in.end(), 1000, "C");
  model(in);
  FormulaTable t;
  unique_names(t);
  EXPECT_EQ(labels()[98], "O99");
  EXPECT_EQ(labels()[100], "O99");
  EXPECT_EQ(labels()[101 + 998], "C999");
  EXPECT_EQ(labels()[101 + 999], "C999");
  formula_order(t);
  EXPECT_EQ(formula_line(t), "C *** O 101 ");
}

TEST(UniqueNames, FormulaOrder) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"O", "H", "N", "C", "S"}, "C   1 H   1 N   1 O   1 S   1 "},
      {{"O", "H", "H"}, "H   2 O   1 "},
      {{"N", "H", "H", "H"}, "H   3 N   1 "},  // without carbon only hydrogen leads
  };
  for (const auto& [in, line] : cases) {
    model(in);
    FormulaTable t;
    unique_names(t);
    formula_order(t);
    EXPECT_EQ(formula_line(t), line);
  }
}

TEST(UniqueNames, FiftySymbolsAtMost) {
  std::vector<std::string> in;
  for (int k = 0; k < 52; ++k)
    in.push_back(std::string(1, static_cast<char>('A' + k / 26)) + static_cast<char>('a' + k % 26));
  model(in);
  reset_notify();
  FormulaTable t;
  unique_names(t);
  // The 52 labels run from Aa to Bz. Once the table is full a new symbol overwrites the last slot,
  // so entry 50 ends as Bz.
  EXPECT_EQ(t.n, max_formula);
  EXPECT_EQ(t.sym[50], (std::array<char, 2>{'B', 'z'}));
  EXPECT_NE(last_message().find("more than 50"), std::string::npos);
}

TEST(UniqueNames, ReportGoesToStatusAndJobLog) {
  namespace fs = std::filesystem;
  const test_support::TempFolder temp;
  const fs::path p = temp.path() / "names.GEO";
  ASSERT_TRUE(job_log().open_replace(p.string()));
  model({"Cl", "C", "H"});
  FormulaTable t;
  unique_names(t);
  formula_order(t);
  report_formula(t);
  job_log().close();
  EXPECT_EQ(last_status(9), "C   1 H   1 Cl  1 ");
  std::ifstream in(p);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, " C   1 H   1 Cl  1");
  upper_symbols(t);
  EXPECT_EQ(t.sym[3], (std::array<char, 2>{'C', 'L'}));
}

}  // namespace
