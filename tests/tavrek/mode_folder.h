#pragma once
// What the tests of the modeller's engine modes without a window share: a suite tree (no colour
// files) with the job "dvb" current in a fresh model, and the kit on a script.
#include "model/ccpr.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class ModeFolder : public testing::Test {
protected:
  test_support::SuiteTree tree{test_support::Colours::None};
  const std::filesystem::path work = tree.work;

  void SetUp() override {
    fresh_model();
    rot.drive = 'c';
    ASSERT_TRUE(set_job_name("dvb"));
  }
  // The kit on `text`, its transcript in log.txt of the tree. The application keeps argv.
  void script(const std::string& text) {
    test_support::write_file(tree.root / "script.txt", text);
    static char arg0[] = "mode_tests";
    static char* argv[] = {arg0, nullptr};
    kit::init_script(1, argv, (tree.root / "script.txt").string(),
                     (tree.root / "log.txt").string());
  }
  std::string transcript() const { return test_support::read_file(tree.root / "log.txt"); }
};
