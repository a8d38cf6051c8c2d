// The Tinker mode of the modeller, run as a program under the script backend with the fake
// Tinker of tests/fakes under the seven program names in the suite tree's tovb folder, on the
// water job spelled WATER.XYZ and WATER.KEY.
#include "tests/kit/image_probe.h"
#include "tests/support/run_files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::read_lines;
using test_support::write_file;

const fs::path fakes = fs::path(SOURCE_ROOT) / "tests/fakes";
const char* const programs[] = {"MINIMIZE", "OPTIMIZE", "ANNEAL",   "DYNAMIC",
                                "VIBRATE",  "ANALYZE",  "spacefill"};

struct TinkerTree : test_support::ModellerTree {
  explicit TinkerTree(bool with_tinker = true) : ModellerTree(TAVREK_BIN) {
    add_fake_successors();
    working_folder(1, work);
    write_file(work / "WATER.XYZ", test_support::water_xyz);
    write_file(work / "WATER.KEY", "parameters c:\\tovb\\mm3\nCHARGE    -1    0.5000\n");
    if (!with_tinker) return;
    fs::create_directories(root / "tovb");
    for (const char* p : programs) fs::create_symlink(fakes / "tinker", root / "tovb" / p);
    write_file(work / "tinker_calls.log", "");  // appended to by every call
  }
  void go(const std::string& script) { run({"WATER", "1"}, script, scratch); }
  std::vector<std::string> calls() const { return read_lines(work / "tinker_calls.log"); }
  std::string job_log() const { return read_file(work / "WATER.GEO"); }
  // How far atom 1 lies from atom 2 in x in the job structure file (the modeller centres the
  // model, so only such differences show what Tinker did).
  double x() const {
    const auto lines = read_lines(work / "WATER.XYZ");
    if (lines.size() < 3) return -99.0;
    return std::round((std::stod(lines[1].substr(11, 12)) - std::stod(lines[2].substr(11, 12))) *
                      1e5) /
           1e5;
  }
  void marker(const std::string& name, const std::string& text = "") const {
    write_file(work / name, text);
  }
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(work)) m[e.path().filename()] = read_file(e.path());
    return m;
  }
};

#define EXPECT_SHOWN(tree, text) EXPECT_TRUE((tree).shows(text)) << (tree).log
#define EXPECT_NOT_SHOWN(tree, text) EXPECT_FALSE((tree).shows(text)) << (tree).log

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Setup's Tinker tab: no movie delay, and `cycles` automatic anneal cycles (0: the field left
// as it opens, which keeps the start value of none).
std::string setup(int cycles) {
  return "menu 40017\ndialog 106\nset 1102 0\n" +
         (cycles > 0 ? "set 1101 " + std::to_string(cycles) + "\n" : std::string()) + "ok\n";
}

}  // namespace

TEST(TinkerMode, MinimizeAdoptsTheStructureAndLogsTheEnergy) {
  TinkerTree t;
  t.marker("fake_tinker_energy", "-1500.5");
  write_file(t.work / "TAVREK.LOG", "an old listing\n");
  t.go("menu 40013\nmenu 40008\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "menu 30006");
  EXPECT_SHOWN(t, "toolbar 30102");
  EXPECT_SHOWN(t, "status 10 \"Tinker\"");
  // Tinker found the structure and the key by the spellings it needs.
  ASSERT_EQ(t.calls(),
            (std::vector<std::string>{"MINIMIZE WATER.xyz key=WATER.key answers=|0.01"}));
  EXPECT_FALSE(fs::exists(t.work / "TAVREK.BAT"));
  EXPECT_DOUBLE_EQ(t.x(), 0.01);
  EXPECT_FALSE(fs::exists(t.work / "WATER.xyz_2"));
  // An energy below -999 kcal/mol is real.
  EXPECT_SHOWN(t, "status 9 \"       -1500.50 kcal/mol\"");
  EXPECT_NE(t.job_log().find(" Tinker energy =     -1500.50000 kcal/mol    -6278.09200   kJ/mol"),
            std::string::npos)
      << t.job_log();
  // The job keeps its spellings: WATER.XYZ and WATER.KEY were given to Tinker as the WATER.xyz
  // and WATER.key it opens, and stay so spelt.
  for (const char* name : {"WATER.xyz", "WATER.key"})
    EXPECT_FALSE(fs::exists(t.work / name)) << name;
  // The key's drive path is mapped under the root; its other lines keep their case.
  const auto key = read_lines(t.work / "WATER.KEY");
  ASSERT_EQ(key.size(), 2u);
  EXPECT_EQ(key[0], "parameters " + (t.root / "tovb/mm3").string());
  EXPECT_EQ(key[1], "CHARGE    -1    0.5000");
}

TEST(TinkerMode, MinimizeWithoutAUsableResult) {
  const struct {
    const char* marker;
    const char* stale;  // a WATER.XYZ_2 of an earlier run
    const char* shown;
  } cases[] = {
      {"fake_tinker_undefined", "     3 stale\n",
       "\"Repeated use of Undefined and Optimize may work\" -> ok"},
      {"fake_tinker_no_energy", nullptr, "status 9 \" \""},
      // A result that does not read is not taken, and says why.
      {"fake_tinker_cut", nullptr, "WATER.xyz_2 was not taken: WATER.XYZ line 4"},
  };
  for (const auto& c : cases) {
    TinkerTree t;
    t.marker(c.marker);
    if (c.stale) write_file(t.work / "WATER.XYZ_2", c.stale);
    const bool box = c.stale || std::string(c.marker) == "fake_tinker_cut";
    t.go(std::string("menu 40013\nmenu 40008\n") + (box ? "answer ok\n" : "") + "menu 40001\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_SHOWN(t, c.shown);
    if (std::string(c.marker) == "fake_tinker_cut")
      EXPECT_DOUBLE_EQ(t.x(), 0.0);  // the model and its file as before the run
    else
      EXPECT_EQ(t.job_log().find("Tinker energy"), std::string::npos) << c.marker;
    if (c.stale) {
      EXPECT_DOUBLE_EQ(t.x(), 0.0);  // the stale result was not adopted
      EXPECT_FALSE(fs::exists(t.work / "WATER.XYZ_2"));
    }
  }
}

TEST(TinkerMode, AutomaticAnnealRunsItsCyclesAndConsumesThem) {
  TinkerTree t;
  t.marker("fake_tinker_energy", "-2000.25");
  t.go("menu 40013\n" + setup(3) +
       "menu 40012\nmenu 40012\nanswer no\nmenu 40001\nclose\nanswer no\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  const auto calls = t.calls();
  ASSERT_EQ(calls.size(), 7u) << t.log;
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(calls[2 * c].substr(0, 6), "ANNEAL");
    EXPECT_EQ(calls[2 * c + 1].substr(0, 8), "MINIMIZE");
  }
  EXPECT_EQ(calls[0],
            "ANNEAL WATER.xyz key=WATER.key answers=|1000 0|0|4000|L|1.0000|0.1000|0.0000");
  // The cycles were consumed: the next Anneal is a single one, which asks "Replay".
  EXPECT_EQ(calls[6].substr(0, 6), "ANNEAL");
  EXPECT_SHOWN(t, "\"Replay\" -> no");
  const std::string log = t.job_log();
  EXPECT_EQ(count(log, "Auto Anneal"), 1) << log;
  for (const char* cycle : {" Cycle           1", " Cycle           2", " Cycle           3"})
    EXPECT_NE(log.find(cycle), std::string::npos) << log;
  EXPECT_EQ(count(log, " Tinker energy =     -2000.25000"), 3) << log;
  EXPECT_SHOWN(t, "status 8 \"  3\"");
}

TEST(TinkerMode, CutFrameEndsTheModeAtTheLastGoodFrame) {
  TinkerTree t;
  t.marker("fake_tinker_cut");
  t.go("menu 40013\n" + setup(0) + "menu 40012\nanswer ok\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "\"Anneal Failure\" -> ok");
  EXPECT_SHOWN(t, "status 9 \"WATER.002\"");
  // The mode ended: the display mode's menu is back, and the job kept frame 2 through the end.
  EXPECT_GT(t.log.rfind("menu 30001"), t.log.rfind("menu 30006"));
  EXPECT_DOUBLE_EQ(t.x(), 2.0);
  EXPECT_EQ(read_lines(t.work / "WATER.XYZ").size(), 4u);
}

TEST(TinkerMode, EachRunReplaysOnlyItsOwnFrames) {
  TinkerTree t;
  t.go("menu 40013\n" + setup(0) + "menu 40012\nanswer no\n" + "menu 40012\nanswer no\n" +
       "menu 40030\ndialog 109\nset 1102 4\nset 1073 310\nset 1074 2.5\nok\nanswer no\nmenu "
       "40001\nclose\nanswer no\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  const auto calls = t.calls();
  ASSERT_EQ(calls.size(), 3u) << t.log;
  EXPECT_EQ(calls[2], "DYNAMIC WATER.xyz key=WATER.key answers=|3000|1|0.1|4|310|2.5");
  // Three frames per run, each run moving on from the last frame of the one before.
  EXPECT_EQ(count(t.log, "status 9 \"WATER.001\""), 3) << t.log;
  EXPECT_EQ(count(t.log, "status 9 \"WATER.003\""), 3) << t.log;
  EXPECT_EQ(count(t.log, "status 9 \"WATER.004\""), 0) << t.log;
  EXPECT_DOUBLE_EQ(t.x(), 9.0);
  EXPECT_EQ(read_lines(t.work / "WATER.arc").size(), 9u * 4u);
  EXPECT_TRUE(fs::exists(t.work / "MV003.INS"));
  EXPECT_FALSE(fs::exists(t.work / "MV004.INS"));
}

// Dialog 109 keeps its fields to its own limits: typed text beyond them (or no number) is
// refused and the field keeps its value, so DYNAMIC gets only values within them. Values at the
// limits stay as they are when the dialog shows them again for the next run (100 in F4.1 would
// be asterisks, 0.001 would be 0.0).
TEST(TinkerMode, DynamicsFieldsKeepToTheDialogsLimits) {
  struct Case {
    const char* what;
    std::string typed;  // step length, dump interval, temperature, pressure
    bool refused;
    const char* answers;
  };
  auto typed = [](const char* step, const char* dump, const char* temp, const char* pressure) {
    return std::string("set 1071 ") + step + "\nset 1008 " + dump + "\nset 1073 " + temp +
           "\nset 1074 " + pressure + "\n";
  };
  const Case cases[] = {
      {"inside", typed("2.5", "0.5", "310", "2.5"), false, "|3000|2.5|0.5|4|310|2.5"},
      {"lower limits", typed("0.1", "0.001", "5", "0.001"), false, "|3000|0.1|0.001|4|5|0.001"},
      {"upper limits", typed("100", "100", "10000", "1000"), false, "|3000|100|100|4|10000|1000"},
      {"below", typed("0.09", "0.0009", "4.99", "0.0005"), true, "|3000|1|0.1|4|300|1"},
      {"above", typed("500", "100.5", "10001", "1000.1"), true, "|3000|1|0.1|4|300|1"},
      {"no numbers", typed("nan", "inf", "1e40", "abc"), true, "|3000|1|0.1|4|300|1"},
      {"negative and zero", typed("-1", "0", "-300", "0"), true, "|3000|1|0.1|4|300|1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TinkerTree t;
    t.go("menu 40013\n" + setup(0) + "menu 40030\ndialog 109\nset 1102 4\n" + c.typed +
         "ok\nanswer no\nmenu 40030\ndialog 109\nok\nanswer no\nmenu 40001\nclose\nanswer no\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_EQ(count(t.log, "refused: takes"), c.refused ? 4 : 0) << t.log;
    EXPECT_SHOWN(t, c.refused ? "dialog 109 set 1071 \"" + c.typed.substr(9, c.typed.find('\n') - 9) +
                                    "\" refused: takes 0.1 to 100, keeps \"1.0\""
                              : std::string("dialog 109 exit 1"));
    const auto calls = t.calls();
    ASSERT_EQ(calls.size(), 2u) << t.log;
    for (const std::string& call : calls)
      EXPECT_EQ(call, std::string("DYNAMIC WATER.xyz key=WATER.key answers=") + c.answers);
  }
}

// A dump interval shorter than one step gives DYNAMIC no frame: it is refused with its reason,
// the old one kept, and the dialog shown again.
TEST(TinkerMode, DynamicsRefusesADumpShorterThanAStep) {
  TinkerTree t;
  t.go("menu 40013\n" + setup(0) +
       "menu 40030\ndialog 109\nset 1102 4\nset 1071 2\nset 1008 0.001\nset 1073 250\n"
       "ok\nanswer ok\ndialog 109\nok\nanswer no\nmenu 40001\nclose\nanswer no\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "The dump interval must be from 0.001 to 100 ps and not shorter than one step: "
                  "0.001 is refused, 0.1 is kept.");
  const auto calls = t.calls();
  ASSERT_EQ(calls.size(), 1u) << t.log;
  EXPECT_EQ(calls[0], "DYNAMIC WATER.xyz key=WATER.key answers=|3000|2|0.1|4|250|1");
}

TEST(TinkerMode, MissingTinkerIsNamedAndChangesNothing) {
  TinkerTree t(false);
  t.go("");
  const auto before = t.files();
  t.go("menu 40013\nanswer ok\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "Tinker's programs MINIMIZE, OPTIMIZE, ANNEAL, DYNAMIC, VIBRATE, ANALYZE, "
                  "spacefill were not found. Looked in: " +
                      (t.root / "tovb").string());
  EXPECT_NOT_SHOWN(t, "menu 30006");
  auto after = t.files();
  // The job log takes a line at every start.
  after.erase("WATER.GEO");
  auto was = before;
  was.erase("WATER.GEO");
  EXPECT_EQ(after, was);
}

TEST(TinkerMode, LoopKeysCloseBoxAndEditXyz) {
  {
    TinkerTree t;
    t.go("menu 40013\nkey B\nmenu 40056\nkey r\nmenu 40013\n"
         "menu 40004\ndialog 122\nset 1021 \"after the build\"\nok\nclose\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_SHOWN(t, "status 10 \"Build Idle\"");
    EXPECT_NE(t.job_log().find("\n \n after the build\n"), std::string::npos) << t.job_log();
    EXPECT_EQ(count(t.log, "menu 30006"), 3) << t.log;  // entry, after Build, second entry
  }
  {
    // The editor moves atom 1, then breaks the file.
    TinkerTree t;
    const fs::path editor = t.root / "editor.sh";
    test_support::write_program(
        editor, "#!/bin/sh\nif [ -f broken ]; then echo garbage >\"$1\"; exit; fi\n"
                "sed -i '2s/    0.000000    0.000000/    1.500000    0.000000/' \"$1\"\n"
                "touch broken\n");
    // The console notes the PATH it was given; the rotation handler that follows it takes the
    // next menu choice.
    const fs::path terminal = t.root / "terminal.sh";
    test_support::write_program(terminal, "#!/bin/sh\necho \"$PATH\" >\"$1/path.txt\"\n");
    write_file(t.paldir / "hostprogs.def",
               "editor " + editor.string() + " %f\nterminal " + terminal.string() + " %f\n");
    t.go("menu 40013\nmenu 40062\nmenu 40015\nmenu 40015\nmenu 40015\nanswer ok\nmenu 40001\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_SHOWN(t, "no longer reads");
    EXPECT_DOUBLE_EQ(t.x(), 1.5);
    EXPECT_EQ(read_file(t.work / "WATER_edit.xyz"), "garbage\n");
    const std::string path = read_file(t.work / "path.txt");
    EXPECT_NE(path.find(":" + (t.root / "tovb").string() + "\n"), std::string::npos) << path;
  }
}

// The analysis commands are enabled and reach their routines from the menu and the toolbar.
TEST(TinkerMode, AnalysisCommandsAreWired) {
  TinkerTree t;
  write_file(t.work / "WATER_chg.log", "#MOP atom charges\nO1   -0.6000\nH1    0.3000\nH2    0.3000\n");
  write_file(t.work / "WATER.KEY", "parameters c:\\tovb\\mm3\n");
  t.go("menu 40013\nmenu 40002\nanswer ok\nmenu 40016\nmenu 40003\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  for (const char* item : {"40002", "40003", "40016", "40021", "40027", "40028"})
    EXPECT_NOT_SHOWN(t, std::string("item ") + item + " disabled");
  EXPECT_SHOWN(t, "\"No Dihedral Stored\" -> ok");
  const auto key = read_lines(t.work / "WATER.KEY");
  ASSERT_EQ(key.size(), 4u) << t.log;
  EXPECT_EQ(key[1], "CHARGE    -1   -0.6000");
  EXPECT_EQ(key[3], "CHARGE    -3    0.3000");
}


// Setup in the Tinker mode takes the atom size into the view at once: after a size of 0.05
// there, the oxygen in the middle of the hard copy made back in the display mode is a small dot
// (at 0.25 it reaches 30 pixels to the right of the middle).
TEST(TinkerMode, SetupTakesTheAtomSize) {
  TinkerTree t;
  t.go("menu 40013\nmenu 40017\ndialog 106\nset 1014 5\nok\nmenu 40001\n"
       "menu 40064\ndialog 112\nok\ndialog 113\nset 1051 1\nok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  const fs::path png = t.work / "WATER_01.png";
  ASSERT_TRUE(fs::exists(png)) << t.log;
  const Probe centre = probe(png.string(), 320, 240), beside = probe(png.string(), 350, 240);
  if (!centre.ok || !beside.ok) GTEST_SKIP() << "ImageMagick cannot read " << png;
  EXPECT_GT(centre.r, 120);  // the oxygen
  EXPECT_LT(beside.r, 60);   // the background
}

// Minimize, Anneal, Dynamics, Analyze, Spacefill and Vibrate's animation: nothing Tinker writes
// reaches a file outside the job folder through a link left at its name. Then Tinker's programs
// end normally and write nothing: each run says so, and no listing, result or frame of the first
// runs is taken.
TEST(TinkerMode, NoLinkIsWrittenThroughAndNoEarlierResultIsTaken) {
  TinkerTree t;
  const std::string commands =
      "menu 40013\n" + setup(0) +
      "menu 40008\nmenu 40012\nanswer no\n"
      "menu 40030\ndialog 109\nok\nanswer no\nmenu 40021\nmenu 40028\ndialog 108\nok\n"
      "menu 40027\ndialog 105\nset 1101 1\nok\ndialog 105\nset 1101 0\nok\n";
  const std::vector<std::string> written = test_support::expect_no_write_through(
      t.work, t.root / "outside", [&] { t.go(commands + "menu 40001\nclose\nanswer no\n"); },
      [&] {
        EXPECT_EQ(t.exit_code, 0) << t.log;
        EXPECT_EQ(count(t.log, "status 9 \"WATER.003\""), 2) << t.log;
        EXPECT_SHOWN(t, "dialog 105 \"ANIMATE\" shown");
      });
  for (const char* name : {"WATER.arc", "WATER.001", "WATER.XYZ"})
    EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name;

  for (const char* p : programs) {
    fs::remove(t.root / "tovb" / p);
    test_support::write_program(t.root / "tovb" / p, "#!/bin/sh\nexit 0\n");
  }
  const double x = t.x();
  t.go("menu 40013\nmenu 40008\nanswer ok\nmenu 40012\nanswer ok\nmenu 40030\ndialog 109\nok\n"
       "answer ok\nmenu 40001\nclose\nanswer no\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  for (const char* p : {"MINIMIZE", "ANNEAL", "DYNAMIC"})
    EXPECT_SHOWN(t, std::string(p) +
                        " left no listing in TAVREK.LOG: Tinker did not run on WATER.xyz.");
  EXPECT_NOT_SHOWN(t, "status 9 \"WATER.001\"");
  EXPECT_DOUBLE_EQ(t.x(), x);
  for (const char* name : {"WATER.001", "WATER.xyz_2"})
    EXPECT_FALSE(fs::exists(t.work / name)) << name;
  EXPECT_EQ(read_file(t.work / "TAVREK.LOG"), "");  // the last run's listing, empty
}
