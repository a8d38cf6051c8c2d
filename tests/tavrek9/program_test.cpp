// tavrek9 as a program under the script backend, staged in a temporary suite tree.
#include "tests/support/run_files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdlib>

namespace fs = std::filesystem;
using test_support::read_file;

namespace {

class Tavrek9Program : public ::testing::Test {
protected:
  Tavrek9Program() {
    fs::create_directories(tree.root / "vurnel/bin");
    fs::create_symlink(TAVREK9_BIN, tree.root / "vurnel/bin/tavrek9");
    tree.write("work/water.xyz", test_support::water_xyz);
    test_support::write_file(tree.paldir / "dir2.def", tree.work.string() + "\n");
  }
  test_support::ScriptRun run(const std::vector<std::string>& args, const std::string& script) {
    std::vector<std::string> argv = {(tree.root / "vurnel/bin/tavrek9").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::run_on_script(argv, script, tree.work, tree.root);
  }
  // The successors: programs that write their arguments and exit.
  void fake(const char* name) {
    test_support::write_recording_program(tree.root / "vurnel/bin" / name,
                                          tree.root / (std::string(name) + ".args"));
  }
  std::string args_of(const char* name) {
    test_support::wait_until([&] { return fs::exists(tree.root / (std::string(name) + ".args")); });
    return read_file(tree.root / (std::string(name) + ".args"));
  }
  test_support::SuiteTree tree;
};

TEST_F(Tavrek9Program, HandBackByCommandLineAndExit) {
  fake("tavrek");
  fake("vurnel");
  struct Case {
    std::vector<std::string> args;
    std::string script;
    const char* successor;
    std::string expected;
  } cases[] = {
      {{"water", "2", "TX"}, "menu 40020\n", "tavrek", "water 2 T9\n"},
      {{"water", "2", "ITX"}, "close\n", "tavrek", "water 2 ITX T9\n"},
      {{"water", "2"}, "menu 40024\n", "tavrek", "water 2 T9\n"},
      {{"water", "2"}, "menu 40020\n", "vurnel", "water 2\n"},
  };
  // No movie question is asked, so the movie frames and trajectories stay.
  tree.write("work/MV01.INS", "frame\n");
  tree.write("work/water.001", "trajectory\n");
  for (const Case& c : cases) {
    fs::remove(tree.root / "tavrek.args");
    fs::remove(tree.root / "vurnel.args");
    const auto r = run(c.args, c.script);
    EXPECT_EQ(r.exit_code, 0) << r.transcript;
    EXPECT_EQ(args_of(c.successor), c.expected) << r.transcript;
    EXPECT_TRUE(fs::exists(tree.work / "water.MAT"));
    EXPECT_TRUE(fs::exists(tree.work / "water.AGL"));
    EXPECT_FALSE(fs::exists(tree.work / "ERR.DAT"));
    EXPECT_TRUE(fs::exists(tree.work / "MV01.INS"));
    EXPECT_TRUE(fs::exists(tree.work / "water.001"));
  }
}

TEST_F(Tavrek9Program, RefusalsAndTheFileDialog) {
  fake("vurnel");
  // A job with an INS file but no structure file, a missing folder file, a folder named library.
  tree.write("work/other.INS", "TITL other\n");
  auto r = run({"other", "2", "TX"}, "answer ok\n");
  EXPECT_NE(r.transcript.find("Current jobname INS file exists Choose a different dir"), std::string::npos);
  EXPECT_EQ(args_of("vurnel"), "other 2\n");
  EXPECT_FALSE(fs::exists(tree.work / "other.KEY"));

  fs::remove(tree.root / "vurnel.args");
  r = run({"water", "5", "TX"}, "answer ok\n");
  EXPECT_NE(r.transcript.find("dir5.def is missing"), std::string::npos) << r.transcript;
  EXPECT_EQ(args_of("vurnel"), "water 5\n");
  EXPECT_FALSE(fs::exists(tree.work / "water.KEY"));

  fs::create_directories(tree.root / "MyLibrary");
  test_support::write_file(tree.root / "MyLibrary/water.xyz", test_support::water_xyz);
  test_support::write_file(tree.paldir / "dir3.def", (tree.root / "MyLibrary").string() + "\n");
  fs::remove(tree.root / "vurnel.args");
  r = run({"water", "3"}, "answer ok\n");
  EXPECT_NE(r.transcript.find("Tavrek will not start \\Library is in dir path"), std::string::npos);
  EXPECT_FALSE(fs::exists(tree.root / "MyLibrary/water.KEY"));
  // The launcher starts in the background: its arguments come before the next run is checked.
  EXPECT_EQ(args_of("vurnel"), "water 3\n");

  // Without a job: the file dialog; Cancel ends the program, nothing written, no launcher.
  fs::remove(tree.root / "vurnel.args");
  r = run({}, "file cancel\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.transcript.find("file dialog \"Find the XYZ Input File\" -> cancel"), std::string::npos) << r.transcript;
  EXPECT_FALSE(fs::exists(tree.root / "vurnel.args"));
  EXPECT_FALSE(fs::exists(tree.paldir / "dir1.def"));

}

// A job name over the limit is told with the limit, then the job is chosen in the file dialog;
// the chosen folder goes to dir<N>.def of the instance started (before, always dir1.def, so the
// hand-back to the modeller of instance N found another folder).
TEST_F(Tavrek9Program, LongNamesAreToldAndTheChoiceRecordedForTheInstance) {
  fake("tavrek");
  fs::create_directories(tree.root / "other");
  test_support::write_file(tree.root / "other/water.xyz", test_support::water_xyz);
  for (const size_t length : {51u, 250u, 300u}) {
    SCOPED_TRACE(length);
    fs::remove(tree.paldir / "dir2.def");
    fs::remove(tree.root / "tavrek.args");
    test_support::write_file(tree.paldir / "dir2.def", tree.work.string() + "\n");
    const auto r = run({std::string(length, 'w'), "2", "TX"},
                       "answer ok\nfile " + (tree.root / "other/water.xyz").string() + "\nmenu 40020\n");
    EXPECT_EQ(r.exit_code, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("has " + std::to_string(length) +
                                " characters: | a job name holds at most 50."),
              std::string::npos)
        << r.transcript;
    std::string dir2 = read_file(tree.paldir / "dir2.def");
    dir2.erase(dir2.find_last_not_of(" \n") + 1);
    EXPECT_EQ(dir2, (tree.root / "other").string());
    EXPECT_FALSE(fs::exists(tree.paldir / "dir1.def"));
    EXPECT_EQ(args_of("tavrek"), "water 2 T9\n");
    EXPECT_TRUE(fs::exists(tree.root / "other/water.MAT"));
  }
}

// ERR.DAT is made as the job files are: a link in its place is replaced, never written through.
TEST_F(Tavrek9Program, ScratchFileNeverFollowsALink) {
  fake("tavrek");
  test_support::write_file(tree.root / "precious.txt", "keep me\n");
  fs::create_symlink(tree.root / "precious.txt", tree.work / "ERR.DAT");
  const auto r = run({"water", "2", "TX"}, "menu 40020\n");
  EXPECT_EQ(r.exit_code, 0) << r.transcript;
  EXPECT_EQ(read_file(tree.root / "precious.txt"), "keep me\n");
  EXPECT_FALSE(fs::exists(tree.work / "ERR.DAT"));
}

// A job file holding more atom lines than its title counts is opened only on Yes; No leaves the
// job's files as they were and ends the run (before, it was rewritten with the counted atoms).
TEST_F(Tavrek9Program, AtomLinesBeyondTheCountAreAskedAbout) {
  fake("tavrek");
  fake("vurnel");
  const std::string water(test_support::water_xyz);
  const std::string held = "     2" + water.substr(6);
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    tree.write("work/water.xyz", held);
    for (const char* f : {"water.GEO", "water.BGL", "water.KEY", "water.INS"}) fs::remove(tree.work / f);
    const auto r = run({"water", "2", "TX"}, yes ? "answer yes\nmenu 40020\n" : "answer no\n");
    EXPECT_EQ(r.exit_code, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("its title counts 2 atoms, but the file holds 3 atom lines"),
              std::string::npos)
        << r.transcript;
    if (yes) {
      EXPECT_EQ(test_support::read_lines(tree.work / "water.xyz").size(), 3u);
    } else {
      EXPECT_EQ(read_file(tree.work / "water.xyz"), held);
      for (const char* f : {"water.GEO", "water.BGL", "water.KEY", "water.INS"})
        EXPECT_FALSE(fs::exists(tree.work / f)) << f;
    }
  }
}

TEST_F(Tavrek9Program, UpdateFilesKeepsThePictureAndSwitchHandsBack) {
  fake("tavrek");
  const auto r = run({"water", "2", "TX"}, "key 260\nkey 264\nmenu 40040\nmenu 40016\nmenu 40005\nmenu 40024\n");
  EXPECT_EQ(r.exit_code, 0) << r.transcript;
  EXPECT_EQ(args_of("tavrek"), "water 2 T9\n");
  const std::string xyz = read_file(tree.work / "water.xyz");
  EXPECT_NE(xyz.find("     3 water chamul   0   1\n"), std::string::npos) << xyz;
  EXPECT_NE(xyz.find("  O1  "), std::string::npos) << xyz;
  EXPECT_NE(xyz.find("  H1  "), std::string::npos) << xyz;
  EXPECT_NE(xyz.find("  H2  "), std::string::npos) << xyz;
}

// Keys and a drag with the left button turn the view, which Update Files then writes.
TEST_F(Tavrek9Program, KeysAndDragTurnTheModel) {
  fake("vurnel");
  const std::string start = read_file(tree.work / "water.xyz");
  struct Case {
    std::string turn;
    bool turned;
  } cases[] = {{"", false}, {"key 265\nkey 265\n", true}, {"down 1 5 5\nmove 5 6\nup 1 5 6\n", true}};
  std::vector<std::string> results;
  for (const Case& c : cases) {
    tree.write("work/water.xyz", start);
    run({"water", "2"}, c.turn + "menu 40016\nmenu 40020\n");
    results.push_back(read_file(tree.work / "water.xyz"));
  }
  EXPECT_NE(results[1], results[0]);
  EXPECT_NE(results[2], results[0]);
  EXPECT_NE(results[2], results[1]);
}

// The keys "e" and "E" enter the build mode as "Start Build Mode" does.
TEST_F(Tavrek9Program, KeyEEntersTheBuildMode) {
  fake("vurnel");
  for (const char* key : {"key 101\n", "key 69\n"}) {
    const auto r = run({"water", "2"}, std::string(key) + "menu 40056\nmenu 40020\n");
    EXPECT_EQ(r.exit_code, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("menu 30003"), std::string::npos) << key << r.transcript;
  }
}

// A neighbour beyond the job's atoms names no atom: the job is read without it, once told, and
// drawn; the job file written at the end leaves it out.
TEST_F(Tavrek9Program, NeighbourBeyondTheAtomsIsDropped) {
  fake("vurnel");
  tree.write("work/two.xyz", "     2 two\n"
                             "     1  C1     0.000000    0.000000    0.000000     1     5     2\n"
                             "     2  C2     1.540000    0.000000    0.000000     1     1\n");
  const auto r = run({"two", "2"}, "answer ok\nkey 260\nmenu 40005\nmenu 40020\n");
  EXPECT_EQ(r.exit_code, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("outside 1..2"), std::string::npos) << r.transcript;
  const auto lines = test_support::read_lines(tree.work / "two.xyz");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(47), "     1     2");
}

// Start Build Mode after a turn in the display loop writes the turned model: the bonds keep
// their lengths, the coordinates change.
TEST_F(Tavrek9Program, BuildModeEntryWritesTheTurnedModel) {
  fake("vurnel");
  const std::string start = read_file(tree.work / "water.xyz");
  run({"water", "2"}, "menu 40011\nkey 264\nkey 264\nkey 260\nkey 101\nmenu 40056\nmenu 40020\n");
  const std::string turned = read_file(tree.work / "water.xyz");
  EXPECT_NE(turned, start);
  const auto lines = test_support::read_lines(tree.work / "water.xyz");
  ASSERT_EQ(lines.size(), 4u);
  auto at = [&](size_t i) {
    return std::array<double, 3>{std::stod(lines[i].substr(12, 11)), std::stod(lines[i].substr(23, 12)),
                                 std::stod(lines[i].substr(35, 12))};
  };
  for (size_t h : {2u, 3u}) {
    const auto o = at(1), p = at(h);
    EXPECT_NEAR(std::hypot(p[0] - o[0], p[1] - o[1], p[2] - o[2]), 0.968565, 1e-4) << lines[h];
  }
}

// Point Group runs our point-group program on the job and shows the group; Align then takes its
// symmetrised coordinates.
TEST_F(Tavrek9Program, PointGroupAndAlign) {
  fs::create_symlink(SYMMOL_BIN, tree.root / "vurnel/bin/symmol");
  const auto r = run({"water", "2"}, "menu 40031\nmenu 40029\nclose\n");
  EXPECT_NE(r.transcript.find("status 7 \"C2v \""), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("status 8 \".0000\""), std::string::npos) << r.transcript;
  EXPECT_FALSE(fs::exists(tree.work / "SYMMOL.OUT"));
  // The symmetrised water is written back: still three atoms in their job file.
  const auto lines = test_support::read_lines(tree.work / "water.xyz");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[2].find("H1"), std::string::npos);
}

// Whatever the point-group program writes reaches no file outside the job folder through a link
// left at its name; a program that ends normally and writes nothing gives no group, says what is
// missing, and Align takes no earlier coordinates.
TEST_F(Tavrek9Program, PointGroupWritesNoLinkAndTakesNoEarlierResult) {
  fs::create_symlink(SYMMOL_BIN, tree.root / "vurnel/bin/symmol");
  test_support::ScriptRun r;
  const std::vector<std::string> written = test_support::expect_no_write_through(
      tree.work, tree.root / "outside",
      [&] {
        r = run({"water", "2"}, "menu 40031\nclose\n");
      },
      [&] {
        EXPECT_NE(r.transcript.find("status 7 \"C2v \""), std::string::npos) << r.transcript;
      });
  EXPECT_NE(std::find(written.begin(), written.end(), "SYMMETRZ.OUT"), written.end());

  fs::remove(tree.root / "vurnel/bin/symmol");
  test_support::write_program(tree.root / "vurnel/bin/symmol", "#!/bin/sh\nexit 0\n");
  const std::string before = read_file(tree.work / "water.xyz");
  r = run({"water", "2"}, "menu 40031\nanswer ok\nmenu 40029\nclose\n");
  EXPECT_EQ(r.transcript.find("status 7 \"C2v \""), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("\"Point Group found no result (no SYMMOL.OUT).\" -> ok"),
            std::string::npos)
      << r.transcript;
  EXPECT_FALSE(fs::exists(tree.work / "SYMMETRZ.OUT"));
  EXPECT_EQ(read_file(tree.work / "water.xyz"), before);
}

TEST_F(Tavrek9Program, RenderWithoutRastepWritesNothing) {
  const auto r = run({"water", "2"}, "menu 40033\nanswer ok\nmenu 40020\n");
  EXPECT_NE(r.transcript.find("rastep was not found"), std::string::npos) << r.transcript;
  // The .RAT of the end is written; none from Render (the run ends through the launcher).
}

TEST_F(Tavrek9Program, EmptiedModelLeavesNoJobFile) {
  tree.write("work/none.xyz", "     0 none\n");
  tree.write("work/none.GEO", "log\n");
  test_support::write_file(tree.paldir / "dir2.def", tree.work.string() + "\n");
  const auto r = run({"none", "2"}, "close\n");
  for (const auto& e : fs::directory_iterator(tree.work))
    EXPECT_FALSE(e.path().filename().string().starts_with("none.")) << e.path();
}

// Both modellers staged: the modeller's Switch to Tavrek-9 starts tavrek9, whose end hands the
// job back; the job log and the charge come through.
TEST(Tavrek9RoundTrip, ModellerToTavrek9AndBack) {
  test_support::ModellerTree tree(TAVREK_BIN);
  fs::create_symlink(TAVREK9_BIN, tree.root / "vurnel/bin/tavrek9");
  tree.write("work/water.xyz", test_support::water_xyz_titled("water chamul   1   2"));
  tree.working_folder(1, tree.work);
  // The successors run without a script and without a display: each ends at its first event.
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(v);
  tree.run({"water", "1"}, "menu 40040\n", tree.work);
  EXPECT_NE(tree.log.find("hand over"), std::string::npos) << tree.log;
  EXPECT_NE(tree.log.find("tavrek9"), std::string::npos) << tree.log;
  // The modeller that handed over wrote no DIR.DEF; the one tavrek9 handed back to writes it at
  // its end, after removing tavrek9's view matrices.
  ASSERT_TRUE(test_support::wait_until([&] { return fs::exists(tree.paldir / "DIR.DEF"); }));
  std::string left;
  EXPECT_TRUE(test_support::processes_end_in(tree.work, &left)) << left;  // the modeller has ended
  EXPECT_FALSE(fs::exists(tree.work / "water.MAT"));
  const std::string xyz = read_file(tree.work / "water.xyz");
  EXPECT_NE(xyz.find("chamul   1   2"), std::string::npos) << xyz;
  EXPECT_TRUE(fs::exists(tree.work / "water.GEO"));
}

}  // namespace

// The editor is the user's own window: tavrek9 killed while it is open leaves it open, with
// whatever the user has not saved yet. The editor stand-in kills tavrek9 itself.
TEST_F(Tavrek9Program, EditorOutlivesAKilledTavrek9) {
  test_support::write_parent_killer(tree.root / "editor", tree.work);
  test_support::write_file(tree.paldir / "hostprogs.def",
                           "editor " + (tree.root / "editor").string() + " %f\n");
  const auto r = run({"water", "2"}, "menu 40014\n");
  EXPECT_EQ(r.exit_code, 128 + SIGKILL) << r.transcript;
  std::string why;
  EXPECT_TRUE(test_support::outlived_its_program(tree.work, &why)) << why;
}
