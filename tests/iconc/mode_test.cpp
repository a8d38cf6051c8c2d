// The ICONC mode with the fake inputc and iconc of tests/fakes in a temporary suite tree: the
// mode run in process on scripts of the script backend (the energy with its levels and charges,
// the bond scan over marked bonds, the optimisation, the options dialog and the failures), and
// the modeller run as a program for the entry, Plot.MO and the close box.
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek/build/build_resources.h"
#include "tavrek/display_mode.h"
#include "tavrek/modes/iconc/iconc_mode.h"
#include "tavrek/modes/mopac/mopac_mode.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"
#include "tests/support/run_files.h"
#include "tests/support/test_support.h"
#include "tests/tavrek/display_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::read_lines;
using test_support::write_file;

char arg0[] = "tavrek_iconc";
char* argv0[] = {arg0, nullptr};

const fs::path fakes = FAKES;
const char* const data_files[] = {"atomdef.dat", "voi.dat", "Foi.dat"};

// The fake's energy: a Morse curve in the distance of atoms 1 and 2, lowest (-100 eV) at 1.0 A.
double morse(double r) {
  const double m = 1.0 - std::exp(-2.0 * (r - 1.0));
  return -100.0 + 5.0 * m * m;
}

// Methylidyne-cyclopropane in outline: the ring C1-C2-C3 (atoms 1, 3, 4) and H1 (atom 2) on C1.
const char* const ring_xyz =
    "     4 ring\n"
    "     1  C1     0.000000    0.000000    0.000000     1     2     3     4\n"
    "     2  H1    -0.630000   -0.630000    0.630000     5     1\n"
    "     3  C2     1.500000    0.000000    0.000000     1     1     4\n"
    "     4  C3     0.750000    1.300000    0.000000     1     1     3\n";

std::string diatomic(double r) {
  return textio::fmt("(A)", {"     2 h2"}) + "\n" +
         textio::fmt("(I6,2X,A4,F11.6,2F12.6,2I6)", {1, "H1", 0.0, 0.0, 0.0, 5, 2}) + "\n" +
         textio::fmt("(I6,2X,A4,F11.6,2F12.6,2I6)", {2, "H2", r, 0.0, 0.0, 5, 1}) + "\n";
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class IconcMode : public testing::Test {
protected:
  test_support::SuiteTree tree;
  const fs::path root = tree.root, work = tree.work;
  std::string log, job_name = "WATER";
  std::function<void()> before;  // run after the job is read, before the mode starts

  void SetUp() override {
    register_iconc_resources();
    register_mopac_resources();
    register_build_resources();
    kit::add_menu(display_menu, {kit::item(40052, "Use Iconc"), kit::item(40017, "Stop Geom.")});
    kit::add_toolbar(display_toolbar, {kit::tool(40052, "Iconc")});
    ccpr_start_values();
    ccpr[ccpr_word::drive_code] = 'c';
    ccpr[ccpr_word::iconc_installed] = 1.0f;
    set_message_hook([](const std::string& text, MsgIcon) {
      kit::the().message(kit::Icon::Warning, kit::Buttons::Ok, text, " ");
    });
    set_status_hook([](int part, const std::string& text) { kit::the().status(part, text); });
    write_file(work / "WATER.XYZ", test_support::water_xyz);
  }
  void TearDown() override {
    set_message_hook({});
    set_status_hook({});
    close_job_log();
  }

  void install(bool programs = true, bool data = true) const {
    const fs::path bin = root / "vurnel/bin";
    fs::create_directories(bin);
    if (programs) {
      for (const char* p : {"inputc", "iconc"}) fs::copy_file(fakes / p, bin / p);
      write_file(work / "iconc_calls.log", "");  // appended to by every call
    }
    if (data)
      for (const char* f : data_files) write_file(bin / f, std::string(f) + " of the engine\n");
  }
  void job(const std::string& name, const std::string& xyz) {
    job_name = name;
    write_file(work / (name + ".XYZ"), xyz);
  }

  // Runs the ICONC mode on the script; false when there is no OpenGL.
  bool run(const std::string& script) {
    write_file(root / "script.txt", script);
    kit::init_script(1, argv0, (root / "script.txt").string(), (root / "log.txt").string());
    kit::Kit& k = kit::the();
    k.open_window(800, 600, "iconc");
    k.status_parts(std::vector<int>(10, 1000));
    if (!k.gl_bind(kit::main_window)) return false;
    rot.axis = 0;
    rot.zoom = 1.0f;
    start_drawing();
    set_job_name(job_name);
    open_job_log(false);
    ofile();
    update();
    if (before) before();
    iconc_mode();
    close_job_log();
    log = read_file(root / "log.txt");
    return true;
  }
  bool shows(const std::string& line) const { return log.find(line) != std::string::npos; }
  std::string file(const std::string& name) const { return read_file(work / name); }
  std::string geo() const { return file(job_name + ".GEO"); }
  int iconc_runs() const { return count(file("iconc_calls.log"), "[iconc]"); }
};

#define EXPECT_SHOWN(text) EXPECT_TRUE(shows(text)) << log
#define EXPECT_NOT_SHOWN(text) EXPECT_FALSE(shows(text)) << log
#define NEED_GL(ok)                                                                                \
  if (!(ok)) GTEST_SKIP() << "no EGL on this machine"

// RunIconc, Energy: dialog 111 left by "Run Iconc".
const std::string energy_run = "menu 40006\ndialog 111\nexit 2\n";

}  // namespace

TEST_F(IconcMode, EnergyLogsLevelsEnergyAndCharges) {
  install();
  // A listing of an earlier run, and an inputc.exe of the user's, which the mode leaves alone.
  write_file(work / "WATER.LST", "ENERGY LEVELS (eV)\n    1  OLD LEVEL\nSUM OF ONE-ELECTRON\n");
  write_file(work / "inputc.exe", "mine\n");
  NEED_GL(run(energy_run + "menu 40001\n"));
  EXPECT_EQ(file("iconc_calls.log"), "[inputc]\n[iconc]\n");
  EXPECT_EQ(file("inputc.exe"), "mine\n");

  const double e = morse(std::hypot(0.76324, 0.11926 + 0.47705));
  const std::string g = geo();
  EXPECT_EQ(g.find("OLD LEVEL"), std::string::npos) << g;
  const size_t levels = g.find("ENERGY LEVELS (eV)");
  ASSERT_NE(levels, std::string::npos) << g;
  EXPECT_NE(g.find("     1     -26.00000   2.000", levels), std::string::npos) << g;
  EXPECT_EQ(g.find("SUM OF ONE"), std::string::npos) << g;
  const size_t total = g.find(" ICONC energy\n Total Energy =", levels);
  ASSERT_NE(total, std::string::npos) << g;
  EXPECT_NEAR(std::stod(g.substr(total + 29, 15)), e, 2e-5);
  EXPECT_NEAR(std::stod(g.substr(total + 51, 15)), e * 96.4845, 2e-3);
  EXPECT_SHOWN("status 9 \"" + textio::fmt("(F12.5,A3)", {static_cast<float>(e), " eV"}) + "\"");

  EXPECT_EQ(file("WATER_chg.log"), "#ICONC atom charges\n"
                                   "O1           -0.6000\n"
                                   "H1            0.3000\n"
                                   "H2            0.3000\n");
  EXPECT_FLOAT_EQ(charges.q[1], -0.6f);
  EXPECT_NE(file("WATER.LST").find("ATOM      NET CHG."), std::string::npos);
  std::istringstream kew(file("pppdens.KEW"));
  double v[4] = {-1, -1, -1, -1};
  kew >> v[0] >> v[1] >> v[2] >> v[3];
  EXPECT_EQ(v[0], 0);
  EXPECT_NEAR(v[1], 0.2, 1e-7);
  EXPECT_EQ(v[2], 1);
  EXPECT_EQ(v[3], 64);

  // End's deletions; the results stay.
  for (const char* f : {"iconc.out", "atomdef.dat", "voi.dat", "Foi.dat", "iconcinp.kar",
                        "enerni.dat", "ENERTOT.DAT", "inputc.inp", "inputc.lst"})
    EXPECT_FALSE(fs::exists(work / f)) << f;
  EXPECT_SHOWN("menu 30005");
  EXPECT_SHOWN("item 40017 disabled");
}

// The charges are shown as labels only when Setup's "Atom Charge Labels" (word 70) is ticked.
TEST_F(IconcMode, ChargeLabelsFollowWord70) {
  install();
  for (const float keep : {0.0f, 1.0f}) {
    SCOPED_TRACE(keep);
    before = [keep] {
      ccpr[ccpr_word::keep_charges] = keep;
      ccpr[ccpr_word::show_charges] = 0.0f;
    };
    NEED_GL(run(energy_run + "menu 40001\n"));
    EXPECT_FLOAT_EQ(ccpr[ccpr_word::show_charges], keep);
  }
}

// A transition metal takes the name the user gives in dialog 115.
TEST_F(IconcMode, TransitionMetalTakesTheGivenName) {
  install();
  job("FEH", "     2 feh\n"
             "     1  Fe1    0.000000    0.000000    0.000000     1     2\n"
             "     2  H1     1.600000    0.000000    0.000000     5     1\n");
  NEED_GL(run("menu 40006\ndialog 111\nexit 2\ndialog 115\nset 1021 FeII\nok\nmenu 40001\n"));
  EXPECT_SHOWN("dialog 115 \"T-Metal\" shown modal");
  EXPECT_NE(file("FEH.LST").find("\nFEII       0.1000"), std::string::npos) << file("FEH.LST");
}

// A run that leaves no ENERTOT.DAT gives no energy, even with an old one in the folder.
TEST_F(IconcMode, RunWithoutEnertotSaysSo) {
  install();
  write_file(work / "ENERTOT.DAT", "\n\n\n                    1 2 3 -55.5\n");
  write_file(work / "iconc_no_enertot", "");
  NEED_GL(run(energy_run + "answer ok\nmenu 40001\n"));
  EXPECT_SHOWN("ICONC left no ENERTOT.DAT");
  EXPECT_EQ(geo().find("Total Energy"), std::string::npos) << geo();
  EXPECT_FALSE(fs::exists(work / "WATER_chg.log"));
  EXPECT_EQ(iconc_runs(), 1);
}

// Nothing inputc or ICONC writes reaches a file outside the job folder through a link left at
// its name. Then engines that end normally and write nothing: the run says so, and the listing
// and charges of the first run are not taken (they go with that run's files).
TEST_F(IconcMode, NoLinkIsWrittenThroughAndNoEarlierResultIsTaken) {
  install();
  bool gl = true;
  const std::vector<std::string> written = test_support::expect_no_write_through(
      work, root / "outside", [&] { gl = gl && run(energy_run + "menu 40001\n"); },
      [&] { EXPECT_NE(geo().find(" ICONC energy"), std::string::npos) << log; });
  NEED_GL(gl);
  for (const char* name : {"WATER.LST", "WATER_chg.log", "pppdens.KEW"})
    EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name;

  for (const char* p : {"inputc", "iconc"}) {
    fs::remove(root / "vurnel/bin" / p);
    test_support::write_program(root / "vurnel/bin" / p, "#!/bin/sh\nexit 0\n");
  }
  fs::remove(work / (job_name + ".GEO"));
  NEED_GL(run(energy_run + "answer ok\nmenu 40001\n"));
  EXPECT_SHOWN("ICONC left no ENERTOT.DAT");
  EXPECT_EQ(geo().find("Total Energy"), std::string::npos) << geo();
  for (const char* name : {"WATER.LST", "WATER_chg.log"})
    EXPECT_FALSE(fs::exists(work / name)) << name;
}

TEST_F(IconcMode, MissingEngineNamesWhatAndWhere) {
  struct Case {
    const char* name;
    bool programs, data;
    const char* shown;
  };
  const Case cases[] = {
      {"no programs", false, true, "ICONC's input generator inputc was not found. Looked for: "},
      {"no data files", true, false, "data files were not found beside "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "vurnel/bin");
    install(c.programs, c.data);
    NEED_GL(run(energy_run + "answer ok\nmenu 40001\n"));
    EXPECT_SHOWN(c.shown);
    EXPECT_SHOWN("Nothing was run.");
    for (const char* f : {"inputc.inp", "atomdef.dat", "WATER.LST"})
      EXPECT_FALSE(fs::exists(work / f)) << f;
    EXPECT_EQ(file("iconc_calls.log"), "");
  }
}

// RunIconc opens the options dialog first: "Save" returns to the loop, and the next RunIconc
// runs without it. Values outside the dialog's limits are refused with a message.
TEST_F(IconcMode, OptionsDialogFirstAndItsLimits) {
  install();
  NEED_GL(run("menu 40006\ndialog 111\nok\nmenu 40006\nmenu 40001\n"));
  EXPECT_EQ(count(log, "dialog 111 exit"), 1) << log;
  EXPECT_EQ(iconc_runs(), 1);

  struct Case {
    const char* set;
    const char* shown;
  };
  const Case cases[] = {
      {"set 1102 61", "Steps must lie within 1 and 60."},
      {"set 1102 0", "Steps must lie within 1 and 60."},
      {"set 1052 1\nset 1027 10", "The charge iteration atom count must lie within 1 and 3."},
      {"set 1008 0", "Ediff must be above 0 eV."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    write_file(work / "iconc_calls.log", "");
    NEED_GL(run("menu 40023\ndialog 111\n" + std::string(c.set) +
                "\nexit 2\nanswer ok\ndialog 111\nok\nmenu 40001\n"));
    EXPECT_SHOWN(c.shown);
    EXPECT_EQ(file("iconc_calls.log"), "");
  }
}

// "B" opens the build mode (left there by "R"), after which the mode's menu is back; "r" ends
// the mode, which is then not left through the close box.
TEST_F(IconcMode, KeysBuildAndEnd) {
  install();
  NEED_GL(run("key B\nkey R\nkey r\n"));
  const size_t build = log.find("menu 30003");
  ASSERT_NE(build, std::string::npos) << log;
  EXPECT_NE(log.find("menu 30005", build), std::string::npos) << log;
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::leave_after_mode], 0.0f);
  EXPECT_NOT_SHOWN("event close");
  EXPECT_SHOWN("menu 30001");
}

// Edit.KAR waits for a run; the editor gets iconcinp.kar, then <job>.LST. MS-DOS gives the
// console the folder of the program that iconc.def names on PATH. Comment adds to the job log.
// Edit.KAR before a run and MS-DOS hand the next event to the rotation handler.
TEST_F(IconcMode, EditorsConsoleAndComment) {
  install();
  const fs::path editor = root / "editor.sh", terminal = root / "terminal.sh";
  test_support::write_program(editor, "#!/bin/sh\necho \"$1\" >>edited.txt\n");
  test_support::write_program(terminal, "#!/bin/sh\necho \"$PATH\" >\"$1/path.txt\"\n");
  write_file(tree.paldir / "hostprogs.def",
             "editor " + editor.string() + " %f\nterminal " + terminal.string() + " %f\n");
  write_file(tree.paldir / "iconc.def", "c:\\vurnel\\bin\\iconc.exe\n");
  NEED_GL(run("menu 40005\nmenu 40060\n" + energy_run +
              "menu 40005\nmenu 40008\nmenu 40009\nmenu 40060\nmenu 40002\ndialog 122\n"
              "set 1021 \"a note\"\nok\nmenu 40001\n"));
  const auto edited = read_lines(work / "edited.txt");
  ASSERT_EQ(edited.size(), 2u) << log;
  EXPECT_EQ(fs::path(edited[0]).filename(), "iconcinp.kar");
  EXPECT_EQ(fs::path(edited[1]).filename(), "WATER.LST");
  // The console runs beside the modeller: its note may come a little later.
  test_support::wait_until([&] { return file("path.txt").find('\n') != std::string::npos; });
  const std::string path = file("path.txt");
  EXPECT_NE(path.find(":" + (root / "vurnel/bin").string()), std::string::npos) << path;
  EXPECT_NE(geo().find("\n \n a note\n"), std::string::npos) << geo();
}

namespace {

const std::string scan_run = "menu 40006\ndialog 111\nset 1054 1\nexit 2\n";

}  // namespace

// ICONV.DAT holds a ring bond (skipped) and C1-H1: the scan of C1-H1 from 0.6 of its length in
// 60 steps of 0.04 A finds the fake's lowest energy; the model keeps its geometry.
TEST_F(IconcMode, BondScanFindsTheMinimum) {
  install();
  job("RING", ring_xyz);
  write_file(work / "ICONV.DAT", "           3           4\n           1           2\n");
  before = [] { display.highlight = display.highlight2 = 1; };
  NEED_GL(run(scan_run + "idle 1000\nanswer no\nmenu 40001\n"));
  EXPECT_EQ(iconc_runs(), 61);
  const double j = std::sqrt(3.0) * 0.63;
  size_t best = 0;
  for (size_t s = 1; s < 60; ++s)
    if (morse(0.6 * j + 0.04 * (s + 1)) < morse(0.6 * j + 0.04 * (best + 1))) best = s;
  const double at = 0.6 * j + 0.04 * (best + 1);
  const std::string g = geo();
  EXPECT_NE(g.find("   ICONC RUN"), std::string::npos) << g;
  EXPECT_NE(g.find(" ATOMs       NO.s     Dist.              EV"), std::string::npos) << g;
  EXPECT_NE(g.find(textio::list_write({"  Min at step", static_cast<int>(best) + 1})),
            std::string::npos)
      << g;
  EXPECT_NE(
      g.find(textio::fmt("(2A4,1X,2I4,F9.3)", {"C1  ", "H1  ", 1, 2, static_cast<float>(at)})),
      std::string::npos)
      << g;
  EXPECT_EQ(count(g, "ICONC RUN"), 1);  // the ring bond was not scanned
  EXPECT_SHOWN("Note the Min. and Max. | Plot on System Printer");
  EXPECT_SHOWN(
      "status 9 \"" +
      textio::fmt("(A14,F7.3,A9)", {"B-Scan Min.at ", static_cast<float>(at), " see .GEO"}) + "\"");
  const float dx = srot.REC(1, 1) - srot.REC(2, 1), dy = srot.REC(1, 2) - srot.REC(2, 2),
              dz = srot.REC(1, 3) - srot.REC(2, 3);
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), j, 1e-4);
}

TEST_F(IconcMode, EscapeAbandonsTheScan) {
  install();
  job("RING", ring_xyz);
  write_file(work / "ICONV.DAT", "1 2\n");
  before = [] { display.highlight = display.highlight2 = 1; };
  NEED_GL(run(scan_run + "idle 5\nkey 27\nmenu 40001\n"));
  EXPECT_EQ(iconc_runs(), 6);  // the first run and five steps
  EXPECT_NOT_SHOWN("Note the Min.");
  EXPECT_SHOWN("event menu 40001");
}

TEST_F(IconcMode, NothingToScan) {
  install();
  job("RING", ring_xyz);
  struct Case {
    const char* name;
    int highlight;
    const char* iconv;  // nullptr: no ICONV.DAT
    const char* answer;
    const char* shown;
  };
  const Case cases[] = {
      {"no marked bond", 0, "1 2\n", "answer ok\n", "\"No Bond Stored\""},
      {"no ICONV.DAT", 1, nullptr, "answer ok\n", "\"No Bond Stored\""},
      {"ring bond and unbonded pair", 1, "3 4\n2 3\n", "", "status 9 \"B-Scan: no bond scanned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work / "ICONV.DAT");
    if (c.iconv) write_file(work / "ICONV.DAT", c.iconv);
    write_file(work / "iconc_calls.log", "");
    const int h = c.highlight;
    before = [h] { display.highlight = display.highlight2 = h; };
    NEED_GL(run(scan_run + c.answer + "menu 40001\n"));
    EXPECT_SHOWN(c.shown);
    EXPECT_NOT_SHOWN("B-Scan Min.at");
    EXPECT_EQ(iconc_runs(), 1);
  }
}

// Optimize moves atom 2 of H2 to the fake's minimum at 1.0 A; started there, the first sweep
// finds nothing better and the optimised energy is the starting one.
TEST_F(IconcMode, OptimizeReachesTheMinimum) {
  install();
  for (const double r : {1.3, 1.0}) {
    SCOPED_TRACE(r);
    job("H2", diatomic(r));
    NEED_GL(run("menu 40006\ndialog 111\nset 1055 1\nexit 2\nidle 100000\nmenu 40001\n"));
    EXPECT_SHOWN("status 9 \"Optimization Finished\"");
    const std::string g = geo();
    const size_t at = g.find(" STABILIZATION + REPULSION  optimized = ");
    ASSERT_NE(at, std::string::npos) << g;
    const double best = std::stod(g.substr(at + 41, 20));
    const float dx = srot.REC(1, 1) - srot.REC(2, 1), dy = srot.REC(1, 2) - srot.REC(2, 2),
                dz = srot.REC(1, 3) - srot.REC(2, 3);
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(d, 1.0, 0.03);
    EXPECT_NEAR(best, morse(d), 1e-4);
    if (r == 1.0) {
      EXPECT_EQ(iconc_runs(), 1 + 6);
      EXPECT_NEAR(best, -100.0, 1e-6);
    }
    write_file(work / "iconc_calls.log", "");
  }
}

// --- The modeller as a program ----------------------------------------------------------------

namespace {

struct Tree : test_support::ModellerTree {
  explicit Tree(bool installed) : ModellerTree(TAVREK_BIN) {
    add_fake_successors();
    working_folder(1, work);
    write_file(work / "WATER.XYZ", test_support::water_xyz);
    if (installed) write_file(paldir / "iconc.def", "c:\\vurnel\\bin\\iconc.exe\n");
  }
  void go(const std::string& script) { run({"WATER", "1"}, script, work); }
};

}  // namespace

TEST(IconcEntry, WithoutIconcDefUseIconcSaysSo) {
  Tree t(false);
  t.go("menu 40052\nmenu 40020\n");
  EXPECT_TRUE(t.shows("ICONC is not installed")) << t.log;
  EXPECT_FALSE(t.shows("menu 30005")) << t.log;
}

TEST(IconcEntry, PlotMoLeadsIntoTheMopacMode) {
  Tree t(true);
  t.go("menu 40052\nmenu 40003\nmenu 40001\nmenu 40020\n");
  const size_t iconc = t.log.find("menu 30005"), mopac = t.log.find("menu 30004");
  ASSERT_NE(iconc, std::string::npos) << t.log;
  ASSERT_NE(mopac, std::string::npos) << t.log;
  EXPECT_LT(iconc, mopac);
}

// The close box in the mode ends the program: the display mode reads no further command.
TEST(IconcEntry, CloseBoxEndsTheProgram) {
  Tree t(true);
  t.go("menu 40052\nclose\nmenu 40065\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_TRUE(t.shows("menu 30005")) << t.log;
  EXPECT_FALSE(t.shows("event menu 40065")) << t.log;
}
