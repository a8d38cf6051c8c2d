// Pure parts of the job commands, the hard copy and the ORCA result, and the Setup dialog's
// transforms through a dialog of the script kit.
#include "model/ccpr.h"
#include "model/model.h"
#include "model/settings.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/handover_requests.h"
#include "tavrek/hardcopy.h"
#include "tavrek/job_commands.h"
#include "tavrek/setup_dialog.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;

// Both kinds of path separator end the folder part, and the result is in lower case whatever the
// case of the input. The length limit works in two steps: a name of 50 characters passes whole,
// but one of 51 is cut to 20, not to 50. The two long cases sit on either side of that edge.
TEST(SaveAsName, TakesTheFileNameInLowerCase) {
  const std::string long_name(51, 'A');
  struct Case {
    std::string path, name;
  };
  const Case cases[] = {
      {"C:\\Jobs\\new\\sub\\Mol1.xyz", "mol1"},
      {"/home/chem/Water.XYZ", "water"},
      {"/home/chem/water", "water"},                       // no extension given
      {"/home/chem/a.b.xyz", "a.b"},                       // only the last extension goes
      {"/x/" + long_name + ".xyz", std::string(20, 'a')},  // too long: cut to 20
      {"/x/" + std::string(50, 'b') + ".xyz", std::string(50, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(save_as_name(c.path), c.name);
  }
}

// Blanks after the extension do not count, so an entry padded to a fixed width still splits. The
// folder keeps its last separator, so folder, job and extension can be joined again without adding
// one.
TEST(RecentEntry, SplitsFolderAndJob) {
  std::string folder, job;
  ASSERT_TRUE(recent_entry("c:\\a\\b\\job1.xyz   ", folder, job));
  EXPECT_EQ(folder, "c:\\a\\b\\");  // with its trailing separator
  EXPECT_EQ(job, "job1");
  ASSERT_TRUE(recent_entry("/home/chem/benzene.xyz", folder, job));
  EXPECT_EQ(folder, "/home/chem/");
  EXPECT_EQ(job, "benzene");
  // Each entry lacks something a recent job needs: text at all, a folder before the name
  // (job1.xyz), a name before the extension (/home/chem/.xyz) or the xyz extension itself.
  for (const char* bad : {"", " ", "ab", "job1.xyz", "/home/chem/.xyz", "/home/chem/job1.txt"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(recent_entry(bad, folder, job));
  }
}

// The result is 10 for each time the word occurs below the root, in upper or lower case, and not a
// plain count. LIBRARYLIBRARY holds it twice and gives 20, while librar is one letter short and
// gives 0.
TEST(LibraryCount, CountsEveryLibraryBelowTheRoot) {
  // The root is shared by the whole process, so it is kept here and put back at the end; otherwise
  // later tests would run with the made-up one.
  const std::string saved = host::root();
  host::set_root("/srv/suite_library");  // the root's own name does not count
  EXPECT_EQ(library_count("/srv/suite_library/tavrek/library"), 10);
  EXPECT_EQ(library_count("/srv/suite_library/chem/Library/steroids"), 10);
  EXPECT_EQ(library_count("/srv/suite_library/LIBRARYLIBRARY"), 20);
  EXPECT_EQ(library_count("/srv/suite_library/work"), 0);
  EXPECT_EQ(library_count("/home/me/librar"), 0);
  host::set_root(saved);
}

// The number in the name has two digits, with a leading zero below 10, and stays at 99 for larger
// values: 140 gives the same name as 99.
TEST(HardCopy, ProposedNamesAndSizes) {
  EXPECT_EQ(picture_name("benzene", 1.0f), "benzene_01");
  EXPECT_EQ(picture_name("benzene", 10.0f), "benzene_10");
  EXPECT_EQ(picture_name("benzene", 99.0f), "benzene_99");
  EXPECT_EQ(picture_name("benzene", 140.0f), "benzene_99");
  EXPECT_EQ(picture_name("benzene", 0.0f), "benzene_00");  // after a MOPAC-return start
  // Choices 1 to 5 all have the shape 4:3. Choice 0 gets the size of choice 2, 1280 by 960.
  const int sizes[][3] = {{1, 640, 480},   {2, 1280, 960},  {3, 2560, 1920},
                          {4, 3840, 2880}, {5, 5120, 3840}, {0, 1280, 960}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s[0]);
    EXPECT_EQ(picture_size(s[0]).w, s[1]);
    EXPECT_EQ(picture_size(s[0]).h, s[2]);
  }
}

// The Setup dialog filled from ccpr and read back, through the script kit's dialog values.
class SetupDialog : public ::testing::Test {
protected:
  // The order matters: the script file exists before the kit is started on it, the kit is started
  // before its status parts are set, and the dialog is registered before it is loaded. The ccpr
  // words are shared by all tests, so they go back to their start values here, and a test changes
  // only the ones it needs.
  void SetUp() override {
    // The script is empty because the tests put their values straight into the dialog.
    std::ofstream(folder_ / "script.txt") << "";
    static char arg0[] = "core_tests";
    char* argv[] = {arg0, nullptr};
    kit::init_script(1, argv, (folder_ / "script.txt").string(), (folder_ / "log.txt").string());
    kit::the().status_parts({400, 1500, 620, 700, 620, 700, 600, 600, 3200, 1000});
    ccpr_start_values();
    register_setup_dialog();
    dlg_ = kit::the().load_dialog(setup_dialog_res);
    ASSERT_TRUE(dlg_);
  }
  void TearDown() override { dlg_.reset(); }
  // Declared before folder_, which is initialised from it; members are built in the order of their
  // declaration.
  const test_support::TempFolder temp_;
  const fs::path folder_ = temp_.path();
  std::unique_ptr<kit::Dialog> dlg_;
};

// The hard copy's print box names what it does here: the picture opens in the image viewer.
TEST_F(SetupDialog, HardCopyPrintBoxNamesTheImageViewer) {
  // SetUp registers the Setup dialog only, so the hard copy's dialogs must be registered before
  // one of them can be loaded.
  register_hardcopy_dialogs();
  const std::unique_ptr<kit::Dialog> d = kit::the().load_dialog(hardcopy_options_dialog);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->get_text(1031), "Continue to Print via the Image Viewer");
}

// The dialog shows other units than ccpr holds. The label size is shown times 5 (0.5 as 2.50, and
// 3.00 is stored as 0.6), and atom size and bond width are shown in hundredths (0.25 as 25). The
// analyze letter is held as its character code, with its case kept: E is 69 and e is 101.
TEST_F(SetupDialog, ShowsAndStoresTheTransformedValues) {
  ccpr[ccpr_word::label_size] = 0.5f;
  ccpr[ccpr_word::atom_size] = 0.25f;
  ccpr[ccpr_word::bond_width] = 0.2f;
  ccpr[ccpr_word::analyze_letter] = 69.0f;
  ccpr[ccpr_word::user_level] = 2.0f;
  fill_setup(*dlg_);
  EXPECT_EQ(dlg_->get_text(1078), "2.50");
  EXPECT_EQ(dlg_->get_int(1014), 25);
  EXPECT_EQ(dlg_->get_int(1013), 20);
  EXPECT_EQ(dlg_->get_text(1021), "E");
  EXPECT_EQ(dlg_->get_radio(1054), 2);

  dlg_->put_text(1078, "3.00");
  dlg_->put_int(1014, 40);
  dlg_->put_text(1021, "e");
  dlg_->put_radio(1054, 3);
  read_setup(*dlg_);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::label_size], 0.6f);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::atom_size], 0.4f);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::analyze_letter], 101.0f);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::user_level], 3.0f);
  // read_setup also writes to the status line. The kit logs that text, so the test can check it
  // without a window.
  EXPECT_NE(read_file(folder_ / "log.txt").find("status 7 \"Exp\""), std::string::npos);
}

// A value outside the range is not moved to the nearer limit: 0.5 becomes 100, just as 250 does.
// The limits 1 and 100 are themselves accepted.
TEST_F(SetupDialog, ViewDistanceIsKeptWithin1To100) {
  const std::pair<const char*, float> cases[] = {
      {"250", 100.0f}, {"0.5", 100.0f}, {"55.5", 55.5f}, {"1", 1.0f}, {"100", 100.0f}};
  for (const auto& [typed, stored] : cases) {
    SCOPED_TRACE(typed);
    fill_setup(*dlg_);
    dlg_->put_text(1071, typed);
    read_setup(*dlg_);
    EXPECT_FLOAT_EQ(ccpr[ccpr_word::view_distance], stored);
  }
}

// A stored 0 is shown as L, like 1. On the way back the case of the letter does not matter.
TEST_F(SetupDialog, CurveLetters) {
  const std::pair<float, const char*> shown[] = {
      {3.0f, "E"}, {2.0f, "S"}, {1.0f, "L"}, {0.0f, "L"}};
  for (const auto& [word, letter] : shown) {
    SCOPED_TRACE(word);
    ccpr[ccpr_word::cooling] = word;
    fill_setup(*dlg_);
    EXPECT_EQ(dlg_->get_text(1011), letter);
  }
  const std::pair<const char*, float> typed[] = {
      {"s", 2.0f}, {"E", 3.0f}, {"l", 1.0f}, {"x", 1.0f}};
  // The order of the typed cases matters, as each starts from the curve the one before it stored.
  // The x is expected to give 1 because the l before it left 1; placed after E it would give 3.
  ccpr[ccpr_word::cooling] = 1.0f;
  for (const auto& [letter, word] : typed) {
    SCOPED_TRACE(letter);
    fill_setup(*dlg_);
    dlg_->put_text(1011, letter);
    read_setup(*dlg_);
    EXPECT_FLOAT_EQ(ccpr[ccpr_word::cooling], word);  // another letter keeps the curve
  }
}

// Auto Cycles takes 1 to 999; the start value 0 (none) survives an OK that leaves the field.
TEST_F(SetupDialog, AutoCyclesKeepToTheirRange) {
  const std::pair<int, float> cases[] = {{1000, 999.0f}, {5000, 999.0f}, {999, 999.0f},
                                         {3, 3.0f},      {0, 1.0f},      {-4, 1.0f}};
  for (const auto& [put, stored] : cases) {
    SCOPED_TRACE(put);
    // Set anew for every case, so that the expected number can come only from the value just put
    // and not from the case before.
    ccpr[ccpr_word::anneal_cycles] = 7.0f;
    fill_setup(*dlg_);
    dlg_->put_int(1101, put);
    read_setup(*dlg_);
    EXPECT_FLOAT_EQ(ccpr[ccpr_word::anneal_cycles], stored);
  }
  // A 0 put over 7 is raised to 1 above, but a 0 that was there and is left alone stays 0.
  // read_setup must therefore tell an untouched field from a changed one before it applies the
  // range.
  ccpr[ccpr_word::anneal_cycles] = 0.0f;
  fill_setup(*dlg_);
  read_setup(*dlg_);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::anneal_cycles], 0.0f);
  // The user's 2 from none.
  fill_setup(*dlg_);
  dlg_->put_int(1101, 2);
  read_setup(*dlg_);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::anneal_cycles], 2.0f);
}

// The return value tells the caller whether the bond tolerance changed. The trip of 0.25 through
// the dialog's text and back must not count as a change.
TEST_F(SetupDialog, ReportsAChangedToleranceOnly) {
  ccpr[ccpr_word::bond_tolerance] = 0.25f;
  fill_setup(*dlg_);
  EXPECT_FALSE(read_setup(*dlg_));
  fill_setup(*dlg_);
  dlg_->put_text(1096, "0.40");
  EXPECT_TRUE(read_setup(*dlg_));
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::bond_tolerance], 0.4f);
}

// A choice that is not a job structure file is refused before anything changes: the folder the
// file dialog made current and the drive are the ones before.
TEST(OpenJob, NonXyzChoiceLeavesFolderAndDrive) {
  const test_support::TempFolder home_folder, other_folder;
  const fs::path home = home_folder.path(), other = other_folder.path();
  // The current folder belongs to the process, so it is restored at the end, before the temporary
  // folders are removed.
  const std::string old = host::current_folder();
  ASSERT_TRUE(host::change_folder(home.string()));
  // This line answers the file dialog with a path in the other folder, so a change of folder made
  // by the dialog would show in the checks below.
  std::ofstream(home / "script.txt") << "file " << (other / "notes.txt").string() << "\n";
  static char arg0[] = "core_tests";
  char* argv[] = {arg0, nullptr};
  kit::init_script(1, argv, (home / "script.txt").string(), (home / "log.txt").string());
  kit::add_string(20001, "Any file|*.*|");
  set_job_name("water");
  rot.drive = 'd';
  // The drive and the folder are handed to open_job as variables and checked after it, together
  // with rot.drive and the job name.
  char drive = 'd';
  std::string folder = home.string();
  EXPECT_FALSE(open_job(drive, folder, '1'));
  EXPECT_EQ(host::current_folder(), home.string());
  EXPECT_EQ(drive, 'd');
  EXPECT_EQ(rot.drive, 'd');
  EXPECT_EQ(folder, home.string());
  EXPECT_EQ(job_name(), "water");
  kit::add_string(20001, "");
  host::change_folder(old);
}

// The ORCA result: four header lines and one line per atom, then a CONECT record per atom.
class OrcaResult : public ::testing::Test {
protected:
  // The model is global, so it is emptied first. The atom count is set both in the workspace and
  // in srot, and the neighbour table is filled from both ends of each bond, as every atom gets a
  // CONECT record from its own row.
  void SetUp() override {
    srot = Srot{};
    sdevic = Sdevic{};
    set_job_name("water");
    workspace.xyz_atoms = 3;
    srot.NATOMS = 3;
    // O1 bonded to H1 and H2.
    neighbour(1, 1) = 2, neighbour(1, 2) = 3, sdevic.CONN(1, conn_col::count) = 2;
    neighbour(2, 1) = 1, sdevic.CONN(2, conn_col::count) = 1;
    neighbour(3, 1) = 1, sdevic.CONN(3, conn_col::count) = 1;
  }
  // take_orca_result gets no path and works in the current folder, so the fixture makes a
  // temporary one current.
  const test_support::CurrentFolder current_;
  const fs::path folder_ = current_.path();
};

const char* orca_header = "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00\n"
                          "SCALE1      1.000000  0.000000  0.000000\n"
                          "SCALE2      0.000000  1.000000  0.000000\n"
                          "SCALE3      0.000000  0.000000  1.000000\n";
const char* orca_atoms = "HETATM    1  O   UNK     1       0.000   0.000   0.119\n"
                         "HETATM    2  H   UNK     1       0.000   0.763  -0.477\n"
                         "HETATM    3  H   UNK     1       0.000  -0.763  -0.477\n";

TEST_F(OrcaResult, CopiesTheAtomsAndAddsTheConnections) {
  std::ofstream(folder_ / "orca1.pdb") << orca_header << orca_atoms;
  ASSERT_TRUE(take_orca_result());
  EXPECT_FALSE(fs::exists(folder_ / "orca1.pdb"));
  std::istringstream in(read_file(folder_ / "water_orca.pdb"));
  std::vector<std::string> lines;
  // Blanks at the end are dropped, so the comparisons do not depend on how far a record is padded.
  for (std::string l; std::getline(in, l);) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    lines.push_back(l);
  }
  // Four header lines, three atoms and three CONECT records make ten. The oxygen's record names
  // both hydrogens, and each hydrogen's names the oxygen.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0].substr(0, 6), "CRYST1");
  EXPECT_EQ(lines[4].substr(0, 6), "HETATM");
  EXPECT_EQ(lines[7], "CONECT    1    2    3");
  EXPECT_EQ(lines[8], "CONECT    2    1");
  EXPECT_EQ(lines[9], "CONECT    3    1");
}

// The job has three atoms, but the file has one atom line, which also ends before its coordinates.
// The input is deleted only after success, so here it must still be there.
TEST_F(OrcaResult, ShortFileIsKeptAndWritesNothing) {
  std::ofstream(folder_ / "orca1.pdb") << orca_header << "HETATM    1  O   UNK     1\n";
  EXPECT_FALSE(take_orca_result());
  EXPECT_TRUE(fs::exists(folder_ / "orca1.pdb"));
  EXPECT_FALSE(fs::exists(folder_ / "water_orca.pdb"));
}

}  // namespace
