/*
 * Exercises the helpers that measure, trim, shift and recase fixed-width, blank-padded text. Some
 * work on the shared buffer linep.line, the others on a field the caller passes in, and lengths
 * and formats come back through reference arguments. linep keeps its content between tests, so
 * each test that uses it loads a line first.
 */
#include "model/lines.h"
#include "platform/textio/textio.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

namespace {

template <std::size_t N>
std::array<char, N> padded(std::string_view text) {
  // The array starts uninitialised; the tests below count on set_field blanking whatever the text
  // does not cover.
  std::array<char, N> a;
  set_field(a, text);
  return a;
}

std::string str(std::span<const char> s) { return std::string(s.data(), s.size()); }

TEST(LineHelpers, TrailerMeasuresTheLineBuffer) {
  linep.set_line("parameters c:\\tovb\\mm3");
  int n = 0;
  std::string format;
  trailer(n, format);
  EXPECT_EQ(n, 22);
  EXPECT_EQ(format, "(A 22)");
  EXPECT_EQ(textio::fmt(format, {str(linep.line)}), "parameters c:\\tovb\\mm3");
  lentrim_buf(n);
  EXPECT_EQ(n, 22);

  linep.line.fill('x');  // a full buffer
  trailer(n, format);
  EXPECT_EQ(format, "(A256)");
  linep.set_line("");
  lentrim_buf(n);
  EXPECT_EQ(n, 0);
}

TEST(LineHelpers, FixedLengthTrims) {
  auto line = padded<256>("");
  line[159] = 'z';  // last counted character of a 160-character line
  line[200] = 'y';  // beyond it
  std::string format;
  trailer160(line, format);
  EXPECT_EQ(format, "(A160)");
  int n = 0;
  lentrim256(n, line);
  EXPECT_EQ(n, 201);
  auto short_field = padded<10>("abc");  // a shorter field is measured, never overrun
  lentrim256(n, short_field);
  EXPECT_EQ(n, 3);
}

// The result is the 1-based column of the first non-blank, so three leading blanks give 4; an
// all-blank line gives 256, not 257.
TEST(LineHelpers, LeaderLeftAdjustsTheLineBuffer) {
  linep.set_line("   abc");
  int p = 0;
  leader(p);
  EXPECT_EQ(p, 4);
  EXPECT_EQ(linep.line_text(), "abc");

  linep.line.fill('q');  // a full line leaves no stale copy of its tail behind
  linep.line[0] = ' ';
  leader(p);
  EXPECT_EQ(p, 2);
  EXPECT_EQ(linep.line_text(), std::string(255, 'q'));

  linep.set_line("");
  leader(p);
  EXPECT_EQ(p, 256);
  EXPECT_EQ(linep.line_text(), "");
}

TEST(LineHelpers, CaseChangesKeepTheirLengths) {
  auto path = padded<256>("");
  path.fill('A');
  llcase(path);
  EXPECT_EQ(str(path), std::string(160, 'a') + std::string(96, 'A'));
  // llcase left columns 161 to 256 in capitals, so raising the first 160 is enough to make all 256
  // capital again.
  upper_line160(path);
  EXPECT_EQ(str(path), std::string(256, 'A'));
  lower_line120(path);
  EXPECT_EQ(str(path), std::string(120, 'a') + std::string(136, 'A'));

  auto job = padded<50>("WATER.Xyz-2 ÄB");
  // In UTF-8 the two bytes of Ä are the 13th and 14th, so B lies past the thirteen characters
  // treated.
  lower_chars13(job);
  EXPECT_EQ(field_text(job), "water.xyz-2 ÄB");  // only ASCII letters change
  upper_chars2(job);
  EXPECT_EQ(field_text(job), "WAter.xyz-2 ÄB");
  auto sym = padded<1>("c");  // a field shorter than the helper's length
  upper_chars2(sym);
  EXPECT_EQ(sym[0], 'C');

  linep.set_line("run.bat now");
  upper_buf4();
  EXPECT_EQ(linep.line_text(), "RUN.bat now");
}

TEST(LineHelpers, LucaseBlanksControlCharacters) {
  auto line = padded<300>("ab\tc\r\x01é");
  line[299] = 'z';  // past the 256 characters it treats
  lucase(line);
  // Tab, carriage return and \x01 each become one blank, so the length holds; é takes two bytes,
  // which makes eight in all.
  EXPECT_EQ(str(std::span<const char>(line).first(8)), "AB C  é");
  EXPECT_EQ(line[299], 'z');
}

TEST(LineHelpers, CountWords) {
  struct Case {
    const char* text;
    int words;
  };
  const Case cases[] = {
      {"a bb   ccc", 3}, {"   a", 1}, {"", 0}, {"a\tb", 1},  // a tab is no blank
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting at -1 shows that a blank field really sets the count to 0.
    int n = -1;
    count_words(n, padded<160>(c.text));
    EXPECT_EQ(n, c.words);
  }
  auto full = padded<160>("");
  full.fill('w');  // a word that runs to the last position still counts
  int n = 0;
  count_words(n, full);
  EXPECT_EQ(n, 1);
}

TEST(LineHelpers, CopyToKeywordsStopsAfterTheKeywordsRecord) {
  std::string long_record(200, 'x');
  std::istringstream in("TITLE   \r\n\n" + long_record + "\n Keywords: PM7 \n after\n");
  std::ostringstream out;
  copy_to_keywords(in, out);
  EXPECT_EQ(out.str(), "TITLE\n\n" + std::string(160, 'x') + "\n Keywords: PM7\n");

  // Keyword without the s does not end the copy, which then runs to the end of the input.
  std::istringstream none("a\n Keyword\n");
  std::ostringstream all;
  copy_to_keywords(none, all);
  EXPECT_EQ(all.str(), "a\n Keyword\n");
}

TEST(LineHelpers, LinepStartValues) {
  // A new object, because other tests change the shared linep.
  Linep fresh;
  EXPECT_EQ(fresh.library_text(), "c:\\tavrek\\library");
  EXPECT_EQ(fresh.scratch_text(), "c:\\tavrek\\scratch");
  EXPECT_EQ(fresh.line_text(), "");
  fresh.set_line(std::string(300, 'p'));  // cut to the field
  EXPECT_EQ(fresh.line_text().size(), 256u);
}

}  // namespace
