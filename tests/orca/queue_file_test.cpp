// The job queue file: one upper-cased record per deck, never twice, in a folder that must exist.
#include "engines/common/queue_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {
using engines_common::queue_add;
using engines_common::queue_entry;
using engines_common::Queued;
}  // namespace

TEST(QueueFile, AppendsEachDeckOnce) {
  test_support::TempFolder t;
  const std::string queue = t.at("orca/varno.txt");
  const std::string a = queue_entry("/home/x/Work/", "dvb", ".INO");
  EXPECT_EQ(a, "/HOME/X/WORK/DVB.INO");
  EXPECT_EQ(queue_add(queue, a), Queued::NoFolder);
  EXPECT_FALSE(t.has("orca"));

  t.write("orca/varno.txt", "/home/x/other/w.ino");  // typed by hand, no line end
  EXPECT_EQ(queue_add(queue, queue_entry("/home/x/other", "W", ".INO")), Queued::AlreadyThere);
  EXPECT_EQ(queue_add(queue, a), Queued::Added);
  EXPECT_EQ(queue_add(queue, a), Queued::AlreadyThere);
  EXPECT_EQ(queue_add(queue, queue_entry("/home/y", "dvb", ".INO")), Queued::Added);
  EXPECT_EQ(t.read("orca/varno.txt"),
            "/home/x/other/w.ino\n/HOME/X/WORK/DVB.INO\n/HOME/Y/DVB.INO\n");
}
