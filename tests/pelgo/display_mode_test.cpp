// The modeller's "Lewis and OS analysis" and the charge display after Setup, run end to end
// under the script backend in a temporary suite tree whose pelgo is a fake that records how it
// was started and what it found.
#include "platform/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::water_xyz;
using test_support::water_xyz_titled;
using test_support::write_file;

// <root>/vurnel/bin/tavrek and a fake pelgo that writes its arguments and folder to
// <root>/pelgo.txt and keeps a copy of the lewis.brt it found.
struct Tree : test_support::ModellerTree {
  explicit Tree(bool with_pelgo = true) : ModellerTree(TAVREK_BIN) {
    working_folder(1, work);
    if (with_pelgo)
      test_support::write_program(root / "vurnel/bin/pelgo",
                                  "#!/bin/sh\n"
                                  "{ echo \"args $*\"; echo \"folder $(pwd)\"; } > '" +
                                      (root / "pelgo.txt").string() +
                                      "'\n"
                                      "cp lewis.brt '" +
                                      (root / "seen.brt").string() + "'\n");
  }

  void run(const std::string& script) { ModellerTree::run({"water", "1"}, script, scratch); }
};

#define EXPECT_SHOWN(tree, text) EXPECT_TRUE((tree).shows(text)) << (tree).log
#define EXPECT_NOT_SHOWN(tree, text) EXPECT_FALSE((tree).shows(text)) << (tree).log

TEST(LewisCommand, WaterIsListedWrittenAndShownInTheViewer) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.run("menu 40081\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_NOT_SHOWN(t, "item 40081 disabled");
  EXPECT_SHOWN(t, "run wait \"c:\\vurnel\\bin\\pelgo.exe\" \"1\"\nrun ended 0");
  EXPECT_NOT_SHOWN(t, "message");

  // The job log has the bond lines and the atom table.
  const std::string geo = read_file(t.work / "water.GEO");
  EXPECT_NE(geo.find("O1   1 H1   2 B.ord  1"), std::string::npos) << geo;
  EXPECT_NE(geo.find("At. no. ATN V.e  TEC  nbe  Chg    FC   B.e OS"), std::string::npos) << geo;
  EXPECT_NE(geo.find("O1    1  8    6    8    4    0    0    2   -2"), std::string::npos) << geo;

  // The viewer was started in the job folder, where lewis.brt had been written before it.
  const std::string brt = read_file(t.work / "lewis.brt");
  EXPECT_EQ(brt.substr(0, 20), "TITL  LEWIS   3   2\n");
  EXPECT_EQ(read_file(t.root / "seen.brt"), brt);
  const std::string pelgo = read_file(t.root / "pelgo.txt");
  EXPECT_EQ(pelgo, "args 1\nfolder " + fs::canonical(t.work).string() + "\n");
}

// The Lewis viewer is the user's own window: the modeller killed while it is open leaves it
// open. The viewer stand-in kills the modeller itself.
TEST(LewisCommand, ViewerOutlivesAKilledModeller) {
  Tree t(false);
  write_file(t.work / "water.XYZ", water_xyz);
  test_support::write_parent_killer(t.root / "vurnel/bin/pelgo", t.work);
  t.run("menu 40081\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 128 + SIGKILL) << t.log;
  std::string why;
  EXPECT_TRUE(test_support::outlived_its_program(t.work, &why)) << why;
}

TEST(LewisCommand, ChargeThatCannotBePlacedIsShownAndNoViewerStarts) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz_titled("water charge  -2"));
  write_file(t.work / "lewis.brt", "an earlier file\n");
  t.run("menu 40081\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "No Lewis structure");
  EXPECT_NOT_SHOWN(t, "run wait");
  EXPECT_NE(read_file(t.work / "water.GEO").find(" Lewis IERR =           2"), std::string::npos);
  EXPECT_EQ(read_file(t.work / "lewis.brt"), "an earlier file\n");  // left as it was
}

TEST(LewisCommand, MissingViewerIsTold) {
  Tree t(false);
  write_file(t.work / "water.XYZ", water_xyz);
  t.run("menu 40081\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "run ended not started");
  EXPECT_SHOWN(t, "The Lewis viewer pelgo could not be started.");
  EXPECT_TRUE(fs::exists(t.work / "lewis.brt"));
}

}  // namespace

namespace {

// Setup with "Atom Charge Labels" ticked reads the job's charges log; a missing log is told,
// one that matches the model is shown without a word.
TEST(ChargeDisplay, SetupReadsTheJobsChargesLog) {
  struct Case {
    const char* name;
    const char* log;  // nullptr: no log
    bool told;
  };
  const Case cases[] = {
      {"matching", "#MOP atom charges\nO1       -0.6600\nH1        0.3300\nH2        0.3300\n",
       false},
      {"missing", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    write_file(t.work / "water.XYZ", water_xyz);
    if (c.log) write_file(t.work / "water_chg.log", c.log);
    t.run(std::string("menu 40004\ndialog 106\nset 1039 1\nset 1072 1\nok\n") +
          (c.told ? "answer ok\n" : "") + "menu 40020\n");
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_EQ(t.shows("No atom charges are shown: water_chg.log holds no charges."), c.told)
        << t.log;
  }
}

}  // namespace
