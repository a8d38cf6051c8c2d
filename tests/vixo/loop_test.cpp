// The viewer's loop on scripts of events: zoom limits, the rotation step items, continuous
// rotation with pauses, keys in the morphology mode, frozen rotation and the status texts.
#include "tests/vixo/gl_fixture.h"
#include "vixo/events.h"

namespace {

using namespace vixo;

const char* const two_atoms = "TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
                              "C1    1     1.0000   0.0000   0.0000 11.0   0.037\n"
                              "C2    1    -1.0000   0.0000   0.0000 11.0   0.037\nHKLF 4\n";

class ViewerLoop : public ViewerGl {
protected:
  void run(const std::string& script) {
    files.agl(two_atoms);
    START_GL(script);
    read_structure(vview.reader_scale);
    draw_scene();
    viewer_loop();
    finish();
  }
  bool shown(const std::string& line) const { return transcript().find(line) != std::string::npos; }
};

std::string repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

TEST_F(ViewerLoop, ZoomStopsAtItsLimits) {
  run(repeat("menu 40006\n", 70));
  EXPECT_FLOAT_EQ(vview.zoom, 3.8f);
}

TEST_F(ViewerLoop, ZoomOutStopsAndResets) {
  run(repeat("menu 40007\n", 30));
  EXPECT_FLOAT_EQ(vview.zoom, 0.2f);
}

TEST_F(ViewerLoop, ThreeDegreeItemTurnsByTwoDegrees) {
  run("menu 40004\nkey 259\n");  // Down: one step about z, sign +1
  const float angle = std::atan2(vmodel.y[1], vmodel.x[1]) * 57.29578f;
  EXPECT_NEAR(angle, 2.0f, 1e-3f);
}

TEST_F(ViewerLoop, AtomSizeStepsWithTheRotationStepAndStaysInRange) {
  run("menu 40005\nmenu 40013\n" + repeat("menu 40013\n", 12));
  EXPECT_FLOAT_EQ(vview.atom_size, 1.0f);
  EXPECT_TRUE(shown("status 5 \"Asize 2.20\"")) << transcript();
}

// The waits of a spin, in order, for keys given one a frame (an idle peek between them) or
// queued together: each frame takes every queued key, and Esc ends the spin without the wait of
// the keys before it. A key after Esc is left to the viewer: Up turns the model about z.
TEST_F(ViewerLoop, ContinuousRotationPausesByTheKeysOfEachFrame) {
  const struct {
    const char* keys;
    const char* waits;
    int axis_after;
  } cases[] = {
      {"key 258\nidle 1\nkey 258\nidle 1\nkey 258\nidle 1\nkey 27\n", "10 20 30 ", 0},
      {"key 258\nkey 258\nkey 258\nidle 1\nkey 27\n", "30 ", 0},
      {"key 258\nkey 258\nidle 1\nkey 259\nidle 1\nkey 27\n", "20 10 ", 0},
      {"key 259\nkey 259\nidle 1\nkey 258\nidle 1\nkey 27\n", "", 0},
      {"key 258\nkey 258\nkey 258\nkey 27\n", "", 0},
      {"key 258\nidle 1\nkey 258\nkey 258\nkey 27\nkey 258\n", "10 ", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    run(std::string("menu 40011\n") + c.keys);
    const std::string t = transcript();
    std::string waits;
    for (size_t at = t.find("\nwait "); at != std::string::npos; at = t.find("\nwait ", at + 1))
      waits += t.substr(at + 6, t.find('\n', at + 1) - at - 6) + " ";
    EXPECT_EQ(waits, c.waits) << t;
    const size_t spin = t.find("status 1 \"Press Esc to stop\"");
    ASSERT_NE(spin, std::string::npos) << t;
    EXPECT_NE(t.find("status 1 \"job\"", spin), std::string::npos) << t;  // it ended
    EXPECT_EQ(vview.axis, c.axis_after) << t;
  }
}

TEST_F(ViewerLoop, ContinuousRotationStartsWithoutPauses) {
  // R_Z after a spin slowed by Up: the Esc right after it waits for nothing new.
  run("menu 40011\nkey 258\nidle 1\nkey 27\nmenu 40012\nkey 27\n");
  const std::string t = transcript();
  EXPECT_TRUE(shown("wait 10\n")) << t;
  const size_t rz = t.find("event menu 40012");
  ASSERT_NE(rz, std::string::npos) << t;
  EXPECT_EQ(t.find("wait", rz), std::string::npos) << t;
}

// The rotation's end shows the job name, not the title (a map's "M.O. 7" or a plane's indices).
TEST_F(ViewerLoop, ContinuousRotationEndsWithTheJobName) {
  vstart.title = "M.O. 7";
  run("menu 40010\nkey 27\n");
  const std::string t = transcript();
  const size_t rotation = t.find("status 1 \"Press Esc to stop\"");
  ASSERT_NE(rotation, std::string::npos) << t;
  EXPECT_NE(t.find("status 1 \"job\"", rotation), std::string::npos) << t;
  EXPECT_EQ(t.find("M.O. 7", rotation), std::string::npos) << t;
}

TEST_F(ViewerLoop, ZInTheMorphologyModeDoesNothing) {
  vstart.morphology = 1;
  vview.reader_scale = 1.0f;
  run("key Z\nkey x\n");
  EXPECT_FLOAT_EQ(vview.reader_scale, 1.0f);
}

TEST_F(ViewerLoop, ZReadsAgainWithALargerScale) {
  run("key Z\n");
  EXPECT_FLOAT_EQ(vview.reader_scale, 5.5f);
}

// Z and X read the structure again: the emphasis and hidden marks stay on their atoms (before,
// every mark became 0 while emphasis stayed in use, and all atoms were drawn faded).
TEST_F(ViewerLoop, ZAndXKeepTheEmphasisMarks) {
  files.agl(two_atoms);
  START_GL("key Z\nkey x\n");
  read_structure(vview.reader_scale);
  vmodel.emphasis[2] = 1.0f;
  vmodel.hidden[1] = 1.0f;
  vview.emphasis_in_use = 1;
  draw_scene();
  viewer_loop();
  finish();
  EXPECT_FLOAT_EQ(vview.reader_scale, 5.5f * 0.9f);  // both keys read again
  EXPECT_EQ(vmodel.emphasis[1], 0.0f);
  EXPECT_EQ(vmodel.emphasis[2], 1.0f);
  EXPECT_EQ(vmodel.hidden[1], 1.0f);
  EXPECT_EQ(vmodel.hidden[2], 0.0f);
  EXPECT_EQ(vview.emphasis_in_use, 1);
}

TEST_F(ViewerLoop, PlacedLabelsFreezeRotationButNotTheMove) {
  vview.positioned_on = 1;
  run("key 259\nkey 268\n");
  EXPECT_NEAR(vmodel.y[1], 0.0f, 1e-6f);   // Down did not turn
  EXPECT_NEAR(vmodel.x[1], 1.01f, 1e-6f);  // Ctrl+Right moved by 0.01 x step
}

TEST_F(ViewerLoop, DragTurnsAboutTheAxisOfTheLargerMove) {
  run("down 1 0.5 0.5\nmove 0.6 0.5\nup 1 0.6 0.5\n");
  EXPECT_EQ(vview.drag, 0);
  // The press turns from the last remembered position, the move by one more step about y.
  EXPECT_LT(vmodel.z[1], 0.0f);
  EXPECT_GT(vmodel.x[1], 0.99f);
}

TEST_F(ViewerLoop, LargeAtomSizeShowsAsterisks) {
  files.agl(two_atoms);
  START_GL("expose\n");
  read_structure(vview.reader_scale);
  vview.atom_size = 5.0f;
  viewer_loop();
  finish();
  EXPECT_TRUE(shown("status 5 \"Asize ****\""));
}

}  // namespace
