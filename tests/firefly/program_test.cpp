// The Firefly mode in the modeller, run under the script backend in a temporary suite tree with
// the fake Firefly replaying real Firefly 8.0 listings, on a 20-atom divinylbenzene job.
#include "platform/textio/textio.h"
#include "tests/support/run_files_b.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::split_lines;
using test_support::write_file;

// dvb.XYZ from the starting geometry of the real optimisation: labels C1 .. H20, no bonds.
std::string dvb_xyz() {
  const auto lines = split_lines(read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out"));
  size_t i = 0;
  while (lines[i].rfind(" COORDINATES OF ALL ATOMS", 0) != 0) ++i;
  std::string xyz = textio::fmt("(I6,A)", {20, std::string_view(" dvb")}) + "\n";
  for (int a = 1; a <= 20; ++a) {
    std::istringstream in(lines[i + 2 + static_cast<size_t>(a)]);
    std::string sym;
    double charge = 0, x = 0, y = 0, z = 0;
    in >> sym >> charge >> x >> y >> z;
    const std::string label = sym + std::to_string(a);
    xyz += textio::fmt(
               "(I6,2X,A4,F11.6,2F12.6,I6)",
               {a, std::string_view((label + "    ").substr(0, 4)), x, y, z, sym == "C" ? 2 : 5}) +
           "\n";
  }
  return xyz;
}

struct Tree : test_support::ModellerTree {
  explicit Tree(bool fake = true) : ModellerTree(TAVREK_BIN) {
    add_fake_successors();
    working_folder(1, work);
    write_file(work / "dvb.XYZ", dvb_xyz());
    if (fake)
      fs::create_symlink(fs::path(SOURCE_ROOT) / "tests/fakes/firefly",
                         root / "vurnel/bin/firefly");
  }
  const std::string& run_script(const std::string& script) {
    return run({"dvb", "1"}, script + "menu 40020\n", scratch);
  }
  std::string calls() const { return read_file(work / "firefly_calls.log"); }
  std::string file(const std::string& name) const { return read_file(work / name); }
};

#define EXPECT_SHOWN(tree, text) EXPECT_TRUE((tree).shows(text)) << (tree).log

// Use Firefly, NewInput with "Run Firefly": an energy on 12 cores, then on one core.
TEST(FireflyMode, EnergyRunsOnTheChosenCores) {
  Tree t;
  write_file(t.work / "firefly_calls.log", "");  // the test's, kept from run to run
  t.run_script("key F\n"
               "menu 40023\ndialog 116\nset 1054 1\nset 1095 12\nexit 3\n"
               "menu 40023\ndialog 116\nset 1054 1\nset 1095 1\nexit 3\n"
               "menu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(t.calls(), "[-i][dvb.INP][-o][dvb.LST][-np][12]\n[-i][dvb.INP][-o][dvb.LST]\n");
  EXPECT_NE(t.log.find("run wait \"" + (t.root / "vurnel/bin/firefly").string()), std::string::npos)
      << t.log;
  const std::string geo = t.file("dvb.GEO");
  EXPECT_NE(geo.find(" Firefly Energy calculation\n"
                     " Final Energy =     -379.77796 Hartrees"),
            std::string::npos)
      << geo;
  EXPECT_SHOWN(t, "status 9 \"          -10334.36580 eV\"");
  EXPECT_EQ(t.file("dvb.KEW"), textio::list_write({1, 750, 1}) + "\n");
  // The Mulliken charges of the listing, as Update and lumbrik write them for it.
  const auto chg = split_lines(t.file("dvb_chg.log"));
  ASSERT_EQ(chg.size(), 21u);
  EXPECT_EQ(chg[0], "#Firefly dvb Mulliken atom charges");
  EXPECT_EQ(chg[1], "C1            0.0028");
  // An energy run does not change the structure, and End removes the punch copy.
  EXPECT_EQ(split_lines(t.file("dvb.XYZ"))[1], split_lines(dvb_xyz())[1]);
  EXPECT_FALSE(fs::exists(t.work / "dvb.pun"));
}

TEST(FireflyMode, PlotDeckAsksForTheOrbitalAndTheGrid) {
  Tree t;
  t.run_script("key F\nmenu 40023\ndialog 116\nset 1022 1\nset 1099 1\nexit 3\n"
               "dialog 110\nok\nmenu 40001\n");
  EXPECT_SHOWN(t, "status 8 \"  35\"");  // 70 electrons: the HOMO is 35
  const std::string inp = t.file("dvb.INP");
  EXPECT_NE(inp.find("\n $ELDENS IEDEN=1 ICORBS(1)= -35 ,  35 $END\n"), std::string::npos) << inp;
  EXPECT_NE(inp.find("\n RUNTYP=ENERGY   ICHARG="), std::string::npos) << inp;
  std::istringstream kew(t.file("dvb.KEW"));
  int a = 0, b = 0, c = 9;
  kew >> a >> b >> c;
  EXPECT_EQ(a * 10000 + b * 10 + c, 17500);
  // WFN: the wavefunction after the punch file's AIMPAC marker.
  EXPECT_EQ(split_lines(t.file("dvb.WFN"))[0], "divinylbenzene");
}

// The default deck optimises; the run goes straight on to the listing reader.
TEST(FireflyMode, OptimisationUpdatesTheStructure) {
  Tree t;
  t.run_script("key F\nmenu 40023\ndialog 116\nexit 3\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  const auto inp = split_lines(t.file("dvb.INP"));
  EXPECT_EQ(inp[0], " $CONTRL DFTTYP=B3LYP   SCFTYP=RHF MAXIT= 500");
  EXPECT_EQ(inp[2], " $BASIS GBASIS=N31  NGAUSS=6 NDFUNC=1 NPFUNC=1 diffsp=.f. diffs=.f. $END");
  EXPECT_EQ(inp[4], " $STATPT OPTTOL=0.00010  NSTEP= 500 $END");
  EXPECT_EQ(inp[5], " $SYSTEM TIMLIM=60000 MEMORY= 30000000 $END");
  const auto xyz = split_lines(t.file("dvb.XYZ"));
  EXPECT_EQ(xyz[1].substr(0, 47), "     1  C1     0.229290    1.392723    0.000000");
  const auto chg = split_lines(t.file("dvb_chg.log"));
  ASSERT_EQ(chg.size(), 21u);
  EXPECT_EQ(chg[0], "#Firefly dvb Mulliken atom charges");
  EXPECT_EQ(chg[1], "C1            0.0028");
  const std::string geo = t.file("dvb.GEO");
  EXPECT_NE(geo.find(" TOTAL ENERGY =      -379.77796 HARTREES"), std::string::npos) << geo;
  // The orbitals of the first eigenvector block, 60 down to 1.
  EXPECT_NE(geo.find("\n      36     5.79331 L.U.M.O\n      35    -6.25318 H.O.M.O\n"),
            std::string::npos);
  EXPECT_NE(geo.find("\n     M.O.    Energy(eV)\n      60    31.29583\n"), std::string::npos);
  EXPECT_NE(geo.find(" Structure updated\n"), std::string::npos);
  EXPECT_SHOWN(t, "status 9 \"Firefly finished structure updated\"");
  EXPECT_NE(t.file("dvb.TXT").find("***** EQUILIBRIUM GEOMETRY LOCATED *****"), std::string::npos);
}

// A Hessian run goes on to the IR list and the animation dialog; a Raman deck takes the Hessian
// of its punch file and goes on to the Raman list; both lists are plotted; the queue folder is
// missing, and the Add says so.
TEST(FireflyMode, VibrationsSpectraAndQueue) {
  Tree t;
  t.run_script("key F\nmenu 40023\ndialog 116\nset 1048 1\nexit 3\ndialog 117\ncancel\n"
               "menu 40002\ndialog 119\nset 1071 0.96\nok\nanswer ok\n"
               "menu 40023\ndialog 116\nset 1049 1\nexit 3\n"
               "menu 40016\ndialog 119\nok\nanswer ok\n"
               "menu 40010\nanswer ok\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  // The Raman run's results replace the Hessian run's: its IR list is gone, plotted before.
  EXPECT_FALSE(fs::exists(t.work / "dvb_IR.LST"));
  EXPECT_EQ(split_lines(t.file("dvb_RA.LST")).size(), 58u);
  EXPECT_NE(t.file("dvb.INP").find("RUNTYP=RAMAN"), std::string::npos);
  for (const char* f : {"dvb_ir.hgl", "dvb_ir.png", "dvb_ra.hgl", "dvb_ra.png"})
    EXPECT_TRUE(fs::exists(t.work / f)) << f;
  EXPECT_SHOWN(t, "status 9 \"Raman Spectrum file written\"");
  EXPECT_NE(t.log.find("does not exist: dvb.inp was not queued."), std::string::npos) << t.log;
  EXPECT_FALSE(fs::exists(t.work / "lumbrik.txt"));
}

// With "WFN" the listing reader writes the ELF coordinate file and runs pranik on it.
TEST(FireflyMode, WavefunctionRunWritesTheElfInputs) {
  Tree t;
  fs::create_symlink(test_support::staged("pranik"), t.root / "vurnel/bin/pranik");
  t.run_script("key F\nmenu 40023\ndialog 116\nset 1099 1\nexit 3\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_NE(t.file("dvb.INP").find(" AIMPAC=1\n"), std::string::npos);
  EXPECT_EQ(split_lines(t.file("dvb.WFN"))[0], "divinylbenzene");
  const auto elf = split_lines(t.file("dvb.TXT"));
  ASSERT_EQ(elf.size(), 21u);
  EXPECT_EQ(elf[0], "  20");
  EXPECT_TRUE(fs::exists(t.work / "run_dvb")) << t.log;
}

// With "chelpg" only a CHELPG table counts; the real listing has none, so neither the run nor
// the read writes a charges log, and the read fails.
TEST(FireflyMode, ChelpgWithoutItsTableIsAFault) {
  Tree t;
  t.run_script("key F\nmenu 40023\ndialog 116\nset 1016 1\nexit 3\nanswer ok\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_NE(t.file("dvb.INP").find("\n $PDC PTSEL=CHELPG $END\n"), std::string::npos);
  EXPECT_SHOWN(t, "Convergence Fault or NO parameters/file");
  EXPECT_FALSE(fs::exists(t.work / "dvb_chg.log"));
}

// A run that leaves no listing and no punch file: no wavefunction, no charges log, no listing
// read; the mode waits for the next command.
TEST(FireflyMode, RunWithoutResults) {
  Tree t;
  write_file(t.work / "firefly_writes_nothing", "");
  write_file(t.work / "dvb_chg.log", "#an earlier log\n");
  t.run_script("key F\nmenu 40023\ndialog 116\nset 1099 1\nexit 3\nanswer ok\nanswer ok\n"
               "menu 40023\ndialog 116\ncancel\nmenu 40001\n");
  EXPECT_SHOWN(t, "Firefly wrote no listing dvb.LST: nothing was read.");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(t.calls(), "[-i][dvb.INP][-o][dvb.LST]\n");
  EXPECT_FALSE(fs::exists(t.work / "dvb.WFN"));
  EXPECT_FALSE(fs::exists(t.work / "dvb.LST"));
  EXPECT_FALSE(fs::exists(t.work / "dvb_chg.log"));
  EXPECT_EQ(t.log.find("Convergence Fault"), std::string::npos);
}

// With "WFN" ticked, a run that leaves no wavefunction (no punch file, or one cut short before
// its AIMPAC part) leaves no <job>.WFN: that of an earlier run is gone, and the user is told.
TEST(FireflyMode, AnEarlierWavefunctionNeverStandsAsThisRuns) {
  for (const char* switch_file : {"firefly_writes_nothing", "firefly_cut"}) {
    SCOPED_TRACE(switch_file);
    Tree t;
    write_file(t.work / switch_file, "4000\n");
    write_file(t.work / "dvb.WFN", "an earlier run's wavefunction\n");
    // Without a listing the box says so too.
    t.run_script("key F\nmenu 40023\ndialog 116\nset 1054 1\nset 1099 1\nexit 3\nanswer ok\n" +
                 std::string(switch_file == std::string("firefly_cut") ? "" : "answer ok\n") +
                 "menu 40001\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_EQ(t.calls(), "[-i][dvb.INP][-o][dvb.LST]\n");
    EXPECT_FALSE(fs::exists(t.work / "dvb.WFN"));
    EXPECT_SHOWN(t, "Firefly wrote no wavefunction");
    EXPECT_NE(t.file("dvb.GEO").find(" No wavefunction: "), std::string::npos) << t.file("dvb.GEO");
  }
}

// Firefly writes the NBO archive <job>.47 by name: a link left there (symbolic or hard) goes
// before the run, so the file it led to keeps its text.
TEST(FireflyMode, ALinkAtTheNboArchiveIsNotWrittenThrough) {
  for (const bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
    Tree t;
    const fs::path outside = t.root / "outside.47", archive = t.work / "dvb.47";
    write_file(outside, "kept\n");
    if (symbolic)
      fs::create_symlink(outside, archive);
    else
      fs::create_hard_link(outside, archive);
    t.run_script("key F\nmenu 40023\ndialog 116\nset 1054 1\nset 1098 1\nexit 3\nmenu 40001\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_NE(t.file("dvb.INP").find(" $NBO CMO file=dvb archive $END"), std::string::npos);
    EXPECT_EQ(read_file(outside), "kept\n");
    ASSERT_FALSE(fs::is_symlink(archive));
    EXPECT_EQ(fs::hard_link_count(archive), 1u);
    EXPECT_EQ(t.file("dvb.47").rfind(" $GENNBO  NATOMS=20", 0), 0u) << t.file("dvb.47");
  }
}

// The set-up dialog's close box cancels: no deck, no run, the last listing stays.
TEST(FireflyMode, ClosingTheSetupDialogRunsNothing) {
  Tree t;
  write_file(t.work / "dvb.LST", "the last listing\n");
  t.run_script("key F\nmenu 40006\ndialog 116\ncancel\nmenu 40023\ndialog 116\ncancel\n"
               "menu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(t.calls(), "");
  EXPECT_FALSE(fs::exists(t.work / "dvb.INP"));
  EXPECT_EQ(t.file("dvb.LST"), "the last listing\n");
}

TEST(FireflyMode, MissingFireflyIsNamedWithTheMenuInPlace) {
  Tree t(false);
  write_file(t.work / "dvb.LST", "the last listing\n");
  t.run_script("key F\nmenu 40023\ndialog 116\nok\nmenu 40006\nanswer ok\nmenu 40001\n");
  EXPECT_SHOWN(t, "Firefly was not found. Looked for: ");
  EXPECT_EQ(t.file("dvb.LST"), "the last listing\n");
  EXPECT_FALSE(fs::exists(t.work / "dvb.KEW"));
  EXPECT_SHOWN(t, "menu 30002");
}

// An empty job filled from an earlier listing: the offer, the atoms and labels of the listing,
// the hint about bonds, then the mode's own start with its menu.
TEST(FireflyMode, EmptyJobLoadsFromTheListing) {
  Tree t;
  write_file(t.work / "dvb.XYZ", "     0 dvb\n");
  fs::copy_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out", t.work / "dvb.LST");
  t.run_script("key F\nanswer yes\nanswer ok\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "Attempt to load molecule from Firefly LST file?");
  const size_t hint = t.log.find("To add bonds exit Tavrek and use");
  ASSERT_NE(hint, std::string::npos) << t.log;
  EXPECT_NE(t.log.find("menu 30002", hint), std::string::npos) << t.log;
  const auto xyz = split_lines(t.file("dvb.XYZ"));
  ASSERT_EQ(xyz.size(), 21u);
  EXPECT_EQ(xyz[1].substr(0, 47), "     1  C      0.229290    1.392723    0.000000");
  EXPECT_EQ(xyz[20].substr(6, 6), "  H   ");
  // The charges are read while the model is still empty.
  EXPECT_EQ(t.file("dvb_chg.log"), "#Firefly dvb Mulliken atom charges\n");
}

// Only the engine's PUNCH: copied to the job's punch file and loaded from its last coordinate
// block; no listing read is left pending, so the mode goes on with the next command.
TEST(FireflyMode, EmptyJobLoadsFromPunch) {
  Tree t;
  write_file(t.work / "dvb.XYZ", "     0 dvb\n");
  std::string punch;
  for (int cycle = 1; cycle <= 3; ++cycle) {
    punch += " COORDINATES OF SYMMETRY UNIQUE ATOMS (ANGS)\n   ATOM   CHARGE       X\n ---\n";
    punch +=
        textio::fmt("(1X,A4,8X,A3,3F15.10)",
                    {std::string_view("O   "), std::string_view("8.0"), 0.0, 0.0, 0.1 * cycle}) +
        "\n";
    punch += textio::fmt("(1X,A4,8X,A3,3F15.10)",
                         {std::string_view("H   "), std::string_view("1.0"), 0.0, 0.76, -0.47}) +
             "\n";
    punch += textio::fmt("(1X,A4,8X,A3,3F15.10)",
                         {std::string_view("H   "), std::string_view("1.0"), 0.0, -0.76, -0.47}) +
             "\n\n";
  }
  write_file(t.work / "PUNCH", punch);
  t.run_script("key F\nanswer yes\nanswer ok\nmenu 40023\ndialog 116\ncancel\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "Attempt to load molecule from Firefly jname.pun file?");
  EXPECT_SHOWN(t, "Geometry Loaded from PUNCH after 3 cycles");
  EXPECT_SHOWN(t, "dialog 116");
  const auto xyz = split_lines(t.file("dvb.XYZ"));
  ASSERT_EQ(xyz.size(), 4u);
  EXPECT_EQ(xyz[1].substr(0, 47), "     1  O      0.000000    0.000000    0.300000");
  EXPECT_NE(t.file("dvb.GEO").find(" Goemetry Loaded from PUNCH file\n"), std::string::npos);
}

// MS-DOS opens the configured terminal with the suite's program folder on its PATH.
TEST(FireflyMode, ConsoleHasTheSuiteProgramsOnItsPath) {
  Tree t;
  test_support::write_program(t.root / "console", "#!/bin/sh\necho \"$PATH\" > console_path.txt\n");
  write_file(t.paldir / "hostprogs.def", "terminal " + (t.root / "console").string() + "\n");
  t.run_script("key F\nmenu 40009\nmenu 40001\n");
  const fs::path out = t.work / "console_path.txt";
  test_support::wait_until([&] { return !read_file(out).empty(); });
  const std::string path = read_file(out);
  EXPECT_EQ(path.substr(path.rfind(':') + 1), (t.root / "vurnel/bin").string() + "\n") << path;
}

// Build leaves the mode for the build mode and starts it afresh; the editor commands run the
// host's editor on the job's files.
TEST(FireflyMode, BuildAndEditors) {
  Tree t;
  write_file(t.paldir / "hostprogs.def", "editor /bin/true\n");
  t.run_script("key F\nmenu 40015\nmenu 40056\nmenu 40008\nmenu 40005\nmenu 40018\n"
               "key b\nmenu 40056\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  const size_t build = t.log.find("menu 30003");
  ASSERT_NE(build, std::string::npos) << t.log;
  EXPECT_NE(t.log.find("menu 30002", build), std::string::npos);
  EXPECT_NE(t.log.find("item 40017 disabled", build), std::string::npos);
  for (const char* f : {"dvb.LST", "dvb.INP", "dvb.GEO"})
    EXPECT_NE(t.log.find("run wait \"/bin/true\" \"" + (t.work / f).string()), std::string::npos)
        << f << "\n"
        << t.log;
  EXPECT_NE(t.log.find("menu 30003", build + 1), std::string::npos);  // key b
  // Edit.GEO reopened the log: later lines still reach it.
  EXPECT_NE(t.file("dvb.GEO").find(" Tavrek dvb"), std::string::npos);
}

}  // namespace

namespace {

// Runs of the mode that write the most: an optimisation with the wavefunction (listing, punch
// and its copy, WFN, ELF coordinates, charges log, pranik's files), a Hessian (its IR list) and
// an energy with the NBO archive.
struct RunCase {
  const char* what;
  std::string script;
  std::vector<std::string> named;  // among the files found
};
const RunCase firefly_runs[] = {
    {"optimisation with WFN", "key F\nmenu 40023\ndialog 116\nset 1099 1\nexit 3\nmenu 40001\n",
     {"dvb.LST", "dvb.WFN", "dvb.TXT", "dvb_chg.log", "AOINTS"}},
    {"Hessian", "key F\nmenu 40023\ndialog 116\nset 1048 1\nexit 3\ndialog 117\ncancel\nmenu 40001\n",
     {"dvb.LST", "dvb_IR.LST"}},
    {"energy with NBO", "key F\nmenu 40023\ndialog 116\nset 1054 1\nset 1098 1\nexit 3\nmenu 40001\n",
     {"dvb.LST", "dvb.47"}},
};

}  // namespace

// Every file a run leaves, found by comparing the folder before and after, then links (hard and
// symbolic, each name both ways) at each of them to files outside: the next run writes through
// none of them.
TEST(FireflyRunFiles, NoRunWritesThroughALinkAtAnyNameItLeaves) {
  for (const RunCase& c : firefly_runs) {
    SCOPED_TRACE(c.what);
    Tree t;
    fs::create_symlink(test_support::staged("pranik"), t.root / "vurnel/bin/pranik");
    const run_files::Snapshot before = run_files::snapshot(t.work);
    t.run_script(c.script);
    ASSERT_EQ(t.exit_code, 0) << t.log;
    const std::set<std::string> made =
        run_files::made(before, run_files::snapshot(t.work), {"dvb.XYZ"});
    for (const std::string& n : c.named) EXPECT_TRUE(made.count(n)) << n;
    for (const bool hard : {true, false}) {
      const run_files::Bait bait =
          run_files::link_outside(t.work, made, t.root / (hard ? "outside1" : "outside2"), hard);
      t.run_script(c.script);
      ASSERT_EQ(t.exit_code, 0) << t.log;
      run_files::expect_untouched(bait);
    }
  }
}

// After a run whose engine ends normally and writes nothing, nothing of the earlier runs is
// taken: their results went before the run, and each command says what it misses.
TEST(FireflyRunFiles, ARunThatWritesNothingLeavesNothingOfTheEarlierOneToTake) {
  Tree t;
  fs::create_directories(t.root / "multiwfn");
  fs::create_symlink(fs::path(SOURCE_ROOT) / "tests/fakes/multiwfn", t.root / "multiwfn/Multiwfn");
  const run_files::Snapshot before = run_files::snapshot(t.work);
  t.run_script("key F\nmenu 40023\ndialog 116\nset 1048 1\nset 1099 1\nexit 3\ndialog 117\ncancel\n"
               "menu 40001\n");
  ASSERT_EQ(t.exit_code, 0) << t.log;
  const std::set<std::string> made = run_files::made(before, run_files::snapshot(t.work), {"dvb.XYZ"});
  write_file(t.work / "firefly_writes_nothing", "");
  t.run_script("key F\nmenu 40023\ndialog 116\nset 1048 1\nset 1099 1\nexit 3\nanswer ok\nanswer ok\n"
               "menu 40017\nanswer ok\nmenu 40020\nanswer ok\n"
               "menu 40002\ndialog 119\nok\nanswer ok\nmenu 40016\ndialog 119\nok\nanswer ok\n"
               "menu 40001\nmenu 40084\ndialog 127\nset 1048 1\nok\nanswer ok\n");
  ASSERT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "Firefly wrote no wavefunction");
  EXPECT_SHOWN(t, "Firefly wrote no listing dvb.LST: nothing was read.");
  EXPECT_SHOWN(t, "dvb.LST is missing: no vibrations were read.");
  EXPECT_SHOWN(t, "No IR spectrum to plot: dvb_IR.LST is missing.");
  EXPECT_SHOWN(t, "No Raman spectrum to plot: dvb_RA.LST is missing.");
  EXPECT_SHOWN(t, "neither dvb.molden.input nor dvb.WFN of the job's last run is in the job folder");
  EXPECT_FALSE(fs::exists(t.work / "multiwfn_calls.log"));
  // The results of the earlier runs are gone.
  for (const char* n : {"dvb.LST", "dvb_IR.LST", "dvb.WFN", "dvb_chg.log", "AOINTS"}) {
    EXPECT_TRUE(made.count(n)) << n;
    EXPECT_FALSE(fs::exists(t.work / n)) << n;
  }
}
