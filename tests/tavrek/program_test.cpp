// The modeller run as a program under the script backend, in a temporary suite tree with fake
// successors: the command-line forms, the job check, the shut-down's hand-overs and the files
// that a run leaves.
#include "platform/host/host.h"
#include "tests/kit/image_probe.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/mount.h>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::water_xyz;
using test_support::write_file;

// A suite tree: <root>/vurnel/bin/tavrek (a link to the built program), fake successors that
// only record their arguments, the colour files, the scratch folder and a job folder "work".
struct Tree : test_support::ModellerTree {
  Tree() : ModellerTree(TAVREK_BIN) { add_fake_successors(); }

  std::string hand_over() const {
    const size_t p = log.find("hand over ");
    return p == std::string::npos ? std::string() : log.substr(p, log.find('\n', p) - p);
  }
};

#define EXPECT_SHOWN(tree, text) EXPECT_TRUE((tree).shows(text)) << (tree).log
#define EXPECT_NOT_SHOWN(tree, text) EXPECT_FALSE((tree).shows(text)) << (tree).log

TEST(TavrekStart, LauncherStartUsesItsWorkingFolderAndRestartsTheLauncher) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(2, t.work);
  write_file(t.paldir / "vrn_run2.dat", "12");
  t.run({"water", "2"}, "", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "dialog 128 shown modeless");  // the about box for one second
  EXPECT_SHOWN(t, "wait 100");
  EXPECT_SHOWN(t, "status 2 \"2 water\"");
  EXPECT_EQ(t.hand_over(), "hand over \"c:\\VURNEL\\BIN\\vurnel.exe\" \"water\" \"2\"");
  EXPECT_TRUE(fs::exists(t.work / "water.BGL"));  // closed with the close box
  EXPECT_TRUE(fs::exists(t.work / "water.AGL"));
  EXPECT_EQ(read_file(t.work / "water.GEO").substr(0, 13), " Tavrek water");
}

TEST(TavrekStart, LauncherRestartOnlyWhenItsMarkerHoldsMoreThanOneByte) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(2, t.work);
  write_file(t.paldir / "vrn_run2.dat", "1");
  t.run({"water", "2"}, "menu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(t.hand_over(), "");
  EXPECT_EQ(read_file(t.paldir / "DIR.DEF").substr(0, 17), "c:\\tavrek\\scratch");
  EXPECT_FALSE(fs::exists(t.work / "water.BGL"));  // Exit writes no bond list file
  EXPECT_TRUE(fs::exists(t.paldir / "mrul.def"));
}

TEST(TavrekStart, StandaloneWorksInTheScratchFolder) {
  Tree t;
  write_file(t.scratch / "water.XYZ", water_xyz);
  write_file(t.scratch / "ptest.XYZ", water_xyz);
  write_file(t.scratch / "ptest.ins", "x");
  t.working_folder(2, t.work);
  write_file(t.paldir / "vrn_run2.dat", "12");
  t.run({"water", "2", "ITX"}, "", t.work);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_FALSE(fs::exists(t.scratch / "ptest.XYZ"));
  EXPECT_FALSE(fs::exists(t.scratch / "ptest.ins"));
  EXPECT_TRUE(fs::exists(t.scratch / "water.GEO"));
  EXPECT_EQ(read_file(t.paldir / "dir2.def").substr(0, 17), "c:\\tavrek\\scratch");
  EXPECT_EQ(t.hand_over(), "");  // never the launcher
}

// No job argument: the scratch job ptest in the scratch folder, its old files gone, the about
// box shown, and no launcher restart at the end.
TEST(TavrekStart, PlainStartOpensTheScratchJob) {
  Tree t;
  write_file(t.scratch / "ptest.XYZ", water_xyz);
  write_file(t.scratch / "ptest.GEO", " Tavrek ptest\n an old run\n");
  t.working_folder(1, t.work);
  write_file(t.paldir / "vrn_run1.dat", "12");
  t.run({}, "", t.work);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "dialog 128 shown modeless");
  EXPECT_SHOWN(t, "status 2 \"1 ptest\"");
  EXPECT_SHOWN(t, "status 4 \"   0\"");  // the old ptest.XYZ was deleted first
  // The old job log went at the start, the new one with the empty job at the end.
  EXPECT_FALSE(fs::exists(t.scratch / "ptest.GEO"));
  EXPECT_EQ(t.hand_over(), "");
}

TEST(TavrekStart, ViewerHandBackKeepsItsInstance) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(2, t.work);
  write_file(t.paldir / "vrn_run2.dat", "12");
  t.run({"water", "2:", "ITVX"}, "", t.scratch);
  EXPECT_SHOWN(t, "status 2 \"2 water\"");
  EXPECT_TRUE(fs::exists(t.work / "water.GEO"));
  EXPECT_EQ(t.hand_over(), "");  // a viewer return does not restart the launcher
}

TEST(TavrekStart, ReturnStartsAppendToTheJobLogWithoutTheAboutBox) {
  struct Case {
    std::vector<std::string> args;
    bool about;
  };
  const Case cases[] = {
      {{"water", "1", "MOPAC", "7"}, false},
      {{"water", "1", "MOPAD", "12", "ITX"}, false},
      {{"water", "1", "ITX", "T9"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    Tree t;
    write_file(t.work / "water.XYZ", water_xyz);
    write_file(t.work / "water.GEO", " Tavrek water\n an earlier result\n");
    t.working_folder(1, t.work);  // kept, standalone or not
    // A MOPAC return enters the MOPAC mode at once; End Mopac leaves it.
    const bool mopac = c.args[2].substr(0, 4) == "MOPA";
    t.run(c.args, mopac ? "menu 40001\nmenu 40020\n" : "menu 40020\n", t.scratch);
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_EQ(t.shows("menu 30004"), mopac) << t.log;
    EXPECT_EQ(t.shows("dialog 128"), c.about) << t.log;
    EXPECT_EQ(read_file(t.work / "water.GEO"), " Tavrek water\n an earlier result\n");
    EXPECT_EQ(t.hand_over(), "");
  }
}

TEST(TavrekStart, PathStartOpensTheFolderAndHandsOverAsStandalone) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  write_file(t.paldir / "vrn_run1.dat", "12");
  t.run({(t.work / "water.XYZ").string()}, "menu 40065\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_NOT_SHOWN(t, "dialog 128");
  EXPECT_EQ(read_file(t.paldir / "dir1.def").substr(0, t.work.string().size()), t.work.string());
  EXPECT_EQ(t.hand_over(), "hand over \"c:\\vurnel\\bin\\vixo.exe\" \"water\" \"1\" \"ITVX\"");
  EXPECT_TRUE(fs::exists(t.work / "water.BGL"));  // written for the viewer
  EXPECT_TRUE(fs::exists(t.work / "water.AGL"));
}

TEST(TavrekStart, Tavrek9RequestHandsOverWithTheJob) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(3, t.work);
  t.run({"water", "3"}, "menu 40040\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(t.hand_over(), "hand over \"c:\\vurnel\\bin\\tavrek9.exe\" \"water\" \"3\" \"TX\"");
}

// A job name the suite cannot take, given as the job argument or in a path, is refused with a
// message naming the limit, and the scratch job opens (before, a long name gave it silently).
TEST(TavrekStart, UnusableNamesAreToldAndBecomeTheScratchJob) {
  const struct {
    std::string name, told;
  } names[] = {
      {std::string(51, 'w'), "has 51 characters: | a job name holds at most 50."},
      {std::string(250, 'w'), "has 250 characters: | a job name holds at most 50."},
      {std::string(300, 'w'), "has 300 characters: | a job name holds at most 50."},
      {"my mol", "\"my mol\" cannot be used: | a job name holds 1 to 50 characters"},
  };
  for (const auto& n : names)
    for (const bool in_path : {false, true}) {
      SCOPED_TRACE(n.name.substr(0, 8) + std::to_string(n.name.size()) + (in_path ? " in a path" : ""));
      Tree t;
      fs::create_directories(t.root / "last");
      write_file(t.paldir / "DIR.DEF", (t.root / "last").string() + "\n");
      t.working_folder(1, t.work);
      // A file of the scratch job's name in the last folder of DIR.DEF: the empty job there
      // asks about it at the end.
      write_file(t.root / "last/ptest.out", "listing\n");
      const std::vector<std::string> args =
          in_path ? std::vector<std::string>{(t.work / (n.name + ".xyz")).string()}
                  : std::vector<std::string>{n.name, "1"};
      t.run(args, "answer ok\nclose\nanswer no\n", t.scratch);
      EXPECT_EQ(t.exit_code, 0);
      EXPECT_SHOWN(t, n.told);
      EXPECT_SHOWN(t, "status 2 \"1 ptest\"");
      EXPECT_SHOWN(t, "Delete all files ptest.* ?\" -> no");
      EXPECT_TRUE(fs::exists(t.root / "last/ptest.out"));
    }
}

// A path whose folder does not end within the 156 characters in which it is looked for is refused
// naming that limit; nothing is recorded for it (before, a part of it was taken as the folder).
TEST(TavrekStart, PathBeyondItsLimitIsTold) {
  Tree t;
  const fs::path deep = t.work / std::string(160, 'd');
  fs::create_directories(deep);
  write_file(deep / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  t.run({(deep / "water.XYZ").string()}, "answer ok\nclose\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "ends within its first 156 characters.");
  EXPECT_SHOWN(t, "status 2 \"1 ptest\"");
  EXPECT_EQ(read_file(t.paldir / "dir1.def").find(std::string(100, 'd')), std::string::npos);
  EXPECT_EQ(read_file(deep / "water.XYZ"), water_xyz);
}

TEST(TavrekStart, InsWithoutXyzLeadsToTheFileDialog) {
  Tree t;
  write_file(t.work / "water.INS", "TITL water\n");
  fs::create_directories(t.root / "other");
  write_file(t.root / "other/Benzene.XYZ", water_xyz);
  t.working_folder(1, t.work);
  t.run({"water", "1"},
        "answer ok\nfile " + (t.root / "other/Benzene.XYZ").string() + "\nmenu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "An INS file exists for the Current Jobname | Move or Delete this INS file or "
                  "Choose | another Jobname");
  EXPECT_SHOWN(t, "status 2 \"1 benzene\"");
  EXPECT_TRUE(fs::exists(t.root / "other/benzene.GEO"));
  EXPECT_EQ(read_file(t.work / "water.INS"), "TITL water\n");
}

TEST(TavrekStart, CancelledFileDialogEndsWithoutJobFiles) {
  Tree t;
  write_file(t.work / "water.INS", "TITL water\n");
  t.working_folder(1, t.work);
  t.run({"water", "1"}, "answer ok\nfile cancel\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "window closed");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(t.work))
    if (e.path().filename() != "RGB.LST") names.push_back(e.path().filename());  // colour listing
  EXPECT_EQ(names, std::vector<std::string>{"water.INS"});
  EXPECT_TRUE(fs::exists(t.paldir / "DIR.DEF"));
}

// A job of n carbon atoms in a row, as the modeller writes it.
std::string chain_xyz(int n) {
  std::string s = std::to_string(n);
  s = std::string(6 - s.size(), ' ') + s + " chain\n";
  char buf[128];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, "%6d  C   %11.6f%12.6f%12.6f%6d\n", i, 1.5 * i, 0.0, 0.0, 1);
    s += buf;
  }
  return s;
}

// A structure file that cannot be read, or that holds more atoms than the model, is refused
// with the reason and where to read how a job file looks, and nothing of the job is touched.
TEST(TavrekStart, UnreadableJobIsLeftByteForByte) {
  const struct {
    std::string xyz, why;
  } cases[] = {
      {"     3 water\n     1  O1     0.0000 abc\n", "water.XYZ line 2: unreadable atom fields"},
      // A plain XYZ file of another program: the comment line is no atom line.
      {"3\nwater from elsewhere\nO 0.0 0.0 0.119262\nH 0.0 0.763239 -0.477047\n"
       "H 0.0 -0.763239 -0.477047\n",
       "water.XYZ line 2: unreadable atom fields"},
      {chain_xyz(2600), "water.XYZ line 1: 2600 atoms, at most 2500 can be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Tree t;
    write_file(t.work / "water.XYZ", c.xyz);
    write_file(t.work / "water.GEO", " Tavrek water\n the only record of last week's run\n");
    write_file(t.work / "water.INS", "TITL water\n");
    t.working_folder(1, t.work);
    t.run({"water", "1"}, "answer ok\n", t.scratch);
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_SHOWN(t, "\" \" \"Input jobname.xyz file error | " + c.why +
                        " | A job file's layout, and how to turn a plain XYZ file into one: "
                        "README.md, Job files.\" -> ok");
    EXPECT_EQ(read_file(t.work / "water.XYZ"), c.xyz);
    EXPECT_EQ(read_file(t.work / "water.GEO"),
              " Tavrek water\n the only record of last week's run\n");
    EXPECT_EQ(read_file(t.work / "water.INS"), "TITL water\n");
    EXPECT_FALSE(fs::exists(t.work / "water.KEY"));
    EXPECT_FALSE(fs::exists(t.work / "water.AGL"));
  }
}

// A structure file holding more atom lines than its title counts: opening it asks whether it may
// be rewritten with the counted atoms. No leaves it and every file of the job as they were;
// Yes opens the job with those atoms. Before, the file was rewritten at once with 10 atoms.
TEST(TavrekStart, AtomLinesBeyondTheCountAreAskedAbout) {
  const std::string held = "    10 chain\n" + chain_xyz(3000).substr(chain_xyz(3000).find('\n') + 1);
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    Tree t;
    write_file(t.work / "chain.XYZ", held);
    write_file(t.work / "chain.GEO", " Tavrek chain\n last week's run\n");
    t.working_folder(1, t.work);
    t.run({"chain", "1"}, yes ? "answer yes\nmenu 40020\n" : "answer no\n", t.scratch);
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_SHOWN(t, "chain.XYZ: its title counts 10 atoms, but the file holds 3000 atom lines. | "
                    "Only the 10 atoms are read, and saving the job rewrites the file without the "
                    "other 2990 lines. | Open the job and rewrite its file with 10 atoms?");
    if (yes) {
      EXPECT_EQ(test_support::read_lines(t.work / "chain.XYZ").size(), 11u);
      EXPECT_SHOWN(t, "status 2 \"1 chain\"");
    } else {
      EXPECT_EQ(read_file(t.work / "chain.XYZ"), held);
      EXPECT_EQ(read_file(t.work / "chain.GEO"), " Tavrek chain\n last week's run\n");
      EXPECT_FALSE(fs::exists(t.work / "chain.KEY"));
    }
  }
}

struct Xyz {
  float x, y, z;
};
std::vector<Xyz> coordinates(const std::string& file) {
  std::istringstream in(file);
  std::string line;
  std::getline(in, line);
  std::vector<Xyz> v;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    int n = 0;
    std::string label;
    Xyz c{};
    f >> n >> label >> c.x >> c.y >> c.z;
    v.push_back(c);
  }
  return v;
}

// One drag step and two cursor-key steps turn the drawing copy by 6 degrees about y; the close
// box copies it back, so the file holds the turned model, centred on its mean.
TEST(TavrekRotation, KeysAndDragTurnTheModelWrittenAtTheClose) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  t.run({"water", "1"}, "down 1 0.50 0.50\nmove 0.60 0.52\nup 1 0.60 0.52\nkey 260\nkey 260\n",
        t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "status 10 \"Rotating\"");
  const std::vector<Xyz> c = coordinates(read_file(t.work / "water.XYZ"));
  ASSERT_EQ(c.size(), 3u);
  const double mean_z = (0.119262 - 2 * 0.477047) / 3;
  const double a = 6.0 / 57.295776;
  const double oz = 0.119262 - mean_z, hz = -0.477047 - mean_z;
  EXPECT_NEAR(c[0].x, oz * std::sin(a), 2e-6);
  EXPECT_NEAR(c[0].z, oz * std::cos(a), 2e-6);
  EXPECT_NEAR(c[1].x, hz * std::sin(a), 2e-6);
  EXPECT_NEAR(c[1].y, 0.763239, 2e-6);
  EXPECT_NEAR(c[2].z, hz * std::cos(a), 2e-6);
  EXPECT_EQ(read_file(t.work / "water.BGL"),
            "           1           2\n           1           3\n");
}

// Exit keeps the model as it was stored; "Redraw screen" stores the orientation on the screen.
TEST(TavrekRotation, ExitKeepsTheStoredModelAndRedrawStoresTheTurn) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  t.run({"water", "1"}, "menu 40011\nkey 259\nmenu 40020\n", t.scratch);
  EXPECT_EQ(read_file(t.work / "water.XYZ"), water_xyz);
  t.run({"water", "1"}, "menu 40011\nkey 259\nmenu 40039\nmenu 40060\nmenu 40020\n", t.scratch);
  const std::vector<Xyz> c = coordinates(read_file(t.work / "water.XYZ"));
  ASSERT_EQ(c.size(), 3u);
  const double a = 5.0 / 57.295776;  // Step-5, about z with sign +1
  EXPECT_NEAR(c[1].x, -0.763239 * std::sin(a), 2e-6);
  EXPECT_NEAR(c[1].y, 0.763239 * std::cos(a), 2e-6);
}

TEST(TavrekCommands, EditGeoWaitsForTheEditorAndLogsOn) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  const fs::path editor = t.root / "vurnel/bin/fake_editor";
  write_file(editor, "#!/bin/sh\necho ' edited by hand' >> \"$1\"\n");
  fs::permissions(editor, fs::perms::owner_all, fs::perm_options::add);
  write_file(t.paldir / "hostprogs.def",
             "editor " + editor.string() + " %f\nhtml_viewer /bin/true %f\n");
  t.run({"water", "1"}, "menu 40045\nmenu 40006\nmenu 40002\nmenu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "run wait \"" + editor.string() + "\" \"" + (t.work / "water.GEO").string());
  // Help and Tutorial: our pages in the host's HTML viewer, which runs beside the modeller.
  const std::string help = (t.root / "vurnel/help").string();
  EXPECT_SHOWN(t, "run \"/bin/true\" \"" + help + "/tavrek.html\"");
  EXPECT_SHOWN(t, "run \"/bin/true\" \"" + help + "/tutorial.html\"");
  EXPECT_EQ(read_file(t.work / "water.GEO"), " Tavrek water\n edited by hand\n");
}

// The editor is the user's own window: the modeller killed while it is open leaves it open.
// The editor stand-in kills the modeller itself.
TEST(TavrekCommands, EditorOutlivesAKilledModeller) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  test_support::write_parent_killer(t.root / "editor", t.work);
  write_file(t.paldir / "hostprogs.def", "editor " + (t.root / "editor").string() + " %f\n");
  t.run({"water", "1"}, "menu 40045\nmenu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 128 + SIGKILL) << t.log;
  std::string why;
  EXPECT_TRUE(test_support::outlived_its_program(t.work, &why)) << why;
}

TEST(TavrekCommands, CurrentJobAndDisabledCommands) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  t.run({"water", "1"}, "menu 40026\nanswer ok\nmenu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "water  in  " + t.work.string());
  for (const char* id : {"40002", "40003", "40004", "40005", "40006", "40007", "40012", "40013",
                         "40014", "40015", "40020", "40039", "40029", "40031", "40044", "40045",
                         "40060", "40064", "40065", "40067", "40078", "40080", "40081", "40083",
                         "40084", "40085", "40086", "40052"})
    EXPECT_NOT_SHOWN(t, std::string("item ") + id + " disabled");
}

}  // namespace

namespace {

// UniqueNames relabels the atoms, stores them and writes the formula and its weight to the log.
TEST(TavrekCommands, UniqueNamesRelabelsAndReportsTheFormula) {
  Tree t;
  write_file(t.work / "water.XYZ",
             "     3 water chamul   0   1\n"
             "     1  O      0.000000    0.000000    0.119262     6     2     3\n"
             "     2  H      0.000000    0.763239   -0.477047    21     1\n"
             "     3  H      0.000000   -0.763239   -0.477047    21     1\n");
  t.working_folder(1, t.work);
  t.run({"water", "1"}, "menu 40044\nmenu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  const std::string xyz = read_file(t.work / "water.XYZ");
  EXPECT_NE(xyz.find("  O1  "), std::string::npos) << xyz;
  EXPECT_NE(xyz.find("  H1  "), std::string::npos) << xyz;
  EXPECT_NE(xyz.find("  H2  "), std::string::npos) << xyz;
  const std::string geo = read_file(t.work / "water.GEO");
  EXPECT_NE(geo.find(" H   2 O   1"), std::string::npos) << geo;  // hydrogen first without carbon
  EXPECT_NE(geo.find("18.0"), std::string::npos) << geo;          // formula weight of water
}

}  // namespace

namespace {

// Check for Updates tells what it found, and the program goes on.
TEST(TavrekCommands, UpdateCheckReportsAFailedFetchAndGoesOn) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  write_file(t.paldir / "update.def", "http://127.0.0.1:9/vurnel_ver.txt\n");
  t.run({"water", "1"}, "menu 40032\nanswer ok\nmenu 40026\nanswer ok\nmenu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "The update check could not fetch http://127.0.0.1:9/vurnel_ver.txt");
  EXPECT_SHOWN(t, "water  in  ");
  EXPECT_NOT_SHOWN(t, "item 40032 disabled");
}

}  // namespace

namespace {

// Open existing Job takes the chosen job and its folder; the scratch job goes back to ptest.
TEST(TavrekCommands, OpenAnotherJobThenTheScratchJob) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  fs::create_directories(t.root / "other");
  write_file(t.root / "other/Benzene.XYZ", water_xyz);
  t.working_folder(1, t.work);
  t.run({"water", "1"},
        "menu 40005\nfile " + (t.root / "other/Benzene.XYZ").string() +
            "\nkey 260\nmenu 40060\nmenu 40012\nmenu 40020\n",
        t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "status 2 \"benzene 1\"");
  EXPECT_SHOWN(t, "status 2 \"ptest 1\"");
  EXPECT_NE(read_file(t.root / "other/Benzene.XYZ"),
            water_xyz);  // turned and stored by Redraw screen
  EXPECT_TRUE(fs::exists(t.root / "other/benzene.GEO"));
  EXPECT_EQ(read_file(t.work / "water.XYZ"), water_xyz);
}

// Use ORCA without the engine does nothing: no copy-back stays pending, so a job opened next
// keeps its own coordinates instead of taking the drawing of the job before.
TEST(TavrekCommands, UseOrcaWithoutTheEngineLeavesTheNextJobAlone) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  fs::create_directories(t.root / "other");
  const std::string far =
      "     1 far\n     1  O1    10.000000   20.000000   30.000000     6\n";
  write_file(t.root / "other/far.XYZ", far);
  t.working_folder(1, t.work);
  t.run({"water", "1"},
        "menu 40085\nanswer ok\nmenu 40005\nfile " + (t.root / "other/far.XYZ").string() +
            "\nmenu 40020\n",
        t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "ORCA was not found");
  EXPECT_SHOWN(t, "status 2 \"far 1\"");
  // Saved at Exit with its charge and multiplicity in the title, its atom where it was.
  const std::string saved = read_file(t.root / "other/far.XYZ");
  EXPECT_EQ(saved.substr(saved.find('\n')), far.substr(far.find('\n')));
  EXPECT_EQ(read_file(t.work / "water.XYZ"), water_xyz);
}

// Open refuses a job of more atoms than the model holds: the current job stays, and the big job's
// file is the same after Exit, with no file of its name added.
TEST(TavrekCommands, OpenRefusesAJobLargerThanTheModel) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  fs::create_directories(t.root / "big");
  const std::string big = chain_xyz(2600);
  write_file(t.root / "big/chain.XYZ", big);
  t.working_folder(1, t.work);
  t.run({"water", "1"},
        "menu 40005\nfile " + (t.root / "big/chain.XYZ").string() + "\nanswer ok\nmenu 40020\n",
        t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "chain.xyz cannot be read: | chain.XYZ line 1: 2600 atoms, at most 2500 can be "
                  "read | The current job stays open.");
  EXPECT_NOT_SHOWN(t, "status 2 \"chain 1\"");
  EXPECT_EQ(read_file(t.root / "big/chain.XYZ"), big);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(t.root / "big")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"chain.XYZ"});
  EXPECT_EQ(read_file(t.work / "water.XYZ"), water_xyz);
}

// A job whose file cannot be replaced (here a mount point: the file mounted on itself, which no
// rename may replace): the failure is told once, however often the window is repainted and the
// model refreshed; the model, turned in memory, is kept, Save As stores it in another folder,
// and Exit is reached.
TEST(TavrekCommands, UnsavableJobIsToldOnceAndSavedElsewhere) {
  Tree t;
  const fs::path job = t.work / "water.XYZ";
  write_file(job, water_xyz);
  if (::mount(job.c_str(), job.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no bind mount for a file that cannot be replaced";
  struct Unmount {
    fs::path p;
    ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
  } unmount{job};
  t.working_folder(1, t.work);
  std::string turns;
  for (int k = 1; k <= 15; ++k) turns += "key 260\n";  // 30 degrees
  t.run({"water", "1"},
        "answer ok\nexpose\nexpose\n" + turns + "menu 40060\nexpose\nmenu 40007\nfile " +
            (t.root / "saved/water2.xyz").string() + "\nexpose\nmenu 40020\n",
        t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  size_t told = 0;
  for (size_t p = t.log.find("cannot replace"); p != std::string::npos;
       p = t.log.find("cannot replace", p + 1))
    ++told;
  EXPECT_EQ(told, 1u) << t.log;
  EXPECT_SHOWN(t, "\"cannot replace ./water.XYZ: Device or resource busy | The model is not saved. | It stays in memory: "
                  "Save As can store it in another folder.\" -> ok");
  EXPECT_SHOWN(t, "window closed");
  EXPECT_EQ(read_file(t.work / "water.XYZ"), water_xyz);
  // The saved model is the turned one, its geometry whole.
  const std::string saved = read_file(t.root / "saved/water2.XYZ");
  EXPECT_EQ(saved.substr(0, saved.find('\n')), "     3 water2 chamul   0   1") << saved;
  const std::vector<Xyz> c = coordinates(saved), before = coordinates(water_xyz);
  ASSERT_EQ(c.size(), 3u);
  // The O-H1 bond keeps its length and is turned (by the 30 degrees about an axis at a slant).
  const double ox = c[1].x - c[0].x, oy = c[1].y - c[0].y, oz = c[1].z - c[0].z;
  const double bx = before[1].x - before[0].x, by = before[1].y - before[0].y,
               bz = before[1].z - before[0].z;
  const double length = std::hypot(ox, oy, oz);
  EXPECT_NEAR(length, 0.968565, 1e-4);
  EXPECT_GT(std::acos((ox * bx + oy * by + oz * bz) / (length * std::hypot(bx, by, bz))), 0.2);
}

// "Delete dynamics files on Exit" ticked in Setup: the trajectory goes at the end; unticked it
// stays.
TEST(TavrekCommands, SetupBoxDecidesOverTheTrajectoryFiles) {
  for (const bool tick : {true, false}) {
    SCOPED_TRACE(tick);
    Tree t;
    write_file(t.work / "water.XYZ", water_xyz);
    write_file(t.work / "water.001", "frame\n");
    write_file(t.work / "water.dyn", "restart\n");
    t.working_folder(1, t.work);
    t.run({"water", "1"},
          std::string("menu 40004\ndialog 106\nset 1022 ") + (tick ? "1" : "0") +
              "\nok\nmenu 40020\n",
          t.scratch);
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_EQ(fs::exists(t.work / "water.001"), !tick);
    EXPECT_EQ(fs::exists(t.work / "water.dyn"), !tick);
    EXPECT_TRUE(fs::exists(t.work / "water.XYZ"));
  }
}

}  // namespace

namespace {

// A path whose folder does not exist leads to the file dialog, never to a job of that name in
// whatever folder happens to be current.
TEST(TavrekStart, PathIntoAMissingFolderAsksForTheFile) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  write_file(t.scratch / "water.XYZ", "not this one\n");
  const std::string missing = (t.root / "gone").string();
  t.run({missing + "/water.XYZ"},
        "answer ok\nfile " + (t.work / "water.XYZ").string() + "\nmenu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "The folder " + missing + " cannot be opened.");
  EXPECT_SHOWN(t, "status 2 \"1 water\"");
  EXPECT_TRUE(fs::exists(t.work / "water.GEO"));
  EXPECT_FALSE(fs::exists(t.scratch / "water.GEO"));
  EXPECT_FALSE(fs::exists(t.root / "gone"));
}

// A working folder recorded in dir<N>.def that no longer exists leads to the file dialog as
// well; nothing is written into the folder the program was started from.
TEST(TavrekStart, MissingWorkingFolderAsksForTheFile) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  fs::create_directories(t.root / "start");
  write_file(t.root / "start/water.XYZ", "not this one\n");
  const std::string missing = (t.root / "gone").string();
  t.working_folder(2, t.root / "gone");
  t.run({"water", "2"}, "answer ok\nfile " + (t.work / "water.XYZ").string() + "\nmenu 40020\n",
        t.root / "start");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "The folder " + missing + " cannot be opened.");
  EXPECT_SHOWN(t, "status 2 \"2 water\"");
  EXPECT_TRUE(fs::exists(t.work / "water.GEO"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(t.root / "start"))
    if (e.path().filename() != "RGB.LST") names.push_back(e.path().filename());  // colour listing
  EXPECT_EQ(names, std::vector<std::string>{"water.XYZ"});
  EXPECT_EQ(read_file(t.root / "start/water.XYZ"), "not this one\n");
  // The chosen job's folder is the one a hand-back to instance 2 reads.
  EXPECT_EQ(read_file(t.paldir / "dir2.def").substr(0, t.work.string().size() + 1),
            t.work.string() + " ");
}

}  // namespace

namespace {

// The build mode is entered from the File menu and the key B, and gives the window back.
TEST(TavrekCommands, BuildModeComesAndGoes) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  t.run({"water", "1"}, "menu 40003\nmenu 40056\nkey b\nmenu 40056\nmenu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  const size_t build = t.log.find("menu 30003"), back = t.log.find("menu 30001", build);
  ASSERT_NE(build, std::string::npos) << t.log;
  EXPECT_NE(back, std::string::npos);
  EXPECT_NE(t.log.find("menu 30003", back), std::string::npos);  // again through the key
  EXPECT_SHOWN(t, "status 10 \"Build Idle\"");
  // The build mode gets the model as drawn: unturned here, and centred on its mean.
  const std::vector<Xyz> c = coordinates(read_file(t.work / "water.XYZ"));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[0].z, 0.119262 - (0.119262 - 2 * 0.477047) / 3, 2e-6);
  EXPECT_NEAR(c[1].y, 0.763239, 2e-6);
}

}  // namespace

namespace {

// Every button of the display toolbar gets a picture of its own at the first start, so that all
// of them fit the window; a picture that is there already is kept.
TEST(TavrekStart, DrawsAPictureForEveryToolbarButton) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  const fs::path icons = t.paldir / "icons";
  fs::create_directories(icons);
  write_file(icons / "tool_60.png", "the user's own");
  t.run({"water", "1"}, "menu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "toolbar 30101");
  EXPECT_EQ(read_file(icons / "tool_60.png"), "the user's own");
  std::vector<std::string> seen;
  for (int command : {3, 13, 14, 15, 85, 52, 31, 29, 40, 65, 78, 64, 81, 83, 84, 86}) {
    SCOPED_TRACE(command);
    const fs::path file = icons / ("tool_" + std::to_string(100 + command).substr(1) + ".png");
    const Probe p = probe(file.string(), 8, 8);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.w, 16);
    EXPECT_EQ(p.h, 16);
    // Not a blank square, and no two alike.
    host::RunOptions o;
    o.stdout_file = (t.root / "mean.txt").string();
    host::run({"convert", file.string(), "-format", "%[fx:int(255*mean+0.5)]", "info:"}, o);
    EXPECT_LT(std::stoi(read_file(o.stdout_file)), 245);
    const std::string bytes = read_file(file);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), bytes), 0);
    seen.push_back(bytes);
  }
}

// The names of the files in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A job the user empties loses the files this run wrote for it without a question. Files of
// its name that the user or an engine made go only when the user says Yes to the question; No
// leaves them as they were. Other jobs' files stay.
TEST(TavrekShutDown, EmptiedJobAsksBeforeFilesItDidNotWrite) {
  const struct {
    const char* answer;
    std::vector<std::string> left;
  } cases[] = {
      {"no", {"RGB.LST", "other.XYZ", "water.FSA", "water.out", "water.results.csv"}},
      {"yes", {"RGB.LST", "other.XYZ"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Tree t;
    write_file(t.work / "water.XYZ", water_xyz);
    write_file(t.work / "water.FSA", "REM emphasis list\n");
    write_file(t.work / "water.out", " engine listing\n");
    write_file(t.work / "water.results.csv", "E,-76.0\n");
    write_file(t.work / "other.XYZ", water_xyz);
    write_file(t.paldir / "tavrek.def", "c:\\tavrek\\library\nc:\\tavrek\\scratch\n   2\n");
    t.working_folder(1, t.work);
    // Purge in the build mode empties the job; Exit.
    t.run({"water", "1"},
          "menu 40003\nmenu 40015\nanswer yes\nmenu 40056\nmenu 40020\nanswer " +
              std::string(c.answer) + "\n",
          t.scratch);
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_SHOWN(t, "message question yes-no \" \" \"The job has no atoms. Delete all files "
                    "water.* ?\" -> " +
                        std::string(c.answer));
    EXPECT_EQ(names_in(t.work), c.left) << t.log;
    if (c.left.size() > 2) {
      EXPECT_EQ(read_file(t.work / "water.out"), " engine listing\n");
      EXPECT_EQ(read_file(t.work / "water.results.csv"), "E,-76.0\n");
    }
  }
}

// A new job that never held atoms leaves nothing of its own behind; a file that shares its name
// is asked about, and the question's default, No, keeps it.
TEST(TavrekShutDown, NewJobNeverFilledLeavesNothingOfItsOwn) {
  for (const bool pdb : {false, true}) {
    SCOPED_TRACE(pdb ? "with newmol.pdb" : "alone");
    Tree t;
    if (pdb) write_file(t.work / "newmol.pdb", "HETATM\n");
    t.working_folder(1, t.work);
    t.run({"newmol", "1"}, pdb ? "menu 40020\nanswer default\n" : "menu 40020\n", t.scratch);
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_SHOWN(t, "status 4 \"   0\"");
    EXPECT_EQ(t.shows("Delete all files newmol.* ?\" -> no"), pdb) << t.log;
    std::vector<std::string> left;
    for (const std::string& n : names_in(t.work))
      if (n.starts_with("newmol.")) left.push_back(n);
    EXPECT_EQ(left, pdb ? std::vector<std::string>{"newmol.pdb"} : std::vector<std::string>{});
    if (pdb) {
      EXPECT_EQ(read_file(t.work / "newmol.pdb"), "HETATM\n");
    }
  }
}

}  // namespace

namespace {

TEST(TavrekCommands, HardCopySavesTheView) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  t.run({"water", "1"}, "menu 40064\ndialog 112\nok\ndialog 113\nset 1051 1\nok\nmenu 40020\n",
        t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  const fs::path png = t.work / "water_01.png";
  ASSERT_TRUE(fs::exists(png)) << t.log;
  const Probe centre = probe(png.string(), 320, 240);  // the oxygen, in the middle of the view
  if (!centre.ok) GTEST_SKIP() << "ImageMagick cannot read " << png;
  EXPECT_EQ(centre.w, 640);
  EXPECT_EQ(centre.h, 480);
  EXPECT_GT(centre.r, 120);
  EXPECT_LT(centre.g, centre.r / 3);
}

}  // namespace

namespace {

// "FIT" after the instance colours atoms by molecule: the one molecule of water takes colour 4
// (white), so the oxygen in the middle of the saved view is no longer red.
TEST(TavrekStart, FitColoursByMolecule) {
  for (const bool fit : {false, true}) {
    SCOPED_TRACE(fit);
    Tree t;
    write_file(t.work / "water.XYZ", water_xyz);
    write_file(t.work / "water.GEO", " Tavrek water\n");
    t.working_folder(1, t.work);
    std::vector<std::string> args = {"water", "1", "T9"};
    if (fit) args.push_back("FIT");
    t.run(args, "menu 40064\ndialog 112\nok\ndialog 113\nset 1051 1\nok\nmenu 40020\n", t.scratch);
    EXPECT_EQ(t.exit_code, 0);
    const fs::path png = t.work / "water_01.png";
    ASSERT_TRUE(fs::exists(png)) << t.log;
    const Probe centre = probe(png.string(), 320, 240);
    if (!centre.ok) GTEST_SKIP() << "ImageMagick cannot read " << png;
    EXPECT_GT(centre.r, 120);
    if (fit)
      EXPECT_NEAR(centre.g, centre.r, 8);
    else
      EXPECT_LT(centre.g, centre.r / 3);
  }
}

}  // namespace

namespace {

// The outside-program commands of the toolbar start the host's programs beside the modeller.
TEST(TavrekCommands, ConvertUnitsAndConsoleStartHostPrograms) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  write_file(t.paldir / "hostprogs.def", "html_viewer /bin/true %f\nterminal /bin/true %f\n");
  t.run({"water", "1"}, "menu 40078\nmenu 40086\nmenu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "pconvrt.html\"");
  EXPECT_SHOWN(t, "\"/bin/true\" \"" + t.work.string() + "\"");
}

// Help, Tutorial and Convert Units in the display mode and Help in the build mode, with an HTML
// viewer that gives up at once (as sensible-browser does without a browser) or is not there:
// each says so and the modeller goes on.
TEST(TavrekCommands, PagesWithoutAWorkingHtmlViewerSaySo) {
  for (const char* viewer : {"/bin/false", "/no/such/viewer"}) {
    SCOPED_TRACE(viewer);
    Tree t;
    write_file(t.work / "water.XYZ", water_xyz);
    t.working_folder(1, t.work);
    write_file(t.paldir / "hostprogs.def", std::string("html_viewer ") + viewer + " %f\n");
    t.run({"water", "1"},
          "menu 40006\nanswer ok\nmenu 40002\nanswer ok\nmenu 40078\nanswer ok\n"
          "menu 40003\nmenu 40006\nanswer ok\nmenu 40056\nmenu 40020\n",
          t.scratch);
    EXPECT_EQ(t.exit_code, 0);
    const std::string no_viewer =
        "\"No HTML viewer was found. | Name one in " + (t.paldir / "hostprogs.def").string() +
        " by a line | html_viewer PROGRAM ARGUMENTS (%f stands for the file), for example | "
        "html_viewer firefox %f | The page is ";
    const fs::path help = t.root / "vurnel/help";
    for (const fs::path& page : {help / "tavrek.html", help / "tutorial.html",
                                 t.root / "vurnel/bin/pconvrt.html", help / "tavrek.html"}) {
      const size_t at = t.log.find(no_viewer + page.string() + "\" -> ok");
      EXPECT_NE(at, std::string::npos) << page << "\n" << t.log;
      t.log.erase(0, at + 1);  // each in its turn
    }
  }
}

}  // namespace

namespace {

// The Lewis viewer started by a scripted modeller finds the environment the user started the
// modeller in: none of the script's settings, and no off-screen platform for its window.
TEST(TavrekCommands, LewisViewerGetsNoneOfTheScriptsSettings) {
  Tree t;
  write_file(t.work / "water.XYZ", water_xyz);
  t.working_folder(1, t.work);
  test_support::write_program(t.root / "vurnel/bin/pelgo", "#!/bin/sh\nenv >pelgo.env\n");
  t.run({"water", "1"}, "menu 40081\nmenu 40020\n", t.scratch);
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "pelgo.exe\" \"1\"");
  const std::string env = "\n" + read_file(t.work / "pelgo.env");
  ASSERT_NE(env.find("\nPATH="), std::string::npos) << env;
  for (const char* name : {"KIT_SCRIPT=", "KIT_LOG="})
    EXPECT_EQ(env.find(std::string("\n") + name), std::string::npos) << name << env;
  // The platform of the user who ran the test, if any, is passed on as it was.
  const char* users = std::getenv("QT_QPA_PLATFORM");
  if (users)
    EXPECT_NE(env.find("\nQT_QPA_PLATFORM=" + std::string(users) + "\n"), std::string::npos) << env;
  else
    EXPECT_EQ(env.find("\nQT_QPA_PLATFORM="), std::string::npos) << env;
}

}  // namespace

namespace {

// The README's start (a path start on a job in the scratch folder), then Open on a job in a
// folder of its own, handed to the viewer or to tavrek9: the hand-back reopens the opened job
// from its folder with all its atoms, and nothing of its name lands in the scratch folder.
TEST(TavrekRoundTrip, OpenedJobComesBackFromItsFolder) {
  struct Case {
    const char* successor;
    const char* program;
    const char* item;
  };
  for (const Case c : {Case{"vixo", VIXO_BIN, "menu 40065\n"},
                       Case{"tavrek9", TAVREK9_BIN, "menu 40040\n"}}) {
    SCOPED_TRACE(c.successor);
    Tree t;
    fs::remove(t.root / "vurnel/bin" / c.successor);
    fs::create_symlink(c.program, t.root / "vurnel/bin" / c.successor);
    // The successor runs without a script and without a display: it ends at its first event.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(v);
    t.script_hand_back("menu 40020\n");
    write_file(t.scratch / "water.XYZ", water_xyz);
    const fs::path own = t.root / "jobs/own";
    write_file(own / "Benz.XYZ", water_xyz);
    t.run({(t.scratch / "water.XYZ").string()},
          "menu 40005\nfile " + (own / "Benz.XYZ").string() + "\n" + c.item, t.scratch);
    ASSERT_EQ(t.exit_code, 0) << t.log;
    EXPECT_SHOWN(t, "hand over");
    const std::string back = t.hand_back_log();
    ASSERT_FALSE(back.empty()) << "no hand-back";
    EXPECT_NE(back.find("status 2 \"1 benz\""), std::string::npos) << back;
    EXPECT_NE(back.find("status 4 \"   3\""), std::string::npos) << back;
    EXPECT_EQ(back.find("status 4 \"   0\""), std::string::npos) << back;
    for (const auto& e : fs::directory_iterator(t.scratch))
      EXPECT_FALSE(e.path().filename().string().starts_with("benz")) << e.path();
    EXPECT_EQ(test_support::read_lines(own / "Benz.XYZ").size(), 4u);
    // The folder every later start of instance 1 reads.
    EXPECT_EQ(read_file(t.paldir / "dir1.def").substr(0, own.string().size()), own.string());
  }
}

}  // namespace
