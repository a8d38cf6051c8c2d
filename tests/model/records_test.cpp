/*
 * Checks the model's process-wide records through the calls that fill them: the ccpr words, the
 * job name, the charge table, the notify hooks and the log unit. There is no fixture, so each test
 * sets the globals it reads, and what it leaves behind, such as the job name, is still there for
 * the next one. Only the log test writes to disk, inside a temporary folder.
 */
#include "model/ccpr.h"
#include "model/model.h"
#include "model/notify.h"
#include "model/units.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Settings, StartValuesAndRounding) {
  // Word 70 is dirtied first, so the zero expected below shows that old values are cleared.
  ccpr[70] = 3.0f;
  ccpr[100] = 7.0f;
  ccpr_start_values();
  EXPECT_EQ(ccpr[70], 0.0f);
  EXPECT_EQ(ccpr[ccpr_word::view_distance], 30.0f);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::bond_tolerance], 0.25f);
  EXPECT_EQ(ccpr[ccpr_word::multiplicity], 1.0f);
  EXPECT_EQ(ccpr[ccpr_word::bond_rot_step], 20.0f);
  EXPECT_EQ(ccpr[ccpr_word::analyze_letter], 69.0f);
  EXPECT_EQ(ccpr[ccpr_word::rot_step], 5.0f);
  EXPECT_EQ(ccpr[ccpr_word::model_changed], 1.0f);
  EXPECT_EQ(ccpr[12], 40.0f);
  EXPECT_FALSE(is_on(0.5f));
  EXPECT_TRUE(is_on(0.6f));
  // Halves round away from zero: -0.5 gives -1, where floor(x + 0.5) would give 0.
  EXPECT_EQ(ccpr_int(-0.5f), -1);
  EXPECT_EQ(ccpr_int(0.5f), 1);
  EXPECT_EQ(ccpr_int(-1.4f), -1);
}

TEST(JobName, StaysInTheWorkingFolder) {
  EXPECT_TRUE(set_job_name("water"));
  EXPECT_EQ(job_file(".XYZ"), "water.XYZ");
  EXPECT_FALSE(set_job_name("../water"));
  EXPECT_FALSE(set_job_name("a\\b"));
  EXPECT_FALSE(set_job_name("   "));
  EXPECT_FALSE(set_job_name(std::string(51, 'a')));
  EXPECT_EQ(job_name(), "water");        // a refused name changes nothing
  EXPECT_TRUE(set_job_name("my job*"));  // blanks and wildcards are plain characters here
  EXPECT_EQ(rot.job_length, 7);
}

TEST(Charges, HoldAtoms1To250) {
  EXPECT_TRUE(store_charge(250, -0.25f));
  EXPECT_EQ(charges.q[250], -0.25f);
  EXPECT_FALSE(store_charge(251, 1.0f));
  EXPECT_FALSE(store_charge(0, 1.0f));
}

TEST(Notify, MessagesAndStatusReachTheHooks) {
  std::string seen;
  int seen_part = 0;
  set_message_hook([&](const std::string& text, MsgIcon) { seen = text; });
  set_status_hook([&](int part, const std::string& text) {
    seen_part = part;
    seen = text;
  });
  show_message({"first line", "second line"});
  EXPECT_EQ(seen, "first line\rsecond line");
  EXPECT_EQ(last_message(), "first line\rsecond line");
  show_status(9, "C   6 H   6");
  EXPECT_EQ(seen_part, 9);
  EXPECT_EQ(last_status(9), "C   6 H   6");
  // Both hooks hold references to this test's locals, so they are emptied before it returns.
  set_message_hook({});
  set_status_hook({});
  reset_notify();
  EXPECT_EQ(last_status(9), "");
  EXPECT_EQ(message_count(), 0);
}

TEST(JobLogUnit, DropsLinesWhileClosed) {
  namespace fs = std::filesystem;
  const test_support::TempFolder temp;
  const fs::path p = temp.path() / "joblog.GEO";
  unit56.write("dropped");
  ASSERT_TRUE(unit56.open_replace(p.string()));
  unit56.write("first");
  unit56.close();
  unit56.write("dropped too");
  ASSERT_TRUE(unit56.open_append(p.string()));
  // The embedded newline starts a new record, leading blanks stay, and the write ends its last
  // line itself.
  unit56.write(" second\n third");
  unit56.close();
  EXPECT_EQ(test_support::read_file(p), "first\n second\n third\n");
}

}  // namespace
