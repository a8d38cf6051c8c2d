// The line-buffer routines on crystallographic atom lines, element lists and labels.
#include "model/linep.h"
#include "tavrek9/lines9.h"

#include <gtest/gtest.h>

namespace {

// The array alternates value and uncertainty: r[0], r[2] and r[4] hold the numbers, r[1], r[3] and
// r[5] the bracketed digits scaled to the last decimal place, so 0.5678(12) gives 0.0012.
TEST(Tavrek9Lines, AtomLineWithUncertainties) {
  linep.set_line("C1 0.1234(5) 0.5678(12) -0.2500(3)");
  std::array<float, 6> r{};
  Label l{};
  ASSERT_TRUE(sparse(r, l));
  EXPECT_EQ(std::string(label_text(l)), "C1  ");
  EXPECT_FLOAT_EQ(r[0], 0.1234f);
  EXPECT_NEAR(r[1], 0.0005f, 1e-9f);
  EXPECT_NEAR(r[3], 0.0012f, 1e-9f);
  EXPECT_NEAR(r[5], 0.0003f, 1e-9f);
  EXPECT_FLOAT_EQ(r[4], -0.25f);

  linep.set_line("O2 0.5 0.25(3) 0.125");
  int n = 6;
  // Both numbers without an uncertainty end up with (0), while 0.25(3) keeps its own.
  padd(n);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(std::string(linep.line_text()), "O2 0.5(0)   0.25(3) 0.125(0)");
}

TEST(Tavrek9Lines, ElementListsAndLabels) {
  linep.set_line("C H N O Cl");
  const auto s = rsfac();
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0], (std::array<char, 2>{'C', ' '}));
  EXPECT_EQ(s[4], (std::array<char, 2>{'C', 'l'}));

  const std::vector<Label> labels = {make_label("C1"), make_label("C2"), make_label("H1"),
                                     make_label("BX1"), make_label("O1")};
  // C1 and C2 share one symbol and BX1 adds none, which leaves C, H and O from five labels.
  const auto u = unique_symbols(labels);
  ASSERT_EQ(u.size(), 3u);
  EXPECT_EQ(std::string(label_text(u[2])), "O   ");

  // The element types with their colour slots: "H" and the tenth position and beyond take 0.
  unique_types(labels, 5);
  EXPECT_EQ(uniq.count, 3);
  EXPECT_EQ(uniq.slots, (std::vector<int>{1, 0, 3}));
  EXPECT_EQ(uniq.line, " There are     3 unique atom types   5");
  std::vector<Label> many;
  for (const char* name : {"C1", "N1", "O1", "F1", "P1", "S1", "CL1", "BR1", "I1", "SI1", "B1", "NA1", "H1"})
    many.push_back(make_label(name));
  // Nine symbols take their own position as slot; SI, B and NA lie beyond it, and H would be 0
  // anywhere.
  unique_types(many, 13);
  EXPECT_EQ(uniq.slots, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0}));
  for (const char* name : {"FE1", "CO1", "NI1", "CU1", "ZN1", "GA1", "GE1", "AS1", "SE1", "KR1"})
    many.push_back(make_label(name));  // 23 symbols: the first 20 are kept
  unique_types(many, 23);
  EXPECT_EQ(uniq.count, 20);
  EXPECT_EQ(uniq.slots.size(), 20u);

  Label probe = make_label("CL2");
  int index = 0;
  // Case does not matter to the match, and the index counts from 1.
  fsatm(std::vector<Label>{make_label("C1"), make_label("Cl2")}, probe, index);
  EXPECT_EQ(index, 2);

  std::string t = "a b  c";
  // The blanks taken out return at the end, so the length stays 6.
  rspace(t, 6);
  EXPECT_EQ(t, "abc   ");

  // The three calls work in turn on this one line: brackets become blanks, then the first four
  // characters are raised, so the d in seventh place stays small.
  linep.set_line("ab(c) d");
  rbra();
  suc4();
  EXPECT_EQ(std::string(linep.line_text()), "AB C  d");
  int p = 0;
  nspc(p);
  EXPECT_EQ(p, 3);
}

}  // namespace
