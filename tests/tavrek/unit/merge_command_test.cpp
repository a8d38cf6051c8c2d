// The build mode's merge command: the file dialog around the merge, and the working folder kept
// whatever the dialog was pointed at.
#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/merge.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "gui/ofile2.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::write_file;

// The script answers two file dialogs in order, first with other.XYZ and then with a cancel, so
// the two ofile2 calls below cannot change places.
TEST(MergeCommand, KeepsTheWorkingFolder) {
  test_support::SuiteTree tree(test_support::Colours::None);
  fresh_model();
  rot.drive = 'c';
  ASSERT_TRUE(set_job_name("water"));
  reset_notify();
  const fs::path lib = tree.root / "lib";
  const fs::path script = tree.root / "merge_script.txt";
  write_file(script, "file " + (lib / "other.XYZ").string() + "\nfile cancel\n");
  static char arg0[] = "tavrek_unit_tests";
  static char* argv0[] = {arg0, nullptr};
  kit::init_script(1, argv0, script.string(), (tree.root / "merge_script.log").string());
  write_file(tree.work / "water.XYZ", test_support::water_xyz);
  // The merge adds to the model in memory, so water is read first: its 3 atoms and the 3 of the
  // other file give 6.
  ASSERT_EQ(ofile(), 1);
  write_file(lib / "other.XYZ", test_support::water_xyz_titled("other"));
  ccpr[ccpr_word::merge_flag] = 1.0f;
  filename = lib.string();

  ofile2();
  EXPECT_EQ(srot.NATOMS, 6);
  EXPECT_EQ(ccpr[ccpr_word::merge_flag], 0.0f);
  EXPECT_EQ(filename, lib.string());
  EXPECT_EQ(host::current_folder(), tree.work.string());
  // The merged model is also written to the job file, whose first line starts with the atom count
  // in six columns.
  EXPECT_EQ(read_file(tree.work / "water.XYZ").substr(0, 6), "     6");

  ofile2();  // cancelled
  EXPECT_EQ(srot.NATOMS, 6);
  EXPECT_EQ(host::current_folder(), tree.work.string());
  // Closed before the test ends, while the folder tree still exists.
  close_job_log();
}

}  // namespace
