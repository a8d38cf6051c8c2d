#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using textio::Rd;

TEST(ListRead, SeparatorsRepeatsAndNulls) {
  int i = 0, j = -1, k = -1;
  double x = 0;
  std::string s;
  EXPECT_EQ(textio::list_read(" 1 2.5 abc", {&i, &x, &s}), Rd::Ok);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(s, "abc");

  EXPECT_EQ(textio::list_read("4 ,5,  6", {&i, &j, &k}), Rd::Ok);
  EXPECT_EQ(i * 100 + j * 10 + k, 456);

  EXPECT_EQ(textio::list_read("3*7", {&i, &j, &k}), Rd::Ok);
  EXPECT_EQ(i * 100 + j * 10 + k, 777);

  i = j = k = -1;  // null values leave their targets as they are
  EXPECT_EQ(textio::list_read("1,,3", {&i, &j, &k}), Rd::Ok);
  EXPECT_EQ(j, -1);
  EXPECT_EQ(i + k, 4);
  i = j = k = -1;
  EXPECT_EQ(textio::list_read("2*,5", {&i, &j, &k}), Rd::Ok);
  EXPECT_EQ(i + j, -2);
  EXPECT_EQ(k, 5);
  i = j = k = -1;
  EXPECT_EQ(textio::list_read(",8", {&i, &j}), Rd::Ok);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(j, 8);

  i = j = k = -1;  // a slash ends the read
  EXPECT_EQ(textio::list_read("1 2/ 9", {&i, &j, &k}), Rd::Ok);
  EXPECT_EQ(k, -1);
  EXPECT_EQ(textio::list_read("1,/", {&i, &j}), Rd::Ok);
}

TEST(ListRead, ValueForms) {
  double d[6] = {};
  EXPECT_EQ(textio::list_read("1.5D+02 1.5d-1 .5 -3 1e3 2.5+1",
                              {&d[0], &d[1], &d[2], &d[3], &d[4], &d[5]}),
            Rd::Ok);
  EXPECT_EQ(d[0], 150);
  EXPECT_EQ(d[1], 0.15);
  EXPECT_EQ(d[2], 0.5);
  EXPECT_EQ(d[3], -3);
  EXPECT_EQ(d[4], 1000);
  EXPECT_EQ(d[5], 25);

  float f = 0;  // read straight into single precision
  EXPECT_EQ(textio::list_read("0.1", {&f}), Rd::Ok);
  EXPECT_EQ(f, 0.1f);

  std::string a, b, c;
  EXPECT_EQ(textio::list_read("'a b' ,\"it\"\"s\" 'x,y/z'", {&a, &b, &c}), Rd::Ok);
  EXPECT_EQ(a, "a b");
  EXPECT_EQ(b, "it\"s");
  EXPECT_EQ(c, "x,y/z");

  bool t = false, u = true, v = false;
  EXPECT_EQ(textio::list_read("T .false. .True.", {&t, &u, &v}), Rd::Ok);
  EXPECT_TRUE(t && !u && v);

  long long big = 0;
  EXPECT_EQ(textio::list_read("12345678901\r", {&big}), Rd::Ok);  // CR LF record
  EXPECT_EQ(big, 12345678901LL);
}

TEST(ListRead, BadValuesAndShortRecords) {
  int i = 0, j = 0;
  double x = 0;
  std::string s;
  EXPECT_EQ(textio::list_read("1 x", {&i, &j}), Rd::Err);
  EXPECT_EQ(textio::list_read("1.5", {&i}), Rd::Err);
  EXPECT_EQ(textio::list_read("3000000000", {&i}), Rd::Err);
  EXPECT_EQ(textio::list_read("1.5.2", {&x}), Rd::Err);
  EXPECT_EQ(textio::list_read("1.5E", {&x}), Rd::Err);
  EXPECT_EQ(textio::list_read("'1.5'", {&x}), Rd::Err);
  EXPECT_EQ(textio::list_read("0*3", {&i}), Rd::Err);
  EXPECT_EQ(textio::list_read("1 2", {&i, &j, &x}), Rd::End);
  EXPECT_EQ(textio::list_read("", {&i}), Rd::End);
  EXPECT_EQ(textio::list_read("'open", {&s}), Rd::End);
}

// Every plain reader of a real refuses a value that is no finite number of its target's type,
// so a caller that forgets its check still takes none in; numbers tells such a value (kept as
// written) from text that is no number, for the caller's message.
TEST(NonFinite, EveryReaderRefusesAndNumbersTellsWhy) {
  struct Case {
    const char* text;
    bool float_only;  // finite as a double
  };
  const Case cases[] = {{"nan", false},    {"NaN", false},       {"-nan", false},
                        {"inf", false},    {"+Inf", false},      {"-Infinity", false},
                        {"1.e309", false}, {"-1.0D+400", false}, {"1.5+999", false},
                        {"1.0e39", true},  {"-3.5E38", true}};
  // (Each has a decimal point: in a field of Fw.d, 1e39 without one is 1e33.)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string t = c.text;
    const std::string field = std::string(14 - t.size(), ' ') + t;
    float f = 7;
    double d = 7;
    EXPECT_EQ(textio::list_read(t, {&f}), Rd::Err);
    EXPECT_EQ(textio::field_real(field, 1, 14, f), Rd::Err);
    EXPECT_EQ(textio::field_real(field, 1, 14, 6, f), Rd::Err);
    EXPECT_EQ(textio::read_fmt(field, "(F14.6)", {&f}), Rd::Err);
    EXPECT_EQ(textio::read_fmt(field, "(E14.6)", {&f}), Rd::Err);
    std::array<float, 2> two{};
    EXPECT_EQ(textio::list_read_reals("1.5 " + t, two), Rd::Err);
    EXPECT_TRUE(std::isfinite(f));
    if (!c.float_only) {
      EXPECT_EQ(textio::list_read(t, {&d}), Rd::Err);
      EXPECT_EQ(textio::field_real(field, 1, 14, d), Rd::Err);
      EXPECT_EQ(textio::read_fmt(field, "(G14.6)", {&d}), Rd::Err);
      std::istringstream in("1 2\n" + t + "\n");
      textio::Reader r(in);
      double a = 0, b = 0;
      EXPECT_EQ(r.list({&a, &b, &d}), Rd::Err);
      EXPECT_TRUE(std::isfinite(d));
    } else {
      EXPECT_EQ(textio::list_read(t, {&d}), Rd::Ok);
    }

    std::string item;
    EXPECT_EQ(numbers::read_finite("2 " + t, {&d, &f}, item), numbers::Got::NotFinite);
    EXPECT_EQ(item, t);
    item.clear();
    EXPECT_EQ(numbers::field_finite(field, 1, 14, 6, f, item), numbers::Got::NotFinite);
    EXPECT_EQ(item, t);
    std::istringstream in("3 " + t + " 4\n");
    textio::Reader r(in);
    float a = 0, b = 0;
    item.clear();
    EXPECT_EQ(numbers::list_finite(r, {&a, &f, &b}, item), numbers::Got::NotFinite);
    EXPECT_EQ(item, t);
  }
  // Text that is no number is told apart.
  float f = 0;
  std::string item;
  EXPECT_EQ(numbers::read_finite("2 x", {&f, &f}, item), numbers::Got::Bad);
  EXPECT_EQ(numbers::field_finite("  infra", 1, 7, 6, f, item), numbers::Got::Bad);
  std::istringstream in("1 2\n");
  textio::Reader r(in);
  EXPECT_EQ(numbers::list_finite(r, {&f, &f, &f}, item), numbers::Got::Bad);
  // The plain path of list_read_reals keeps finite values as they are.
  std::array<float, 3> three{};
  EXPECT_EQ(textio::list_read_reals(" 1.5  -2e3 3.4e38", three), Rd::Ok);
  EXPECT_EQ(three, (std::array<float, 3>{1.5f, -2000.0f, 3.4e38f}));
  EXPECT_EQ(textio::list_read_reals("1,2 +3", three), Rd::Ok);
  EXPECT_EQ(three, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
}

TEST(ListRead, CorrectlyRoundedAtTheLimits) {
  // Checked with gfortran 12. 16777217 lies halfway between two floats and rounds to even.
  float a = 0, b = 0;
  EXPECT_EQ(textio::list_read("16777217 16777219", {&a, &b}), Rd::Ok);
  EXPECT_EQ(a, 16777216.0f);
  EXPECT_EQ(b, 16777220.0f);
  EXPECT_EQ(textio::read_fmt("   16777217.", "(F12.0)", {&a}), Rd::Ok);
  EXPECT_EQ(a, 16777216.0f);
  // These round to a double that lies halfway between two floats, though they do not: rounding
  // that double again would give the float on the wrong side.
  EXPECT_EQ(textio::list_read("1.000000536441803 1.000001847743988", {&a, &b}), Rd::Ok);
  EXPECT_EQ(a, 1.0000006f);
  EXPECT_EQ(b, 1.00000179f);
  // 16 and 17 significant digits, and implied decimals on either side of 10**22.
  double d = 0, e = 0;
  EXPECT_EQ(textio::list_read("0.1234567890123456 0.12345678901234567", {&d, &e}), Rd::Ok);
  EXPECT_EQ(d, 0.1234567890123456);
  EXPECT_EQ(e, 0.12345678901234567);
  EXPECT_EQ(textio::read_fmt("                        1", "(F25.22)", {&d}), Rd::Ok);
  EXPECT_EQ(textio::read_fmt("                        1", "(F25.23)", {&e}), Rd::Ok);
  EXPECT_EQ(d, 1e-22);
  EXPECT_EQ(e, 1e-23);
  long long k = 0;
  EXPECT_EQ(textio::read_fmt(" 9223372036854775807", "(I20)", {&k}), Rd::Ok);
  EXPECT_EQ(k, 9223372036854775807LL);
  EXPECT_EQ(textio::read_fmt("-9223372036854775808", "(I20)", {&k}), Rd::Ok);
  EXPECT_EQ(k, -9223372036854775807LL - 1);
  EXPECT_EQ(textio::read_fmt(" 9223372036854775808", "(I20)", {&k}), Rd::Err);
}

TEST(StreamReader, ListReadsSpanRecordsAndStartsOnANewRecord) {
  std::istringstream in("1\n\n2 3\n4 5\r\n6\n");
  textio::Reader r(in);
  int a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(r.list({&a, &b, &c}), Rd::Ok);
  EXPECT_EQ(a * 100 + b * 10 + c, 123);
  EXPECT_EQ(r.line_number(), 3);
  EXPECT_EQ(r.list({&d}), Rd::Ok);  // 5 is left behind with its record
  EXPECT_EQ(d, 4);
  std::string rest;
  EXPECT_EQ(r.line(rest), Rd::Ok);
  EXPECT_EQ(rest, "6");
  EXPECT_EQ(r.line(rest), Rd::End);
  EXPECT_EQ(r.list({&d}), Rd::End);
}

TEST(StreamReader, EndWhenTheFileEndsFirst) {
  std::istringstream in("7 8\n");
  textio::Reader r(in);
  int a = 0, b = 0, c = -1;
  EXPECT_EQ(r.list({&a, &b, &c}), Rd::End);
  EXPECT_EQ(a + b, 15);  // values before the end are kept
  EXPECT_EQ(c, -1);
}

TEST(StreamReader, CommaAfterARecordEnd) {
  // Checked with gfortran 12: a comma after a record end separates, it gives no null value,
  // also before the first value; two commas still enclose one.
  struct Case {
    const char* file;
    double want[3];
  };
  const Case cases[] = {
      {"1,\n5 6\n", {1, 5, 6}},   {"\n ,5 6 7\n", {5, 6, 7}}, {"1\n,5 6\n", {1, 5, 6}},
      {"1,\n,5 6\n", {1, -1, 5}}, {",5 6\n", {-1, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::istringstream in(c.file);
    textio::Reader r(in);
    double x[3] = {-1, -1, -1};
    EXPECT_EQ(r.list({&x[0], &x[1], &x[2]}), Rd::Ok);
    EXPECT_EQ(x[0], c.want[0]);
    EXPECT_EQ(x[1], c.want[1]);
    EXPECT_EQ(x[2], c.want[2]);
  }
}

TEST(StreamReader, QuotedStringContinuesOnTheNextRecord) {
  std::istringstream in("'ab\ncd' 5\n");
  textio::Reader r(in);
  std::string s;
  int n = 0;
  EXPECT_EQ(r.list({&s, &n}), Rd::Ok);
  EXPECT_EQ(s, "abcd");
  EXPECT_EQ(n, 5);
}

TEST(StreamReader, ErrorConsumesOnlyItsRecord) {
  std::istringstream in("x\n3\n");
  textio::Reader r(in);
  int n = 0;
  EXPECT_EQ(r.list({&n}), Rd::Err);
  EXPECT_EQ(r.list({&n}), Rd::Ok);
  EXPECT_EQ(n, 3);
}

TEST(FormattedRead, AtomLineRoundTrip) {
  const char* f = "(I6,2X,A4,F11.6,2F12.6,9I6)";
  std::string line = textio::fmt(f, {17, "CL2", 1.25f, -0.5f, 12.125f, 3, 16, 18, 0, 0});
  int n = 0, type = 0, nb[8] = {};
  std::string label;
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(textio::read_fmt(line, f,
                             {&n, &label, &x, &y, &z, &type, &nb[0], &nb[1], &nb[2], &nb[3], &nb[4],
                              &nb[5], &nb[6], &nb[7]}),
            Rd::Ok);
  EXPECT_EQ(n, 17);
  EXPECT_EQ(label, " CL2");
  EXPECT_EQ(x, 1.25f);
  EXPECT_EQ(y, -0.5f);
  EXPECT_EQ(z, 12.125f);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(nb[0] * 10 + nb[1], 178);
  EXPECT_EQ(nb[7], 0);  // the short record reads as blank padded
}

TEST(FormattedRead, FieldRules) {
  int i = -1;
  double x = -1;
  EXPECT_EQ(textio::read_fmt("", "(I5,F8.3)", {&i, &x}), Rd::Ok);  // blank fields read as zero
  EXPECT_EQ(i, 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(textio::read_fmt("     12345", "(F10.5)", {&x}), Rd::Ok);  // implied decimal point
  EXPECT_DOUBLE_EQ(x, 0.12345);
  EXPECT_EQ(textio::read_fmt("  12.5", "(F6.0)", {&x}), Rd::Ok);
  EXPECT_EQ(x, 12.5);
  EXPECT_EQ(textio::read_fmt(" 1.234+03", "(E9.3)", {&x}), Rd::Ok);
  EXPECT_EQ(x, 1234);
  EXPECT_EQ(textio::read_fmt(" 0.5D+01", "(D8.1)", {&x}), Rd::Ok);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(textio::read_fmt("1 2  ", "(I5)", {&i}), Rd::Ok);  // blanks inside are ignored
  EXPECT_EQ(i, 12);
  EXPECT_EQ(textio::read_fmt("xxxx12   42", "(T5,I2,TR3,I2)", {&i, &i}), Rd::Ok);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(textio::read_fmt("ab", "(A6)", {&x}), Rd::Err);
  std::string s;
  EXPECT_EQ(textio::read_fmt("ab", "(A6)", {&s}), Rd::Ok);
  EXPECT_EQ(s, "ab    ");
  EXPECT_EQ(textio::read_fmt("  title of it  ", "(2X,A)", {&s}), Rd::Ok);
  EXPECT_EQ(s, "title of it  ");
  bool b = false;
  EXPECT_EQ(textio::read_fmt(" .T", "(L3)", {&b}), Rd::Ok);
  EXPECT_TRUE(b);
  EXPECT_EQ(textio::read_fmt("   42", "(G5.0)", {&i}), Rd::Ok);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(textio::read_fmt("   17\r", "(I6)", {&i}), Rd::Ok);  // CR LF record
  EXPECT_EQ(i, 17);
}

TEST(FormattedRead, VariableCountOfTargets) {
  int v[5] = {};
  std::vector<textio::Target> t;
  for (int& x : v) t.push_back(&x);
  EXPECT_EQ(textio::read_fmt("    1    2    3    4    5", "(5I5)", t), Rd::Ok);
  EXPECT_EQ(v[0] + v[4], 6);
  EXPECT_EQ(textio::list_read("9 8 7 6 5", t), Rd::Ok);
  EXPECT_EQ(v[0] * 10 + v[4], 95);
}

TEST(FormattedRead, Failures) {
  int i = 0, j = 0;
  EXPECT_EQ(textio::read_fmt("  abc", "(I5)", {&i}), Rd::Err);
  EXPECT_EQ(textio::read_fmt("  1.5", "(I5)", {&i}), Rd::Err);
  EXPECT_EQ(textio::read_fmt("1", "(I5", {&i}), Rd::Err);
  EXPECT_EQ(textio::read_fmt("1", "('x',I5)", {&i}), Rd::Err);
  // The format asks for a second record, which a one-record read does not have.
  EXPECT_EQ(textio::read_fmt("    1", "(I5,/,I5)", {&i, &j}), Rd::End);
  EXPECT_EQ(textio::read_fmt("    1", "(I5)", {&i, &j}), Rd::End);
}

TEST(Fields, ByColumns) {
  EXPECT_EQ(textio::field("abcdef", 3, 2), "cd");
  EXPECT_EQ(textio::field("abcdef", 5, 4), "ef");
  EXPECT_EQ(textio::field("abcdef", 9, 4), "");
  int n = -1;
  EXPECT_EQ(textio::field_int("C1      ", 5, 4, n), Rd::Ok);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(textio::field_int("C1   -12", 5, 4, n), Rd::Ok);
  EXPECT_EQ(n, -12);
  EXPECT_EQ(textio::field_int("C1   C12", 5, 4, n), Rd::Err);
  EXPECT_EQ(textio::field_int("C1     7\r", 5, 4, n), Rd::Ok);
  EXPECT_EQ(n, 7);
  double x = 0;
  EXPECT_EQ(textio::field_real("E=  -1.5D2 au", 3, 8, x), Rd::Ok);
  EXPECT_EQ(x, -150);
  float f = 0;
  EXPECT_EQ(textio::field_real("  0.1", 1, 5, f), Rd::Ok);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(textio::field_real("  0.1", 1, 2, f), Rd::Ok);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(textio::field_real("  -.-", 1, 5, f), Rd::Err);
  // With the decimals of an F descriptor, a number without a point is scaled as F reads it.
  for (std::string_view rec : {"  1500 ", " 1 500 ", "  0.0015", "  1.5E-3"}) {
    float byf = -1, byfield = -1;
    EXPECT_EQ(textio::read_fmt(rec, "(F8.6)", {&byf}), Rd::Ok) << rec;
    EXPECT_EQ(textio::field_real(rec, 1, 8, 6, byfield), Rd::Ok) << rec;
    EXPECT_EQ(byfield, byf) << rec;
    EXPECT_FLOAT_EQ(byfield, 0.0015f) << rec;
  }
}

TEST(Fields, TrimAndChop) {
  EXPECT_EQ(textio::trimmed_length("ab c   "), 4);
  EXPECT_EQ(textio::trimmed_length("    "), 0);
  EXPECT_EQ(textio::trimmed_length(""), 0);
  std::string r = "line\r";
  textio::chop_cr(r);
  EXPECT_EQ(r, "line");
  textio::chop_cr(r);
  EXPECT_EQ(r, "line");
}

}  // namespace
