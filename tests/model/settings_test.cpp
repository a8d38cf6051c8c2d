/*
 * Runs the settings, recent-jobs and colour code against a throwaway suite tree and checks both
 * the globals it fills and the text it writes. The usual path is to put a definition file into
 * PALDIR, call the reader, then compare the globals or read the rewritten file back. Those globals
 * (linep, workspace, the ccpr words, the notify record) outlive a test, so the fixture resets them
 * before each one. Where a value could be left over from an earlier call, the test first sets it
 * to something else.
 */
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/linep.h"
#include "model/model.h"
#include "model/mru.h"
#include "model/notify.h"
#include "model/settings.h"
#include "platform/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::read_lines;
using test_support::write_file;

// A suite root of its own: the settings folder, the scratch folder and a work folder, current.
class SuiteTree : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(root_ / "tavrek" / "scratch");
    linep = Linep{};
    workspace = Workspace{};
    ccpr_start_values();
    rot.drive = 'c';
    reset_notify();
  }
  // The menu hooks set in the tests capture locals by reference, so the hook must be gone before
  // another test updates the list.
  void TearDown() override { set_menu_text_hook({}); }
  fs::path paldir(const std::string& name) const { return root_ / "vurnel" / "PALDIR" / name; }

  // Members are built in the order they are declared, and root_ copies from tree_, so tree_ has to
  // stay first.
  const test_support::SuiteTree tree_{test_support::Colours::None};
  const fs::path root_ = tree_.root;
};

// --- tavrek.def, dir<N>.def, DIR.DEF, run marker ---------------------------------------------

TEST_F(SuiteTree, SettingsFileIsCreatedWithItsDefaults) {
  // Starts at 0 so that the 1 expected below can only come from read_settings.
  ccpr[ccpr_word::user_level] = 0.0f;
  read_settings();
  EXPECT_EQ(read_file(paldir("tavrek.def")), "c:\\tavrek\\library\nc:\\tavrek\\scratch\n   1\n");
  EXPECT_EQ(linep.library_text(), "c:\\tavrek\\library");
  EXPECT_EQ(linep.scratch_text(), "c:\\tavrek\\scratch");
  EXPECT_EQ(ccpr[ccpr_word::user_level], 1.0f);
}

TEST_F(SuiteTree, UserLevelInAnyListDirectedForm) {
  // Each text reads as 2: "0.2E1" is 0.2 times 10, the value after the comma is ignored, and the
  // last form is the one write_user_level produces.
  for (const char* level : {"2.0", "   2", "2.", "0.2E1", "2.0, 7", "2.00000000    "}) {
    SCOPED_TRACE(level);
    // The records end in CR LF here; the folder checks below would fail if the CR stayed on the
    // names.
    write_file(paldir("tavrek.def"),
               std::string("/chem/lib\r\n/chem/scratch\r\n") + level + "\r\n");
    read_settings();
    EXPECT_EQ(ccpr[ccpr_word::user_level], 2.0f);
    EXPECT_EQ(linep.library_text(), "/chem/lib");
    EXPECT_EQ(linep.scratch_text(), "/chem/scratch");
  }
}

TEST_F(SuiteTree, DamagedSettingsFileIsRewrittenKeepingItsFolders) {
  const std::string long_library = "/data/chemistry/shared/fragment-library/version-2";
  // The word "expert" makes only the level unreadable. Both folders must survive the rewrite, the
  // long one without being cut.
  write_file(paldir("tavrek.def"), long_library + "\n/tmp/scratch\nexpert\n");
  ccpr[ccpr_word::user_level] = 3.0f;
  read_settings();
  EXPECT_EQ(ccpr[ccpr_word::user_level], 1.0f);
  EXPECT_EQ(linep.library_text(), long_library);
  EXPECT_EQ(read_file(paldir("tavrek.def")), long_library + "\n/tmp/scratch\n   1\n");

  // With one record, only what is missing gets a default. The scratch folder becomes the default
  // one, not the /tmp/scratch still held in linep from the read before.
  write_file(paldir("tavrek.def"), "/only/library\n");
  read_settings();
  EXPECT_EQ(read_file(paldir("tavrek.def")), "/only/library\nc:\\tavrek\\scratch\n   1\n");
}

// A user level that is no finite number is refused with its line; the file is rewritten with
// its folders and level 1, as a damaged one is.
TEST_F(SuiteTree, UserLevelThatIsNoFiniteNumberIsRefusedWithItsLine) {
  // The last two are well-formed numerals that overflow: 1e39 is beyond the largest float, about
  // 3.4e38, and 1.0D+400, with a Fortran exponent letter, is beyond a double as well.
  for (const char* level : {"nan", "-Infinity", "1e39", " 1.0D+400"}) {
    SCOPED_TRACE(level);
    reset_notify();
    write_file(paldir("tavrek.def"), std::string("/chem/lib\n/chem/scratch\n") + level + "\n");
    ccpr[ccpr_word::user_level] = 3.0f;
    read_settings();
    EXPECT_EQ(ccpr[ccpr_word::user_level], 1.0f);
    // The message quotes the value without its leading blank, so the expected text drops the first
    // character of " 1.0D+400".
    EXPECT_EQ(last_message(), "tavrek.def line 3: the user level \"" +
                                  std::string(level).substr(level[0] == ' ' ? 1 : 0) +
                                  "\" is not a finite number; it starts again at 1.");
    EXPECT_EQ(read_file(paldir("tavrek.def")), "/chem/lib\n/chem/scratch\n   1\n");
  }
}

TEST_F(SuiteTree, SetupStoresTheUserLevelInTheFileReadAtStartUp) {
  // The file has an upper-case name here, while the other tests use tavrek.def. The new level has
  // to land in this spelling, since a second file beside it would leave these records unchanged.
  write_file(paldir("TAVREK.DEF"), "/chem/lib\n/chem/scratch\n   1\n");
  ASSERT_TRUE(write_user_level(3.0f));
  read_settings();
  EXPECT_EQ(ccpr[ccpr_word::user_level], 3.0f);
  const std::vector<std::string> records = read_lines(paldir("TAVREK.DEF"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], "/chem/lib");
  // The level is written with eight decimals and trailing blanks, unlike the "   1" of a fresh
  // file, so the reader must take both forms.
  EXPECT_EQ(records[2], "   3.00000000    ");

  // Without a settings file the folders in use are written with the level.
  fs::remove(paldir("TAVREK.DEF"));
  linep.set_library("/a");
  linep.set_scratch("/b");
  ASSERT_TRUE(write_user_level(2.0f));
  // Wiping linep makes sure that the folders checked next come from the file and not from memory.
  linep = Linep{};
  read_settings();
  EXPECT_EQ(linep.scratch_text(), "/b");
  EXPECT_EQ(ccpr[ccpr_word::user_level], 2.0f);
}

TEST_F(SuiteTree, WorkingFolderFiles) {
  std::string folder;
  EXPECT_FALSE(read_dir_def(2, folder));
  // Creates the file only when it is absent; the second call further down must leave
  // /home/chem/jobs in place.
  ensure_dir_def(2);
  // "(A)" writes the whole 256-character field.
  EXPECT_EQ(read_file(paldir("dir2.def")),
            "c:\\tavrek\\scratch" + std::string(256 - 17, ' ') + "\n");
  // Reading strips the padding again: 17 characters of path come back from the 256-character
  // field.
  ASSERT_TRUE(read_dir_def(2, folder));
  EXPECT_EQ(folder, "c:\\tavrek\\scratch");
  write_dir_def(2, "/home/chem/jobs");
  ensure_dir_def(2);  // an existing file stays
  ASSERT_TRUE(read_dir_def(2, folder));
  EXPECT_EQ(folder, "/home/chem/jobs");

  // At start-up the working folder of the instance becomes current.
  ASSERT_TRUE(enter_working_folder(5, folder));
  EXPECT_EQ(folder, "c:\\tavrek\\scratch");
  // The stored text is a drive path, but the folder entered is the matching one below the suite
  // root.
  EXPECT_EQ(host::current_folder(), (root_ / "tavrek" / "scratch").string());
  write_dir_def(5, "/no/such/folder");
  // A folder that cannot be entered gives false and leaves the current folder where it was.
  EXPECT_FALSE(enter_working_folder(5, folder));
  EXPECT_EQ(host::current_folder(), (root_ / "tavrek" / "scratch").string());

  EXPECT_FALSE(read_last_folder(folder));
  write_last_folder("/home/chem/other");
  ASSERT_TRUE(read_last_folder(folder));
  EXPECT_EQ(folder, "/home/chem/other");
  EXPECT_TRUE(fs::exists(paldir("DIR.DEF")));
}

// A full disk leaves the settings and the recent jobs as they were, not emptied.
TEST_F(SuiteTree, FailedWritesKeepTheOldSettingsFiles) {
  write_dir_def(2, "/home/chem/jobs");
  write_last_folder("/home/chem/jobs");
  for (int k = 1; k <= 10; ++k) workspace.MRU[k] = "/home/chem/jobs/job" + std::to_string(k) + ".xyz";
  write_mru();
  const fs::path files[] = {paldir("dir2.def"), paldir("DIR.DEF"), paldir("mrul.def")};
  std::vector<std::string> before;
  for (const fs::path& f : files) before.push_back(read_file(f));
  {
    // The 100-byte limit stops these writes part way: dir2.def takes 257 bytes with its newline,
    // and ten recent jobs of about 25 bytes each take some 250. The limit ends with this block,
    // before the files are compared.
    const test_support::FileSizeLimit full(100);
    write_dir_def(2, "/home/chem/other");
    write_last_folder("/home/chem/other");
    workspace.MRU[1] = "/home/chem/other/job.xyz";
    write_mru();
  }
  for (size_t k = 0; k < before.size(); ++k) {
    EXPECT_EQ(read_file(files[k]), before[k]) << files[k];
    // A failed write must also clear up its temporary file, not just spare the old one.
    EXPECT_FALSE(fs::exists(files[k].string() + ".tmp"));
  }
  std::string folder;
  ASSERT_TRUE(read_dir_def(2, folder));
  EXPECT_EQ(folder, "/home/chem/jobs");
}

TEST_F(SuiteTree, LauncherRunMarkerNeedsMoreThanOneByte) {
  EXPECT_FALSE(launcher_running(3));
  // One byte counts as not running and two bytes as running. The digit in the file name is the
  // instance, so this marker says nothing about instance 4.
  write_file(paldir("vrn_run3.dat"), "1");
  EXPECT_FALSE(launcher_running(3));
  write_file(paldir("vrn_run3.dat"), "12");
  EXPECT_TRUE(launcher_running(3));
  EXPECT_FALSE(launcher_running(4));
}

// --- ckfile ------------------------------------------------------------------------------------

TEST_F(SuiteTree, CkfileClassifiesTheJob) {
  struct Case {
    const char* name;
    const char* folder;  // below the root
    const char* job;
    std::vector<const char*> files;
    // The files give the base code: 0 for both, 1 for XYZ only, 2 for INS only, 3 for neither.
    // Each "library" in the folder path, in either case, adds 10, so one with no files gives 13
    // and two with both files give 20. The job ptest in the scratch folder gives -5 whatever files
    // are there.
    int want;
    // The name is folded to lower case in place, so PTEST comes back as ptest and WATER as water.
    const char* job_after;
  };
  const Case cases[] = {
      {"both files", "work", "water", {"water.INS", "water.XYZ"}, 0, "water"},
      {"only INS", "work", "water", {"WATER.ins"}, 2, "water"},
      {"only XYZ", "work", "water", {"water.xyz"}, 1, "water"},
      {"none", "work", "water", {}, 3, "water"},
      {"library once", "chem/Library/steroids", "water", {}, 13, "water"},
      {"library twice", "LIBRARYLIBRARY", "water", {"water.INS", "water.XYZ"}, 20, "water"},
      {"ptest in scratch", "tavrek/scratch", "ptest", {}, -5, "ptest"},
      {"PTEST in scratch", "tavrek/scratch", "PTEST", {"ptest.xyz"}, -5, "ptest"},
      {"ptest elsewhere", "work", "ptest", {"ptest.XYZ"}, 1, "ptest"},
      {"other five-letter job in scratch", "tavrek/scratch", "WATER", {}, 3, "water"},
  };
  linep.set_scratch("c:\\tavrek\\scratch");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root_ / c.folder;
    // Several cases share a folder, so it is emptied first; otherwise the ptest.xyz of one scratch
    // case would turn the 3 of a later one into 1.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* f : c.files) write_file(folder / f, "x\n");
    ASSERT_TRUE(host::change_folder(folder.string()));
    std::array<char, 50> job;
    // The job is a blank-padded field of 50 characters without a terminating null, which is why
    // its length is passed separately.
    job.fill(' ');
    std::string_view(c.job).copy(job.data(), std::string_view(c.job).size());
    int result = 0;
    ckfile(job, static_cast<int>(std::string_view(c.job).size()), result);
    EXPECT_EQ(result, c.want);
    EXPECT_EQ(std::string_view(job.data(), std::string_view(c.job).size()), c.job_after);
    EXPECT_EQ(linep.scratch_text(), "c:\\tavrek\\scratch");  // the stored folder is not changed
    std::string upper = host::current_folder();
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // After the call the line field holds the current folder in upper case.
    EXPECT_EQ(linep.line_text(), upper);
  }
}

TEST_F(SuiteTree, CkfileLooksForTheLibraryBelowTheSuiteRoot) {
  const fs::path root = root_ / "Library-suite";
  fs::create_directories(root / "tavrek" / "scratch");
  // The root's own name contains "Library". It must not count, or the scratch folder below would
  // give 13 instead of 3; only the part of the path under the root is searched.
  host::set_root(root.string());
  ASSERT_TRUE(host::change_folder((root / "tavrek" / "scratch").string()));
  std::array<char, 50> job;
  job.fill(' ');
  std::string_view("water").copy(job.data(), 5);
  int result = 0;
  ckfile(job, 5, result);
  EXPECT_EQ(result, 3);
  fs::create_directories(root / "tavrek" / "library");
  ASSERT_TRUE(host::change_folder((root / "tavrek" / "library").string()));
  result = 0;
  ckfile(job, 5, result);
  EXPECT_EQ(result, 13);
}

// --- Recent jobs -------------------------------------------------------------------------------

void fill_list() {
  // The list is numbered from 1, and slot k holds job k, so the tests can tell from a name where
  // an entry came from.
  for (int k = 1; k <= max_recent_jobs; ++k)
    workspace.MRU[k] = "/jobs/job" + std::to_string(k) + ".xyz";
}

TEST_F(SuiteTree, NewJobOnAFullListDropsTheLastEntry) {
  fill_list();
  std::vector<std::pair<int, std::string>> menu;
  set_menu_text_hook([&](int id, const std::string& text) { menu.emplace_back(id, text); });
  linep.set_line("/Home/Chem");
  update_mru_list("Benzene", 7);
  EXPECT_EQ(workspace.MRU[1], "/Home/Chem/benzene.xyz");  // the folder keeps its case
  for (int k = 2; k <= 10; ++k)
    EXPECT_EQ(workspace.MRU[k], "/jobs/job" + std::to_string(k - 1) + ".xyz");
  ASSERT_EQ(menu.size(), 10u);
  // Menu ids run with the slots: 40067 is slot 1, and slot 10 is 40067 + 9 = 40076.
  EXPECT_EQ(menu.front(), (std::pair<int, std::string>{40067, "/Home/Chem/benzene.xyz"}));
  EXPECT_EQ(menu.back(), (std::pair<int, std::string>{40076, "/jobs/job9.xyz"}));

  // The same folder in another case is another folder on this host.
  linep.set_line("/home/chem");
  update_mru_list("benzene", 7);
  EXPECT_EQ(workspace.MRU[1], "/home/chem/benzene.xyz");
  EXPECT_EQ(workspace.MRU[2], "/Home/Chem/benzene.xyz");
}

TEST_F(SuiteTree, ListedJobMovesToTheTop) {
  fill_list();
  linep.set_line("/jobs");
  update_mru_list("JOB6", 4);  // the job name is compared without regard to case
  // Only the entries above the found job move down by one. Job6 leaves slot 6, job1 to job5 shift
  // into slots 2 to 6, and job7 to job10 stay where they are.
  const char* want[] = {"job6", "job1", "job2", "job3", "job4",
                        "job5", "job7", "job8", "job9", "job10"};
  for (int k = 1; k <= 10; ++k)
    EXPECT_EQ(workspace.MRU[k], "/jobs/" + std::string(want[k - 1]) + ".xyz");

  // The counter is hooked in after the first update, so the ten calls belong to the second one,
  // which changes no entry.
  int calls = 0;
  set_menu_text_hook([&](int, const std::string&) { ++calls; });
  update_mru_list("job6", 4);
  EXPECT_EQ(workspace.MRU[1], "/jobs/job6.xyz");
  EXPECT_EQ(workspace.MRU[2], "/jobs/job1.xyz");
  EXPECT_EQ(calls, 10);  // the menu texts are set again
}

TEST_F(SuiteTree, DriveFoldersAreStoredInLowerCase) {
  linep.set_line("C:\\Work");
  update_mru_list("water", 5);
  linep.set_line("c:\\work");
  update_mru_list("water", 5);
  EXPECT_EQ(workspace.MRU[1], "c:\\work\\water.xyz");
  // Both spellings fold to one entry, so the second update finds the job already listed and slot 2
  // stays empty. Folders without a drive letter keep their case and would give two entries.
  EXPECT_EQ(workspace.MRU[2], "");
}

TEST_F(SuiteTree, RecentJobsFileOfThreeRecordsIsWrittenWithTen) {
  write_file(paldir("mrul.def"), "/a/one.xyz\r\n/b/two.xyz\r\n/c/three.xyz\r\n");
  read_mru();
  EXPECT_EQ(workspace.MRU[1], "/a/one.xyz");
  EXPECT_EQ(workspace.MRU[3], "/c/three.xyz");
  for (int k = 4; k <= 10; ++k) EXPECT_EQ(workspace.MRU[k], "");
  write_mru();
  std::string want = "/a/one.xyz\n/b/two.xyz\n/c/three.xyz\n";
  // An empty slot is written as a single blank, so the file has ten records however few jobs are
  // listed.
  for (int k = 4; k <= 10; ++k) want += " \n";
  EXPECT_EQ(read_file(paldir("mrul.def")), want);
}

TEST_F(SuiteTree, RecentJobsFileReadsAtMostTenRecords) {
  std::string text;
  // Two records more than the list has slots; the reader must stop at the tenth.
  for (int k = 1; k <= 12; ++k) text += "/j/job" + std::to_string(k) + ".xyz\n";
  write_file(paldir("mrul.def"), text);
  read_mru();
  EXPECT_EQ(workspace.MRU[10], "/j/job10.xyz");
}

// --- Colours -----------------------------------------------------------------------------------

void put_map(const fs::path& file, int first_red) {
  // A record is the colour number and red, green and blue on a 0 to 255 scale. Only the red of
  // colour 1 differs between maps, which lets a test see which file was loaded.
  std::string text = " 1 " + std::to_string(first_red) + " 0 0\n";
  for (int i = 2; i <= 16; ++i) text += std::to_string(i) + " 10 20 30\n";
  write_file(file, text);
}

TEST_F(SuiteTree, ColourMapPaletteAndListing) {
  put_map(paldir("RASMAP1.DEF"), 255);
  put_map(paldir("RASMAP2.DEF"), 51);
  ccpr[ccpr_word::colour_map] = 1.0f;
  load_colour_map();
  EXPECT_EQ(message_count(), 0);
  EXPECT_EQ(palette.R[1], 1.0f);
  EXPECT_EQ(palette.G[1], 0.0f);
  EXPECT_FLOAT_EQ(palette.B[2], 30.0f / 255.0f);
  // The file ends at colour 16, so colours 17 to 48 are not read from it. Samples from 20 to 48
  // check this part, from full red to full blue.
  EXPECT_EQ(palette.R[20], 1.0f);
  EXPECT_FLOAT_EQ(palette.G[20], 48.0f / 255.0f);
  EXPECT_FLOAT_EQ(palette.B[20], 48.0f / 255.0f);
  EXPECT_FLOAT_EQ(palette.R[40], 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(palette.G[40], 127.0f / 255.0f);
  EXPECT_EQ(palette.B[40], 1.0f);
  EXPECT_EQ(palette.R[32], 1.0f);
  EXPECT_EQ(palette.R[48], 0.0f);
  EXPECT_EQ(palette.B[48], 1.0f);
  // The ends fit 32 levels in steps of 1/16, level i being (i - 16) / 16: -15/16 at 1 and 16/16 at
  // 32.
  EXPECT_EQ(palette.levels[1], -15.0f / 16.0f);
  EXPECT_EQ(palette.levels[32], 1.0f);

  // Listing: 48 list-directed records (17..48 still on the 0..255 scale), 48 of (I4,3F6.3),
  // 32 contour levels.
  const std::vector<std::string> lst = read_lines(root_ / "work" / "RGB.LST");
  ASSERT_EQ(lst.size(), 128u);
  // List-directed spacing is not fixed, so this record is parsed, while the formatted ones further
  // down are compared as text.
  std::istringstream rec20(lst[19]);
  int i = 0;
  float r = 0, g = 0, b = 0;
  ASSERT_TRUE(rec20 >> i >> r >> g >> b);
  EXPECT_EQ(i, 20);
  EXPECT_EQ(g, 48.0f);
  EXPECT_EQ(lst[48], "   1 1.000 0.000 0.000");
  // The same colour after scaling: 48 / 255 is 0.188.
  EXPECT_EQ(lst[48 + 19], "  20 1.000 0.188 0.188");
  EXPECT_EQ(lst[96], "-0.938");
  EXPECT_EQ(lst[127], " 1.000");

  // The word is rounded to a map number, so 2.2 also selects map 2.
  for (float word : {2.0f, 2.2f}) {
    ccpr[ccpr_word::colour_map] = word;
    load_colour_map();
    EXPECT_FLOAT_EQ(palette.R[1], 51.0f / 255.0f);
  }
  for (float word : {0.0f, 7.0f, 3.0f}) {  // map 3 is absent here: built-in map 1, reported
    reset_notify();
    ccpr[ccpr_word::colour_map] = word;
    load_colour_map();
    // Only map 3 is reported, since it is a valid number whose file is missing. For 0 and 7 the
    // red of 1.0 is the 255 of RASMAP1.DEF, so numbers outside the range fall back to map 1 in
    // silence.
    EXPECT_EQ(message_count(), word == 3.0f ? 1 : 0);
    EXPECT_EQ(palette.R[1], word == 3.0f ? 0.0f : 1.0f);
  }
}

// A colour value that is no finite number ends the map at its line, said with the line; the
// colours from there on are the built-in ones.
TEST_F(SuiteTree, ColourValueThatIsNoFiniteNumberIsRefusedWithItsLine) {
  for (const char* value : {"nan", "Inf", "1e39"}) {
    SCOPED_TRACE(value);
    reset_notify();
    // Record 5 is good but comes after the bad one, so it is not counted and the message says 3 of
    // 16.
    write_file(paldir("RASMAP1.DEF"), " 1 255 0 0\n 2 10 20 30\n 3 10 20 30\n 4 10 " +
                                          std::string(value) + " 30\n 5 10 20 30\n");
    ccpr[ccpr_word::colour_map] = 1.0f;
    load_colour_map();
    // The message has further lines after a carriage return; only the first is compared.
    EXPECT_EQ(last_message().substr(0, last_message().find('\r')),
              "RASMAP1.DEF line 4: the colour value \"" + std::string(value) +
                  "\" is not a finite number; 3 of 16 colours read.");
    EXPECT_FLOAT_EQ(palette.B[3], 30.0f / 255.0f);
    for (int i = 4; i <= 16; ++i) EXPECT_TRUE(std::isfinite(palette.G[i])) << i;
    // RGB.LST is written even after a refused value, so it must not carry that value on.
    EXPECT_EQ(read_file(root_ / "work" / "RGB.LST").find("NaN"), std::string::npos);
  }
}

TEST_F(SuiteTree, ShippedColourFilesAreComplete) {
  // The fixture's tree is built without colour files, so the shipped ones are copied in from the
  // source tree.
  const fs::path shipped = fs::path(SOURCE_ROOT) / "data" / "suite" / "vurnel" / "PALDIR";
  for (const char* f : {"RASMAP1.DEF", "RASMAP2.DEF", "RASMAP3.DEF", "RASCOL.DEF"})
    fs::copy_file(shipped / f, paldir(f));
  for (int map = 1; map <= 3; ++map) {
    SCOPED_TRACE(map);
    ccpr[ccpr_word::colour_map] = static_cast<float>(map);
    load_colour_map();
    EXPECT_EQ(message_count(), 0);
  }
  // Every element of the table has a colour other than the background.
  ElementList list;
  int count = 0;
  Arr1<Label, max_slots> labels;
  const char* some[] = {"Na1", "Cl2", "Fe3", "U4", "D5", "Br6", "S7", "P8", "Si9", "He10"};
  for (int i = 1; i <= 10; ++i) labels[i] = make_label(some[i - 1]);
  list_elements(list, count, labels, 10);
  ColourNumbers colours;
  char drive = ' ';
  read_element_colours(list, count, drive, colours);
  EXPECT_EQ(message_count(), 0);
  // Colour 1 is what an element without a record gets, so a value above 1 shows that the table
  // names it. The blank entry has no record and is let through.
  for (int k = 1; k <= count; ++k)
    EXPECT_TRUE(label_text(list[k]) == "    " || colours[k] > 1) << label_text(list[k]);
}

TEST_F(SuiteTree, ElementList) {
  struct Case {
    const char* name;
    std::vector<const char*> labels;
    std::vector<const char*> want;  // entries 6.. of the list
  };
  const Case cases[] = {
      {"water", {"O1", "H1", "H2"}, {}},
      {"chloride", {"C1", "H1", "Cl1", "Na1", "Cl2"}, {"Cl  ", "Na  "}},
      {"digit after one letter", {"C12", "CA1"}, {"CA  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arr1<Label, max_slots> labels;
    for (size_t i = 0; i < c.labels.size(); ++i)
      labels[static_cast<int>(i) + 1] = make_label(c.labels[i]);
    ElementList list;
    int count = 0;
    list_elements(list, count, labels, static_cast<int>(c.labels.size()));
    // The list opens with five fixed entries, C, H, N, O and a blank, and new symbols follow in
    // order of first appearance without repeats. C12 therefore adds nothing, while CA1 adds CA.
    ASSERT_EQ(count, 5 + static_cast<int>(c.want.size()));
    EXPECT_EQ(label_text(list[1]), "C   ");
    EXPECT_EQ(label_text(list[5]), "    ");
    for (size_t k = 0; k < c.want.size(); ++k)
      EXPECT_EQ(label_text(list[6 + static_cast<int>(k)]), c.want[k]);
  }

  // Entries 6..20 hold 15 further symbols; later ones keep replacing entry 20.
  const char* syms[] = {"Li", "Be", "B",  "F",  "Ne", "Na", "Mg", "Al", "Si",
                        "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti"};
  Arr1<Label, max_slots> labels;
  for (int i = 1; i <= 17; ++i) labels[i] = make_label(std::string(syms[i - 1]) + "1");
  ElementList list;
  int count = 0;
  list_elements(list, count, labels, 17);
  // K is the 14th symbol and lands in entry 19, and Ca takes entry 20. Sc and then Ti replace it
  // there, while the count stays at 20.
  EXPECT_EQ(count, 20);
  EXPECT_EQ(label_text(list[19]), "K   ");
  EXPECT_EQ(label_text(list[20]), "Ti  ");
}

TEST_F(SuiteTree, ElementColoursFromTheColourFile) {
  // The columns vary on purpose, Cl appears twice, and REM lines and blank lines are passed over.
  write_file(paldir("RASCOL.DEF"), "REM element colours\n"
                                   "\n"
                                   "C     3\n"
                                   "H   4\n"
                                   "Cl   9\n"
                                   "Cl  11\n"
                                   "N    99\n"
                                   "REMARK 7\n");
  ElementList list;
  int count = 0;
  Arr1<Label, max_slots> labels;
  labels[1] = make_label("Cl1");
  labels[2] = make_label("Fe1");
  list_elements(list, count, labels, 2);
  ColourNumbers colours;
  char drive = ' ';
  rot.drive = 'd';
  read_element_colours(list, count, drive, colours);
  EXPECT_EQ(drive, 'd');
  EXPECT_EQ(colours[1], 3);   // C
  EXPECT_EQ(colours[2], 4);   // H
  EXPECT_EQ(colours[3], 1);   // N: 99 is no palette colour and is refused
  EXPECT_EQ(colours[4], 1);   // O: no record
  EXPECT_EQ(colours[5], 1);   // the blank entry
  EXPECT_EQ(colours[6], 11);  // Cl: the later record wins
  EXPECT_EQ(colours[7], 1);   // Fe
  // The one message is for the 99 of N. An element that simply has no record, like O or Fe, is not
  // reported.
  EXPECT_EQ(message_count(), 1);

  // Without the file the colours are still distinct for C, H, N and O.
  fs::remove(paldir("RASCOL.DEF"));
  // The same array is filled again, so every old value must be replaced: Cl goes from 11 to 2 and
  // O from 1 to 6.
  read_element_colours(list, count, drive, colours);
  EXPECT_EQ(colours[1], 3);
  EXPECT_EQ(colours[4], 6);
  EXPECT_EQ(colours[6], 2);
}

TEST(LineColours, NumberedColours) {
  EXPECT_EQ(lincol_number(0), 8);
  EXPECT_EQ(lincol_number(2), 40);
  EXPECT_EQ(lincol_number(13), 208);
  const NumberedColour black = numbered_colour(208);
  EXPECT_EQ(black.r + black.g + black.b, 0);
  const NumberedColour red = numbered_colour(lincol_number(1));
  // Red is tested by dominance and not by exact components, so the shade may change without
  // breaking this.
  EXPECT_GT(red.r, 2 * red.g);
  EXPECT_GT(red.r, 2 * red.b);
}

}  // namespace
