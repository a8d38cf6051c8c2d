// tavrek9's Tinker commands, relative moves and FitMol, run as the program under the script
// backend in a temporary suite tree with the fake Tinker of tests/fakes under the program names
// in the tree's tovb folder.
#include "tests/support/test_support.h"
#include "tests/tavrek9/four_xyz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::read_lines;
using test_support::write_file;

namespace {

const fs::path fakes = fs::path(SOURCE_ROOT) / "tests/fakes";
const char* const programs[] = {"MINIMIZE", "OPTIMIZE", "ANNEAL",   "DYNAMIC",
                                "VIBRATE",  "ANALYZE",  "spacefill"};

class Tavrek9Runs : public ::testing::Test {
protected:
  Tavrek9Runs() {
    fs::create_directories(tree.root / "vurnel/bin");
    fs::create_symlink(TAVREK9_BIN, tree.root / "vurnel/bin/tavrek9");
    test_support::write_program(tree.root / "vurnel/bin/vurnel", "#!/bin/sh\nexit 0\n");
    write_file(tree.paldir / "dir2.def", tree.work.string() + "\n");
    write_file(tree.work / "water.xyz", test_support::water_xyz);
  }
  void with_tinker() {
    fs::create_directories(tree.root / "tovb");
    for (const char* p : programs) fs::create_symlink(fakes / "tinker", tree.root / "tovb" / p);
    write_file(tree.work / "tinker_calls.log", "");  // appended to by every call
  }
  test_support::ScriptRun go(const std::string& script, const std::string& job = "water") {
    const std::vector<std::string> argv = {(tree.root / "vurnel/bin/tavrek9").string(), job, "2"};
    last = test_support::run_on_script(argv, script, tree.work, tree.root);
    return last;
  }
  bool shows(const std::string& text) const { return last.transcript.find(text) != std::string::npos; }
  std::vector<std::string> calls() const { return read_lines(tree.work / "tinker_calls.log"); }
  std::string job_log() const { return read_file(tree.work / "water.GEO"); }
  void marker(const std::string& name, const std::string& text = "") const {
    write_file(tree.work / name, text);
  }
  std::string answers() const { return read_file(tree.work / "TAVREK.INP"); }
  test_support::SuiteTree tree;
  test_support::ScriptRun last;
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Setup with the given controls set (id value pairs as script lines).
std::string setup(const std::string& sets) { return "menu 40004\ndialog 106\n" + sets + "ok\n"; }

}  // namespace

// A missing Tinker is named with where it was looked for, and no file changes.
TEST_F(Tavrek9Runs, MissingProgramChangesNothing) {
  const std::string before = read_file(tree.work / "water.xyz");
  write_file(tree.work / "water.001", "old frame\n");
  const std::pair<const char*, const char*> cases[] = {
      {"40008", "MINIMIZE"}, {"40012", "ANNEAL"}, {"40030", "DYNAMIC"}, {"40027", "VIBRATE"}};
  for (const auto& [item, name] : cases) {
    go(std::string("menu ") + item + "\nanswer ok\nmenu 40020\n");
    EXPECT_TRUE(shows(std::string("Tinker's programs ") + name + " were not found. Looked in:"))
        << last.transcript;
    EXPECT_EQ(read_file(tree.work / "water.001"), "old frame\n");
    EXPECT_EQ(read_file(tree.work / "water.xyz"), before);
    EXPECT_FALSE(fs::exists(tree.work / "TAVREK.INP"));
  }
}

// Minimize takes <job>.xyz_2 back and shows the last energy; Optimize when Setup says so; a
// listing of undefined parameters sends the user to the modeller; one atom runs nothing.
TEST_F(Tavrek9Runs, MinimizeAndOptimize) {
  with_tinker();
  marker("fake_tinker_energy", "-15.25");
  go("menu 40008\n" + setup("set 1037 1\n") + "menu 40008\nmenu 40020\n");
  EXPECT_EQ(last.exit_code, 0) << last.transcript;
  const auto c = calls();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], "MINIMIZE water.xyz key=water.key answers=|0.01");
  EXPECT_EQ(c[1], "OPTIMIZE water.xyz key=water.key answers=|0.01");
  EXPECT_TRUE(shows("status 7 \" -15.2kcal.\"")) << last.transcript;
  EXPECT_FALSE(fs::exists(tree.work / "water.xyz_2"));
  // The first atom moved 0.01 A in x on each run.
  const auto lines = read_lines(tree.work / "water.xyz");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NEAR(std::stod(lines[1].substr(13, 11)) - std::stod(lines[2].substr(13, 11)), 0.02, 2e-5);

  // A result that does not read is named and left; the model and its file stay.
  const std::string before = read_file(tree.work / "water.xyz");
  marker("fake_tinker_cut");
  go("menu 40008\nanswer ok\nmenu 40020\n");
  EXPECT_TRUE(shows("water.xyz_2 was not taken: ")) << last.transcript;
  EXPECT_EQ(read_file(tree.work / "water.xyz"), before);
  fs::remove(tree.work / "fake_tinker_cut");

  write_file(tree.work / "tinker_calls.log", "");
  marker("fake_tinker_undefined");
  go("menu 40008\nanswer ok\nmenu 40020\n");
  EXPECT_TRUE(shows("It is better to use TavrekX for Tinker operations")) << last.transcript;
  EXPECT_FALSE(shows("kcal.\""));

  write_file(tree.work / "tinker_calls.log", "");
  write_file(tree.work / "one.xyz", "     1 one\n     1  C1     0.000000    0.000000    0.000000     1\n");
  go("menu 40008\nmenu 40012\nmenu 40021\nmenu 40027\nmenu 40030\nmenu 40020\n", "one");
  EXPECT_EQ(last.exit_code, 0) << last.transcript;
  EXPECT_TRUE(calls().empty());
}

// The answers each program gets, one table: cooling curve, analysis qualifier, dynamics type
// and pressure, spacefill type and probe, vibration.
TEST_F(Tavrek9Runs, AnswerFiles) {
  with_tinker();
  const std::string no_movie = "set 1102 0\n";
  struct Case {
    std::string script;
    std::string call;
  } cases[] = {
      {setup(no_movie + "set 1011 s\n") + "menu 40012\nanswer no\n",
       "ANNEAL water.xyz key=water.key answers=|1000 0|0|4000|S|1.0000|0.1000|0.0000"},
      {setup(no_movie + "set 1011 E\n") + "menu 40012\nanswer no\n",
       "ANNEAL water.xyz key=water.key answers=|1000 0|0|4000|E|1.0000|0.1000|0.0000"},
      {"menu 40012\nanswer no\n",
       "ANNEAL water.xyz key=water.key answers=|1000 0|0|4000|L|1.0000|0.1000|0.0000"},
      {setup("set 1021 ALL\n") + "menu 40021\n", "ANALYZE water.xyz key=water.key answers=|ALL|ALL"},
      {"menu 40021\n", "ANALYZE water.xyz key=water.key answers=|E"},
      {setup("set 1021 " + std::string(41, 'P') + "\n") + "menu 40021\n",
       "ANALYZE water.xyz key=water.key answers=|E"},
      {"menu 40030\ndialog 109\nset 1101 500\nset 1102 1\nok\nanswer no\n",
       "DYNAMIC water.xyz key=water.key answers=|500|1|0.1|1"},
      {"menu 40030\ndialog 109\nset 1102 2\nset 1073 250\nok\nanswer no\n",
       "DYNAMIC water.xyz key=water.key answers=|3000|1|0.1|2|250"},
      {"menu 40030\ndialog 109\nset 1102 3\nset 1074 2.5\nok\nanswer no\n",
       "DYNAMIC water.xyz key=water.key answers=|3000|1|0.1|3|2.5"},
      {"menu 40030\ndialog 109\nset 1102 4\nset 1074 2.5\nok\nanswer no\n",
       "DYNAMIC water.xyz key=water.key answers=|3000|1|0.1|4|300|2.5"},
      {"menu 40028\ndialog 108\nset 1051 1\nok\n", "spacefill water.xyz key=water.key answers=|1|Y|N"},
      {"menu 40028\ndialog 108\nset 1053 1\nset 1071 1.6\nok\n",
       "spacefill water.xyz key=water.key answers=|3|1.6|Y|N"},
      {"menu 40027\ndialog 105\nset 1101 0\nok\n", "VIBRATE water.xyz key=water.key answers=|0|0"},
  };
  for (const Case& c : cases) {
    write_file(tree.work / "tinker_calls.log", "");
    // After a movie the exit asks about its files.
    const bool movie = c.call.starts_with("ANNEAL") || c.call.starts_with("DYNAMIC");
    go(c.script + "menu 40020\n" + (movie ? "answer no\n" : ""));
    EXPECT_EQ(last.exit_code, 0) << last.transcript;
    const auto got = calls();
    ASSERT_EQ(got.size(), 1u) << c.script << last.transcript;
    EXPECT_EQ(got[0], c.call) << c.script;
  }
}

// The dynamics pressure and the anneal's cooling curve are two settings.
TEST_F(Tavrek9Runs, DynamicsPressureLeavesTheCoolingCurve) {
  with_tinker();
  go(setup("set 1102 0\nset 1011 E\n") +
     "menu 40030\ndialog 109\nset 1102 3\nset 1074 7.5\nok\nanswer no\nmenu 40012\nanswer no\n"
     "menu 40030\ndialog 109\nok\nanswer no\nmenu 40020\nanswer no\n");
  const auto c = calls();
  ASSERT_EQ(c.size(), 3u) << last.transcript;
  EXPECT_EQ(c[0], "DYNAMIC water.xyz key=water.key answers=|3000|1|0.1|3|7.5");
  EXPECT_EQ(c[1], "ANNEAL water.xyz key=water.key answers=|1000 0|0|4000|E|1.0000|0.1000|0.0000");
  EXPECT_EQ(c[2], "DYNAMIC water.xyz key=water.key answers=|3000|1|0.1|3|7.5");
}

// 120 frames: the first 99 are shown in name order and saved under the tags MV01 .. MV99
// (files MV001.INS .. MV099.INS); Replay shows them again.
TEST_F(Tavrek9Runs, AnnealMovie) {
  with_tinker();
  marker("fake_tinker_frames", "120");
  write_file(tree.work / "MV007.INS", "stale\n");
  go(setup("set 1102 0\n") + "menu 40012\nanswer yes\nanswer no\nmenu 40020\nanswer no\n");
  EXPECT_EQ(last.exit_code, 0) << last.transcript;
  EXPECT_EQ(count(last.transcript, "wait 0"), 2 * 99) << last.transcript;
  EXPECT_TRUE(fs::exists(tree.work / "MV001.INS"));
  EXPECT_TRUE(fs::exists(tree.work / "MV099.INS"));
  int frames = 0;
  for (const auto& e : fs::directory_iterator(tree.work))
    if (e.path().filename().string().starts_with("MV")) ++frames;
  EXPECT_EQ(frames, 99);
  EXPECT_NE(read_file(tree.work / "MV007.INS"), "stale\n");
  // Shown twice, in order.
  EXPECT_EQ(count(last.transcript, "status 9 \"water.099\""), 2);
  EXPECT_EQ(count(last.transcript, "status 9 \"water.100\""), 0);
  const size_t first = last.transcript.find("status 9 \"water.001\"");
  const size_t second = last.transcript.find("status 9 \"water.002\"");
  const size_t tenth = last.transcript.find("status 9 \"water.010\"");
  EXPECT_LT(first, second);
  EXPECT_LT(second, tenth);
  EXPECT_TRUE(shows("Delete movie files")) << last.transcript;
}

// Vibrate hands a listing with vibrations to the shared animation: the chosen mode is computed
// and shown from its frame file, and the structure afterwards is the structure before.
TEST_F(Tavrek9Runs, VibrateAnimatesAMode) {
  with_tinker();
  const std::string before = read_file(tree.work / "water.xyz");
  go("menu 40027\ndialog 105\nset 1101 2\nok\ndialog 105\nset 1101 0\nok\nmenu 40020\nanswer no\n");
  EXPECT_EQ(last.exit_code, 0) << last.transcript;
  const auto c = calls();
  ASSERT_EQ(c.size(), 2u) << last.transcript;
  EXPECT_EQ(c[0], "VIBRATE water.xyz key=water.key answers=|0|0");
  EXPECT_TRUE(c[1].starts_with("VIBRATE water.xyz key=water.key answers=|2|")) << c[1];
  EXPECT_TRUE(fs::exists(tree.work / "water.002"));
  EXPECT_TRUE(fs::exists(tree.work / "MV001.INS"));
  EXPECT_EQ(read_lines(tree.work / "water.xyz").size(), read_lines(tree.work / "water.bak").size());
  EXPECT_EQ(read_file(tree.work / "water.bak"), before);
  // The frames went through tavrek9's own job files, not the modeller's (which add tobrel.lst).
  EXPECT_FALSE(fs::exists(tree.work / "tobrel.lst"));
}

// Dynamics frames that Tinker numbers itself are shown as they are; a frame that does not read
// stops the movie with the failure box and keeps the last good frame.
TEST_F(Tavrek9Runs, DynamicsFramesAndAFailedFrame) {
  with_tinker();
  marker("fake_tinker_numbered");
  marker("fake_tinker_frames", "4");
  go("menu 40030\ndialog 109\nok\nanswer no\nmenu 40020\nanswer no\n");
  EXPECT_EQ(last.exit_code, 0) << last.transcript;
  EXPECT_TRUE(fs::exists(tree.work / "MV004.INS"));
  EXPECT_TRUE(shows("wait 25")) << last.transcript;

  marker("fake_tinker_cut");
  go("menu 40030\ndialog 109\nok\nanswer ok\nmenu 40020\n");
  EXPECT_TRUE(shows("Dynamics Failure")) << last.transcript;
  EXPECT_TRUE(fs::exists(tree.work / "MV003.INS"));
  EXPECT_FALSE(fs::exists(tree.work / "MV004.INS"));
  // The job file holds frame 3: the first atom 3 A further along x than in the job.
  const auto lines = read_lines(tree.work / "water.xyz");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 6), "     3");
  EXPECT_EQ(lines[3].find("***"), std::string::npos);
}

// The automatic chain: word 74 = 3 gives three anneal-and-minimise cycles, energies below -999
// kcal/mol included, then a single anneal again; a listing without an energy ends the chain.
TEST_F(Tavrek9Runs, AutoAnneal) {
  with_tinker();
  marker("fake_tinker_energy", "-1500");
  go(setup("set 1102 0\nset 1101 3\n") + "menu 40012\nmenu 40012\nanswer no\nmenu 40020\nanswer no\n");
  EXPECT_EQ(last.exit_code, 0) << last.transcript;
  const auto c = calls();
  ASSERT_EQ(c.size(), 7u) << last.transcript;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c[static_cast<size_t>(2 * i)].substr(0, 6), "ANNEAL");
    EXPECT_EQ(c[static_cast<size_t>(2 * i + 1)], "MINIMIZE water.xyz key=water.key answers=|0.01");
  }
  EXPECT_EQ(c[6].substr(0, 6), "ANNEAL");
  const std::string log = job_log();
  EXPECT_EQ(count(log, " Auto Anneal"), 1) << log;
  EXPECT_NE(log.find(" Cycle           3\n"), std::string::npos) << log;
  EXPECT_EQ(count(log, "       -1500.00 kcal/mol"), 3) << log;
  EXPECT_TRUE(shows("status 8 \"  3\""));
  // The chain asks no Replay; the single anneal after it does, once.
  EXPECT_EQ(count(last.transcript, "Replay"), 1);

  write_file(tree.work / "tinker_calls.log", "");
  marker("fake_tinker_no_energy");
  go(setup("set 1102 0\nset 1101 3\n") + "menu 40012\nmenu 40020\nanswer no\n");
  EXPECT_EQ(calls().size(), 2u) << last.transcript;

  // An energy that is no finite number ends the chain as well, and says why.
  write_file(tree.work / "tinker_calls.log", "");
  fs::remove(tree.work / "fake_tinker_no_energy");
  marker("fake_tinker_energy", "nan");
  go(setup("set 1102 0\nset 1101 3\n") + "menu 40012\nanswer ok\nmenu 40020\nanswer no\n");
  EXPECT_EQ(calls().size(), 2u) << last.transcript;
  EXPECT_TRUE(shows("is not a finite number; no energy is taken.")) << last.transcript;
}

namespace {

using kit9_test::four_xyz;

// x of atom i in the job file.
double x_in(const fs::path& xyz, int i) {
  return std::stod(read_lines(xyz).at(static_cast<size_t>(i)).substr(13, 11));
}

}  // namespace

// Move Molecule Relative from the display loop with "Only Move Active": the INACTIVE range of
// the key file moves; Step-10 then Tx+ shifts it 0.2 A along x; a positive first number ends the
// mode and clears the option, so the next time the user picks.
TEST_F(Tavrek9Runs, MoveMoleculeRelativeByTheKeyFile) {
  write_file(tree.work / "four.xyz", four_xyz);
  write_file(tree.work / "four.KEY", "parameters c:\\tovb\\mm3\nINACTIVE -4 4\n");
  go(setup("set 1023 1\n") + "menu 40032\nmenu 40035\nmenu 40020\n", "four");
  const double still = x_in(tree.work / "four.xyz", 4) - x_in(tree.work / "four.xyz", 1);
  write_file(tree.work / "four.xyz", four_xyz);
  go(setup("set 1023 1\n") + "menu 40032\nmenu 40010\nmenu 40023\nmenu 40035\nmenu 40020\n", "four");
  EXPECT_EQ(last.exit_code, 0) << last.transcript;
  EXPECT_TRUE(shows("status 6 \"Moving\"")) << last.transcript;
  const double moved = x_in(tree.work / "four.xyz", 4) - x_in(tree.work / "four.xyz", 1);
  EXPECT_NEAR(moved - still, 0.2, 1e-4);

  write_file(tree.work / "four.KEY", "INACTIVE 4 4\n");
  go(setup("set 1023 1\n") + "menu 40032\nmenu 40032\nclick 3 1 1\nmenu 40035\nmenu 40020\n", "four");
  EXPECT_EQ(last.exit_code, 0) << last.transcript;
  EXPECT_EQ(count(last.transcript, "Pick Moving Mol.(s) right click to end OK"), 1) << last.transcript;
}

// FitMol from the display loop: 88 steps logged, the best share in a box, the model and its file
// back at three atoms.
TEST_F(Tavrek9Runs, FitMolFromTheDisplayLoop) {
  go("menu 40057\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(last.exit_code, 0) << last.transcript;
  const std::string log = job_log();
  EXPECT_EQ(count(log, "Atoms in contact "), 88 + 1) << log.substr(0, 600);
  EXPECT_NE(log.find(" axis 2 step-22 -ve\n"), std::string::npos);
  EXPECT_TRUE(shows("Max Atoms in contact ")) << last.transcript;
  EXPECT_EQ(read_lines(tree.work / "water.xyz").size(), 4u);
  EXPECT_TRUE(shows("status 7 \"2-22\"")) << last.transcript;
}
