/*
 * Feeds ORCA listings to quenda and checks the coordinates it writes to <job>.oro and, for a run
 * that has not converged, the input it writes to <job>.ins. Most checks go through quenda_main in
 * a temporary current folder and compare with stored results. Others call its stages directly:
 * read_listing and scan_listing fill a Scan, from which oro_text and ins_text make the two texts.
 * Listings with faults are made by editing or cutting a stored one in memory, so the stored data
 * stays as it is.
 */
#include "platform/host/host.h"
#include "tests/support/test_support.h"
#include "tools/quenda/orca_opt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::CurrentFolder;
using test_support::Output;
using test_support::output_to_file;
using test_support::read_file;
using test_support::staged;
using test_support::write_file;

namespace {

const fs::path data = fs::path(DATA_DIR) / "orca-5.0";

struct Outcome {
  int rc;
  std::string out, err;
};

// The two streams are kept apart because a listing that cannot be found is told on both, in
// different words.
Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int rc = quenda::quenda_main(args, out, err);
  return {rc, out.str(), err.str()};
}

// The fixture's lines up to (not including) the first that begins with `stop`, plus `keep` more.
std::string cut_before(const std::string& text, const std::string& stop, int occurrence, int keep) {
  // A line counts when it holds `stop` anywhere, and `occurrence` counts from 1. If there are
  // fewer such lines, the whole text comes back, with a line end after its last line even where it
  // had none.
  std::istringstream in(text);
  std::string result, line;
  int seen = 0;
  while (std::getline(in, line)) {
    if (line.find(stop) != std::string::npos && ++seen == occurrence) {
      // `line` still holds the matching line here, so it is the first one kept: keep = 3 gives
      // that line and the two after it. The test of `in` stops the copying when the text runs out
      // first.
      for (int k = 0; k < keep && in; ++k) {
        result += line + "\n";
        std::getline(in, line);
      }
      break;
    }
    result += line + "\n";
  }
  return result;
}

}  // namespace

TEST(OrcaOptimisation, ConvergedRunGivesFinalCoordinatesAndNoInsFile) {
  CurrentFolder dir;
  fs::copy_file(data / "converged.lst", "water.lst");
  const Outcome r = run({"water"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // A run that succeeds prints nothing on either stream.
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(read_file("water.oro"), read_file(data / "converged.oro"));
  EXPECT_FALSE(fs::exists("water.ins"));
}

// A result file that is a link to a file outside the folder is replaced by a file of the folder.
TEST(OrcaOptimisation, ResultReplacesALinkAndNeverWritesThroughIt) {
  CurrentFolder dir;
  const test_support::TempFolder elsewhere;
  fs::copy_file(data / "converged.lst", "water.lst");
  write_file(elsewhere.path() / "water.oro", "outside\n");
  fs::create_symlink(elsewhere.path() / "water.oro", "water.oro");
  ASSERT_EQ(run({"water"}).rc, 0);
  EXPECT_EQ(read_file(elsewhere.path() / "water.oro"), "outside\n");
  EXPECT_FALSE(fs::is_symlink("water.oro"));
  EXPECT_EQ(read_file("water.oro"), read_file(data / "converged.oro"));
}

TEST(OrcaOptimisation, UnconvergedRunGivesLatestCycleAndInsFile) {
  CurrentFolder dir;
  fs::copy_file(data / "not_converged.lst", "not_converged.LST");  // found without regard to case
  const Outcome r = run({"not_converged"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(read_file("not_converged.oro"), read_file(data / "not_converged.oro"));
  // The carbon at the origin: "C " and "   1  ", three 0.0000 in ten columns, " 11. .05".
  EXPECT_EQ(read_file("not_converged.ins"), read_file(data / "not_converged.ins"));
}

// A listing that ends inside a cycle's coordinates keeps the last whole geometry, never a mix.
TEST(OrcaOptimisation, CycleCutOffByTheEndOfTheListingIsLeftOut) {
  CurrentFolder dir;
  fs::copy_file(data / "cut_off_in_cycle.lst", "cut.lst");
  const Outcome r = run({"cut"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // The expected geometry is that of the listing without the broken-off cycle, so the unfinished
  // coordinates must leave no trace in the result.
  EXPECT_EQ(read_file("cut.oro"), read_file(data / "not_converged.oro"));
  std::string ins = read_file(data / "not_converged.ins");
  // The first line of the .ins carries the job name, and this job is called "cut"; everything
  // after that line must be the same.
  ins.replace(0, ins.find('\n'), "TITL cut");
  EXPECT_EQ(read_file("cut.ins"), ins);
}

TEST(OrcaOptimisation, ListingVariants) {
  const std::string notc = read_file(data / "not_converged.lst");
  std::string no_dots = notc;
  // Four blanks take the place of the first four dots, so the line keeps its length and its other
  // columns.
  no_dots.replace(no_dots.find("...."), 4, "    ");
  {
    SCOPED_TRACE("atom count line without \"....\": empty coordinate sections, cycle shown");
    quenda::Scan scan;
    std::string error;
    std::istringstream in(no_dots);
    ASSERT_TRUE(quenda::scan_listing(quenda::read_listing(in), "x.lst", scan, error)) << error;
    EXPECT_EQ(scan.natoms, 0);
    const std::string oro = quenda::oro_text(scan);
    // The first 30 characters are the 27 of the heading and three line ends. With atoms present,
    // the first of them would begin where the third line end stands.
    EXPECT_EQ(oro.substr(0, 30), " COORDINATES after 2 cycles\n\n\n");
    EXPECT_EQ(quenda::ins_text("x", scan), "TITL x\nCELL  0.71069 1 1 1 90 90 90\nFVAR\nHKLF 4\n");
  }
  {
    SCOPED_TRACE("listing ends inside the second table: copied so far, without its number");
    // The second table keeps three lines: its title and the two that follow.
    const std::string text = cut_before(notc, "|Geometry convergence|", 2, 3);
    quenda::Scan scan;
    std::string error;
    std::istringstream in(text);
    ASSERT_TRUE(quenda::scan_listing(quenda::read_listing(in), "x.lst", scan, error)) << error;
    ASSERT_EQ(scan.tables.size(), 2u);
    EXPECT_EQ(scan.tables[1].size(), 3u);
    const std::string oro = quenda::oro_text(scan);
    // A cycle's number is written after its table is complete, so the first table has one and the
    // broken-off second has none.
    EXPECT_NE(oro.find("\n   1\n"), std::string::npos);
    EXPECT_EQ(oro.find("\n   2\n"), std::string::npos);
    // The last line copied is the rule under the table's head: 10 blanks and 69 dashes, 79
    // characters, filled up with blanks to the line width.
    std::string last = std::string(10, ' ') + std::string(69, '-');
    last.resize(quenda::line_width, ' ');
    EXPECT_EQ(oro.substr(oro.size() - last.size() - 1), last + "\n");
  }
}

// Failures: a one-line message on err, exit code 1, and no output file.
TEST(OrcaOptimisation, FailuresWriteNothing) {
  const std::string notc = read_file(data / "not_converged.lst");
  std::string big = notc, bad = notc, nan = notc;
  // The six columns after the dots hold the atom count; 5001 is the smallest count over the limit
  // of 5000.
  big.replace(big.find("....") + 4, 6, "  5001");
  // The new line is 42 characters long like the old, so only the y value is bad and not the
  // columns. Should the stored listing lose this atom line, find would give npos and replace would
  // throw, so the case cannot pass on an unedited text.
  bad.replace(bad.find("  O       0.000000    0.000000    1.210000"), 42,
              "  O       0.000000    ********    1.210000");
  // NaN is a word that number parsers such as strtod accept, so it needs a case of its own besides
  // the asterisks.
  nan.replace(nan.find("  O       0.000000    0.000000    1.210000"), 42,
              "  O       0.000000         NaN    1.210000");
  struct Case {
    const char* name;
    const char* listing;  // nullptr: no listing
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"no listing", nullptr, "", "quenda: cannot open job.lst"},
      {"single point", "job.lst", "FINAL SINGLE POINT ENERGY  -76.0267\n",
       "quenda: job.lst is not a geometry optimisation listing"},
      {"too many atoms", "job.lst", big, "quenda: job.lst line 9: 5001 atoms, at most 5000"},
      {"bad coordinate", "job.lst", bad, "quenda: job.lst line 18: an element and three"},
      {"coordinate not a number", "job.lst", nan, "quenda: job.lst line 18: an element and three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentFolder dir;
    if (c.listing) write_file(c.listing, c.text);
    const Outcome r = run({"job"});
    EXPECT_EQ(r.rc, 1);
    // Searching backwards from position 0 can match just at the start, so the message must begin
    // the text.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_EQ(r.out, c.listing ? "" : " Orca file not found\n job.lst\n");
    EXPECT_FALSE(fs::exists("job.oro"));
    EXPECT_FALSE(fs::exists("job.ins"));
  }
  EXPECT_EQ(run({}).err, "quenda: no job name given\n");
  EXPECT_EQ(run({"../job"}).err, "quenda: job name \"../job\" holds a path separator\n");
}

// A last-geometry coordinate too wide for the fixed fields of job.oro (F12.6) and job.ins
// (F10.4) is refused with its value: nothing is written, and the run fails. One in exponent
// form that fits is written.
TEST(OrcaOptimisation, CoordinatesTooWideForTheirFieldsWriteNothing) {
  const std::string notc = read_file(data / "not_converged.lst");
  // The z value is the last 8 characters of this line, and each z below is written 8 wide, so the
  // edited line keeps its length.
  const std::string o = "  O       0.000000    0.000000    1.203400";  // the last geometry
  struct Case {
    const char* z;
    const char* message;  // nullptr: written
  };
  // F12.6 leaves five characters before the point. 100000.0 becomes "100000.000000" and -99999.5
  // becomes "-99999.500000", 13 characters each, one too many. 9999.5 takes 11 there and 9 in
  // F10.4, so it fits both. The limit is on the printed width, which is why the sign counts.
  const Case cases[] = {
      {"1.21E+00", nullptr},
      {"  9999.5", nullptr},
      {"100000.0", "atom 2 z 100000 does not fit the F12.6 field of job.oro; nothing is written"},
      {"   1E+30", "1e+30 does not fit the F12.6 field of job.oro; nothing is written"},
      {"-99999.5", "-99999.5 does not fit the F12.6 field of job.oro; nothing is written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    CurrentFolder dir;
    std::string listing = notc;
    // Each place where the line stands gets the new z, so whichever copy the program reads last is
    // the edited one. Stepping on by the length of the line goes past the text just written, and
    // npos ends the loop.
    for (size_t at = 0; (at = listing.find(o, at)) != std::string::npos; at += o.size())
      listing.replace(at + o.size() - 8, 8, c.z);
    write_file("job.lst", listing);
    const Outcome r = run({"job"});
    if (!c.message) {
      ASSERT_EQ(r.rc, 0) << r.err;
      EXPECT_TRUE(fs::exists("job.oro") && fs::exists("job.ins"));
      // An asterisk is what a fixed field shows when its value does not fit, so there must be none
      // in a file that was written.
      EXPECT_EQ(read_file("job.oro").find('*'), std::string::npos);
      EXPECT_EQ(read_file("job.ins").find('*'), std::string::npos);
      continue;
    }
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err.rfind("quenda: job.lst: atom ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("job.oro"));
    EXPECT_FALSE(fs::exists("job.ins"));
  }
}

TEST(QuendaProgram, RunsFromTheSuiteTree) {
  CurrentFolder dir;
  const std::string program = staged("quenda");
  // Only standard output goes to out.txt here, so the notice below is compared without the
  // one-line message that goes to the error stream.
  const host::RunOptions opt = output_to_file(dir.path(), Output::Stdout);
  fs::copy_file(data / "converged.lst", "water.lst");
  auto res = host::run({program, "water"}, opt);
  ASSERT_TRUE(res.started);
  EXPECT_EQ(res.exit_code, 0);
  EXPECT_EQ(read_file("water.oro"), read_file(data / "converged.oro"));

  res = host::run({program, "ethane"}, opt);
  EXPECT_EQ(res.exit_code, 1);
  EXPECT_EQ(read_file("out.txt"), " Orca file not found\n ethane.lst\n");
}

// A real ORCA 5 optimisation with symmetry on: a symmetry set-up block stands between the first
// cycle's marker and its coordinates.
TEST(OrcaOptimisation, RealListingWithSymmetry) {
  const fs::path gopt = fs::path(SOURCE_ROOT) / "tests/orca/data/orca-5.0/dvb_gopt.out";
  const std::string whole = read_file(gopt);
  // Cutting and scanning an empty text would give failures further down that hide the real cause,
  // so the test stops here.
  ASSERT_FALSE(whole.empty());
  {
    SCOPED_TRACE("cut after the third convergence table: the third cycle's geometry");
    CurrentFolder dir;
    // Eight lines, the title among them, take in the whole third table, so its number 3 is
    // written; a shorter cut would leave the table unfinished and without it.
    write_file("dvb.lst", cut_before(whole, "|Geometry convergence|", 3, 8));
    const Outcome r = run({"dvb"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string oro = read_file("dvb.oro");
    EXPECT_EQ(oro.substr(0, 29), " COORDINATES after 3 cycles\n\n");
    EXPECT_EQ(oro.substr(29, 27), "C    -1.417624    0.228661 ");
    EXPECT_NE(oro.find("\n   3\n"), std::string::npos);
    EXPECT_EQ(oro.find("\n   4\n"), std::string::npos);
    const std::string ins = read_file("dvb.ins");
    EXPECT_EQ(ins.substr(0, 51), "TITL dvb\nCELL  0.71069 1 1 1 90 90 90\nFVAR\nC    1  ");
    // Four lines are TITL, CELL, FVAR and HKLF, and the other 20 are one for each atom.
    EXPECT_EQ(std::count(ins.begin(), ins.end(), '\n'), 4 + 20);
  }
  {
    SCOPED_TRACE("the whole listing: converged, the final geometry, no .ins");
    CurrentFolder dir;
    write_file("dvb.lst", whole);
    const Outcome r = run({"dvb"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string oro = read_file("dvb.oro");
    EXPECT_EQ(oro.substr(0, 39), " OPTIMIZED COORDINATES after 3 cycles\n\n");
    // The cycle count is 3 as in the cut listing, but x is -1.417672 here and -1.417624 there: the
    // converged run must take the final geometry and not that of the third cycle.
    EXPECT_EQ(oro.substr(39, 27), "C    -1.417672    0.228782 ");
    EXPECT_FALSE(fs::exists("dvb.ins"));
  }
}

// The listing streamed in blocks of a few bytes, with CR LF line ends, a line longer than the
// block and no line end after the last line, gives the files of the listing read whole.
TEST(OrcaOptimisation, ListingReadInPiecesGivesTheSameFiles) {
  const std::string whole = read_file(fs::path(SOURCE_ROOT) / "tests/orca/data/orca-5.0/dvb_gopt.out");
  // The whole listing is converged and the cut one is not, so the loop covers both a run without
  // an .ins and one with it.
  const std::string cut = cut_before(whole, "|Geometry convergence|", 3, 8);
  for (const std::string* text : {&whole, &cut}) {
    const std::string crlf = test_support::messy_listing(*text);
    quenda::Scan scan;
    std::string error;
    // The expected texts come from the same altered listing, scanned from a string stream, so a
    // difference below can come only from reading the file in small blocks or writing the results.
    std::istringstream in(crlf);
    ASSERT_TRUE(quenda::scan_listing(quenda::read_listing(in), "dvb.lst", scan, error)) << error;
    CurrentFolder dir;
    write_file("dvb.lst", crlf);
    const Outcome r = test_support::in_small_blocks([] { return run({"dvb"}); });
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(read_file("dvb.oro"), quenda::oro_text(scan));
    // The .ins must exist exactly when the scan says the run has not converged, and its text is
    // compared just in that case.
    EXPECT_EQ(fs::exists("dvb.ins"), !scan.converged);
    if (!scan.converged) {
      EXPECT_EQ(read_file("dvb.ins"), quenda::ins_text("dvb", scan));
    }
  }
}
