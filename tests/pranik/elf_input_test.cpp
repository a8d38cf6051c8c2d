/*
 * Runs pranik_main in a temporary current folder on a small coordinate text and compares the files
 * it leaves there with expected texts. The folder object has to be declared before the first
 * relative file name is used, and lives until the test ends. Lines of fixed width are compared
 * either with their padding or with the trailing blanks removed, through two small helpers. The
 * grid box is also checked on its own, from a string stream, and the last test starts the staged
 * program as a process and reads what it printed from out.txt.
 */
#include "platform/host/host.h"
#include "tests/support/test_support.h"
#include "tools/pranik/elf_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using test_support::CurrentFolder;
using test_support::output_to_file;
using test_support::read_file;
using test_support::read_lines;
using test_support::staged;
using test_support::write_file;

namespace {

std::string trimmed(std::string s) {
  // For an empty or all-blank text the search gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string to_col(std::string s, std::size_t width) {
  // The larger of the two sizes is taken, so a text is padded but not cut: "benz.wfn" gets 17
  // blanks to reach 25, while a name of 31 characters stays as it is.
  s.resize(std::max(s.size(), width), ' ');
  return s;
}

int run(const std::vector<std::string>& args, std::string& err) {
  std::ostringstream e;
  const int rc = pranik::pranik_main(args, e);
  // The text replaces what `err` held, so one string can serve several runs and shows the latest.
  err = e.str();
  return rc;
}

}  // namespace

// One atom at the origin: the box reaches 5 beyond it on every side, ten points per unit.
TEST(ElfInput, OneAtomAtOriginGivesTheWholeInputSet) {
  CurrentFolder dir;
  write_file("benz.TXT", "   1\n  0.000000  0.000000  0.000000\n");  // found without regard to case
  std::string err;
  ASSERT_EQ(run({"benz"}, err), 0) << err;
  EXPECT_EQ(err, "");

  const auto one = read_lines("benz_1.inp");
  ASSERT_EQ(one.size(), 4u);
  EXPECT_EQ(one[0], to_col("benz.wfn", 25));
  EXPECT_EQ(trimmed(one[1]), " -5.00  -5.00  -5.00");
  EXPECT_EQ(trimmed(one[2]), "  10.0   10.0   10.0");
  // The extent is 0 + 5 - (0 - 5) = 10 on each axis, and ten points per unit make 100.
  EXPECT_EQ(trimmed(one[3]), "100 100 100");
  const std::string wfn = to_col("benz.wfn", 25) + "\n";
  EXPECT_EQ(read_file("benz_2.inp"), "elf\n" + wfn + "1\nn\n0\ny\n");
  EXPECT_EQ(read_file("benz_2r.inp"), "rho\n" + wfn + "1\ny\n");
  EXPECT_EQ(read_file("benz_3.inp"), wfn + "7\n0 0\n");
  EXPECT_EQ(read_file("run_benz"), "#!/bin/bash\n" + to_col("grid09 < benz_1.inp", 80) + "\n" +
                                       to_col("bas09 < benz_2.inp", 80) + "\n" +
                                       to_col("bas09 < benz_2r.inp", 80) + "\n" +
                                       to_col("pop09 < benz_3.inp > benz_elf.lst", 80) + "\n");
}

// An answer file that is a link to a file outside the folder is replaced by a file of the folder.
TEST(ElfInput, AnswerFileReplacesALinkAndNeverWritesThroughIt) {
  CurrentFolder dir;
  const test_support::TempFolder elsewhere;
  write_file("benz.TXT", "   1\n  0.000000  0.000000  0.000000\n");
  write_file(elsewhere.path() / "benz_3.inp", "outside\n");
  // The link has to stand before the run, under the very name the run will write.
  fs::create_symlink(elsewhere.path() / "benz_3.inp", "benz_3.inp");
  std::string err;
  ASSERT_EQ(run({"benz"}, err), 0) << err;
  EXPECT_EQ(read_file(elsewhere.path() / "benz_3.inp"), "outside\n");
  // An unchanged target alone would also result if nothing had been written; together with the
  // next check this shows that a new file took the link's place.
  EXPECT_FALSE(fs::is_symlink("benz_3.inp"));
  EXPECT_EQ(read_file("benz_3.inp"), to_col("benz.wfn", 25) + "\n7\n0 0\n");
}

TEST(ElfInput, BoxSpansTheAtomsPlusMarginsWithTruncatedPointCounts) {
  struct Case {
    const char* name;
    const char* text;
    double lo, extent;
    int points;  // along x
  };
  // The margin of 5 is added at both ends. In the first case -1.2 - 5 = -6.2 and 3.4 + 5 = 8.4, an
  // extent of 14.6 and 146 points. In the second, 2.34 + 10 = 12.34 gives 123.4, cut to 123. In
  // the third the first atom's z stands on the next line, so the triple is read across the line
  // end.
  const Case cases[] = {
      {"x from -1.2 to 3.4", "2\n-1.2 0 0\n3.4 0.5 0\n", -6.2, 14.6, 146},
      {"extent 12.34 truncates", "2\n0.0 0 0\n2.34 0 0\n", -5.0, 12.34, 123},
      {"commas and a wrapped triple", "2\n1.0, 2.0,\n 3.0\n-1.0 0 0\n", -6.0, 12.0, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    pranik::Box box;
    std::string error;
    ASSERT_TRUE(pranik::read_box(in, "t.txt", box, error)) << error;
    // The bounds are sums of decimals that have no exact binary form, hence the tolerance; the
    // point count is a whole number and must match exactly.
    EXPECT_NEAR(box.lo[0], c.lo, 1e-9);
    EXPECT_NEAR(box.extent[0], c.extent, 1e-9);
    EXPECT_EQ(box.points[0], c.points);
  }
}

// Long job names stay whole, so two that share their first 25 characters keep apart.
TEST(ElfInput, LongJobNamesKeepWholeFileNames) {
  CurrentFolder dir;
  const std::string a = "cyclohexane_chair_b3lyp_run_one", b = "cyclohexane_chair_b3lyp_run_two";
  write_file(a + ".txt", "1\n0 0 0\n");
  write_file(b + ".txt", "1\n1 1 1\n");
  std::string err;
  ASSERT_EQ(run({a}, err), 0) << err;
  ASSERT_EQ(run({b}, err), 0) << err;
  for (const std::string& name : {a, b}) {
    SCOPED_TRACE(name);
    // The ".wfn" line: first in _1 and _3, second in _2 and _2r.
    const std::pair<const char*, int> wfn_lines[] = {
        {"_1.inp", 0}, {"_2.inp", 1}, {"_2r.inp", 1}, {"_3.inp", 0}};
    // at() throws when the line is absent, so a file that is too short fails the test instead of
    // being read past its end.
    for (const auto& [suffix, line] : wfn_lines)
      EXPECT_EQ(read_lines(name + suffix).at(line), name + ".wfn");
    const auto script = read_lines("run_" + name);
    ASSERT_EQ(script.size(), 5u);
    // With a name of 31 characters this command is 87 long, already past column 80, so no blanks
    // follow it.
    EXPECT_EQ(script[4], "pop09 < " + name + "_3.inp > " + name + "_elf.lst");
  }
  // Both jobs are read back after both runs. The atoms at 0 and at 1 give origins of -5 and -4, so
  // a second run that wrote over the first job's files would show here.
  EXPECT_EQ(trimmed(read_lines(a + "_1.inp")[1]), " -5.00  -5.00  -5.00");
  EXPECT_EQ(trimmed(read_lines(b + "_1.inp")[1]), " -4.00  -4.00  -4.00");
}

// A name the shell would split or act on reaches the script as one quoted word.
TEST(ElfInput, ScriptQuotesJobNamesTheShellWouldSplit) {
  CurrentFolder dir;
  const std::string job = "my job;x";
  write_file(job + ".txt", "1\n0 0 0\n");
  std::string err;
  ASSERT_EQ(run({job}, err), 0) << err;
  const auto script = read_lines("run_" + job);
  ASSERT_EQ(script.size(), 5u);
  // The quotes enclose the whole file name, suffix included, and count towards the 80 columns.
  EXPECT_EQ(script[1], to_col("grid09 < 'my job;x_1.inp'", 80));
  EXPECT_EQ(trimmed(script[4]), "pop09 < 'my job;x_3.inp' > 'my job;x_elf.lst'");
  // This line is input for the started program and does not pass through the shell's word
  // splitting, so the name stands without quotes.
  EXPECT_EQ(read_lines(job + "_3.inp")[0], to_col("my job;x.wfn", 25));
}

// Every failure is one line on err and exit code 1, and the answer files stay as they were.
TEST(ElfInput, FailuresLeaveTheAnswerFilesAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* txt;  // nullptr: no coordinate file
    const char* message;
  };
  // An atom at 95 gives an extent of 105 and so 1050 points, a digit more than the 100 of the
  // first test. With 1e5 the extent is 100000 + 10 = 100010, printed in full. The pair at -1e300
  // and 1e300 is still finite when subtracted, so it is refused for its size and not as a number
  // that is not finite.
  const Case cases[] = {
      {"no coordinate file", {"job"}, nullptr, "pranik: cannot open job.txt"},
      {"ends early", {"job"}, "3\n0 0 0\n", "pranik: job.txt ends after 1 of 3 atoms"},
      {"not a number", {"job"}, "2\n0 0 0\n1 x 0\n", "pranik: job.txt line 3: three coordinates"},
      {"no atoms", {"job"}, "0\n", "pranik: job.txt holds no atoms"},
      {"empty", {"job"}, "", "pranik: job.txt is empty"},
      {"box too large", {"job"}, "2\n0 0 0\n95 0 0\n", "does not fit the fields"},
      {"atoms too far apart", {"job"}, "2\n-1e300 0 0\n1e300 0 0\n", "does not fit the fields"},
      // The refusal gives the numbers themselves, never the asterisks of a full field.
      {"extent beyond its field", {"job"}, "2\n0 0 0\n1e5 0 0\n",
       "pranik: the grid box (origin -5 -5 -5, extent 100010 10 10) does not fit the fields"},
      {"extent 1E+30", {"job"}, "2\n0 0 0\n1E+30 0 0\n", "extent 1e+30 10 10)"},
      {"not finite", {"job"}, "2\n0 0 0\n1 nan 0\n",
       "pranik: job.txt line 3: a coordinate is not a finite number"},
      {"lone atom not finite", {"job"}, "1\ninf 0 0\n",
       "pranik: job.txt line 2: a coordinate is not a finite number"},
      {"no job name", {}, "1\n0 0 0\n", "pranik: no job name given"},
      {"path in the name", {"../job"}, "1\n0 0 0\n", "holds a path separator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentFolder dir;
    if (c.txt) write_file("job.txt", c.txt);
    // An answer file from an earlier run is laid down first: if the program opened its outputs
    // before it had checked the input, this text would be lost.
    write_file("job_1.inp", "earlier\n");
    std::string err;
    EXPECT_EQ(run(c.args, err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(err.find('*'), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(read_file("job_1.inp"), "earlier\n");
    EXPECT_FALSE(fs::exists("run_job"));
  }
}

TEST(PranikProgram, RunsFromTheSuiteTree) {
  CurrentFolder dir;
  const std::string program = staged("pranik");
  const host::RunOptions opt = output_to_file(dir.path());
  write_file("benz.txt", "1\n0 0 0\n");
  auto res = host::run({program, "benz"}, opt);
  ASSERT_TRUE(res.started);
  EXPECT_EQ(res.exit_code, 0);
  EXPECT_EQ(read_lines("run_benz").size(), 5u);
  EXPECT_EQ(read_file("out.txt"), "");

  res = host::run({program, "toluene"}, opt);
  EXPECT_EQ(res.exit_code, 1);
  // The successful run left out.txt empty, so this text comes from the second run alone.
  EXPECT_EQ(read_file("out.txt"), "pranik: cannot open toluene.txt\n");
}
