/*
 * Checks the lookups that start from an atom label: radius, atomic number and default MM3 type,
 * along with the spelling of the symbol and the stored tables behind them. The tables are global
 * and are filled before each test. arad also keeps a mark per radius that decides whether a lookup
 * first asks the user, so the marks are set beforehand to keep lookups silent.
 */
#include "model/elements.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Elements : public ::testing::Test {
protected:
  void SetUp() override {
    element_init();
    mm3_tables();
    Label none = make_label("");
    float v = 0;
    arad(none, v, 2);
  }
  // The question set by a test captures that test's local variables by reference, so it must be
  // gone before another lookup could call it.
  void TearDown() override { set_radius_question({}); }
};

struct AradCase {
  const char* label;
  int mode;
  float value;
  const char* label_after;
};

TEST_F(Elements, AradLooksUpByLabel) {
  // Modes 0 and -5 leave the label alone. Modes -6 and -11 cut it to the bare symbol if the table
  // has it: Fe2 becomes Fe with atomic number 26, and D1 becomes D with 93, its place after the
  // elements. Q1, CEN1 and Xx1 keep their label and get the same value in each mode tried.
  const AradCase cases[] = {
      {"Cl1", 0, 1.02f, "Cl1"},    {"CL1", 0, 1.02f, "CL1"},  // second letter lowered for the
                                                              // lookup
      {"cl1", 0, 0.74f, "cl1"},                               // the first letter is not raised
      {"Fe2", -6, 26.0f, "Fe"},    {"Fe2", -11, 1.80f, "Fe"}, {"C12", -5, 0.76f, "C12"},
      {"D1", 0, 0.31f, "D1"},      {"D1", -6, 93.0f, "D"},    {"Q1", 0, 0.77f, "Q1"},
      {"Q1", -6, 0.77f, "Q1"},     {"Q1", -11, 0.77f, "Q1"},  {"CEN1", 0, 0.0f, "CEN1"},
      {"CEN1", -11, 0.0f, "CEN1"}, {"Xx1", 0, 0.74f, "Xx1"},  {"Xx1", -6, 0.74f, "Xx1"},
      {"Xx1", -11, 0.74f, "Xx1"},  {"In1", 0, 2.42f, "In1"},  {"U", -6, 92.0f, "U"},
  };
  for (const AradCase& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " mode " + std::to_string(c.mode));
    Label l = make_label(c.label);
    float v = -99.0f;
    arad(l, v, c.mode);
    EXPECT_FLOAT_EQ(v, c.value);
    EXPECT_EQ(label_text(l), label_text(make_label(c.label_after)));
  }
}

TEST_F(Elements, PositiveModesOnlySetTheQuestionMarks) {
  Label l = make_label("C1");
  float v = 5.0f;
  arad(l, v, 1);  // clears the marks: the next radius lookup asks once
  EXPECT_EQ(v, 5.0f);
  std::vector<std::string> asked;
  set_radius_question([&](std::string_view sym, float r) {
    asked.emplace_back(sym);
    EXPECT_FLOAT_EQ(r, 0.76f);
    return 0.8f;
  });
  arad(l, v, 0);
  EXPECT_FLOAT_EQ(v, 0.8f);
  arad(l, v, 0);
  EXPECT_FLOAT_EQ(v, 0.8f);  // the answer stays in the table
  EXPECT_EQ(asked, std::vector<std::string>{"C "});
  arad(l, v, 2);
  EXPECT_FLOAT_EQ(atmrad.COVRAD[6], 0.8f);
}

TEST_F(Elements, TableHoldsTheStoredValues) {
  EXPECT_EQ(atmrad.ELSYM[93], (std::array<char, 2>{'D', ' '}));
  EXPECT_EQ(atmrad.ELSYM[17], (std::array<char, 2>{'C', 'l'}));
  EXPECT_FLOAT_EQ(atmrad.COVRAD[56], 1.15f);  // Ba as stored
  EXPECT_FLOAT_EQ(atmrad.COVRAD[59], 1.03f);  // Pr as stored
  EXPECT_EQ(atmrad.MM3TYP[93], 5);
  EXPECT_EQ(atmrad.MM3TYP[3], 999);
  EXPECT_GT(atmrad.ELNEG[82], 0.0f);  // Pb has a value
  EXPECT_FLOAT_EQ(workspace.cell[1], 1.000001f);
  EXPECT_FLOAT_EQ(workspace.cell[9], 90.0001f);
  EXPECT_NEAR(workspace.cell[4], 0.0f, 1e-5f);
  EXPECT_EQ(workspace.orient(2, 2), 1.0f);
  EXPECT_EQ(workspace.orient(1, 2), 0.0f);
}

TEST_F(Elements, AmtypGivesTheDefaultType) {
  // CN has its type 240 only as the whole label; CN1 and Cn1 give 1, and so do Zz and Q3, which
  // are no elements.
  const std::pair<const char*, int> cases[] = {
      {"CN", 240}, {"CN1", 1}, {"Cn1", 1}, {"Na1", 999}, {"D1", 5},
      {"Zz", 1},   {"Q3", 1},  {"C12", 1}, {"Cl1", 12},  {"O", 6},
  };
  for (const auto& [label, type] : cases) {
    SCOPED_TRACE(label);
    int t = -1;
    amtyp(make_label(label), t);
    EXPECT_EQ(t, type);
  }
}

TEST_F(Elements, UlcaseNormalisesTheSymbol) {
  // The first letter is raised and the second lowered, even after a digit, while later characters
  // stay. Labels that begin with BX or CEN are kept as they are.
  const std::pair<const char*, const char*> cases[] = {
      {"cl12", "Cl12"}, {"h1", "H1"}, {"CL", "Cl"},   {"BXab", "BXab"},
      {"CENX", "CENX"}, {"cA", "Ca"}, {"1AB", "1aB"},
  };
  for (const auto& [in, out] : cases) {
    Label l = make_label(in);
    ulcase(l);
    EXPECT_EQ(label_text(l), label_text(make_label(out))) << in;
  }
}

TEST_F(Elements, LabelLookupAndOlid) {
  const Label keys[] = {make_label("C"), make_label("Cl"), make_label("C")};
  const int values[] = {4, 7, 9};
  int v = 0;
  label_lookup(make_label("C12"), v, keys, values);
  EXPECT_EQ(v, 9);  // the later pairing wins
  label_lookup(make_label("Cl3"), v, keys, values);
  EXPECT_EQ(v, 7);
  // A symbol without a pairing gives 2, and a label that starts with a blank gives 8, whatever v
  // held before.
  label_lookup(make_label("O1"), v, keys, values);
  EXPECT_EQ(v, 2);
  label_lookup(make_label(" C"), v, keys, values);
  EXPECT_EQ(v, 8);
  int f = -1;
  olid(f, make_label("C1"));
  EXPECT_EQ(f, 1);
  olid(f, make_label("C"));
  EXPECT_EQ(f, 1);
  olid(f, make_label("Cl"));
  EXPECT_EQ(f, 0);
}

}  // namespace
