// The viewer's reader of lewis.brt: the water file of the Lewis analysis, what our own writer
// writes, and files that are cut short or do not hold what their place asks for.
#include "model/lewis.h"
#include "standins/pelgo/lewis_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using test_support::read_file;

// The damaged-file cases edit this file by exact text and expect line numbers counted in it, so a
// change to its spacing or line count breaks them.
const std::string water_path = std::string(SOURCE_ROOT) + "/tests/model/data/lewis/water.brt";

bool read_text(const std::string& text, pelgo::LewisFile& f, std::string& error) {
  std::istringstream in(text);
  return pelgo::read_lewis(in, f, error);
}

TEST(LewisFile, ReadsTheWaterFileOfTheAnalysis) {
  pelgo::LewisFile f;
  std::string error;
  // Fatal checks here and on the sizes stop the test before it indexes atoms or bonds that were
  // not read.
  ASSERT_TRUE(read_text(read_file(water_path), f, error)) << error;
  ASSERT_EQ(f.atoms.size(), 3u);
  ASSERT_EQ(f.bonds.size(), 2u);
  EXPECT_FALSE(f.octet_exception);
  const pelgo::Atom& o = f.atoms[0];
  EXPECT_EQ(o.label, "O1");
  EXPECT_EQ(o.Z, 8);
  EXPECT_EQ(o.lone, 4);  // two lone pairs
  EXPECT_EQ(o.charge, 0);
  EXPECT_EQ(o.os, -2);
  EXPECT_EQ(o.coord, 2);
  EXPECT_FLOAT_EQ(f.atoms[1].x, 0.757f);
  EXPECT_FLOAT_EQ(f.atoms[2].x, -0.757f);
  EXPECT_FLOAT_EQ(f.atoms[2].y, 0.586f);
  EXPECT_EQ(f.atoms[1].os, 1);
  // Bond ends number the atoms from 1 while the vector counts from 0: ends 1 and 3 join atoms[0],
  // O1, to atoms[2], H2.
  EXPECT_EQ(f.bonds[1].a, 1);
  EXPECT_EQ(f.bonds[1].b, 3);
  EXPECT_EQ(f.bonds[1].order, 1);

  // The same file with CR LF line ends.
  std::string crlf;
  for (char c : read_file(water_path)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  pelgo::LewisFile g;
  ASSERT_TRUE(read_text(crlf, g, error)) << error;
  EXPECT_EQ(g.atoms[0].os, -2);
  EXPECT_EQ(g.atoms[2].label, "H2");
}

// A finished analysis of carbon monoxide (C-1 triple-bonded to O+1), and the same record with the
// octet-exception flag: what the writer puts into lewis.brt is what the viewer reads.
TEST(LewisFile, ReadsWhatTheAnalysisWrites) {
  for (bool exception : {false, true}) {
    SCOPED_TRACE(exception ? "IEXCPT" : "plain");
    // The analysis arrays are filled from index 1. z[1] and Chg[2] are compared below without
    // being set here, so they keep what LewisWork starts with.
    LewisWork w;
    w.natoms = 2, w.nbonds = 1;
    // Labels are padded with blanks to four characters.
    w.label[1] = {'C', '1', ' ', ' '}, w.label[2] = {'O', '1', ' ', ' '};
    w.Z[1] = 6, w.Z[2] = 8;
    w.x[1] = -0.5645f, w.x[2] = 0.5645f, w.y[1] = w.y[2] = 0.25f, w.z[2] = -1.5f;
    w.nb[1] = w.nb[2] = 1;
    w.ia[1] = 1, w.ib[1] = 2, w.Bord[1] = 3;
    w.Ve[1] = 5, w.Be[1] = 3, w.Chg[1] = 0, w.FC[1] = -1, w.OS[1] = 2;
    w.Ve[2] = 5, w.Be[2] = 3, w.FC[2] = 1, w.OS[2] = -2;
    w.EN[1] = 2.544f, w.EN[2] = 3.61f;
    w.exception = exception;
    pelgo::LewisFile f;
    std::string error;
    ASSERT_TRUE(read_text(lewis_brt_text(w), f, error)) << error;
    EXPECT_EQ(f.octet_exception, exception);
    ASSERT_EQ(f.atoms.size(), 2u);
    for (int i = 1; i <= 2; ++i) {
      const pelgo::Atom& a = f.atoms[static_cast<size_t>(i - 1)];
      SCOPED_TRACE(a.label);
      EXPECT_EQ(a.Z, w.Z[i]);
      EXPECT_EQ(a.lone, w.nbe(i));
      // The file carries one charge per atom, the sum of the two kept by the analysis: for C1 0 +
      // -1 gives -1.
      EXPECT_EQ(a.charge, w.Chg[i] + w.FC[i]);
      EXPECT_EQ(a.os, w.OS[i]);
      EXPECT_FLOAT_EQ(a.x, w.x[i]);
      EXPECT_FLOAT_EQ(a.z, w.z[i]);
    }
    ASSERT_EQ(f.bonds.size(), 1u);
    EXPECT_EQ(f.bonds[0].order, 3);
  }
}

// Replaces the first occurrence of `from` in the water file.
std::string water_with(const std::string& from, const std::string& to) {
  std::string t = read_file(water_path);
  const size_t p = t.find(from);
  // A pattern that is not found is reported but does not stop the test; the text then comes back
  // unchanged, because replace() at npos would throw.
  EXPECT_NE(p, std::string::npos) << from;
  return p == std::string::npos ? t : t.replace(p, from.size(), to);
}

TEST(LewisFile, DamagedFilesAreToldWithTheLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const std::string water = read_file(water_path);
  const Case cases[] = {
      {"empty", "", "the file ends after line 0, before the title line"},
      {"no title", "REM water\n", "line 1: \"TITL  LEWIS\" expected"},
      {"too many atoms", water_with("TITL  LEWIS   3", "TITL  LEWIS 301"),
       "line 1: 301 atoms, at most 300 can be read"},
      {"unreadable coordinate", water_with("   0.7570", "*********"),
       "line 6: no label and coordinates for atom 2"},
      {"nan coordinate", water_with("   0.7570", "      NaN"),
       "line 6: atom 2: the coordinate \"NaN\" is not a finite number"},
      {"infinite coordinate",
       water_with("0.5860   0.0000 11. .05\nH2", "  -inf   0.0000 11. .05\nH2"),
       "line 6: atom 2: the coordinate \"-inf\" is not a finite number"},
      {"overflowing coordinate", water_with("   0.7570", "   1e+309"),
       "line 6: atom 2: the coordinate \"1e+309\" is not a finite number"},
      {"cut in the atom block", water.substr(0, water.find("H1      2")),
       "the file ends after line 14, before the line of atom 2"},
      {"atom count", water_with("ATOM\n           3", "ATOM\n           2"),
       "line 12: the ATOM block holds 2 entries, the title line says 3"},
      {"atoms out of order", water_with("H1      2", "H1      3"),
       "line 15: the line of atom 2 expected"},
      {"bond to no atom",
       water_with("           1           3           1", "           1           4           1"),
       "line 22: a bond between atoms 1 and 4"},
      {"no end of bonds", water_with("ENDBOND", "ALLEN"), "line 23: \"ENDBOND\" expected"},
      {"cut after the bonds", water.substr(0, water.find("ENDBOND")),
       "the file ends after line 22, before \"ENDBOND\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pelgo::LewisFile f;
    std::string error;
    // Each case gets a new LewisFile and error string, so nothing carries over from the case
    // before.
    EXPECT_FALSE(read_text(c.text, f, error));
    // The whole message is compared, line number included, so any rewording in the reader has to
    // be repeated in the table.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
