// The Firefly mode's pieces without a window: the dispatch table, the offer for an empty model,
// a failed listing read and a run without Firefly, under the script backend in a suite tree.
#include "model/ccpr.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/modes/firefly/firefly_mode.h"
#include "tavrek/modes/firefly/firefly_resources.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::write_file;

TEST(FireflyDispatch, FlagsGoFirst) {
  using A = FireflyAction;
  struct Case {
    bool raman, pending;
    int command, key, redraw;
    A action;
  };
  // clang-format off
  const Case cases[] = {
      {false, false, 1,   0,   3, A::End},
      {false, false, 500, 0,   0, A::End},
      {false, false, 311, 'r', 3, A::End},
      {false, false, 311, 3,   3, A::End},     // the right mouse button
      {false, false, 1,   0,   2, A::Repaint}, // an End arriving with an expose only repaints
      {false, true,  1,   0,   3, A::Update},  // End gives way to the pending listing read
      {true,  false, 1,   0,   3, A::VibrationRead},
      {true,  true,  500, 0,   3, A::Update},
      {false, false, 0,   0,   1, A::Repaint},
      {true,  true,  18,  0,   3, A::EditGeo}, // Edit.GEO goes before the pending steps
      {true,  false, 23,  0,   3, A::VibrationRead},
      {false, true,  15,  0,   3, A::Build},   // Build goes before a pending listing read
      {false, true,  23,  0,   3, A::Update},
      {false, true,  6,   0,   3, A::Update},
      {false, false, 7,   0,   3, A::Update},
      {false, false, 23,  0,   3, A::NewInput},
      {false, false, 6,   0,   3, A::Run},
      {false, false, 5,   0,   3, A::EditInp},
      {false, false, 8,   0,   3, A::EditLst},
      {false, false, 9,   0,   3, A::Console},
      {false, false, 4,   0,   3, A::End},
      {false, false, 11,  0,   3, A::NotBuilt},
      {false, false, 10,  0,   3, A::NotBuilt},
      {false, false, 311, 1,   3, A::Rotate},
      {false, false, 0,   260, 3, A::Rotate},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " key " + std::to_string(c.key) + " raman " +
                 std::to_string(c.raman) + " pending " + std::to_string(c.pending));
    EXPECT_EQ(firefly_action(c.raman, c.pending, c.command, c.key, c.redraw), c.action);
  }
}

// A suite tree with the job "dvb" current, the mode's resources and a script for the kit.
class FireflyFolder : public testing::Test {
protected:
  test_support::SuiteTree tree{test_support::Colours::None};
  const fs::path work = tree.work;

  void SetUp() override {
    fresh_model();
    rot.drive = 'c';
    ASSERT_TRUE(set_job_name("dvb"));
    register_firefly_resources();
  }
  void script(const std::string& text) {
    write_file(tree.root / "script.txt", text);
    static char arg0[] = "firefly_mode_tests";
    static char* argv[] = {arg0, nullptr};
    kit::init_script(1, argv, (tree.root / "script.txt").string(),
                     (tree.root / "log.txt").string());
  }
  std::string transcript() const { return read_file(tree.root / "log.txt"); }
  // Every file of the job folder with its bytes.
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(work))
      m[e.path().filename().string()] = read_file(e.path());
    return m;
  }
};

TEST_F(FireflyFolder, OfferForAnEmptyModel) {
  struct Case {
    std::vector<const char*> files;
    const char* answer;
    int result;
    const char* question;
  };
  const Case cases[] = {
      {{"dvb.LST", "dvb.PUN"}, "yes", 1, "Attempt to load molecule from Firefly LST file?"},
      {{"dvb.LST", "dvb.PUN"}, "no", -1, "Attempt to load molecule from Firefly LST file?"},
      {{"dvb.pun"}, "yes", 1, "Attempt to load molecule from Firefly jname.pun file?"},
      {{"PUNCH"}, "no", -1, "Attempt to load molecule from Firefly jname.pun file?"},
      {{}, nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.empty() ? "none" : c.files[0]);
    for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
    for (const char* f : c.files) write_file(work / f, std::string(f) + "\n");
    script(c.answer ? std::string("answer ") + c.answer + "\n" : "");
    FireflyState s = firefly_start_state();
    EXPECT_EQ(firefly_load_offer(s), c.result);
    const std::string log = transcript();
    const bool listing = std::string(c.files.empty() ? "" : c.files[0]) == "dvb.LST";
    if (c.question) {
      EXPECT_NE(log.find(c.question), std::string::npos) << log;
      if (listing) {
        EXPECT_EQ(log.find("jname.pun"), std::string::npos);  // the listing only
      }
    } else {
      EXPECT_EQ(log.find("message"), std::string::npos) << log;
    }
    // Only PUNCH: it is copied to the job's punch file first.
    if (!c.files.empty() && std::string(c.files[0]) == "PUNCH") {
      EXPECT_EQ(read_file(work / "dvb.PUN"), "PUNCH\n");
    }
    if (c.result == 1) {
      EXPECT_EQ(s.loaded_from_listing, listing);
      EXPECT_EQ(s.run_pending, listing);
      EXPECT_EQ(s.lpun, !listing);
    }
  }
}

// A single point has no equilibrium geometry: the read fails with the fault message, and the
// charges log stays as it was before the read.
TEST_F(FireflyFolder, FailedUpdateKeepsTheChargesLog) {
  srot.NATOMS = 20;
  for (int i = 1; i <= 20; ++i) srot.LABEL[i] = make_label(i <= 10 ? "C" : "H");
  fs::copy_file(SAMPLES "/firefly-8.0/dvb_sp.out", work / "dvb.LST");
  write_file(work / "dvb_chg.log", "#Firefly chelpg atom charges\n");
  script("answer ok\n");
  FireflyState s = firefly_start_state();
  EXPECT_TRUE(firefly_update(s));
  EXPECT_NE(transcript().find("Convergence Fault or NO parameters/file"), std::string::npos)
      << transcript();
  EXPECT_EQ(read_file(work / "dvb_chg.log"), "#Firefly chelpg atom charges\n");
  EXPECT_FALSE(s.run_pending);
  EXPECT_TRUE(fs::exists(work / "dvb.TXT"));

  fs::remove(work / "dvb.LST");
  EXPECT_FALSE(firefly_update(s));  // no listing: the mode ends
}

// Without Firefly the run names it and where it looked, and changes no file.
TEST_F(FireflyFolder, RunWithoutFireflyChangesNothing) {
  for (const char* f : {"dvb.INP", "dvb.LST", "dvb_chg.log", "punch", "INPUT", "IRCDATA",
                        "dictnry.1", "for01.x", "shutdown"})
    write_file(work / f, std::string(f) + "\n");
  const auto before = folder();
  const char* old_path = std::getenv("PATH");
  const std::string path = old_path ? old_path : "";
  setenv("PATH", (tree.root / "nothing").c_str(), 1);
  script("answer ok\n");
  FireflyState s = firefly_start_state();
  s.deck_written = true;
  s.deck.run_type = 3;
  firefly_run(s);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(folder(), before);
  const std::string log = transcript();
  EXPECT_NE(log.find("Firefly was not found. Looked for: "), std::string::npos) << log;
  EXPECT_NE(log.find("vurnel/bin/firefly"), std::string::npos) << log;
  EXPECT_EQ(log.find("run wait"), std::string::npos) << log;
}

}  // namespace
