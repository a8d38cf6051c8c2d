// The queue line split, the job files of the queue runners and the files they change together.
#include "engines/common/queue_file.h"
#include "engines/orca/geometry.h"
#include "engines/orca/run.h"
#include "model/jobfiles.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "queues/common/queue_runner.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::split_lines;
using test_support::write_file;

TEST(QueueLine, SplitsAtTheLastSeparator) {
  struct Case {
    const char* line;
    const char* folder;
    const char* job;
    bool good;
  };
  const std::string too_long = "C:\\W\\" + std::string(51, 'A') + ".INP";
  const Case cases[] = {
      {"C:\\WORK\\H2O.INP", "C:\\WORK\\", "H2O", true},
      {"/HOME/A\\B/DVB.INO  ", "/HOME/A\\B/", "DVB", true},
      {"H2O.INP", "", "", false},         // no folder
      {"C:\\WORK\\H2O", "", "", false},   // no extension
      {"C:\\WORK\\", "", "", false},      // no deck name
      {too_long.c_str(), "", "", false},  // 51 characters
  };
  for (const Case& c : cases) {
    const queues::QueueLine q = queues::split_line(c.line);
    EXPECT_EQ(q.problem.empty(), c.good) << c.line;
    EXPECT_EQ(q.folder, c.folder) << c.line;
    EXPECT_EQ(q.job, c.job) << c.line;
  }
  EXPECT_EQ(queues::split_line("C:\\W\\" + std::string(50, 'A') + ".INP").job,
            std::string(50, 'A'));
}

// Queue files as editors leave them: CR, CR LF and LF line ends read alike, trailing blanks and
// tabs taken as blanks; the writer finds its deck in each of them and adds it only once.
TEST(QueueLine, LineEndsAndTrailingBlanks) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"LF", "C:\\A\\H2O.INP\nC:\\B\\DVB.INP\n"},
      {"CR LF", "C:\\A\\H2O.INP\r\nC:\\B\\DVB.INP\r\n"},
      {"CR", "C:\\A\\H2O.INP\rC:\\B\\DVB.INP\r"},
      {"mixed, no last end", "C:\\A\\H2O.INP\rC:\\B\\DVB.INP"},
      {"trailing tab and blanks", "C:\\A\\H2O.INP\t\r\nC:\\B\\DVB.INP \t \n"},
  };
  test_support::CurrentFolder f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.write("lumbrik.txt", c.text);
    std::vector<std::string> lines;
    ASSERT_TRUE(queues::read_queue("lumbrik.txt", lines));
    ASSERT_EQ(lines, (std::vector<std::string>{"C:\\A\\H2O.INP", "C:\\B\\DVB.INP"}));
    for (const std::string& l : lines) EXPECT_EQ(queues::split_line(l).problem, "") << l;
    EXPECT_EQ(queues::split_line(lines[1]).job, "DVB");
    EXPECT_EQ(engines_common::queue_add("lumbrik.txt", "C:\\B\\DVB.INP"),
              engines_common::Queued::AlreadyThere);
    ASSERT_EQ(engines_common::queue_add("lumbrik.txt", "C:\\C\\CO2.INP"), engines_common::Queued::Added);
    ASSERT_TRUE(queues::read_queue("lumbrik.txt", lines));
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "C:\\C\\CO2.INP");
  }
}

TEST(QueueLine, JobLogNames) {
  EXPECT_EQ(queues::job_log_name(1), "job_1.log");
  EXPECT_EQ(queues::job_log_name(9), "job_9.log");
  EXPECT_EQ(queues::job_log_name(10), "job10.log");
  EXPECT_EQ(queues::job_log_name(99), "job99.log");
}

// The runner reads and writes the job as the modeller does: the title's chamul, every one of 8
// neighbours and the label cases come back; the key is the default key, never one replaced.
TEST(JobFiles, ModellerRoundTripKeepsChamulAndEightNeighbours) {
  test_support::SuiteTree tree(test_support::Colours::None);
  queues::start_model();
  const std::string xyz = "     9 ion chamul   1   2\n"
                          "     1  c1     0.000000    0.000000    0.000000     1     2     3     4 "
                          "    5     6     7     8     9\n";
  std::string rest;
  for (int i = 2; i <= 9; ++i)
    rest += "     " + std::to_string(i) + "  H" + std::to_string(i) +
            "     1.000000    0.000000    0.000000     5     1\n";
  write_file(tree.work / "ion.XYZ", xyz + rest);
  std::string problem;
  ASSERT_EQ(queues::read_job("ion", problem), queues::XyzRead::Ok) << problem;
  ASSERT_EQ(srot.NATOMS, 9);
  srot.REC(1, rec_col::x) = 0.5f;  // a located geometry
  {
    host::FileGroup files;
    ASSERT_TRUE(queues::stage_job_files(files, problem)) << problem;
    EXPECT_EQ(read_file(tree.work / "ion.XYZ"), xyz + rest);  // nothing in place before commit
    ASSERT_TRUE(files.commit(problem)) << problem;
  }
  const auto lines = split_lines(read_file(tree.work / "ion.XYZ"));
  EXPECT_EQ(lines[0], "     9 ion chamul   1   2");
  EXPECT_EQ(lines[1],
            "     1  C1     0.500000    0.000000    0.000000     1     2     3     4     5"
            "     6     7     8     9");
  EXPECT_EQ(lines[2], "     2  H2     1.000000    0.000000    0.000000     5     1");
  EXPECT_EQ(read_file(tree.work / "ion.KEY"), key_parameter_line() + "\n#verbose\n");
  EXPECT_EQ(read_file(tree.work / "ion.INS").substr(0, 44), "TITL  ion\nCELL 0.71069 1. 1. 1. 90. 90. 90.\n");
  for (const auto& e : fs::directory_iterator(tree.work))
    EXPECT_FALSE(e.path().extension() == ".new" || e.path().extension() == ".tmp") << e.path();
  // An existing key file is never replaced.
  write_file(tree.work / "ion.KEY", "mine\n");
  host::FileGroup again;
  EXPECT_TRUE(queues::stage_job_files(again, problem) && again.commit(problem));
  EXPECT_EQ(read_file(tree.work / "ion.KEY"), "mine\n");
}

TEST(JobFiles, BadFilesAreRefused) {
  test_support::SuiteTree tree(test_support::Colours::None);
  queues::start_model();
  const char* bad[] = {
      "  2501 big\n",                                                           // capacity
      "     2 short\n     1  C1     0.000000    0.000000    0.000000     1\n",  // short
      "     1 x\n     1  C1     0.0000xx    0.000000    0.000000     1\n",      // a number
      "",
  };
  for (const char* text : bad) {
    write_file(tree.work / "j.XYZ", text);
    std::string problem;
    EXPECT_EQ(queues::read_job("j", problem), queues::XyzRead::Bad) << text;
    EXPECT_NE(problem.find("j.XYZ"), std::string::npos) << problem;
    EXPECT_EQ(srot.NATOMS, 0);
  }
  std::string problem;
  EXPECT_EQ(queues::read_job("none", problem), queues::XyzRead::Missing);
}

// A record of progress is taken only as its runner wrote it, for the same queue, with every job
// done unchanged since: otherwise it is a new pass and the reason is told.
TEST(Progress, TakenOnlyForTheSameUnchangedQueueAsWritten) {
  // Three jobs of a queue, the first two recorded as done (one job counted).
  struct Queue {
    test_support::TempFolder t;
    std::vector<std::string> lines;
    std::string path = t.at("q.done"), written;
    Queue() {
      for (const char* dir : {"a", "b", "c"}) {
        t.write(std::string(dir) + "/dvb.INP", " $DATA\n");
        t.write(std::string(dir) + "/dvb.XYZ", "     0 dvb\n");
        lines.push_back(t.at(std::string(dir) + "/DVB.INP"));
      }
      queues::Progress p(path);
      int count = -1;
      std::string problem;
      EXPECT_EQ(p.load(lines, count), 0u);
      EXPECT_EQ(p.why(), "");  // no record: a new pass, nothing to tell
      EXPECT_TRUE(p.done(lines[0], 1, problem) && p.done(lines[1], 1, problem)) << problem;
      written = t.read("q.done");
    }
    void later(const std::string& file) {
      fs::last_write_time(t.path() / file, fs::last_write_time(t.path() / file) + std::chrono::seconds(5));
    }
    // The record as written with its counts line "3 2 1" replaced by `counts` and `stamps` more
    // stamp lines, under a check sum made as the runner makes it (64-bit FNV-1a): the head line
    // and the check sum hold, so the counts themselves are read.
    void sealed(const std::string& counts, int stamps = 0) {
      std::string text = written.substr(0, written.rfind('\n', written.size() - 2) + 1);
      text.replace(text.find("\n3 2 1\n") + 1, 5, counts);
      const std::string stamp = text.substr(text.rfind('\n', text.size() - 2) + 1);
      for (int i = 0; i < stamps; ++i) text += stamp;
      unsigned long long h = 14695981039346656037ULL;
      for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
      char sum[17];
      std::snprintf(sum, sizeof sum, "%016llx", h);
      t.write("q.done", text + sum + "\n");
    }
  };
  struct Case {
    const char* name;
    std::function<void(Queue&)> change;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"as written", [](Queue&) {}, ""},
      {"another queue", [](Queue& q) { q.lines.erase(q.lines.begin() + 1); },
       "the queue is not the one that was running"},
      {"a deck changed", [](Queue& q) { q.later("a/dvb.INP"); }, "changed after it was done"},
      {"a structure file changed", [](Queue& q) { q.later("b/dvb.XYZ"); }, "changed after it was done"},
      {"a deck removed", [](Queue& q) { fs::remove(q.t.path() / "b/dvb.INP"); }, "changed after it was done"},
      {"a count edited",  // without its check sum
       [](Queue& q) { q.t.write("q.done", q.written.replace(q.written.find(" 2 1\n"), 5, " 2 2\n")); },
       "it was not written by this runner"},
      {"an earlier layout with a huge count",
       [](Queue& q) { q.t.write("q.done", "2147483647\n" + q.lines[0] + "\n"); }, "it was not written by this runner"},
      // Counts beyond their bounds under a head line and check sum that hold.
      {"the record as sealed", [](Queue& q) { q.sealed("3 2 1"); }, ""},
      {"more jobs counted than done", [](Queue& q) { q.sealed("3 2 3"); }, "it was not written by this runner"},
      {"a huge job count", [](Queue& q) { q.sealed("3 2 999999999"); }, "it was not written by this runner"},
      {"more lines done than queued", [](Queue& q) { q.sealed("3 4 1", 2); }, "it was not written by this runner"},
      {"cut short", [](Queue& q) { q.t.write("q.done", q.written.substr(0, q.written.size() - 5)); },
       "it was not written by this runner"},
      {"a link",
       [](Queue& q) {
         fs::rename(q.t.path() / "q.done", q.t.path() / "real.done");
         fs::create_symlink(q.t.path() / "real.done", q.t.path() / "q.done");
       },
       "it is a link, or a file with other names"},
      {"a hard link", [](Queue& q) { fs::create_hard_link(q.t.path() / "q.done", q.t.path() / "other.done"); },
       "it is a link, or a file with other names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Queue q;
    c.change(q);
    queues::Progress p(q.path);
    int count = -1;
    const size_t done = p.load(q.lines, count);
    if (*c.why == '\0')
      EXPECT_EQ(p.why(), "");
    else
      EXPECT_NE(p.why().find(c.why), std::string::npos) << p.why();
    EXPECT_EQ(done, std::string(c.why).empty() ? 2u : 0u);
    if (done > 0) EXPECT_EQ(count, 1);
  }
}

// A group whose last file cannot be written leaves every file as it was and nothing staged.
TEST(FileGroup, AllOrNothing) {
  test_support::CurrentFolder f;
  f.write("a.txt", "old a\n");
  f.write("b.txt", "old b\n");
  std::string problem;
  {
    host::FileGroup g;
    ASSERT_TRUE(g.put("a.txt", "new a\n", problem));
    ASSERT_TRUE(g.put("c.txt", "new c\n", problem));
    const test_support::FileSizeLimit full(4);  // a full disk: its write fails
    EXPECT_FALSE(g.put("b.txt", "new b\n", problem));
    EXPECT_EQ(problem, "cannot write b.txt: the file grew beyond its size limit");
  }  // dropped without commit
  EXPECT_EQ(f.read("a.txt"), "old a\n");
  EXPECT_EQ(f.read("b.txt"), "old b\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(f.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));

  host::FileGroup g;
  ASSERT_TRUE(g.put("A.TXT", "new a\n", problem));  // the existing spelling is kept
  ASSERT_TRUE(g.put("b.txt", "new b\n", problem));
  ASSERT_TRUE(g.commit(problem)) << problem;
  EXPECT_EQ(f.read("a.txt"), "new a\n");
  EXPECT_EQ(f.read("b.txt"), "new b\n");
}

}  // namespace

namespace {

// The staged suite tree holds the queue folders, so on a fresh build the modes' queue commands
// add their decks where the runners read them.
TEST(StagedTree, ModesQueueDecksInTheQueueFolders) {
  test_support::SuiteTree tree(test_support::Colours::None);
  fs::copy(SUITE_TREE "/tavrek", tree.root / "tavrek", fs::copy_options::recursive);
  for (const char* q : {"tavrek/firefly", "tavrek/orca"})
    EXPECT_TRUE(fs::is_directory(fs::path(SUITE_TREE) / q)) << q;
  EXPECT_EQ(engines_common::queue_add_firefly('c', tree.work.string(), "water"),
            engines_common::Queued::Added);
  EXPECT_EQ(engines_common::queue_add_orca('c', tree.work.string(), "water"),
            engines_common::Queued::Added);
  EXPECT_TRUE(fs::exists(tree.root / "tavrek/firefly/lumbrik.txt"));
  EXPECT_TRUE(fs::exists(tree.root / "tavrek/orca/varno.txt"));
}

}  // namespace

namespace {

// On a full disk (a small tmpfs, filled) the ORCA run's files: the engine's coordinates become
// <job>.out whole, the job structure file comes back, and a deck rewrite that cannot be made
// leaves the deck and no scratch copy.
TEST(OrcaRunFiles, FullDiskLeavesNoEmptyCopies) {
  test_support::TempFolder t;
  const fs::path dir = t.path() / "disk";
  fs::create_directories(dir);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no mount for a full disk";
  struct Unmount {
    fs::path d;
    ~Unmount() { ::umount2(d.c_str(), MNT_DETACH); }
  } unmount{dir};
  const std::string old = host::current_folder();
  ASSERT_TRUE(host::change_folder(dir.string()));
  write_file(dir / "dvb.XYZ", "     1 dvb\n     1  C1     0.000000    0.000000    0.000000     2\n");
  write_file(dir / "dvb.ino", "! B3LYP OPT\n* xyz 0 1\n  C 0 0 0\n*\n");
  std::string structure;
  ASSERT_TRUE(orca::before_run("dvb", structure));
  const std::string engine_xyz = "1\ncoordinates of dvb\n  C 0.1 0.2 0.3\n";
  write_file(dir / "dvb.xyz", engine_xyz);
  std::system(("dd if=/dev/zero of=" + (dir / "filler").string() + " bs=4096 2>/dev/null").c_str());
  host::RunResult run;
  run.written = {"dvb.xyz"};
  host::RunRecord record(dir.string(), "dvb.orca");
  orca::after_run("dvb", structure, run, record);
  EXPECT_EQ(read_file(dir / "dvb.out"), engine_xyz);
  EXPECT_EQ(split_lines(read_file(dir / "dvb.XYZ"))[0], "     1 dvb");
  EXPECT_FALSE(orca::replace_deck("dvb.ino", "! B3LYP OPT\n* xyz 0 1\n  C 1 1 1\n*\n"));
  EXPECT_EQ(read_file(dir / "dvb.ino"), "! B3LYP OPT\n* xyz 0 1\n  C 0 0 0\n*\n");
  EXPECT_FALSE(fs::exists(dir / "ino.tmp"));
  host::change_folder(old);
}

}  // namespace
