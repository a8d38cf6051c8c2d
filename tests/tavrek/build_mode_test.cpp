// The build mode driven by scripts through the script backend: clicks on projected atoms, the
// Build Options dialog, the picking commands and the ways out, checked on the model, the job
// files and the transcript.
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/drawing.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/build/build_mode.h"
#include "tavrek/build/build_ops.h"
#include "tavrek/build/build_resources.h"
#include "tavrek/build/fragments.h"
#include "tavrek/build/geom_edit.h"
#include "tavrek/display_mode.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"
#include "tests/support/test_support.h"
#include "tests/tavrek/display_start.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

char arg0[] = "tavrek_build";
char* argv0[] = {arg0, nullptr};

using test_support::read_file;

// clang-format off
const char* ethane =
    "     8 ethane\n"
    "     1  C1     0.765000    0.000000    0.000000     1     2     3     4     5\n"
    "     2  C2    -0.765000    0.000000    0.000000     1     1     6     7     8\n"
    "     3  H1     1.150000    1.020000    0.000000     5     1\n"
    "     4  H2     1.150000   -0.510000    0.883000     5     1\n"
    "     5  H3     1.150000   -0.510000   -0.883000     5     1\n"
    "     6  H4    -1.150000   -1.020000    0.000000     5     2\n"
    "     7  H5    -1.150000    0.510000    0.883000     5     2\n"
    "     8  H6    -1.150000    0.510000   -0.883000     5     2\n";
const char* two_waters =
    "     6 waters\n"
    "     1  O1     0.000000    0.000000    0.119262     6     2     3\n"
    "     2  H1     0.000000    0.763239   -0.477047    21     1\n"
    "     3  H2     0.000000   -0.763239   -0.477047    21     1\n"
    "     4  O2     4.000000    0.000000    0.119262     6     5     6\n"
    "     5  H3     4.000000    0.763239   -0.477047    21     4\n"
    "     6  H4     4.000000   -0.763239   -0.477047    21     4\n";
const char* heavy_water =
    "     3 heavy water\n"
    "     1  O1     0.000000    0.000000    0.119262     6     2     3\n"
    "     2  D1     0.000000    0.763239   -0.477047    21     1\n"
    "     3  D2     0.000000   -0.763239   -0.477047    21     1\n";
const char* methane =
    "     5 methane\n"
    "     1  C1     0.000000    0.000000    0.000000     1     2     3     4     5\n"
    "     2  H1     0.629000    0.629000    0.629000     5     1\n"
    "     3  H2    -0.629000   -0.629000    0.629000     5     1\n"
    "     4  H3    -0.629000    0.629000   -0.629000     5     1\n"
    "     5  H4     0.629000   -0.629000   -0.629000     5     1\n";
// clang-format on

float distance(int a, int b) {
  float s = 0.0f;
  for (int c = 1; c <= 3; ++c) s += std::pow(srot.REC(a, c) - srot.REC(b, c), 2.0f);
  return std::sqrt(s);
}

float radius(const char* symbol) {
  Label l = make_label(symbol);
  float r = 0.0f;
  arad(l, r, 0);
  return r;
}

int atoms_with_symbol(const char* symbol) {
  int n = 0;
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (label_symbol(srot.LABEL[i]) == label_symbol(make_label(symbol))) ++n;
  return n;
}

bool symmetric_neighbours() {
  for (int i = 1; i <= srot.NATOMS; ++i)
    for (int s = 1; s <= sdevic.CONN(i, conn_col::count); ++s) {
      const int j = neighbour(i, s);
      if (j < 1 || j > srot.NATOMS) return false;
      bool back = false;
      for (int t = 1; t <= sdevic.CONN(j, conn_col::count); ++t) back |= neighbour(j, t) == i;
      if (!back) return false;
    }
  return true;
}

// Neighbour counts of the atoms of a job structure file, in atom order.
std::vector<int> neighbour_counts(const std::string& xyz) {
  std::istringstream in(xyz);
  std::string line;
  std::getline(in, line);
  std::vector<int> counts;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string field;
    int n = 0;
    while (fields >> field) ++n;
    counts.push_back(n - 6);  // serial, label, x, y, z and the type come first
  }
  return counts;
}

class BuildMode : public testing::Test {
protected:
  test_support::SuiteTree tree;
  const fs::path root = tree.root;
  std::string log;
  bool no_gl = false;

  void SetUp() override {
    fs::create_directories(root / "tavrek");
    fs::copy(fs::path(SOURCE_ROOT) / "data/suite/tavrek/library", root / "tavrek/library",
             fs::copy_options::recursive);
    register_build_resources();
    kit::add_menu(display_menu, {kit::item(40003, "&Build")});
    kit::add_toolbar(display_toolbar, {kit::tool(40003, "Build")});
    ccpr_start_values();
    ccpr[ccpr_word::drive_code] = 'c';
    ccpr[ccpr_word::rot_step] = 15.0f;
    ccpr[ccpr_word::user_level] = 1.0f;
    workspace.marked_bond_count = 0;
    set_message_hook([](const std::string& text, MsgIcon) {
      kit::the().message(kit::Icon::Warning, kit::Buttons::Ok, text, " ");
    });
    set_status_hook([](int part, const std::string& text) { kit::the().status(part, text); });
  }
  void TearDown() override {
    set_message_hook({});
    set_status_hook({});
    close_job_log();
  }

  void job(const std::string& name, const std::string& xyz = {}) {
    set_job_name(name);
    if (!xyz.empty()) std::ofstream(root / "work" / (name + ".XYZ")) << xyz;
  }

  // A kit on the script with the window drawn as the display mode leaves it before the build
  // mode: the job read, refreshed and projected. False when there is no OpenGL.
  bool start(const std::string& script) {
    std::ofstream(root / "script.txt") << script;
    kit::init_script(1, argv0, (root / "script.txt").string(), (root / "log.txt").string());
    kit::Kit& k = kit::the();
    k.open_window(800, 600, "build");
    k.status_parts(std::vector<int>(10, 1000));
    if (!k.gl_bind(kit::main_window)) return false;
    rot.axis = 0;
    rot.zoom = 1.0f;
    start_drawing();
    open_job_log(true);
    ofile();
    update();
    return true;
  }

  // Window positions of the atoms of the current job as the build mode will see them.
  std::vector<std::pair<float, float>> positions() {
    std::vector<std::pair<float, float>> p(1);
    if (!start("")) return {};
    for (int i = 1; i <= srot.NATOMS; ++i) p.emplace_back(screen.SX[i], screen.SY[i]);
    close_job_log();
    return p;
  }
  // A press of the left button on the atom (the release reaches no one while no drag runs).
  static std::string click(const std::pair<float, float>& p) {
    return "down 1 " + std::to_string(p.first) + " " + std::to_string(p.second) + "\n";
  }

  // Runs the build mode on the script; false when there is no OpenGL.
  bool run(const std::string& script) {
    if (!start(script)) return false;
    kit::Kit& k = kit::the();
    k.install_menu(build_menu);
    k.install_toolbar(build_toolbar);
    build_mode();
    close_job_log();
    log = read_file(root / "log.txt");
    return true;
  }
  bool shows(const std::string& line) const { return log.find(line) != std::string::npos; }
  std::string file(const char* name) const { return read_file(root / "work" / name); }
};

#define EXPECT_SHOWN(text) EXPECT_TRUE(shows(text)) << log
#define EXPECT_NOT_SHOWN(text) EXPECT_FALSE(shows(text)) << log
#define NEED_GL(ok)                                                                                \
  if (!(ok)) GTEST_SKIP() << "no EGL on this machine"

// Ethanol in three clicks: the first atoms of an empty model, a carbon on a hydrogen of
// methane, a hydroxyl on a hydrogen of the new carbon.
TEST_F(BuildMode, BuildsEthanolFromAnEmptyModelByClicks) {
  job("ethanol");
  // Expose is served, the first click opens the dialog for the first atoms.
  NEED_GL(run("expose\ndown 1 0.5 0.5\nset 1021 c\nset 1048 1\npush 1\nclose\n"));
  EXPECT_SHOWN("status 9 \"Click Screen\"");
  EXPECT_SHOWN("dialog 102 shown semi-modeless \"Build Options\"");
  EXPECT_EQ(srot.NATOMS, 5);
  EXPECT_EQ(atoms_with_symbol("C"), 1);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::built], 1.0f);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::leave_after_mode], 1.0f);  // left by the close box
  EXPECT_TRUE(fs::exists(root / "vurnel/PALDIR/icons/build_06.png"));

  auto p = positions();
  ASSERT_EQ(p.size(), 6u);
  NEED_GL(run(click(p[2]) + "set 1048 1\npush 1\nkey R\n"));
  EXPECT_SHOWN("Selected\"");
  EXPECT_EQ(srot.NATOMS, 8);
  EXPECT_EQ(atoms_with_symbol("C"), 2);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::leave_after_mode], 0.0f);  // left by R

  // A hydrogen of the new carbon (the atoms appended last).
  p = positions();
  ASSERT_EQ(p.size(), 9u);
  NEED_GL(run(click(p[8]) + "set 1021 O\nset 1053 1\npush 1\nmenu 40056\n"));
  ASSERT_EQ(srot.NATOMS, 9);
  EXPECT_EQ(atoms_with_symbol("C"), 2);
  EXPECT_EQ(atoms_with_symbol("O"), 1);
  EXPECT_EQ(atoms_with_symbol("H"), 6);
  EXPECT_TRUE(symmetric_neighbours());
  int o = 0;
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (label_symbol(srot.LABEL[i])[0] == 'O') o = i;
  ASSERT_EQ(sdevic.CONN(o, conn_col::count), 2);
  const int c = neighbour(o, 1), h = neighbour(o, 2);
  EXPECT_EQ(label_symbol(srot.LABEL[c])[0], 'C');
  EXPECT_NEAR(distance(o, c), radius("C") + radius("O"), 0.05f);
  EXPECT_EQ(sdevic.CONN(h, conn_col::type), 21);  // hydroxyl hydrogen
  EXPECT_SHOWN("menu 30001");
  EXPECT_SHOWN("toolbar 30101");
  // The job structure file holds what was built.
  EXPECT_EQ(file("ethanol.XYZ").substr(0, 6), "     9");
}

// Every way out of the mode, and what the close-box word tells the caller.
TEST_F(BuildMode, WaysOutSetTheCloseBoxWord) {
  struct Case {
    const char* script;
    float word;
  };
  const Case cases[] = {
      {"close\n", 1.0f},
      {"key r\n", 0.0f},
      {"menu 40056\n", 0.0f},
      {"down 3 0.02 0.02\n", 0.0f},  // the right button at the loop head
  };
  job("water", read_file(fs::path(SOURCE_ROOT) / "data/samples/water.xyz"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ccpr[ccpr_word::leave_after_mode] = 1.0f - c.word;
    NEED_GL(run(std::string(c.script) + "menu 40049\n"));  // the script goes on after the mode
    EXPECT_FLOAT_EQ(ccpr[ccpr_word::leave_after_mode], c.word);
    EXPECT_NOT_SHOWN("Geometry");
    EXPECT_SHOWN("menu 30001\ntoolbar 30101\nstatus 9 \" \"");
  }
}

// The nine library groups chosen on an empty model through their radio buttons: each becomes
// the whole model, its marker hydrogen kept.
TEST_F(BuildMode, EveryLibraryGroupStartsAnEmptyModel) {
  for (int choice = first_fragment_choice; choice <= last_choice; ++choice) {
    SCOPED_TRACE(choice);
    std::string rel(fragment_relative_path(choice - first_fragment_choice + 1));
    for (char& ch : rel)
      if (ch == '\\') ch = '/';
    std::istringstream head(read_file(root / ("tavrek/library" + rel)));
    int atoms = 0;
    head >> atoms;
    ASSERT_GT(atoms, 1) << rel;
    job("group" + std::to_string(choice));
    NEED_GL(
        run("down 1 0.5 0.5\nset " + std::to_string(build_radio(choice)) + " 1\npush 1\nclose\n"));
    EXPECT_EQ(srot.NATOMS, atoms) << rel;
    EXPECT_TRUE(is_hydrogen(srot.LABEL[srot.NATOMS])) << rel;
    EXPECT_TRUE(symmetric_neighbours()) << rel;
  }
}

// The picking commands on small models; neighbour lists stay symmetric after each.
TEST_F(BuildMode, PickingCommandsChangeTheModel) {
  using Positions = std::vector<std::pair<float, float>>;
  struct Case {
    const char* name;
    const char* xyz;
    std::function<std::string(const Positions&)> script;
    int atoms;
    std::function<void()> check;
  };
  const Case cases[] = {
      // A click on the carbon is passed over; one hydrogen goes.
      {"Rm.H", methane,
       [](const Positions& p) { return "menu 40005\n" + click(p[1]) + click(p[3]); }, 4,
       [] { EXPECT_EQ(sdevic.CONN(1, conn_col::count), 3); }},
      // Both ends capped, rC + 0.32 from their carbons.
      {"Del.Bond", ethane,
       [](const Positions& p) { return "menu 40042\n" + click(p[1]) + click(p[2]); }, 10,
       [] {
         EXPECT_NEAR(distance(1, 9), radius("C") + 0.32f, 1e-4f);
         EXPECT_NEAR(distance(2, 10), radius("C") + 0.32f, 1e-4f);
       }},
      // The second hydrogen of the same oxygen is passed over; the third joins the waters.
      {"Mk.Bond", two_waters,
       [](const Positions& p) { return "menu 40040\n" + click(p[2]) + click(p[3]) + click(p[5]); },
       4,
       [] {
         EXPECT_EQ(atoms_with_symbol("O"), 2);
         EXPECT_NEAR(distance(1, 3), 2.0f * radius("O"), 1e-3f);
       }},
      // A connection for display: on the model, never in the job file; then all of them
      // removed again.
      {"Mk.Conn", two_waters,
       [](const Positions& p) { return "menu 40024\n" + click(p[1]) + click(p[4]); }, 6,
       [this] {
         EXPECT_EQ(workspace.marked_bond_count, 1);
         EXPECT_EQ(sdevic.CONN(1, conn_col::count), 3);
         EXPECT_EQ(neighbour_counts(file("cmd.XYZ")), (std::vector<int>{2, 1, 1, 2, 1, 1}));
       }},
      {"Rm.CONN", two_waters,
       [](const Positions& p) {
         return "menu 40024\n" + click(p[1]) + click(p[4]) + "menu 40025\n";
       },
       6,
       [] {
         EXPECT_EQ(workspace.marked_bond_count, 0);
         EXPECT_EQ(sdevic.CONN(1, conn_col::count), 2);
         EXPECT_EQ(sdevic.CONN(4, conn_col::count), 2);
       }},
      {"D2H", heavy_water, [](const Positions&) { return std::string("menu 40077\n"); }, 3,
       [] {
         EXPECT_EQ(atoms_with_symbol("D"), 0);
         EXPECT_EQ(srot.LABEL[2], make_label("H1"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ccpr[ccpr_word::built] = 0.0f;
    workspace.marked_bond_count = 0;
    job("cmd", c.xyz);
    const Positions p = positions();
    NEED_GL(!p.empty());
    NEED_GL(run(c.script(p) + "close\n"));
    EXPECT_EQ(srot.NATOMS, c.atoms) << log;
    EXPECT_TRUE(symmetric_neighbours());
    c.check();
    const bool changed = c.atoms != static_cast<int>(p.size()) - 1 || c.name[0] == 'D';
    if (changed) {
      EXPECT_FLOAT_EQ(ccpr[ccpr_word::built], 1.0f);
    }
  }
}

// A molecule merged by Add.Mol (served even in an empty model) keeps the mode; one loaded
// through the Build Options dialog leaves it.
TEST_F(BuildMode, MoleculesFromFilesByAddMolAndByTheDialog) {
  const std::string methanol = (root / "tavrek/library/alcohols/methanol.xyz").string();
  job("merged");
  NEED_GL(run("menu 40022\nfile " + methanol + "\nmenu 40022\nfile cancel\nclose\n"));
  EXPECT_EQ(srot.NATOMS, 6);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::built], 1.0f);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::leave_after_mode], 1.0f);  // still in the mode at the close

  ccpr[ccpr_word::built] = 0.0f;
  ccpr[ccpr_word::leave_after_mode] = 1.0f;
  job("loaded");
  NEED_GL(run("down 1 0.5 0.5\nset 1031 1\npush 1\nfile " + methanol + "\nmenu 40049\n"));
  EXPECT_EQ(srot.NATOMS, 6);
  EXPECT_EQ(file("loaded.XYZ").substr(0, 6), "     6");
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::built], 1.0f);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::leave_after_mode], 0.0f);
  EXPECT_NOT_SHOWN("Geometry");  // the mode was left at once
}

// Inside the deleting command a redraw of the window and the close box pick nothing, though
// the cursor rests on a carbon; the close box ends the command, a second one the mode.
TEST_F(BuildMode, RedrawsAndTheCloseBoxDeleteNothing) {
  job("ethane", ethane);
  auto p = positions();
  NEED_GL(!p.empty());
  NEED_GL(run(click(p[1]) + "menu 40007\nexpose\nresize 640 480\nclose\nclose\n"));
  EXPECT_EQ(srot.NATOMS, 8);
  EXPECT_SHOWN("item 40063 disabled");
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::leave_after_mode], 1.0f);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::built], 0.0f);
}

// A press beside the atoms turns the drawing while the pointer moves, until the release.
TEST_F(BuildMode, DragBesideTheAtomsTurnsTheView) {
  job("ethane", ethane);
  auto p = positions();
  NEED_GL(!p.empty());
  NEED_GL(run("down 1 0.02 0.5\nmove 0.1 0.5\nmove 0.2 0.5\nup 1 0.2 0.5\nclose\n"));
  EXPECT_SHOWN("event up 1 0.2 0.5");
  EXPECT_SHOWN("status 10 \"Rotating\"");
  EXPECT_GT(std::fabs(drawing.z[1]), 0.02f);  // C1 lay in the plane z = 0 of the drawing
  EXPECT_EQ(rotating, 0);
}

// The ring-centroid ring on a metal hydrogen, and Rm.CENT taking its centroid away again.
TEST_F(BuildMode, CpRingOnAMetalAndItsCentroidRemoved) {
  job("feh", "     2 feh\n"
             "     1  Fe1    0.000000    0.000000    0.000000     0     2\n"
             "     2  H1     1.500000    0.000000    0.000000     5     1\n");
  auto p = positions();
  NEED_GL(!p.empty());
  NEED_GL(run(click(p[2]) + "set 1077 1\npush 1\nclose\n"));
  ASSERT_EQ(srot.NATOMS, 12);
  EXPECT_EQ(srot.LABEL[2], make_label("Cn"));
  EXPECT_EQ(sdevic.CONN(2, conn_col::type), 240);
  EXPECT_EQ(atoms_with_symbol("C"), 5);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::build_choice], 6.0f);  // the next dialog presets tetrahedral
  EXPECT_TRUE(symmetric_neighbours());

  NEED_GL(run("menu 40008\nclose\n"));
  EXPECT_EQ(srot.NATOMS, 11);
  for (int i = 1; i <= srot.NATOMS; ++i) EXPECT_NE(sdevic.CONN(i, conn_col::type), 240);
  EXPECT_EQ(sdevic.CONN(1, conn_col::count), 0);
  EXPECT_TRUE(symmetric_neighbours());
}

// Purge of the scratch job asks nothing and leaves an empty model and the default key file.
TEST_F(BuildMode, PurgeOfTheScratchJob) {
  job("ptest", ethane);
  std::ofstream(root / "work/ptest.KEY") << "parameters c:\\tovb\\mm3\nrestrain-distance 1 2\n";
  NEED_GL(run("menu 40015\nclose\n"));
  EXPECT_NOT_SHOWN("message");
  EXPECT_EQ(srot.NATOMS, 0);
  EXPECT_FALSE(fs::exists(root / "work/ptest.XYZ"));
  EXPECT_EQ(file("ptest.KEY").find("restrain"), std::string::npos);
  EXPECT_SHOWN(
      "status 4 \"   0\"\nstatus 6 \"   0\"\nstatus 2 \"ptest\"\nstatus 10 \"Build Idle\"\n"
      "status 9 \"Click Screen\"");
}

TEST_F(BuildMode, ClickOnACarbonSelectsItWithoutADialog) {
  job("ethane", ethane);
  auto p = positions();
  NEED_GL(!p.empty());
  NEED_GL(run(click(p[1]) + "close\n"));
  EXPECT_SHOWN("status 9 \"C1 Selected\"");
  EXPECT_NOT_SHOWN("dialog 102");
  EXPECT_EQ(srot.NATOMS, 8);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::built], 0.0f);
}

TEST_F(BuildMode, CancelAndReturnToDisplayLeaveTheModelAlone) {
  job("ethane", ethane);
  auto p = positions();
  NEED_GL(!p.empty());
  // Cancel; then OK with "Return to Display Mode" leaves the mode at once.
  NEED_GL(run(click(p[3]) + "push 2\n" + click(p[3]) + "set 1016 1\npush 1\n"));
  EXPECT_EQ(srot.NATOMS, 8);
  EXPECT_EQ(file("ethane.XYZ").substr(0, 6), "     8");
  EXPECT_SHOWN("menu 30001");
}

// A library group on a hydrogen: the group's marker hydrogen and the clicked one go, the new
// bond is the sum of the covalent radii.
TEST_F(BuildMode, PhenylFromTheLibraryOnAHydrogen) {
  job("ethane", ethane);
  auto p = positions();
  NEED_GL(!p.empty());
  NEED_GL(run(click(p[3]) + "set 1075 1\npush 1\nclose\n"));
  EXPECT_EQ(srot.NATOMS, 8 - 1 + 12 - 1);
  EXPECT_EQ(atoms_with_symbol("C"), 8);
  EXPECT_TRUE(symmetric_neighbours());
  int ring_carbon = 0;
  for (int s = 1; s <= sdevic.CONN(1, conn_col::count); ++s)
    if (neighbour(1, s) > 2 && label_symbol(srot.LABEL[neighbour(1, s)])[0] == 'C')
      ring_carbon = neighbour(1, s);
  ASSERT_GT(ring_carbon, 0);
  EXPECT_NEAR(distance(1, ring_carbon), 2.0f * radius("C"), 0.01f);
}

TEST_F(BuildMode, GeomMeasuresDistanceAndAngleIntoTheJobLog) {
  job("water", read_file(fs::path(SOURCE_ROOT) / "data/samples/water.xyz"));
  auto p = positions();
  NEED_GL(!p.empty());
  // The angle H-O-H of the sample's coordinates.
  const double oh = std::atan2(0.763239, 0.119262 + 0.477047);
  char angle[16];
  std::snprintf(angle, sizeof angle, "%9.3f", 2.0 * oh * 180.0 / M_PI);
  // Purge chosen while Geom runs is a pick (here of nothing), and Geom goes on; Stop Geom. ends
  // it.
  NEED_GL(run("menu 40049\ndown 1 0.02 0.02\nmenu 40015\n" + click(p[2]) + click(p[1]) +
              click(p[3]) + "menu 40017\nclose\n"));
  EXPECT_SHOWN("status 10 \"Geom.\"");
  EXPECT_SHOWN("item 40017 enabled");
  EXPECT_SHOWN(std::string("status 9 \" H1   O1   H2   ") + angle + "\"");
  const std::string geo = file("water.GEO");
  EXPECT_NE(geo.find("Distance Calculation"), std::string::npos) << geo;
  EXPECT_NE(geo.find("Angle Calculation"), std::string::npos) << geo;
  EXPECT_NE(geo.find("O1   H1 "), std::string::npos) << geo;  // the bond-length line
  EXPECT_EQ(srot.NATOMS, 3);                                  // nothing purged
  EXPECT_NOT_SHOWN("message");
}

// The turning of a bond: the first turn at the fourth pick, +step for the key 261, -step for
// any other key, so these events leave the dihedral one step from where it was; an expose only
// redraws.
TEST_F(BuildMode, BondRotateTurnsTheFarSideStepByStep) {
  job("ethane", ethane);
  auto p = positions();
  NEED_GL(!p.empty());
  const float before = dihedral_of(3, 1, 2, 6);
  NEED_GL(run("menu 40041\n" + click(p[3]) + click(p[1]) + click(p[2]) + click(p[6]) +
              "key 261\nexpose\nkey 65\nmenu 40043\nclose\n"));
  EXPECT_SHOWN("item 40043 enabled");
  float turned = dihedral_of(3, 1, 2, 6) - before;
  turned = std::remainder(turned, 360.0f);
  EXPECT_NEAR(std::fabs(turned), 15.0f, 0.05f);
  EXPECT_NEAR(distance(2, 6), std::sqrt(1.02f * 1.02f + 0.385f * 0.385f), 1e-4f);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::built], 1.0f);
  EXPECT_EQ(display.marked_count, 0);
}

TEST_F(BuildMode, MarkBondWritesItsFilesInPickingOrder) {
  job("ethane", ethane);
  auto p = positions();
  NEED_GL(!p.empty());
  NEED_GL(run("menu 40026\ndialog 124\nset 1051 1\nok\n" + click(p[2]) + click(p[1]) + "close\n"));
  std::istringstream a(file("ICONA.DAT")), v(file("ICONV.DAT"));
  int a1 = 0, v1 = 0, v2 = 0;
  a >> a1;
  v >> v1 >> v2;
  EXPECT_EQ(a1, 2);
  EXPECT_EQ(v1, 2);
  EXPECT_EQ(v2, 1);
  EXPECT_TRUE(fs::exists(root / "work/IDHED.DAT"));
  EXPECT_EQ(file("IDHED.DAT").find_first_not_of(" \n"), std::string::npos);
  EXPECT_EQ(display.bond_a[1], 1);
  EXPECT_EQ(display.bond_b[1], 2);
  EXPECT_EQ(display.highlight, 1);
}

// A marking left before it is complete leaves no marking files behind.
TEST_F(BuildMode, DihedralMarkingLeftByEscapeLeavesNoFiles) {
  job("ethane", ethane);
  std::ofstream(root / "work/IDHED.DAT") << " 1 2 3 4\n";
  auto p = positions();
  NEED_GL(!p.empty());
  NEED_GL(run("menu 40026\ndialog 124\nset 1052 1\nok\n" + click(p[3]) + click(p[1]) +
              "key 27\nclose\n"));
  EXPECT_FALSE(fs::exists(root / "work/ICONV.DAT"));
  EXPECT_FALSE(fs::exists(root / "work/IDHED.DAT"));
}

TEST_F(BuildMode, DelMolDeletesThePickedMolecule) {
  job("waters", two_waters);
  auto p = positions();
  NEED_GL(!p.empty());
  // The right button is a pick here, not a way out.
  NEED_GL(run("menu 40044\ndown 3 0.01 0.99\n" + click(p[5]) + "close\n"));
  EXPECT_EQ(srot.NATOMS, 3);
  EXPECT_EQ(file("waters.XYZ").substr(0, 6), "     3");
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::built], 1.0f);
  for (int i = 1; i <= 3; ++i) EXPECT_LT(srot.REC(i, 1), 1.0f);  // the first water stays
}

// Deleting the last atom asks before the key file, which may hold the user's own lines, is
// reset to its two default lines.
TEST_F(BuildMode, DeletingTheLastAtomAsksBeforeResettingTheKeyFile) {
  struct Case {
    const char* answer;
    bool reset;
  };
  for (const Case& c : {Case{"no", false}, Case{"yes", true}}) {
    SCOPED_TRACE(c.answer);
    job("methane", methane);
    std::ofstream(root / "work/methane.KEY") << "parameters c:\\tovb\\mm3\nrestrain-distance 1 2\n";
    auto p = positions();
    NEED_GL(!p.empty());
    NEED_GL(run("menu 40007\n" + click(p[2]) + click(p[1]) + "answer " + c.answer + "\nclose\n"));
    EXPECT_EQ(srot.NATOMS, 0);
    EXPECT_SHOWN("item 40063 enabled");
    EXPECT_SHOWN("The model has no atoms left");
    const std::string key = file("methane.KEY");
    EXPECT_EQ(key.find("restrain-distance") == std::string::npos, c.reset) << key;
    EXPECT_NOT_SHOWN("dialog 102");  // the close box comes before the empty-model dialog
    close_job_log();
    fs::remove(root / "work/methane.GEO");
  }
}

// A connection made by Mk.Conn between the carbons of two methanes is shown while the program
// runs but never saved: whichever way the program ends, each carbon of the job keeps its four
// hydrogens, and the bond list handed to the viewer does not hold the pair.
TEST_F(BuildMode, DisplayOnlyConnectionNeverReachesTheJob) {
  const char* methanes =
      "    10 methanes\n"
      "     1  C1     0.000000    0.000000    0.000000     1     2     3     4     5\n"
      "     2  H1     0.629000    0.629000    0.629000     5     1\n"
      "     3  H2    -0.629000   -0.629000    0.629000     5     1\n"
      "     4  H3    -0.629000    0.629000   -0.629000     5     1\n"
      "     5  H4     0.629000   -0.629000   -0.629000     5     1\n"
      "     6  C2     5.000000    0.000000    0.000000     1     7     8     9    10\n"
      "     7  H5     5.629000    0.629000    0.629000     5     6\n"
      "     8  H6     4.371000   -0.629000    0.629000     5     6\n"
      "     9  H7     4.371000    0.629000   -0.629000     5     6\n"
      "    10  H8     5.629000   -0.629000   -0.629000     5     6\n";
  job("methanes", methanes);
  const auto p = positions();
  NEED_GL(p.size() == 11);
  struct Case {
    const char* way_out;
    const char* bond_list;  // <job>.BGL, or null when none is written
  };
  const std::string bgl = "           1           2\n           1           3\n"
                          "           1           4\n           1           5\n"
                          "           6           7\n           6           8\n"
                          "           6           9\n           6          10\n";
  const Case cases[] = {
      {"menu 40020\n", nullptr}, {"close\n", bgl.c_str()}, {"menu 40065\n", bgl.c_str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way_out);
    test_support::ModellerTree t(TAVREK_BIN);
    t.add_fake_successors();
    test_support::write_file(t.work / "methanes.XYZ", methanes);
    t.working_folder(1, t.work);
    t.run({"methanes", "1"},
          "menu 40003\nmenu 40024\n" + click(p[1]) + click(p[6]) + "menu 40056\n" + c.way_out,
          t.scratch);
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_TRUE(t.shows("status 9 \"C2 2\"\nstatus 4 \"  10\"\nstatus 6 \"   9\"")) << t.log;
    EXPECT_EQ(neighbour_counts(read_file(t.work / "methanes.XYZ")),
              (std::vector<int>{4, 1, 1, 1, 1, 4, 1, 1, 1, 1}));
    if (c.bond_list)
      EXPECT_EQ(read_file(t.work / "methanes.BGL"), c.bond_list);
    else
      EXPECT_FALSE(fs::exists(t.work / "methanes.BGL"));
  }
}

TEST_F(BuildMode, TotalChargePurgeQuestionAndHelp) {
  job("water", read_file(fs::path(SOURCE_ROOT) / "data/samples/water.xyz"));
  ccpr[ccpr_word::user_level] = 2.0f;
  std::ofstream(root / "vurnel/PALDIR/hostprogs.def") << "html_viewer /bin/true %f\n";
  // Purge answered No keeps everything; the Total Charge dialog stores its value.
  NEED_GL(run("menu 40082\ndialog 123\nset 1101 -2\nok\nmenu 40015\nanswer no\nmenu 40006\n"
              "close\n"));
  EXPECT_SHOWN("run \"/bin/true\" \"" + (root / "vurnel/help/tavrek.html").string() + "\"");
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::total_charge], -2.0f);
  EXPECT_SHOWN("Do you really want to purge all files | for the water job");
  EXPECT_EQ(srot.NATOMS, 3);
  EXPECT_TRUE(fs::exists(root / "work/water.XYZ"));
}

}  // namespace
