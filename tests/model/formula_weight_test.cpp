/*
 * Checks the formula weight report both as numbers and as exact text. A list of symbols and counts
 * goes to formula_weight, which returns the weight and writes its lines to the global job log; the
 * helper points that log at a temporary file and reads it back. The volume chooses the form of the
 * report: negative for a single formula, zero or more for a cell.
 */
#include "model/formula_weight.h"
#include "model/units.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

Symbol2 sym(const char* s) { return {s[0], s[1] ? s[1] : ' '}; }

// Runs the report into a job log of its own and returns the log's text.
std::string report(const std::vector<std::pair<const char*, int>>& list, float volume,
                   FormulaWeight* result = nullptr) {
  const test_support::TempFolder temp;
  const fs::path log = temp.path() / "formula.GEO";
  EXPECT_TRUE(job_log().open_replace(log.string()));
  std::vector<int> counts;
  std::vector<Symbol2> symbols;
  for (const auto& [s, n] : list) {
    symbols.push_back(sym(s));
    counts.push_back(n);
  }
  const FormulaWeight r = formula_weight(counts, symbols, volume);
  if (result) *result = r;
  // The log is closed before it is read, so that all its lines are in the file; the folder lasts
  // until the return.
  job_log().close();
  return test_support::read_file(log);
}

}  // namespace

TEST(FormulaWeight, WeightsOfSmallMolecules) {
  // The four weights agree on H 1.0079, C 12.011, N 14.0067 and O 15.9994: water is 2 * 1.0079 +
  // 15.9994 = 18.0152.
  const struct {
    const char* name;
    std::vector<std::pair<const char*, int>> list;
    float weight;
  } cases[] = {
      {"water", {{"H", 2}, {"O", 1}}, 18.0152f},
      {"benzene", {{"C", 6}, {"H", 6}}, 78.1134f},
      {"ethanol", {{"C", 2}, {"H", 6}, {"O", 1}}, 46.0688f},
      {"glycine", {{"C", 2}, {"H", 5}, {"N", 1}, {"O", 2}}, 75.0670f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormulaWeight r;
    report(c.list, -1.0f, &r);
    EXPECT_NEAR(r.weight, c.weight, 0.00015f);
  }
}

TEST(FormulaWeight, ReportForWater) {
  // Shares are percent by weight: hydrogen has 2.0158 / 18.0152 = 11.19. The weight line shows
  // more digits than a float holds exactly, so 18.0152 appears as 18.0151997.
  EXPECT_EQ(report({{"H", 2}, {"O", 1}}, -1.0f), "  % H       11.19\n"
                                                 "  % O       88.81\n"
                                                 "  % Tot    100.00\n"
                                                 "  \n"
                                                 "  Formula Wt.    18.0151997    \n"
                                                 "  \n");
}

// F000 is the number of electrons in the cell: 2 * 1 + 8 = 10 for one water.
TEST(FormulaWeight, CellLinesFollowTheVolume) {
  // Volume 0: cell formula weight and F000, but no density and no volume per atom.
  EXPECT_EQ(report({{"H", 2}, {"O", 1}}, 0.0f), "  % H       11.19\n"
                                                "  % O       88.81\n"
                                                "  % Tot    100.00\n"
                                                "  \n"
                                                "  Cell Formula Wt      18.015\n"
                                                "  F000       10.0\n"
                                                "  \n");
  // 30 cubic Angstrom for one water: 18.0152 / (0.6022045 * 30) = 0.997 g/cm3.
  const std::string cell = report({{"H", 2}, {"O", 1}}, 30.0f);
  EXPECT_NE(cell.find("  The calculated density is       0.997\n"), std::string::npos) << cell;
  EXPECT_NE(cell.find("  Atomic Volume per NonH Atom is  30.00 Agst^^3\n"), std::string::npos)
      << cell;
}

TEST(FormulaWeight, UnknownSymbolsAndEmptyLists) {
  EXPECT_EQ(report({}, -1.0f), "  % Tot      0.00\n  \n  Formula Wt.    0.00000000    \n  \n");
  // "Cl" in mixed case matches nothing; CL does.
  FormulaWeight r;
  // The two unmatched symbols still get a line each but add no weight, so CL alone makes up the
  // 100 percent.
  const std::string t = report({{"Cl", 1}, {"CL", 1}, {"XX", 2}}, -1.0f, &r);
  EXPECT_NEAR(r.weight, 35.453f, 1e-4f);
  EXPECT_NE(t.find("  % Cl       0.00\n"), std::string::npos) << t;
  EXPECT_NE(t.find("  % CL     100.00\n"), std::string::npos) << t;
  // Deuterium weighs as the heavy isotope of hydrogen: D2O.
  report({{"D", 2}, {"O", 1}}, -1.0f, &r);
  EXPECT_NEAR(r.weight, 20.0276f, 1e-3f);
  // Deuterium counts as hydrogen here, which leaves the oxygen as the one other atom.
  EXPECT_EQ(r.non_h, 1.0f);
  // Nothing weighed: every share is 0.00.
  EXPECT_EQ(report({{"XX", 1}}, -1.0f).substr(0, 17), "  % XX       0.00");
}
