#pragma once
// A job folder of its own for the build-mode tests: the model records at their start values,
// the element tables filled, the fragment library of the source tree, and helpers that build
// small molecules through the build commands and check the connectivity table.
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/linep.h"
#include "model/model.h"
#include "model/notify.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "tavrek/build/build_ops.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace build_test {

namespace fs = std::filesystem;

using test_support::read_file;

inline float dist(int a, int b) {
  float s = 0;
  for (int c = 1; c <= 3; ++c) {
    const float d = srot.REC(a, c) - srot.REC(b, c);
    s += d * d;
  }
  return std::sqrt(s);
}

inline std::string label(int i) {
  std::string s(label_text(srot.LABEL[i]));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

inline int type(int i) { return sdevic.CONN(i, conn_col::type); }
inline int count(int i) { return sdevic.CONN(i, conn_col::count); }

// Every neighbour list holds atoms of the model in slots 1..count with no hole, no atom twice,
// and every neighbour lists the atom back; every coordinate is a number.
inline ::testing::AssertionResult table_is_sound() {
  for (int i = 1; i <= srot.NATOMS; ++i) {
    for (int c = 1; c <= 3; ++c)
      if (!std::isfinite(srot.REC(i, c)))
        return ::testing::AssertionFailure() << "atom " << i << " has no finite coordinates";
    const int n = count(i);
    if (n < 0 || n > max_neighbours)
      return ::testing::AssertionFailure() << "atom " << i << " count " << n;
    for (int s = 1; s <= max_neighbours; ++s) {
      const int j = neighbour(i, s);
      if (s > n) {
        if (j != 0)
          return ::testing::AssertionFailure() << "atom " << i << " slot " << s << " after count";
        continue;
      }
      if (j < 1 || j > srot.NATOMS || j == i)
        return ::testing::AssertionFailure() << "atom " << i << " slot " << s << " holds " << j;
      for (int t = 1; t < s; ++t)
        if (neighbour(i, t) == j)
          return ::testing::AssertionFailure() << "atom " << i << " lists " << j << " twice";
      bool back = false;
      for (int t = 1; t <= count(j); ++t) back = back || neighbour(j, t) == i;
      if (!back) return ::testing::AssertionFailure() << j << " does not list " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

class BuildFolder : public ::testing::Test {
protected:
  void SetUp() override {
    fresh_model();
    rot.drive = 'c';
    ASSERT_TRUE(set_job_name("mol"));
    linep.set_library(std::string(SOURCE_ROOT) + "/data/suite/tavrek/library");
    reset_notify();
    set_message_hook([](const std::string&, MsgIcon) {});  // shown texts stay in last_message()
  }
  void TearDown() override {
    set_message_hook({});
    close_job_log();
  }
  fs::path work(const std::string& name) const { return root_ / "work" / name; }

  // The refresh cycle's write and re-read, so a test sees the model as the job file holds it.
  static void refresh() {
    ASSERT_TRUE(wfile());
    ASSERT_EQ(ofile(), 1) << ofile_problem();
  }

  // Methane from an empty model: tetrahedral carbon, then read back as the refresh does.
  static void methane() {
    Placement rec;
    start_on_empty(rec);
    Label c = make_label("C");
    ASSERT_EQ(build_choice(rec, c, 6), Built::Done);
    refresh();
  }

  // Replaces hydrogen h by the element with the choice and reads the model back.
  static void build_on(int h, const char* element, int choice) {
    Placement rec;
    ASSERT_TRUE(start_on_hydrogen(rec, h));
    Label e = make_label(element);
    ASSERT_EQ(build_choice(rec, e, choice), Built::Done) << last_message();
    refresh();
  }

  const test_support::SuiteTree tree_{test_support::Colours::None};
  const fs::path root_ = tree_.root;
};

}  // namespace build_test
