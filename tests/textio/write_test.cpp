#include "platform/textio/textio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

using textio::Value;
using sv = std::string_view;

struct WriteCase {
  const char* format;
  std::vector<Value> values;
  const char* want;
};

// The expected texts were checked with gfortran 12 (WRITE with the same format and values;
// an f suffix marks a REAL*4 value, the rest are REAL*8 or INTEGER).
// clang-format off
const WriteCase write_cases[] = {
    {"(I6)", {42}, "    42"},
    {"(I6)", {-42}, "   -42"},
    {"(I3)", {12345}, "***"},
    {"(I3)", {-99}, "-99"},
    {"(I3)", {-100}, "***"},
    {"(I6.4)", {-42}, " -0042"},
    {"(I3.0)", {0}, "   "},
    {"(I0)", {-1234}, "-1234"},
    {"(F6.3)", {0.05f * 0.31f}, " 0.016"},  // single-precision product
    {"(F6.3)", {0.05 * 0.31}, " 0.015"},
    {"(F5.2)", {0.125}, " 0.12"},  // exact halves round to even
    {"(F5.2)", {0.375}, " 0.38"},
    {"(F3.0)", {2.5}, " 2."},
    {"(F3.0)", {3.5}, " 4."},
    {"(F8.2)", {2.675f}, "    2.67"},
    {"(F8.2)", {2.675}, "    2.67"},
    {"(F6.3)", {-0.0}, "-0.000"},
    {"(F6.3)", {-0.0001}, "-0.000"},
    {"(F5.3)", {-0.0001}, "-.000"},
    {"(F6.0)", {-0.4f}, "   -0."},
    {"(F4.3)", {0.5}, ".500"},
    {"(F4.3)", {-0.5}, "****"},
    {"(F2.1)", {0.04}, ".0"},
    {"(F1.0)", {0.4}, "*"},
    {"(F4.1)", {999.96}, "****"},
    {"(F11.6)", {12345.1234567}, "***********"},
    {"(F11.6)", {-1234.5678905}, "***********"},
    {"(F12.9)", {0.1f}, " 0.100000001"},
    {"(F12.9)", {0.1}, " 0.100000000"},
    {"(F0.3)", {-1.5}, "-1.500"},
    {"(F0.3)", {0.5}, ".500"},
    {"(F8.3)", {1.0e10}, "********"},
    {"(F8.3)", {2}, "   2.000"},  // an integer where a real is due
    {"(E12.4)", {12345.678}, "  0.1235E+05"},
    {"(E12.4)", {-0.0}, " -0.0000E+00"},
    {"(E9.4)", {12345.678}, ".1235E+05"},
    {"(E10.4)", {-12345.678}, "-.1235E+05"},
    {"(E8.4)", {12345.678}, "********"},
    {"(E12.4)", {1.0e100}, "  0.1000+101"},
    {"(E12.4)", {1.0e-100}, "  0.1000E-99"},
    {"(E12.4E3)", {1.0e5}, " 0.1000E+006"},
    {"(E12.4E1)", {1.0e15}, "************"},
    {"(E15.5)", {0.999996}, "    0.10000E+01"},
    {"(E16.7)", {1.5f}, "   0.1500000E+01"},
    {"(E14.7)", {0.1f}, " 0.1000000E+00"},
    {"(ES12.4)", {12345.678}, "  1.2346E+04"},
    {"(ES9.3)", {-9.9996}, "*********"},
    {"(D15.8)", {3.14159265358979}, " 0.31415927D+01"},
    {"(D12.4)", {1.0e100}, "  0.1000+101"},
    {"(G12.4)", {12345.678}, "  0.1235E+05"},
    {"(G12.4)", {1234.5678}, "   1235.    "},
    {"(G12.4)", {0.05}, "  0.5000E-01"},
    {"(G12.4)", {0.0}, "   0.000    "},
    {"(G12.4)", {9999.6}, "  0.1000E+05"},
    {"(G12.4)", {0.099996}, "  0.1000    "},
    {"(G6.4)", {1234.5678}, "******"},
    {"(G10.3E3)", {1.0}, " 1.00     "},
    {"(G15.6)", {123456.7f}, "    123457.    "},
    {"(G12.4)", {1.0e-300}, "  0.1000-299"},
    {"(G12.4)", {0.99995}, "   1.000    "},  // on the bound: the F form with one digit less
    {"(G12.4)", {0.99995f}, "   1.000    "},
    {"(G12.4)", {42}, "          42"},
    {"(G12.4)", {sv("ab")}, "          ab"},
    {"(F8.3)", {1.0 / 0.0}, "Infinity"},
    {"(F8.3)", {-1.0 / 0.0}, "    -Inf"},
    {"(F3.1)", {-1.0 / 0.0}, "***"},
    {"(A4)", {sv("ab")}, "  ab"},
    {"(A4)", {sv("abcdefg")}, "abcd"},
    {"(A)", {sv("abc  ")}, "abc  "},
    {"(L3)", {true}, "  T"},
    {"(A,5X)", {sv("ab")}, "ab"},  // skipped columns count only when written past
    {"(A,5X,A)", {sv("ab"), sv("cd")}, "ab     cd"},
    {"(A,T10,A,TL3,A,TR2,A)", {sv("ab"), sv("cd"), sv("X"), sv("Y")}, "ab      XcdY"},
    {"(A,T2,A)", {sv("abcdef"), sv("X")}, "aXcdef"},
    {"(I3,' it''s ',\"q\"\"q\")", {7}, "  7 it's q\"q"},
    {"(3(I2,1X),A)", {1, 2, 3, sv("z")}, " 1  2  3 z"},
    {"(2(I2,'+',I2,';'))", {1, 2, 3}, " 1+ 2; 3+"},  // stops at the first descriptor without a value
    {"(A,2(I2,'+',I2,';'))", {sv("x"), 1, 2, 3, 4, 5, 6, 7}, "x 1+ 2; 3+ 4;\n 5+ 6; 7+"},
    {"(I3,(I2,','))", {1, 2, 3, 4}, "  1 2,\n 3,\n 4,"},
    {"(I3,2I3)", {1, 2, 3, 4, 5, 6, 7}, "  1  2  3\n  4  5  6\n  7"},
    {"(A5,/,I8,/,I8)", {sv("hello"), 1}, "hello\n       1\n"},
    {"(A,'x',/)", {sv("ab")}, "abx\n"},
    {"(5X,A4,1X,3(F9.5),3X,I5,'.'/)", {sv("C1"), 1.0, -2.5, 0.333333333, 7}, "       C1   1.00000 -2.50000  0.33333       7.\n"},
    {"('REM MIN',6F12.8/'FVAR')", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, "REM MIN  0.10000000  0.10000000  0.10000000  0.10000000  0.10000000  0.10000000\nFVAR"},
    {"(I6,2X,A4,F11.6,2F12.6,9I6)", {1, sv("C1"), 1.234567f, -0.5f, 12.0f, 2, 1, 2}, "     1    C1   1.234567   -0.500000   12.000000     2     1     2"},
    {"(2F6.2,F4.1)", {1.0f, 2.0f}, "  1.00  2.00"},
    {"(a,i3)", {sv("n="), 5}, "n=  5"},
    {"('hello')", {}, "hello"},
    {"(I5)", {}, ""},
};
// clang-format on

TEST(EditDescriptor, WritesLikeFortran) {
  for (const auto& c : write_cases) {
    SCOPED_TRACE(c.format);
    textio::Format f(c.format);
    ASSERT_TRUE(f.valid());
    EXPECT_EQ(f.write(c.values), c.want);
  }
}

// Values at the edges of F and I fields: the last decimal of a long fraction, ties, sums too
// wide for their columns, subnormals, negative zero after rounding, the smallest integer.
// Checked with gfortran 12, as above.
// clang-format off
const WriteCase edge_cases[] = {
    {"(F22.17)", {0.1}, "   0.10000000000000001"},
    {"(F22.18)", {0.1}, "  0.100000000000000006"},
    {"(F24.5)", {123456789012.5}, "      123456789012.50000"},
    {"(F24.5)", {1.0e13 + 0.000005}, "    10000000000000.00000"},
    {"(F26.6)", {999999999999.9999995}, "      1000000000000.000000"},
    {"(F8.3)", {4.9406564584124654e-324}, "   0.000"},
    {"(F8.3)", {-4.9406564584124654e-324}, "  -0.000"},
    {"(F4.2)", {-0.004}, "-.00"},
    {"(F5.2)", {9.995}, " 9.99"},  // 9.99499999... in binary
    {"(F5.2)", {99.995}, "*****"},
    {"(F4.1)", {0.25}, " 0.2"},
    {"(F4.1)", {0.35}, " 0.3"},
    {"(F3.1)", {-0.25f}, "-.2"},
    {"(F11.6)", {9999.9999995f}, "***********"},  // 10000 in single precision
    {"(F11.6)", {-999.99999f}, "***********"},
    {"(F12.6)", {-0.0000004f}, "   -0.000000"},
    {"(I6)", {-99999}, "-99999"},
    {"(I6)", {-100000}, "******"},
    {"(I6)", {999999}, "999999"},
    {"(I20)", {-9223372036854775807LL - 1}, "-9223372036854775808"},
    {"(I5.3)", {-7}, " -007"},
    {"(I3.3)", {-7}, "***"},
};
// clang-format on

TEST(EditDescriptor, EdgesOfTheField) {
  for (const auto& c : edge_cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(textio::Format(c.format).write(c.values), c.want);
  }
}

TEST(EditDescriptor, OneOffWriteMatchesCompiledFormat) {
  for (int pass = 0; pass < 2; ++pass)  // the second pass uses the cached format
    EXPECT_EQ(textio::fmt("(I6,2X,A4,F11.6)", {12, "H1", 0.5}), "    12    H1   0.500000");
  std::string line = "x";
  textio::Format("(I3)").append(line, {7});
  EXPECT_EQ(line, "x  7");
}

// A field put in place holds what the format writes, asterisks and all.
TEST(EditDescriptor, FieldPutInPlaceMatchesTheFormat) {
  const double reals[] = {0.119262f, -0.477047f, 0.0,          -0.0,  -1e-9,
                          0.5,       -0.5,       9999.9999994, 1e4,   -999.9999996,
                          2.5e-7,    1e30,       std::nan(""), -1e300};
  const struct { int w, d; } fields[] = {{11, 6}, {12, 6}, {8, 6}, {9, 4}, {3, 1}, {20, 12}};
  for (const auto& f : fields)
    for (double v : reals) {
      const std::string want =
          textio::Format("(F" + std::to_string(f.w) + "." + std::to_string(f.d) + ")").write({v});
      std::string got(size_t(f.w), '#');
      const bool fits = textio::put_f(got.data(), f.w, f.d, v);
      EXPECT_EQ(got, want) << f.w << "." << f.d << " " << v;
      EXPECT_EQ(fits, want.find('*') == std::string::npos) << v;
    }
  for (long long v : {0LL, 7LL, -7LL, 999999LL, 1000000LL, -99999LL, -100000LL}) {
    const std::string want = textio::fmt("(I6)", {v});
    std::string got(6, '#');
    EXPECT_EQ(textio::put_i(got.data(), 6, v), want.find('*') == std::string::npos) << v;
    EXPECT_EQ(got, want) << v;
  }
}

TEST(EditDescriptor, WrongTypeFillsFieldWithAsterisks) {
  EXPECT_EQ(textio::fmt("(I4)", {1.5}), "****");
  EXPECT_EQ(textio::fmt("(F6.2)", {"ab"}), "******");
  EXPECT_EQ(textio::fmt("(A3)", {7}), "***");
  EXPECT_EQ(textio::fmt("(L2)", {1}), "**");
  // A string literal is text, never a logical.
  EXPECT_EQ(textio::fmt("(A)", {"abc"}), "abc");
  EXPECT_EQ(textio::fmt("(A)", {std::string("abc")}), "abc");
}

TEST(EditDescriptor, InvalidFormatWritesNothing) {
  // The last one nests groups deeper than 32.
  for (const char* bad :
       {"I3", "(I3", "(I3))", "(F6)", "(Q4)", "(3'x')", "('open)", "(E0.3)", "(0I3)", "(T0)",
        "(((((((((((((((((((((((((((((((((I3)))))))))))))))))))))))))))))))))"}) {
    SCOPED_TRACE(bad);
    textio::Format f(bad);
    EXPECT_FALSE(f.valid());
    EXPECT_EQ(f.write({1}), "");
  }
}

TEST(EditDescriptor, ReversionWithoutDataDescriptorEnds) {
  // The reverted group takes no value: the write ends instead of looping.
  EXPECT_EQ(textio::fmt("(I3,('x'))", {1, 2}), "  1x\nx");
  EXPECT_EQ(textio::fmt("('a')", {1}), "a");
}

TEST(ListWrite, WritesLikeFortran) {
  // Checked with gfortran 12 (WRITE(u,*) with the same values).
  EXPECT_EQ(textio::list_write({1, -2, 123456789}), "           1          -2   123456789");
  EXPECT_EQ(textio::list_write({2.0f}), "   2.00000000    ");
  EXPECT_EQ(textio::list_write({2.0}), "   2.0000000000000000     ");
  EXPECT_EQ(textio::list_write({0.1f, 0.1}), "  0.100000001      0.10000000000000001     ");
  EXPECT_EQ(
      textio::list_write({1.0e10f, 1.0e10, 1.0e-5f, 1.0e-5}),
      "   1.00000000E+10   10000000000.000000        9.99999975E-06   1.0000000000000001E-005");
  EXPECT_EQ(textio::list_write({1.0e16, 1.0e17}),
            "   10000000000000000.        1.0000000000000000E+017");
  EXPECT_EQ(textio::list_write({"ab", "cd", 1, "ef"}), " abcd           1 ef");
  EXPECT_EQ(textio::list_write({true, false, 12345678901LL}), " T F          12345678901");
}

TEST(EditDescriptor, TrailerFormat) {
  EXPECT_EQ(textio::trailer_format(22), "(A 22)");
  EXPECT_EQ(textio::trailer_format(5), "(A  5)");
  EXPECT_EQ(textio::trailer_format(256), "(A256)");
  EXPECT_EQ(textio::fmt(textio::trailer_format(3), {"abcdef"}), "abc");
  // A blank line gives "(A  0)", which writes an empty record instead of failing.
  EXPECT_EQ(textio::trailer_format(0), "(A  0)");
  EXPECT_EQ(textio::fmt(textio::trailer_format(0), {"   "}), "");
}

}  // namespace
