// The display mode's entries into other modes, with stand-in modes that leave requests in ccpr
// as the real ones do: a MOPAC plot request and the close box of a mode end the display mode
// through exit path A, and the ICONC plot request leads into the MOPAC mode.
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/display_mode.h"
#include "tavrek/scene.h"
#include "tests/support/test_support.h"
#include "tests/tavrek/display_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

char arg0[] = "tavrek_dispatch";
char* argv0[] = {arg0, nullptr};

class Dispatch : public testing::Test {
protected:
  test_support::SuiteTree tree;
  const fs::path root = tree.root;
  std::vector<std::string> entered;

  void TearDown() override {
    mode_entries = ModeEntries();
    ccpr_start_values();
  }

  // Runs the display mode on the water job with the script; false when there is no OpenGL.
  bool run(const std::string& script, const std::string& xyz = {}) {
    if (xyz.empty())
      fs::copy_file(fs::path(SOURCE_ROOT) / "data/samples/water.xyz", root / "work/water.XYZ");
    else
      std::ofstream(root / "work/water.XYZ") << xyz;
    std::ofstream(root / "script.txt") << script;
    kit::init_script(1, argv0, (root / "script.txt").string(), (root / "log.txt").string());
    kit::Kit& k = kit::the();
    k.open_window(800, 600, "dispatch");
    if (!k.gl_bind(kit::main_window)) return false;
    start_display();
    frames_drawn = FramesDrawn();
    set_job_name("water");
    EXPECT_EQ(ofile(), 1);
    srot.cont = 10;
    float x = 12, y = 10;
    char drive = 'c';
    std::string folder = (root / "work").string();
    display_mode(x, y, 6001060, drive, folder, '1');
    return true;
  }
  bool has(const char* name) const { return fs::exists(root / "work" / name); }
};

TEST_F(Dispatch, MopacPlotRequestEndsThroughExitPathA) {
  mode_entries.mopac = [this] {
    entered.push_back("mopac");
    EXPECT_FLOAT_EQ(ccpr[ccpr_word::plot_orbital], 0.0f);  // no orbital chosen yet
    ccpr[ccpr_word::plot_orbital] = 7.0f;
    ccpr[ccpr_word::to_vixo_plot] = 1.0f;
  };
  if (!run("key m\n")) GTEST_SKIP() << "no EGL";
  EXPECT_EQ(entered, std::vector<std::string>{"mopac"});
  EXPECT_EQ(srot.cont, 0);
  EXPECT_TRUE(has("water.BGL"));  // exit path A writes the bond list file
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::bgl_written], 1.0f);
}

TEST_F(Dispatch, IconcPlotRequestEntersTheMopacModeOnce) {
  mode_entries.iconc = [this] {
    entered.push_back("iconc");
    ccpr[ccpr_word::iconc_plot] = 1.0f;
  };
  mode_entries.mopac = [this] { entered.push_back("mopac"); };
  if (!run("key I\nkey I\nmenu 40020\n")) GTEST_SKIP() << "no EGL";
  // The second ICONC pass sets the request again and so enters the MOPAC mode again; a request
  // carried out is cleared, so nothing else leads there.
  EXPECT_EQ(entered, (std::vector<std::string>{"iconc", "mopac", "iconc", "mopac"}));
  EXPECT_FALSE(has("water.BGL"));  // Exit writes no bond list file
}

// The H-H pair is connected only for display (a marked bond of the build mode): the job file
// does not hold it, and the read of the job puts it on the model. The Tinker entry drops it
// itself once Tinker is found, so a missing Tinker changes nothing; the close box drops it
// before the bond list file is written.
TEST_F(Dispatch, CloseBoxOfAModeEndsTheProgramWithoutMarkedBonds) {
  mode_entries.tinker = [this] {
    entered.push_back("tinker");
    EXPECT_EQ(sdevic.CONN(2, conn_col::count), 2);
    EXPECT_EQ(sdevic.CONN(3, conn_col::count), 2);
    ccpr[ccpr_word::leave_after_mode] = 1.0f;  // the mode was closed with the close box
  };
  workspace.marked_bond_count = 1;
  marked_bonds.pair(1, 1) = 2;
  marked_bonds.pair(1, 2) = 3;
  const bool drawn = run("key t\n");
  workspace.marked_bond_count = 0;
  if (!drawn) GTEST_SKIP() << "no EGL";
  EXPECT_EQ(entered, std::vector<std::string>{"tinker"});
  EXPECT_EQ(srot.cont, 0);
  EXPECT_TRUE(has("water.BGL"));
  EXPECT_EQ(test_support::read_file(root / "work/water.BGL"),
            "           1           2\n           1           3\n");
}

// Entering the display mode and an expose each refresh the job and show one frame, and the
// close box one more; a frame drawn just before a refresh would be drawn over at once.
TEST_F(Dispatch, StartAndExposeShowOneFrameEach) {
  if (!run("expose\nexpose\nclose\n")) GTEST_SKIP() << "no EGL";
  EXPECT_EQ(srot.cont, 0);
  EXPECT_EQ(frames_drawn.count, 4);
  EXPECT_GT(frames_drawn.first_ns, 0);
}

}  // namespace
