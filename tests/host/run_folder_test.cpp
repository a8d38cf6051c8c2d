// Runs in a folder of their own: nothing is written through a link, whatever the name, and the
// record of a run's files keeps an earlier run's results from standing for a later one's.
#include "platform/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using test_support::TempFolder;

namespace {

struct RunFolder : ::testing::Test {
  TempFolder t;
  fs::path job, outside;
  void SetUp() override {
    job = t.path() / "job";
    outside = t.path() / "outside";
    fs::create_directories(job);
    fs::create_directories(outside);
  }
  // The folder's entries, the record and nothing hidden of ours left.
  std::set<std::string> entries(const fs::path& dir, bool deep = false) {
    std::set<std::string> s;
    if (deep) {
      for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory()) s.insert(fs::relative(e.path(), dir).string());
    } else {
      for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
    }
    return s;
  }
  host::RunResult sh(const std::string& script, host::RunRecord* record = nullptr,
                     std::vector<std::string> spelt = {}, std::string out = "engine.log") {
    host::RunOptions o;
    o.folder = job.string();
    o.own_folder = true;
    o.stdout_file = out;
    o.record = record;
    o.spelt = std::move(spelt);
    o.carried = {"keep.arc"};
    return host::run({"/bin/sh", "-c", script}, o);
  }
};

// An engine that writes under names of its own choosing, appends to an archive, writes a
// subfolder and replaces one of its inputs.
const char* engine =
    "cat deck.inp > result.dat; echo run >> keep.arc; echo frame > Frames.V001.xyz; "
    "mkdir -p sub; echo deep > sub/deep.txt; echo new > deck.inp; echo listing";

TEST_F(RunFolder, NoNameItWritesReachesOutsideThroughALink) {
  test_support::write_file(job / "deck.inp", "deck\n");
  const std::set<std::string> before = entries(job, true);
  host::RunResult r = sh(engine);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  // The names the run wrote, as found in the folder.
  std::set<std::string> made;
  for (const std::string& n : entries(job, true))
    if (!before.count(n)) made.insert(n);
  made.insert("deck.inp");  // replaced
  ASSERT_GE(made.size(), 5u);
  for (const std::string& n : made) EXPECT_TRUE(r.wrote(n)) << n;

  // Links, symbolic and hard, at each of those names, to files outside.
  int i = 0;
  std::map<fs::path, std::string> kept;
  for (const std::string& n : made) {
    const fs::path target = outside / ("victim" + std::to_string(i));
    const std::string content = "outside " + std::to_string(i) + "\n";
    test_support::write_file(target, content);
    kept[target] = content;
    fs::remove(job / n);
    if (i++ % 2)
      fs::create_symlink(target, job / n);
    else
      fs::create_hard_link(target, job / n);
  }
  r = sh(engine);
  ASSERT_TRUE(r.started);
  for (const auto& [target, content] : kept) EXPECT_EQ(test_support::read_file(target), content) << target;
  for (const std::string& n : made) {
    struct stat st {};
    ASSERT_EQ(::lstat((job / n).c_str(), &st), 0) << n;
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << n;
  }
  // The archive was a link: the run appended to a copy of what it held, now the job's own.
  EXPECT_NE(test_support::read_file(job / "keep.arc").find("run\n"), std::string::npos);
  EXPECT_EQ(test_support::read_file(job / "engine.log"), "listing\n");
  // No folder of the run is left.
  for (const std::string& n : entries(job)) EXPECT_EQ(n.find(".suite-run."), std::string::npos) << n;
}

TEST_F(RunFolder, InputsAreReadAndKeepTheirSpellingAndDeletionsCarryOver) {
  test_support::write_file(job / "Eth.XYZ", "atoms\n");
  test_support::write_file(job / "scratch.tmp", "old\n");
  test_support::write_file(outside / "basis", "basis set\n");
  fs::create_symlink(outside / "basis", job / "basis.lnk");
  test_support::write_file(job / "keep.arc", "first\n");
  struct stat before {};
  ASSERT_EQ(::stat((job / "keep.arc").c_str(), &before), 0);
  const host::RunResult r =
      sh("cat eth.xyz basis.lnk > seen.txt; rm scratch.tmp; echo more >> keep.arc", nullptr,
         {"eth.xyz"});
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(test_support::read_file(job / "seen.txt"), "atoms\nbasis set\n");
  EXPECT_TRUE(fs::exists(job / "Eth.XYZ"));
  EXPECT_FALSE(fs::exists(job / "eth.xyz"));
  EXPECT_FALSE(fs::exists(job / "scratch.tmp"));
  EXPECT_TRUE(fs::is_symlink(job / "basis.lnk"));  // only read: left as it was
  // Appended in place: the same file of the job folder, grown.
  struct stat after {};
  ASSERT_EQ(::stat((job / "keep.arc").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(test_support::read_file(job / "keep.arc"), "first\nmore\n");
  EXPECT_TRUE(r.wrote("KEEP.ARC"));
}

// An engine that writes a file whose name differs only in case from one it was given and kept
// (ORCA's coordinates dvb.xyz beside the job's dvb.XYZ) wrote a file of its own: both stay.
TEST_F(RunFolder, AFileBesideAnotherSpellingItKeptIsItsOwn) {
  test_support::write_file(job / "dvb.XYZ", "the job's structure\n");
  test_support::write_file(job / "Notes.TXT", "old notes\n");
  const host::RunResult r = sh("echo coordinates > dvb.xyz; rm Notes.TXT; echo new > notes.txt");
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(test_support::read_file(job / "dvb.XYZ"), "the job's structure\n");
  EXPECT_EQ(test_support::read_file(job / "dvb.xyz"), "coordinates\n");
  EXPECT_TRUE(r.wrote("dvb.xyz"));
  // A file it replaced under another spelling keeps the folder's spelling, and is one file.
  EXPECT_EQ(test_support::read_file(job / "Notes.TXT"), "new\n");
  EXPECT_FALSE(fs::exists(job / "notes.txt"));
}

TEST_F(RunFolder, TheNextRunTakesNothingOfTheEarlierOnesResults) {
  {
    host::RunRecord rec(job.string(), "j.engine");
    rec.clear();
    const host::RunResult r = sh(
        "echo a > j.out; echo f > j.hess.v006.xyz; echo m > j.molden.input; echo 1 > keep.arc; "
        "echo u > user.txt",
        &rec);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_TRUE(rec.has("J.OUT"));
    EXPECT_FALSE(rec.has("keep.arc"));  // carried to the next run
  }
  // The user edits one of the results: it is theirs now.
  test_support::write_file(job / "user.txt", "mine, longer\n");
  host::RunRecord rec(job.string(), "j.engine");
  rec.clear();
  const host::RunResult r = sh("true", &rec, {}, "");
  ASSERT_EQ(r.exit_code, 0);
  for (const char* gone : {"j.out", "j.hess.v006.xyz", "j.molden.input", "engine.log"})
    EXPECT_FALSE(fs::exists(job / gone)) << gone;
  EXPECT_EQ(test_support::read_file(job / "user.txt"), "mine, longer\n");
  EXPECT_TRUE(fs::exists(job / "keep.arc"));
  EXPECT_TRUE(rec.names().empty());
  // A file the run writes over a link left at its name replaces the link: it is the run's, and
  // the record takes it.
  test_support::write_file(outside / "earlier", "earlier\n");
  fs::create_symlink(outside / "earlier", job / "j.out");
  rec.clear();
  ASSERT_EQ(sh("echo b > j.out", &rec, {}, "").exit_code, 0);
  EXPECT_TRUE(rec.has("j.out"));
  EXPECT_EQ(test_support::read_file(outside / "earlier"), "earlier\n");
  rec.clear();
  EXPECT_FALSE(fs::exists(job / "j.out"));
  // A later command of another record leaves this one's files alone.
  host::RunRecord other(job.string(), "j.other");
  other.clear();
  EXPECT_TRUE(fs::exists(job / "keep.arc"));
}

TEST_F(RunFolder, AFolderLeftByADeadProgramGoesAndALiveOnesStays) {
  // A child that has ended and been reaped stands for a dead program.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  int status = 0;
  ::waitpid(dead, &status, 0);
  const fs::path stale = job / (".suite-run." + std::to_string(dead) + ".abcdef");
  const fs::path live = job / (".suite-run." + std::to_string(::getpid()) + ".ghijkl");
  {
    host::RunRecord rec(job.string(), "j.engine");
    test_support::write_file(job / "j.out", "a result\n");
    rec.add("j.out");
  }
  fs::create_directories(stale);
  fs::create_directories(live);
  test_support::write_file(stale / "half.lst", "cut short");
  // The dead run was given the record of the job's runs, a second name of it: the record is read
  // as the folder's own once that folder is gone.
  fs::create_hard_link(job / ".j.engine.made", stale / ".j.engine.made");
  host::RunRecord rec(job.string(), "j.engine");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(rec.has("j.out"));
  ASSERT_EQ(sh("true").exit_code, 0);
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(job / "half.lst"));
}

}  // namespace
