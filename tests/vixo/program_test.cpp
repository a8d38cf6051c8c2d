// The viewer run as a program under the script backend, in temporary suite trees: the
// modeller's "Run Vixo" and the viewer's hand-back, a Firefly map made by milast, and the ends
// without a successor.
#include "platform/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::water_xyz;
using test_support::write_file;

// A suite tree with the modeller, fake successors and the real viewer.
struct Tree : test_support::ModellerTree {
  // The fakes come first and the viewer's place is then given to the real program. The remove is
  // needed because create_symlink fails on a name that exists.
  Tree() : ModellerTree(TAVREK_BIN) {
    add_fake_successors();
    fs::remove(root / "vurnel/bin/vixo");
    fs::create_symlink(VIXO_BIN, root / "vurnel/bin/vixo");
  }
  // bin/<program> as a fake that writes its arguments into <program>.args of the job folder.
  void recording(const std::string& program) const {
    // The old entry goes first: writing through a symlink would overwrite the program it points
    // to.
    fs::remove(root / "vurnel/bin" / program);
    test_support::write_recording_program(root / "vurnel/bin" / program, work / (program + ".args"));
  }
  // What a recording fake received; the successor runs on after the viewer has ended.
  std::string received(const std::string& program) const {
    test_support::wait_until([&] { return fs::exists(work / (program + ".args")); });
    return read_file(work / (program + ".args"));
  }
  test_support::ScriptRun viewer(const std::vector<std::string>& args, const std::string& script) {
    std::vector<std::string> argv = {(root / "vurnel/bin/vixo").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::run_on_script(argv, script, work, root);
  }
};

// Takes the first hand-over up to the end of its line. The result is empty when there is none,
// which is how the tests below check that no successor was started.
std::string hand_over(const std::string& log) {
  const size_t p = log.find("hand over ");
  return p == std::string::npos ? std::string() : log.substr(p, log.find('\n', p) - p);
}

// A round trip in three runs: the modeller hands the job to the viewer, the viewer hands it back
// to a recording fake, and the real modeller is then started with the arguments the fake received.
TEST(VixoProgram, RunVixoShowsTheJobAndClosingHandsBack) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.run({(t.work / "water.XYZ").string()}, "menu 40065\n", t.work);
  ASSERT_EQ(t.exit_code, 0) << t.log;
  ASSERT_EQ(hand_over(t.log), "hand over \"c:\\vurnel\\bin\\vixo.exe\" \"water\" \"1\" \"ITVX\"");

  // Replaced only after the modeller's own run above, which needed the real program; from here the
  // viewer's successor just records its arguments.
  t.recording("tavrek");
  const auto run = t.viewer({"water", "1", "ITVX"}, "key 259\nkey 260\nmenu 40022\nclose\n");
  EXPECT_EQ(run.exit_code, 0) << run.transcript;
  EXPECT_NE(run.transcript.find("status 1 \"water\""), std::string::npos) << run.transcript;
  EXPECT_EQ(run.transcript.find("message"), std::string::npos) << run.transcript;
  // The second argument comes back as "1:" where the viewer received "1"; the colon marks a return
  // from the viewer.
  EXPECT_EQ(hand_over(run.transcript),
            "hand over \"c:\\vurnel\\bin\\tavrek.exe\" \"water\" \"1:\" \"ITVX\"");
  EXPECT_EQ(t.received("tavrek"), "water 1: ITVX\n");

  // The modeller started with that vector opens the same job and restarts nobody at its end.
  fs::remove(t.root / "vurnel/bin/tavrek");
  fs::create_symlink(TAVREK_BIN, t.root / "vurnel/bin/tavrek");
  t.run({"water", "1:", "ITVX"}, "", t.work);
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_NE(t.log.find("status 4 \"   3\""), std::string::npos) << t.log;  // three atoms read
  EXPECT_EQ(t.log.find("message"), std::string::npos) << t.log;
  EXPECT_EQ(hand_over(t.log), "");
}

TEST(VixoProgram, FireflyMapFromMilastEndsWithoutHandBack) {
  Tree t;
  fs::copy_file(fs::path(DATA_DIR) / "one_hydrogen_2x2x2.pun", t.work / "PUNCH");
  write_file(t.work / "pppdens.kew", " 0 750 1\n");
  host::RunOptions in_work;
  in_work.folder = t.work.string();
  // Stops the test if the map cannot be made, since the viewer would then fail for a reason that
  // is not its own.
  ASSERT_EQ(host::run({test_support::staged("milast")}, in_work).exit_code, 0);
  ASSERT_TRUE(fs::exists(t.work / "pppdens.AGL"));

  const auto run = t.viewer({"pppdens", "1", "FIREFLY"}, "key L\nclose\n");
  EXPECT_EQ(run.exit_code, 0) << run.transcript;
  EXPECT_EQ(hand_over(run.transcript), "");
  // The status shows a blank instead of a job name for this map.
  EXPECT_NE(run.transcript.find("status 1 \" \""), std::string::npos) << run.transcript;
  EXPECT_EQ(run.transcript.find("No Suitable Input"), std::string::npos) << run.transcript;
}

TEST(VixoProgram, MopacMapHandsBackTheOrbital) {
  Tree t;
  fs::copy_file(fs::path(DATA_DIR) / "one_hydrogen_2x2x2.pun", t.work / "PUNCH");
  write_file(t.work / "pppdens.kew", " 0 750 1\n");
  host::RunOptions in_work;
  in_work.folder = t.work.string();
  ASSERT_EQ(host::run({test_support::staged("milast")}, in_work).exit_code, 0);
  t.recording("tavrek");
  // The job is called Water while the map made above is pppdens: the name serves the hand-back,
  // where it returns in lower case, and the orbital 7 returns in two digits as 07. The empty
  // script shows that the hand-back also happens when the events run out.
  const auto run = t.viewer({"Water", "2", "MOPAS", "7", "ITX"}, "");
  EXPECT_NE(run.transcript.find("status 1 \"Spin Plot\""), std::string::npos) << run.transcript;
  EXPECT_EQ(hand_over(run.transcript),
            "hand over \"c:\\vurnel\\bin\\tavrek.exe\" \"water\" \"2\" \"MOPAS\" \"07\" \"ITX\"");
  EXPECT_EQ(t.received("tavrek"), "water 2 MOPAS 07 ITX\n");
}

TEST(VixoProgram, CreateEditListIsReadBackAndOverwritten) {
  Tree t;
  write_file(t.work / "water.AGL", "TITL  water\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
                                   "O1    1     0.0000   0.0000   0.0000 11.0   0.037\n"
                                   "H1    1     0.9572   0.0000   0.0000 11.0   0.023\n"
                                   "H2    1    -0.2400   0.9266   0.0000 11.0   0.023\nHKLF 4\n");
  // %f stands for the file to edit; the fake editor logs the path it was given, which the call log
  // below compares.
  write_file(t.paldir / "hostprogs.def",
             "editor " + (fs::path(SOURCE_ROOT) / "tests/fakes/editor").string() + " %f\n");
  // What the user types: atom 2 is read, a single character and a blank-first record are not.
  write_file(t.work / "editor_input.txt", "02\n3\n 1\n");
  // Started without ITVX, the viewer ends in the launcher and not in the modeller, so the launcher
  // is the one to record.
  t.recording("vurnel");
  // Two passes through Setup. The first, with 1054, opens the editor; the second, with 1011, reads
  // the list. The call log holds a single line, so the second pass must not open the editor again.
  const auto run = t.viewer({"water", "1"}, "menu 40001\ndialog 101\nset 1018 1\nset 1054 1\nok\n"
                                            "menu 40001\ndialog 101\nset 1018 1\nset 1011 1\nok\n"
                                            "close\n");
  EXPECT_EQ(run.exit_code, 0) << run.transcript;
  EXPECT_EQ(read_file(t.work / "editor_calls.log"),
            "editor " + (t.work / "water.FSA").string() + "\n");
  // The viewer has to wait for the editor, or it could go on before the edited list is written.
  EXPECT_NE(run.transcript.find("run wait"), std::string::npos) << run.transcript;
  // The template, then the edit; the second Setup overwrote the list with what was read.
  EXPECT_EQ(read_file(t.work / "water.FSA"), "02\n");
  EXPECT_EQ(t.received("vurnel"), "water 1\n");
}

TEST(VixoProgram, NoSuitableInputThenTheLauncher) {
  Tree t;
  t.recording("vurnel");
  // One answer closes the message; the launcher then gets the job name and number unchanged,
  // although nothing could be shown.
  const auto run = t.viewer({"nothing", "3"}, "answer ok\n");
  EXPECT_NE(run.transcript.find("\"No Suitable Input\""), std::string::npos) << run.transcript;
  EXPECT_EQ(t.received("vurnel"), "nothing 3\n");
}

TEST(VixoProgram, MissingLauncherIsNamedAndEndsWithCode2) {
  Tree t;
  fs::remove(t.root / "vurnel/bin/vurnel");
  write_file(t.work / "water.XYZ", water_xyz);
  // Two answers for two messages in turn: the missing input, then the launcher that was not found.
  const auto run = t.viewer({"nothing", "1"}, "answer ok\nanswer ok\n");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.transcript.find("vurnel was not found. Looked for: "), std::string::npos)
      << run.transcript;
  EXPECT_EQ(hand_over(run.transcript), "");
}

TEST(VixoProgram, RefusedJobNameReadsAndWritesNothing) {
  Tree t;
  // Entries are counted before and after the run, so a file created or removed in the job folder
  // shows up, while a change inside an existing file would not.
  const auto before = std::distance(fs::directory_iterator(t.work), fs::directory_iterator());
  const auto run = t.viewer({"../water", "1", "ITVX"}, "answer ok\n");
  // A refused name ends with code 1, apart from the 2 of a missing launcher, and no successor
  // receives the name.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.transcript.find("path separator"), std::string::npos) << run.transcript;
  EXPECT_EQ(hand_over(run.transcript), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(t.work), fs::directory_iterator()), before);
}

}  // namespace
