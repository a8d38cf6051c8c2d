/*
 * Table-driven checks of how a symmetry result passes from a program's text line to the job log.
 * One test parses lines into a symbol and a value, the next formats such pairs as log lines, and
 * the last tests recognition of the trivial group. The tests share no state, so they can run in
 * any order.
 */
#include "tavrek/point_group.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
  const char* line;
  bool ok;
  // Blank-padded to seven characters: "C2v     0.0012" gives "C2v" plus four blanks, and 0.0012 is
  // read from what follows.
  const char* symbol;
  float value;
};
const LineCase line_cases[] = {
    {"C2v     0.0012", true, "C2v    ", 0.0012f},
    {"   D(inf)h  0.0000", true, "D(inf)h", 0.0f},  // leading blanks dropped before column 1
    {"C10v   -0.0500", true, "C10v   ", -0.05f},
    {"Td     1.2", true, "Td     ", 1.2f},
    {"Td  1.2", false, "", 0},       // the number inside columns 1-7 belongs to the symbol
    {"C2v", false, "", 0},           // no number after the symbol
    {"C2v     none", false, "", 0},  // no number after the symbol
};

TEST(PointGroup, ReadsTheSymbolInSevenColumnsAndTheValue) {
  for (const LineCase& c : line_cases) {
    SCOPED_TRACE(c.line);
    // Sentinel that no row expects, so a rejected line that still overwrote the symbol would show.
    std::string symbol = "keep";
    float value = -1;
    ASSERT_EQ(read_symmol_line(c.line, symbol, value), c.ok);
    if (!c.ok) {
      EXPECT_EQ(symbol, "keep");  // nothing taken from a line without a number
      continue;
    }
    EXPECT_EQ(symbol, c.symbol);
    EXPECT_FLOAT_EQ(value, c.value);
  }
}

struct LogCase {
  const char* symbol;
  float value;
  bool linear;
  const char* want;
  // The symbol as the call leaves it in its argument: padded, or for a linear molecule possibly
  // replaced, as D2h becomes D(inf)h.
  const char* shown;
};
const LogCase log_cases[] = {
    {"C2v", 0.0012f, false, "Point Group = C2v    .0012", "C2v    "},
    {"C2v", -0.05f, false, "Point Group = C2v    .0500", "C2v    "},  // magnitude, no leading 0
    {"Oh", 1.3f, false, "Point Group = Oh     .9000", "Oh     "},     // above 0.91: 0.9
    {"Cs", 0.91f, false, "Point Group = Cs     .9100", "Cs     "},
    {"C2v", 0.002f, true, "Point Group = C(inf)v  0.0020", "C(inf)v"},
    {"D2h", 0.0f, true, "Point Group = D(inf)h  0.0000", "D(inf)h"},
    {"C(inf)v", 0.0f, true, "Point Group = C(inf)v  0.0000", "C(inf)v"},
    {"Cs", 0.0f, true, "Point Group = Cs       0.0000", "Cs     "},  // any other stays as read
};

TEST(PointGroup, JobLogLineKeepsItsFieldsForGeneralAndLinearMolecules) {
  for (const LogCase& c : log_cases) {
    SCOPED_TRACE(c.symbol);
    // A fresh copy for each row, because the call rewrites its argument.
    std::string symbol = c.symbol;
    EXPECT_EQ(point_group_line(symbol, c.value, c.linear), c.want);
    EXPECT_EQ(symbol, c.shown);
  }
}

TEST(PointGroup, OnlyTheWholeSymbolC1IsTheTrivialGroup) {
  EXPECT_TRUE(is_c1("C1     "));
  EXPECT_TRUE(is_c1("C1"));
  // C10v, C1h and C12 would pass a mere prefix comparison with C1.
  for (const char* s : {"C10v   ", "C1h", "Ci     ", "Cs", "C12", ""}) {
    SCOPED_TRACE(s);
    EXPECT_FALSE(is_c1(s));
  }
}

}  // namespace
