#include "platform/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using test_support::TempFolder;

namespace {

// A job folder as a chemist leaves it: mixed case, as written by different programs.
struct HostFiles : ::testing::Test {
  TempFolder t;
  void SetUp() override {
    ASSERT_FALSE(t.path().empty());
    host::set_root(t.path().string());
    t.write("Work/Mol/Water.XYZ", "3 water\n");
    t.write("Work/Mol/pppdens.bgl", "bonds\n");
    t.write("Work/Mol/Target.INS", "old\n");
  }
};

}  // namespace

TEST_F(HostFiles, ResolvesEachComponentWithoutRegardToCase) {
  EXPECT_EQ(host::resolve(t.at("work/MOL/water.xyz")), t.at("Work/Mol/Water.XYZ"));
  EXPECT_EQ(host::resolve("c:\\WORK\\mol\\PPPDENS.BGL"), t.at("Work/Mol/pppdens.bgl"));
  // Missing components keep the case given; the existing folders keep theirs.
  EXPECT_EQ(host::resolve(t.at("WORK/NewJob/Benzene.XYZ")), t.at("Work/NewJob/Benzene.XYZ"));
  EXPECT_EQ(host::resolve(t.at("work/mol/")), t.at("Work/Mol/"));
  EXPECT_TRUE(host::exists(t.at("WORK/MOL/WATER.XYZ")));
  EXPECT_TRUE(host::is_folder("c:\\work\\MOL"));
  EXPECT_FALSE(host::is_folder(t.at("work/mol/water.xyz")));
  EXPECT_FALSE(host::exists(t.at("work/mol/ice.xyz")));
}

TEST_F(HostFiles, PrefersTheExactSpellingAndSeesNewFilesAtOnce) {
  t.write("Work/Mol/water.xyz", "other\n");
  EXPECT_EQ(host::resolve(t.at("Work/Mol/water.xyz")), t.at("Work/Mol/water.xyz"));
  EXPECT_EQ(host::resolve(t.at("Work/Mol/Water.XYZ")), t.at("Work/Mol/Water.XYZ"));
  fs::remove(t.path() / "Work/Mol/water.xyz");
  fs::remove(t.path() / "Work/Mol/Water.XYZ");
  t.write("Work/Mol/WATER.xyz", "new\n");
  EXPECT_EQ(host::resolve(t.at("work/mol/water.xyz")), t.at("Work/Mol/WATER.xyz"));
}

TEST_F(HostFiles, SizeIsMinusOneWhenAbsent) {
  EXPECT_EQ(host::size(t.at("work/mol/WATER.xyz")), 8);
  EXPECT_EQ(host::size(t.at("work/mol/ice.xyz")), -1);
  EXPECT_EQ(host::size(t.at("nowhere/ice.xyz")), -1);
  EXPECT_EQ(host::size(t.at("work")), 0);
}

TEST_F(HostFiles, CopyReplacesTheExistingSpellingAndNewFilesTakeTheCaseGiven) {
  ASSERT_TRUE(host::copy(t.at("work/mol/water.xyz"), t.at("WORK/MOL/target.ins")));
  EXPECT_EQ(t.read("Work/Mol/Target.INS"), "3 water\n");
  EXPECT_FALSE(t.has("Work/Mol/target.ins"));
  ASSERT_TRUE(host::copy(t.at("work/mol/water.xyz"), t.at("work/mol/Backup.XYZ")));
  EXPECT_EQ(t.read("Work/Mol/Backup.XYZ"), "3 water\n");
  // Onto itself in another case: the file stays whole.
  EXPECT_TRUE(host::copy(t.at("Work/Mol/Water.XYZ"), t.at("work/mol/WATER.xyz")));
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "3 water\n");
  EXPECT_FALSE(host::copy(t.at("work/mol/ice.xyz"), t.at("work/mol/x.xyz")));
  EXPECT_FALSE(t.has("Work/Mol/x.xyz"));
}

TEST_F(HostFiles, JoinWritesTheSourcesInOrder) {
  t.write("Work/Mol/top.tmp", "top\n");
  t.write("Work/Mol/BOT.tmp", "bottom\n");
  ASSERT_TRUE(
      host::join({t.at("work/mol/top.tmp"), t.at("work/mol/bot.TMP")}, t.at("work/mol/all.inp")));
  EXPECT_EQ(t.read("Work/Mol/all.inp"), "top\nbottom\n");
  // The target may be one of the sources.
  ASSERT_TRUE(
      host::join({t.at("work/mol/all.inp"), t.at("work/mol/top.tmp")}, t.at("work/mol/ALL.INP")));
  EXPECT_EQ(t.read("Work/Mol/all.inp"), "top\nbottom\ntop\n");
  // A missing source leaves the target as it was.
  EXPECT_FALSE(
      host::join({t.at("work/mol/top.tmp"), t.at("work/mol/none.tmp")}, t.at("work/mol/all.inp")));
  EXPECT_EQ(t.read("Work/Mol/all.inp"), "top\nbottom\ntop\n");
}

TEST_F(HostFiles, RenameReplacesAndCanChangeTheCase) {
  ASSERT_TRUE(host::rename(t.at("work/mol/WATER.xyz"), t.at("work/mol/target.ins")));
  EXPECT_EQ(t.read("Work/Mol/Target.INS"), "3 water\n");
  EXPECT_FALSE(t.has("Work/Mol/Water.XYZ"));
  EXPECT_FALSE(t.has("Work/Mol/target.ins"));
  ASSERT_TRUE(host::rename(t.at("work/mol/Target.INS"), t.at("work/mol/target.ins")));
  EXPECT_TRUE(t.has("Work/Mol/target.ins"));
  EXPECT_FALSE(t.has("Work/Mol/Target.INS"));
  EXPECT_EQ(t.read("Work/Mol/target.ins"), "3 water\n");
  EXPECT_FALSE(host::rename(t.at("work/mol/ice.xyz"), t.at("work/mol/snow.xyz")));
}

TEST_F(HostFiles, ReplaceFileKeepsTheSpellingAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(host::replace_file(t.at("work/mol/WATER.xyz"), "4 water\n"));
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "4 water\n");
  EXPECT_FALSE(t.has("Work/Mol/WATER.xyz"));
  EXPECT_FALSE(t.has("Work/Mol/Water.XYZ.tmp"));
  ASSERT_TRUE(host::replace_file(t.at("work/mol/New.KEY"), ""));
  EXPECT_TRUE(t.has("Work/Mol/New.KEY"));
  EXPECT_EQ(t.read("Work/Mol/New.KEY"), "");
}

// A deck an engine opens by its exact name: other spellings of the file go once it is written
// (a failed write keeps them), a folder of that name and other files stay, and the file lies
// under the name as given, in a folder found without regard to case.
TEST_F(HostFiles, ReplaceFileExactLeavesOnlyTheNameAsGiven) {
  t.write("Work/Mol/water.mop", "older\n");
  t.write("Work/Mol/Water.Mop", "oldest\n");
  t.write("Work/Mol/WATER.MOP/inside", "kept\n");
  std::string why;
  // A write that fails (a file size limit stands in for a full disk) keeps the other spellings.
  {
    const test_support::FileSizeLimit full(2);
    EXPECT_FALSE(host::replace_file_exact(t.at("work/mol/WATER.mop"), "deck\n", why));
  }
  EXPECT_EQ(t.read("Work/Mol/water.mop"), "older\n");
  EXPECT_EQ(t.read("Work/Mol/Water.Mop"), "oldest\n");
  ASSERT_TRUE(host::replace_file_exact(t.at("work/mol/WATER.mop"), "deck\n", why)) << why;
  EXPECT_EQ(t.read("Work/Mol/WATER.mop"), "deck\n");
  EXPECT_FALSE(t.has("Work/Mol/water.mop"));
  EXPECT_FALSE(t.has("Work/Mol/Water.Mop"));
  EXPECT_EQ(t.read("Work/Mol/WATER.MOP/inside"), "kept\n");
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "3 water\n");
}

// A temporary file is always a new file of a name nobody else chose: a hard link, a symbolic
// link or another writer's file at any name a replacement once took (<file>.tmp, <file>.new,
// <file>.new.tmp) is never written through nor taken over, and two writers of one file at once
// each put their own whole file in place.
TEST_F(HostFiles, TemporaryFilesAreAlwaysNewFiles) {
  t.write("outside/file", "outside\n");
  const fs::path mol = t.path() / "Work/Mol";
  for (const char* name : {"Water.XYZ.tmp", "Water.XYZ.new", "Water.XYZ.new.tmp", "Target.INS.tmp"})
    fs::create_hard_link(t.path() / "outside/file", mol / name);
  fs::create_symlink(t.path() / "outside/file", mol / "Target.INS.new");
  fs::create_symlink(t.path() / "outside/file", mol / "Target.INS.new.tmp");
  std::string why;
  ASSERT_TRUE(host::replace_file(t.at("work/mol/water.xyz"), "replaced\n", why)) << why;
  {
    host::FileGroup group;
    ASSERT_TRUE(group.put(t.at("work/mol/water.xyz"), "grouped\n", why)) << why;
    ASSERT_TRUE(host::replace_file(group.stage(t.at("work/mol/target.ins")), "staged\n", why)) << why;
    ASSERT_TRUE(group.commit(why)) << why;
  }
  EXPECT_EQ(t.read("outside/file"), "outside\n");
  EXPECT_EQ(fs::hard_link_count(t.path() / "outside/file"), 5u);  // every link left where it was
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "grouped\n");
  EXPECT_EQ(t.read("Work/Mol/Target.INS"), "staged\n");
  // Two writers of one file at once: each commit puts its own whole content in place.
  host::FileReplacer first(t.at("work/mol/water.xyz")), second(t.at("work/mol/water.xyz"));
  EXPECT_TRUE(first.write("first\n"));
  EXPECT_TRUE(second.write("2\n"));
  ASSERT_TRUE(first.commit(why)) << why;
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "first\n");
  ASSERT_TRUE(second.commit(why)) << why;
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "2\n");
  size_t names = 0;
  for (const auto& e : fs::directory_iterator(mol)) names += e.path().filename().string().find(".XYZ.") != std::string::npos;
  EXPECT_EQ(names, 3u);  // the three links, no temporary file of ours
}

TEST_F(HostFiles, FailedReplaceLeavesTheOldFileAndNoTemporaryFile) {
  std::string why;
  // A folder by the name itself cannot be replaced; the temporary file goes.
  fs::create_directory(t.path() / "Work/Mol/Data.INS");
  EXPECT_FALSE(host::replace_file(t.at("work/mol/data.ins"), "new\n", why));
  EXPECT_EQ(why, "cannot replace " + t.at("Work/Mol/Data.INS") + ": a folder is in the way");
  EXPECT_TRUE(fs::is_directory(t.path() / "Work/Mol/Data.INS"));
  for (const auto& e : fs::directory_iterator(t.path() / "Work/Mol"))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

// A group whose staged file was not written (its writer met a full disk) is not put in place, and
// the failure names the file and the cause.
TEST_F(HostFiles, GroupNamesTheCauseOfAFileNotStaged) {
  std::string why;
  host::FileGroup group;
  ASSERT_TRUE(group.put(t.at("work/mol/target.ins"), "new\n", why)) << why;
  {
    const test_support::FileSizeLimit full(4);
    EXPECT_FALSE(host::replace_file(group.stage(t.at("work/mol/water.xyz")), "a new water\n"));
    EXPECT_FALSE(group.put(t.at("work/mol/pppdens.bgl"), "new bonds\n", why));
  }
  EXPECT_EQ(why, "cannot write " + t.at("Work/Mol/pppdens.bgl") + ": the file grew beyond its size limit");
  EXPECT_FALSE(group.commit(why));
  EXPECT_EQ(why, "cannot write " + t.at("Work/Mol/Water.XYZ") + ": the file grew beyond its size limit");
  EXPECT_EQ(t.read("Work/Mol/Target.INS"), "old\n");
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "3 water\n");
  for (const auto& e : fs::directory_iterator(t.path() / "Work/Mol"))
    EXPECT_TRUE(e.path().extension() != ".tmp" && e.path().extension() != ".new") << e.path();
}

TEST_F(HostFiles, ReplaceFileChecksEveryWrite) {
  // A file size limit stands in for a full disk: the write fails part way.
  std::string why;
  const bool written = [&] {
    const test_support::FileSizeLimit full(4096);
    return host::replace_file(t.at("work/mol/water.xyz"), std::string(10000, 'x'), why);
  }();
  EXPECT_FALSE(written);
  EXPECT_NE(why.find("cannot write"), std::string::npos);
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "3 water\n");
  EXPECT_FALSE(t.has("Work/Mol/Water.XYZ.tmp"));
}

// A log is never written through a link: replaced or appended, a symbolic or hard link in its
// place leaves the file outside as it was, and the log becomes a file of its own.
TEST_F(HostFiles, LogsAndLocksNeverWriteThroughALink) {
  struct Case {
    const char* name;
    bool append;
    bool hard;
    const char* log;  // the log afterwards
  };
  const Case cases[] = {
      {"replaced over a symbolic link", false, false, "new\n"},
      {"replaced over a hard link", false, true, "new\n"},
      {"appended over a symbolic link", true, false, "new\n"},
      {"appended over a hard link", true, true, "outside\nnew\n"},  // its content is the log's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.write("outside/file", "outside\n");
    fs::remove(t.path() / "Work/q.log");
    if (c.hard)
      fs::create_hard_link(t.path() / "outside/file", t.path() / "Work/q.log");
    else
      fs::create_symlink(t.path() / "outside/file", t.path() / "Work/q.log");
    std::string problem;
    std::FILE* f = host::open_log(t.at("work/q.log"), c.append, problem);
    ASSERT_NE(f, nullptr) << problem;
    std::fputs("new\n", f);
    std::fclose(f);
    EXPECT_EQ(t.read("outside/file"), "outside\n");
    EXPECT_EQ(t.read("Work/q.log"), c.log);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.path() / "Work/q.log")));
  }
  // An own log is appended to.
  std::string problem;
  std::FILE* f = host::open_log(t.at("work/q.log"), true, problem);
  ASSERT_NE(f, nullptr) << problem;
  std::fputs("more\n", f);
  std::fclose(f);
  EXPECT_EQ(t.read("Work/q.log"), "outside\nnew\nmore\n");

  // A lock file that is a link to a file not there yet: the file is not made, the lock is held.
  fs::create_symlink(t.path() / "outside/lock", t.path() / "Work/q.lock");
  const host::FileLock lock(t.at("work/q.lock"));
  EXPECT_TRUE(lock.held());
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.path() / "outside/lock")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.path() / "Work/q.lock")));
}

// The piecewise replacement: the pieces in order, and the old file as it was when the writer is
// dropped before commit or a piece cannot be written.
TEST_F(HostFiles, FileReplacerWritesPiecesWholeOrNotAtAll) {
  std::string why;
  {
    host::FileReplacer file(t.at("work/mol/water.xyz"));
    EXPECT_TRUE(file.write("4 "));
    EXPECT_TRUE(file.write("water\n"));
    EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "3 water\n");  // nothing in place before commit
    ASSERT_TRUE(file.commit(why)) << why;
  }
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "4 water\n");
  {
    host::FileReplacer dropped(t.at("work/mol/water.xyz"));
    dropped.write("5 water\n");
  }
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "4 water\n");
  EXPECT_FALSE(t.has("Work/Mol/Water.XYZ.tmp"));
  const bool written = [&] {
    const test_support::FileSizeLimit full(4096);
    host::FileReplacer file(t.at("work/mol/water.xyz"));
    file.write(std::string(3000, 'x'));
    EXPECT_FALSE(file.write(std::string(3000, 'x')));
    EXPECT_FALSE(file.write("y"));
    return file.commit(why);
  }();
  EXPECT_FALSE(written);
  EXPECT_NE(why.find("cannot write"), std::string::npos);
  EXPECT_EQ(t.read("Work/Mol/Water.XYZ"), "4 water\n");
  EXPECT_FALSE(t.has("Work/Mol/Water.XYZ.tmp"));
}

TEST_F(HostFiles, RemoveDeletesFilesOnly) {
  EXPECT_TRUE(host::remove(t.at("WORK/MOL/water.xyz")));
  EXPECT_FALSE(t.has("Work/Mol/Water.XYZ"));
  EXPECT_FALSE(host::remove(t.at("WORK/MOL/water.xyz")));
  EXPECT_FALSE(host::remove(t.at("work/mol")));
  EXPECT_TRUE(t.has("Work/Mol"));
}

TEST(WildcardDelete, TakesTheJobNameLiterally) {
  struct Case {
    const char* prefix;
    const char* suffix;
    std::vector<std::string> gone;
  };
  const Case cases[] = {
      {"*.", "", {"*.xyz", "*.KEY"}},
      {"a?.", "", {"a?.ins"}},
      {"[x].", "", {"[x].geo"}},
      {"mv", ".ins", {"MV01.INS", "mv02.ins", "MV.INS"}},
      {"ptest.", "", {"PTEST.xyz", "ptest.ins"}},
  };
  const std::vector<std::string> files = {
      "*.xyz",    "*.KEY",    "star.xyz", "a?.ins",  "ab.ins",    "[x].geo",   "x.geo",
      "MV01.INS", "mv02.ins", "MV.INS",   "MVX.TXT", "PTEST.xyz", "ptest.ins", "ptest",
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + "..." + c.suffix);
    TempFolder t;
    for (const auto& f : files) t.write("Job/" + f, f);
    // Subfolders and their contents are never touched, whatever their names.
    t.write("Job/*.d/*.xyz", "inner");
    t.write("Job/MV03.INS/mv04.ins", "inner");
    fs::create_directory(t.path() / "Job/ptest.dir");
    EXPECT_EQ(host::remove_matching(t.at("JOB"), c.prefix, c.suffix),
              static_cast<int>(c.gone.size()));
    for (const auto& f : files) {
      bool expect_gone = std::find(c.gone.begin(), c.gone.end(), f) != c.gone.end();
      EXPECT_EQ(t.has("Job/" + f), !expect_gone) << f;
    }
    EXPECT_TRUE(t.has("Job/*.d/*.xyz"));
    EXPECT_TRUE(t.has("Job/MV03.INS/mv04.ins"));
    EXPECT_TRUE(t.has("Job/ptest.dir"));
  }
}

TEST_F(HostFiles, FoldersKeepTheirCase) {
  const auto start = fs::current_path();
  ASSERT_TRUE(host::change_folder(t.at("WORK/mol")));
  EXPECT_EQ(host::current_folder(), t.at("Work/Mol"));
  // Relative names are taken in the current folder.
  EXPECT_TRUE(host::exists("water.xyz"));
  EXPECT_EQ(host::remove_matching("", "PPPDENS.", ""), 1);
  fs::current_path(start);
  EXPECT_FALSE(host::change_folder(t.at("work/none")));

  ASSERT_TRUE(host::make_folders(t.at("work/Runs/ORCA")));
  EXPECT_TRUE(fs::is_directory(t.path() / "Work/Runs/ORCA"));
  EXPECT_FALSE(fs::exists(t.path() / "work"));
  EXPECT_TRUE(host::make_folders(t.at("WORK/runs/orca")));  // already there
}

TEST_F(HostFiles, ListsAFolderSortedByName) {
  t.write("Work/Mol/alpha.key", "12");
  fs::create_directory(t.path() / "Work/Mol/Sub");
  auto list = host::list_folder(t.at("work/MOL"));
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha.key", "pppdens.bgl", "Sub", "Target.INS",
                                             "Water.XYZ"}));
  EXPECT_EQ(list[0].size, 2);
  EXPECT_TRUE(list[2].folder);
  EXPECT_FALSE(list[4].folder);
  EXPECT_TRUE(host::list_folder(t.at("none")).empty());
}

TEST_F(HostFiles, RenameMovesAcrossFileSystems) {
  std::error_code ec;
  std::string other = "/dev/shm/host_test.XXXXXX";
  if (!mkdtemp(other.data())) GTEST_SKIP() << "no /dev/shm to move from";
  const fs::path from = fs::path(other) / "Moved.XYZ";
  std::ofstream(from) << "3 moved\n";
  struct stat a {
  }, b{};
  if (::stat(other.c_str(), &a) != 0 || ::stat(t.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    fs::remove_all(other, ec);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  EXPECT_TRUE(host::rename(from.string(), t.at("work/mol/target.ins")));
  EXPECT_EQ(t.read("Work/Mol/Target.INS"), "3 moved\n");
  EXPECT_FALSE(fs::exists(from));
  fs::remove_all(other, ec);
}

// Lines read in blocks as small as one byte: a line longer than the block, CR LF, a bare CR
// inside a line, empty lines and a last line without its line end.
TEST(LineSource, LinesAcrossBlockBoundaries) {
  TempFolder t;
  const std::string long_line(1000, 'x');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"\n\n", {"", ""}},
      {"one\r\ntwo\r\nthree", {"one", "two", "three"}},
      {"a\rb\r\n\r\nlast\r", {"a\rb", "", "last"}},
      {"short\n" + long_line + "\r\nend", {"short", long_line, "end"}},
  };
  for (const size_t block : {size_t{1}, size_t{3}, size_t{64}, size_t{1} << 18}) {
    const size_t before = host::set_line_block(block);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "block " << block << ", text \"" << c.text.substr(0, 20) << "\"");
      t.write("lines.txt", c.text);
      const std::string path = t.at("lines.txt");
      std::string buffer;
      host::LineSource src(path, buffer);
      ASSERT_TRUE(src.is_open());
      std::vector<std::string> got;
      for (std::string_view line; src.next(line);) got.emplace_back(line);
      EXPECT_EQ(got, c.lines);
      EXPECT_FALSE(src.failed());
      EXPECT_EQ(src.line_number(), static_cast<long>(c.lines.size()));
    }
    host::set_line_block(before);
  }
  host::LineSource missing(t.at("none.txt"));
  std::string_view line;
  EXPECT_FALSE(missing.is_open());
  EXPECT_FALSE(missing.next(line));
  EXPECT_TRUE(missing.failed());
}
