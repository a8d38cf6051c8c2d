// The event getter through the script backend: each scripted event and the five values it gives.
#include "gui/mread.h"
#include "platform/kit/kit.h"
#include "temp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

char arg0[] = "kit_tests";
char* argv0[] = {arg0, nullptr};

struct MreadCase {
  const char* line;
  int key, redraw;
  float x, y;
  int command;
};

// x and y start at 12 and 10 (the display mode's presets) and change only with the pointer.
const MreadCase mread_cases[] = {
    {"menu 40036", 0, 0, 12, 10, 0},  // gives no command
    {"menu 40019", 0, 0, 12, 10, 0},  // gives no command
    {"menu 41019", 0, 3, 12, 10, 19},
    {"menu 40087", 0, 0, 12, 10, 0},  // beyond the last command
    {"menu 40001", 0, 3, 12, 10, 1},
    {"menu 40086", 0, 3, 12, 10, 86},
    {"down 1 0.25 0.75", 1, 0, 0.25f, 0.75f, 311},  // a button code of 1 raises no redraw
    {"key 65", 65, 3, 0.25f, 0.75f, 311},
    {"key 3", 3, 0, 0.25f, 0.75f, 311},
    {"expose", 0, 2, 0.25f, 0.75f, 0},
    {"resize 640 480", 0, 1, 0.25f, 0.75f, 0},
    {"up 1 0.5 0.5", 1, 0, 0.5f, 0.5f, 411},
    {"move 0.6 0.4", 0, 0, 0.6f, 0.4f, 0},
    {"close", 0, 0, 0.6f, 0.4f, 500},
};

TEST(Mread, TurnsEventsIntoCommands) {
  std::string script;
  for (const auto& c : mread_cases) script += std::string(c.line) + "\n";
  kit::init_script(1, argv0, write_script("kit_mread.txt", script), "");
  kit::the().track_pointer(true);
  float x = 12, y = 10;
  for (const auto& c : mread_cases) {
    SCOPED_TRACE(c.line);
    int key = -1, redraw = -1, command = -1;
    mread(key, redraw, x, y, command);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(redraw, c.redraw);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
    EXPECT_EQ(command, c.command);
  }
  // The end of the script closes the program once.
  int key, redraw, command;
  mread(key, redraw, x, y, command);
  EXPECT_EQ(command, 500);
}

TEST(Mread, DropsReleasesAndMovesWhileTrackingIsOff) {
  kit::init_script(1, argv0, write_script("kit_track.txt", "up 1 0.1 0.1\nmove 0.2 0.2\nkey 66\n"),
                   "");
  float x = 0, y = 0;
  int key, redraw, command;
  mread(key, redraw, x, y, command);
  EXPECT_EQ(key, 66);
  EXPECT_EQ(command, 311);
}

TEST(MreadDeathTest, WaitingPastTheEndOfTheScriptFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    kit::init_script(1, argv0, write_script("kit_end.txt", "key 65\n"), "");
    float x = 0, y = 0;
    int key, redraw, command;
    for (int i = 0; i < 3; ++i) mread(key, redraw, x, y, command);
    std::exit(0);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(3), "the script has ended");
}

TEST(StatusBar, WpgsbBlanksParts7And8) {
  auto log = temp_file("kit_wpgsb.log");
  kit::init_script(1, argv0, write_script("kit_wpgsb.txt", ""), log.string());
  kit::the().status_parts({400, 1500, 620, 700, 620, 700, 600, 600, 3200, 1000});
  kit::the().status(7, "Exp");
  wpgsb();
  kit::the().status(11, "beyond the last part");
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(all.find("status 7 \"Exp\"\nstatus 7 \" \"\nstatus 8 \" \"\n"), std::string::npos)
      << all;
  EXPECT_EQ(all.find("status 11"), std::string::npos);
}

}  // namespace
