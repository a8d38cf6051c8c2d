// lumbrik and varno run as programs under the script backend in a temporary suite tree, with the
// fake Firefly and ORCA of tests/fakes replaying real Firefly 8.0 and ORCA 5.0 listings of
// divinylbenzene: each queue holds a good job, the failures a queue meets and a last good job.
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tests/support/run_files_b.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::split_lines;
using test_support::write_file;

// dvb.XYZ from the start geometry of the real Firefly optimisation: labels C1 .. H20, a charged
// title, and atom 1 with 8 neighbours.
std::string dvb_xyz() {
  const auto lines = split_lines(read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out"));
  size_t i = 0;
  while (lines[i].rfind(" COORDINATES OF ALL ATOMS", 0) != 0) ++i;
  std::string xyz = "    20 dvb chamul   1   2\n";
  for (int a = 1; a <= 20; ++a) {
    std::istringstream in(lines[i + 2 + static_cast<size_t>(a)]);
    std::string sym;
    double charge = 0, x = 0, y = 0, z = 0;
    in >> sym >> charge >> x >> y >> z;
    const std::string label = sym + std::to_string(a);
    xyz += textio::fmt("(I6,2X,A4,F11.6,2F12.6,I6)",
                       {a, std::string_view((label + "    ").substr(0, 4)), x, y, z,
                        sym == "C" ? 2 : 5});
    if (a == 1) xyz += "     2     3     4     5     6     7     8     9";
    xyz += "\n";
  }
  return xyz;
}

// The runner's suite tree: the program in vurnel/bin, the queue folder, the fake engines.
struct Tree : test_support::SuiteTree {
  Tree(const std::string& program, const std::string& bin, const std::string& queue)
      : program_(program), qdir(root / "tavrek" / queue) {
    fs::create_directories(root / "vurnel/bin");
    fs::create_directories(qdir);
    fs::create_symlink(bin, root / "vurnel/bin" / program);
    write_file(paldir / "hostprogs.def", "editor true\n");
  }
  void firefly() const {
    fs::create_symlink(fs::path(SOURCE_ROOT) / "tests/fakes/firefly", root / "vurnel/bin/firefly");
  }
  void orca() const {
    fs::create_directories(root / "orca");
    for (const char* p : {"orca", "orca_2mkl"})
      fs::create_symlink(fs::path(SOURCE_ROOT) / "tests/fakes" / p, root / "orca" / p);
    fs::create_directory_symlink(ORCA_SAMPLES, root / "orca/samples");
  }
  // The fake engine of the program's queue: Firefly for lumbrik, ORCA for varno.
  void engine() const {
    if (program_ == "lumbrik")
      firefly();
    else
      orca();
  }
  // A job folder work/<dir> with dvb.XYZ and the deck.
  fs::path job(const std::string& dir, const std::string& deck_name, const std::string& deck,
               bool xyz = true) const {
    const fs::path d = work / dir;
    fs::create_directories(d);
    if (xyz) write_file(d / "dvb.XYZ", dvb_xyz());
    if (!deck.empty()) write_file(d / deck_name, deck);
    return d;
  }
  // The queue line the modes write: the folder upper-cased, "/", the deck upper-cased.
  std::string line(const std::string& dir, const std::string& deck) const {
    std::string s = (work / dir).string() + "/" + deck;
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  void queue(const std::vector<std::string>& lines) const {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    write_file(qdir / (program_ == "lumbrik" ? "lumbrik.txt" : "varno.txt"), text);
  }
  std::vector<std::string> argv() const {
    return {(root / "vurnel/bin" / program_).string(), "1"};
  }
  int run(const std::string& script) {
    const test_support::ScriptRun r = test_support::run_on_script(argv(), script, work, path());
    log = r.transcript;
    return r.exit_code;
  }
  std::string file(const fs::path& p) const { return read_file(p); }
  std::string qlog() const { return read_file(qdir / (program_ + ".log")); }

  std::string program_;
  fs::path qdir;
  std::string log;
};

// The tree of one runner: its program, and its queue folder (firefly for lumbrik, orca for varno).
struct RunnerTree : Tree {
  explicit RunnerTree(const std::string& program)
      : Tree(program, program == "lumbrik" ? LUMBRIK_BIN : VARNO_BIN,
             program == "lumbrik" ? "firefly" : "orca") {}
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
#define EXPECT_HAS(text, part) EXPECT_TRUE(has(text, part)) << (text)
#define EXPECT_LACKS(text, part) EXPECT_FALSE(has(text, part)) << (text)

// Runs the tree's program in a thread; waits for `pid_file` (written by a sleeping fake).
struct Background {
  Background(Tree& t, const std::string& script) : tree(t) {
    th = std::thread([this, script] { code = tree.run(script); });
  }
  // The fake writes its pid file in the folder it works in: the job folder's fresh folder of the
  // run, or the job folder itself once the run has ended.
  int fake_pid(const fs::path& pid_file) {
    std::string pid;
    test_support::wait_until([&] {
      pid = read_file(pid_file);
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(pid_file.parent_path(), ec))
        if (pid.empty() && e.path().filename().string().rfind(".suite-run.", 0) == 0)
          pid = read_file(e.path() / pid_file.filename());
      return !pid.empty();
    });
    return std::atoi(pid.c_str());
  }
  static int parent_of(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s;
    std::getline(in, s);
    const size_t p = s.rfind(')');
    std::istringstream rest(s.substr(p + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    return ppid;
  }
  // The runner of an engine: the parent of the guard that started it.
  static int runner_of(int engine) { return parent_of(parent_of(engine)); }
  int join() {
    th.join();
    return code;
  }
  Tree& tree;
  std::thread th;
  int code = -1;
};

// A process that is gone or only waits to be reaped; waits up to hang_bound(120) for it to go.
bool gone(int pid) {
  return test_support::wait_until([pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
  });
}

// Waits up to hang_bound(120) until no process holds the lock file `path` (a killed runner's
// guard lets it go once the engine is gone).
bool lock_free(const fs::path& path) {
  return test_support::wait_until([&] { return host::FileLock(path.string()).held(); });
}

const std::string gopt_deck = " $CONTRL RUNTYP=OPTIMIZE $END\n $DATA\n";
const std::string orca_opt = "! B3LYP OPT\n* xyz 0 1\n  C 0 0 0\n*\n";
const std::string orca_sp = "! B3LYP SP\n* xyz 0 1\n  C 0 0 0\n*\n";
const std::string raman_deck = " $CONTRL RUNTYP=RAMAN $END\n $DATA\n";

// A copy of the real optimisation cut before the located geometry and ended as a failed
// optimisation ends: the failure line and a TOTAL ENERGY line of zero.
std::string failed_optimisation() {
  const std::string text = read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
  const size_t cut = text.find("      ***** EQUILIBRIUM GEOMETRY LOCATED *****");
  return text.substr(0, cut) + " **** FAILURE TO LOCATE STATIONARY POINT, TOO MANY STEPS TAKEN ****\n" +
         "          TOTAL ENERGY      =        0.0000000000\n";
}

TEST(Lumbrik, QueueOfGoodAndFailingJobs) {
  Tree t("lumbrik", LUMBRIK_BIN, "firefly");
  t.firefly();
  const fs::path good = t.job("good", "dvb.INP", gopt_deck);
  t.job("noxyz", "dvb.INP", gopt_deck, false);
  const fs::path bad = t.job("badxyz", "dvb.INP", gopt_deck, false);
  write_file(bad / "dvb.XYZ", "    20 dvb\n     1  C1     0.0000xx\n");
  t.job("nodeck", "", "");
  const fs::path silent = t.job("silent", "dvb.INP", gopt_deck);
  write_file(silent / "firefly_writes_nothing", "");
  const fs::path failed = t.job("failed", "dvb.INP", gopt_deck);
  write_file(failed / "failed.out", failed_optimisation());
  write_file(failed / "firefly_listing", (failed / "failed.out").string());
  const fs::path killed = t.job("killed", "dvb.INP", gopt_deck);
  write_file(killed / "firefly_cut", "3000\n");
  write_file(killed / "firefly_signal", "KILL\n");
  const fs::path last = t.job("last", "dvb.INP", gopt_deck);
  const std::vector<std::string> lines = {
      t.line("good", "dvb.INP"),  "NOFOLDER.INP",
      t.line("noxyz", "dvb.INP"), t.line("badxyz", "dvb.INP"),
      t.line("nodeck", "dvb.INP"), t.line("silent", "dvb.INP"),
      t.line("failed", "dvb.INP"), t.line("killed", "dvb.INP"),
      t.line("good", "dvb.INP"),  t.line("last", "dvb.INP"),
  };
  t.queue(lines);
  const std::string queue_before = read_file(t.qdir / "lumbrik.txt");
  write_file(t.root / "vurnel/bin/mpibind.seq.dll", "one core\n");
  write_file(t.root / "vurnel/bin/mpibind.nt-mpich-smp.dll", "several cores\n");
  ASSERT_EQ(t.run("dialog 102\nset 1002 4\nok\nanswer ok\nanswer no\n"), 0) << t.log;
  EXPECT_HAS(t.log, "  10 Firefly Job(s) Run");
  // The MPI binding library of the 4 cores was put in place for the runs.
  EXPECT_EQ(read_file(t.root / "vurnel/bin/mpibind.dll"), "several cores\n");
  EXPECT_HAS(t.log, "Delete Firefly Queue");
  EXPECT_EQ(read_file(t.qdir / "lumbrik.txt"), queue_before);

  // The good jobs: the located geometry, the charged title and all 8 neighbours kept.
  for (const fs::path& d : {good, last}) {
    const auto xyz = split_lines(read_file(d / "dvb.XYZ"));
    // The modeller's files: its title, key and SHELX-style file.
    EXPECT_EQ(xyz[0], "    20 dvb chamul   1   2");
    EXPECT_EQ(xyz[1], "     1  C1     0.229290    1.392723    0.000000     2     2     3     4"
                      "     5     6     7     8     9");
    EXPECT_EQ(read_file(d / "dvb.KEY"), "parameters " + (t.root / "tovb/mm3").string() + "\n#verbose\n");
    EXPECT_HAS(read_file(d / "dvb.INS"), "LATT -1\nSFAC  C   H\nFVAR\nC1    1     0.2293   1.3927   0.0000 11.0 ");
    const auto chg = split_lines(read_file(d / "dvb_chg.log"));
    ASSERT_EQ(chg.size(), 21u);
    EXPECT_EQ(chg[0], "#Firefly dvb Mulliken atom charges");
  }
  EXPECT_EQ(read_file(t.work / "firefly_calls.log"), "");  // each job runs in its own folder
  EXPECT_EQ(read_file(good / "firefly_calls.log"), "[-i][dvb.INP][-o][dvb.LST][-np][4]\n");  // once

  const std::string q = t.qlog();
  EXPECT_HAS(q, "EQUILIBRIUM GEOMETRY LOCATED");
  EXPECT_HAS(q, " TOTAL ENERGY =      -379.7779552139 HARTREES\n");
  EXPECT_HAS(q, "Bad queue line: no folder");
  EXPECT_HAS(q, "No dvb.XYZ");
  EXPECT_HAS(q, "Bad dvb.XYZ line 2: unreadable atom fields");
  EXPECT_HAS(q, "No deck DVB.INP");
  EXPECT_HAS(q, "No listing dvb.LST: the engine's exit status was 0");
  EXPECT_HAS(q, "The optimisation located no equilibrium geometry");
  EXPECT_HAS(q, "ended by signal 9");
  EXPECT_HAS(q, "not run twice");
  // Failed jobs keep their files.
  for (const char* d : {"silent", "failed", "killed"})
    EXPECT_EQ(read_file(t.work / d / "dvb.XYZ"), dvb_xyz()) << d;
  EXPECT_EQ(read_file(bad / "dvb.XYZ"), "    20 dvb\n     1  C1     0.0000xx\n");

  // One log per job, in the queue folder only; a finished and an unfinished one.
  for (int n = 1; n <= 9; ++n)
    EXPECT_TRUE(fs::exists(t.qdir / ("job_" + std::to_string(n) + ".log"))) << n;
  EXPECT_TRUE(fs::exists(t.qdir / "job10.log"));
  EXPECT_FALSE(fs::exists(good / "job_1.log"));
  EXPECT_HAS(read_file(t.qdir / "job10.log"), "Finished Successfully at");
  const std::string j7 = read_file(t.qdir / "job_7.log");
  EXPECT_HAS(j7, "Structure NOT updated\nTime ");
  EXPECT_LACKS(j7, "Finished Successfully");
}

// A RAMAN job ends the queue after it ran; the jobs left are named, and the queue file, still
// holding them, is not offered for deletion (the script answers only the count).
TEST(Lumbrik, RamanEndsTheQueueNamingTheJobsLeft) {
  Tree t("lumbrik", LUMBRIK_BIN, "firefly");
  t.firefly();
  t.job("raman", "dvb.INP", raman_deck);
  const fs::path after = t.job("after", "dvb.INP", gopt_deck);
  t.queue({t.line("raman", "dvb.INP"), t.line("after", "dvb.INP")});
  ASSERT_EQ(t.run("dialog 102\nok\nanswer ok\n"), 0) << t.log;
  EXPECT_HAS(t.log, "   0 Firefly Job(s) Run");
  EXPECT_LACKS(t.log, "Delete Firefly Queue");
  EXPECT_HAS(t.qlog(), "Jobs left unrun after the RAMAN job:\n " + t.line("after", "dvb.INP"));
  EXPECT_FALSE(fs::exists(after / "firefly_calls.log"));
  EXPECT_TRUE(fs::exists(t.qdir / "lumbrik.txt"));
}

// An AIMPAC job whose punch file holds no wavefunction (its deck did not ask the engine for one)
// leaves no <job>.WFN: that of an earlier run goes, and the logs say why.
TEST(Lumbrik, AimpacJobWithoutAWavefunctionLeavesNoEarlierOne) {
  Tree t("lumbrik", LUMBRIK_BIN, "firefly");
  t.firefly();
  fs::create_symlink(PRANIK_BIN, t.root / "vurnel/bin/pranik");
  const fs::path d = t.job("aim", "dvb.INP", gopt_deck);
  std::string text = read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
  const size_t p = text.find(" INPUT CARD> $CONTRL UNITS=ANGS");
  text.replace(p, 31, " INPUT CARD> $CONTRL AIMPAC=1 UNITS=ANGS");
  write_file(d / "aim.out", text);
  write_file(d / "firefly_listing", (d / "aim.out").string());
  write_file(d / "dvb.WFN", "an earlier run's wavefunction\n");
  t.queue({t.line("aim", "dvb.INP")});
  ASSERT_EQ(t.run("dialog 102\nok\nanswer ok\nanswer yes\n"), 0) << t.log;
  EXPECT_FALSE(fs::exists(d / "dvb.WFN"));
  EXPECT_HAS(t.qlog(), " No wavefunction: the punch file holds no");
  EXPECT_HAS(read_file(t.qdir / "job_1.log"), "so no dvb.WFN was written");
}

// An AIMPAC job leaves the ELF coordinates, the wavefunction from its punch file and runs pranik.
TEST(Lumbrik, AimpacJobLeavesElfInputs) {
  Tree t("lumbrik", LUMBRIK_BIN, "firefly");
  t.firefly();
  fs::create_symlink(PRANIK_BIN, t.root / "vurnel/bin/pranik");
  const fs::path d = t.job("aim", "dvb.INP", " $CONTRL RUNTYP=OPTIMIZE AIMPAC=1 $END\n $DATA\n");
  std::string text = read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
  const size_t p = text.find(" INPUT CARD> $CONTRL UNITS=ANGS");
  text.replace(p, 31, " INPUT CARD> $CONTRL AIMPAC=1 UNITS=ANGS");
  write_file(d / "aim.out", text);
  write_file(d / "firefly_listing", (d / "aim.out").string());
  t.queue({t.line("aim", "dvb.INP")});
  ASSERT_EQ(t.run("dialog 102\nok\nanswer ok\nanswer yes\n"), 0) << t.log;
  const auto elf = split_lines(read_file(d / "dvb.TXT"));
  ASSERT_EQ(elf.size(), 21u);
  EXPECT_EQ(elf[0], "  20");
  EXPECT_HAS(read_file(d / "dvb.WFN"), "\n");
  EXPECT_HAS(t.log, "pranik\" \"dvb\"") << t.qlog();
  EXPECT_FALSE(fs::exists(t.qdir / "lumbrik.txt"));  // deleted on Yes
}

// A small file system mounted at `dir` for the test where the machine allows it (root); when
// the mount is refused the test injects its failed writes another way.
struct SmallDisk {
  explicit SmallDisk(const fs::path& d) : dir(d) {
    fs::create_directories(dir);
    mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") == 0;
  }
  ~SmallDisk() {
    if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
  }
  bool read_only() const {
    return mounted && ::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m") == 0;
  }
  fs::path dir;
  bool mounted = false;
};

// An engine wrapper: the fake at `fake`, then, in a folder holding the file "fill_disk" (on the
// small disk only), the disk filled up to two free pages, so that the runner's first files fit
// and the later ones do not. The filler never grows beyond the small disk's 4 MB.
std::string fill_after(const std::string& fake) {
  return "#!/bin/sh\nulimit -S -f unlimited\n" + fake + " \"$@\"\nrc=$?\n" +
         "if [ -f fill_disk ]; then\n"
         "  dd if=/dev/zero of=filler bs=4096 count=1024 2>/dev/null\n"
         "  truncate -s -8192 filler\nfi\nexit $rc\n";
}

// The runner in the tree, under a file size limit of 2 KB when the disk could not be mounted.
test_support::ScriptRun run_filled(const Tree& t, bool mounted, const std::string& script) {
  const std::string bin = (t.root / "vurnel/bin" / t.program_).string();
  if (mounted) return test_support::run_on_script({bin, "1"}, script, t.work, t.path());
  return test_support::run_on_script({"/bin/sh", "-c", "ulimit -S -f 2; exec \"$0\" 1", bin}, script,
                                     t.work, t.path());
}

// The files of `d` with their bytes, without the engine's and the test's own.
std::map<std::string, std::string> job_files(const fs::path& d, const std::set<std::string>& engine) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(d))
    if (!engine.contains(e.path().filename().string()))
      m[e.path().filename().string()] = read_file(e.path());
  return m;
}

// A full disk in the middle of a job's files: every job file is left old (none mixed with new
// ones), no temporary file stays, and the queue goes on.
TEST(Runners, FullDiskLeavesEveryJobFileOld) {
  for (const std::string program : {"lumbrik", "varno"}) {
    SCOPED_TRACE(program);
    const bool ff = program == "lumbrik";
    RunnerTree t(program);
    SmallDisk disk(t.work / "full");
    std::set<std::string> engine = {"fill_disk", "filler", "INPUT", "punch", "firefly_calls.log",
                                    "orca_calls.log", "AOINTS", ".dvb.firefly.made", ".dvb.orca.made"};
    if (ff) {
      test_support::write_program(t.root / "vurnel/bin/firefly",
                                  fill_after(SOURCE_ROOT "/tests/fakes/firefly"));
      engine.insert({"dvb.LST", "dvb.pun"});
    } else {
      t.orca();
      fs::rename(t.root / "orca/orca", t.root / "orca/orca_fake");
      test_support::write_program(t.root / "orca/orca",
                                  fill_after((t.root / "orca/orca_fake").string()));
      engine.insert({"dvb.lst", "dvb_property.txt", "dvb.out", "dvb.gbw", "dvb.densities",
                     "dvb_trj.xyz", "dvb.opt", "dvb.engrad"});
    }
    const fs::path d = t.job("full", ff ? "dvb.INP" : "dvb.ino", ff ? gopt_deck : orca_opt);
    // (varno deletes an earlier run's results before the run, as the ORCA mode does.)
    if (ff) write_file(d / "dvb_chg.log", "#the old charges\n");
    if (disk.mounted) write_file(d / "fill_disk", "");
    const auto before = job_files(d, engine);
    const fs::path next = t.job("next", ff ? "dvb.INP" : "dvb.ino", ff ? gopt_deck : orca_opt);
    t.queue({t.line("full", ff ? "dvb.INP" : "dvb.ino"), t.line("next", ff ? "dvb.INP" : "dvb.ino")});
    const test_support::ScriptRun r =
        run_filled(t, disk.mounted, ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n");
    EXPECT_EQ(r.exit_code, 0) << r.transcript;
    EXPECT_TRUE(fs::exists(d / (ff ? "dvb.LST" : "dvb.lst")));  // the engine ran
    EXPECT_EQ(job_files(d, engine), before);
    if (!ff) {
      EXPECT_GT(fs::file_size(d / "dvb.out"), 0u);  // the engine's coordinates, renamed whole
    }
    EXPECT_HAS(t.qlog(), "Failed write: ");
    if (disk.mounted) {  // (a size limit would hold for the next job as well)
      // The file that did not fit is named with the cause, as every other file is.
      EXPECT_TRUE(std::regex_search(t.qlog(), std::regex("Failed write: cannot write dvb[^ ]*: the disk "
                                                         "is full; the job's files are left")))
          << t.qlog();
      EXPECT_HAS(read_file(t.qdir / "job_2.log"), "Finished Successfully at");
    }
  }
}

// A deck that cannot be copied to INPUT (a read-only folder, a disk full before the run) is
// named as the cause, the engine is not run and the queue goes on.
TEST(Lumbrik, DeckNotCopiedToInputSkipsTheJob) {
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only ? "read-only folder" : "full disk");
    Tree t("lumbrik", LUMBRIK_BIN, "firefly");
    t.firefly();
    SmallDisk disk(t.work / "stuck");
    const fs::path d = t.job("stuck", "dvb.INP", gopt_deck);
    const fs::path next = t.job("next", "dvb.INP", gopt_deck);
    if (read_only) {
      if (!disk.read_only()) {
        if (::geteuid() == 0) GTEST_SKIP() << "no mount for a read-only folder";
        fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
      }
    } else {
      if (!disk.mounted) GTEST_SKIP() << "no mount for a full disk";
      std::system(("dd if=/dev/zero of=" + (d / "filler").string() + " bs=4096 2>/dev/null").c_str());
    }
    t.queue({t.line("stuck", "dvb.INP"), t.line("next", "dvb.INP")});
    ASSERT_EQ(t.run("dialog 102\nok\nanswer ok\nanswer no\n"), 0) << t.log;
    const std::string q = t.qlog();
    EXPECT_HAS(q, "Failed write: the deck cannot be copied to INPUT in " + d.string());
    EXPECT_LACKS(q, "No listing");
    EXPECT_FALSE(fs::exists(d / "INPUT"));
    EXPECT_FALSE(fs::exists(d / "dvb.LST"));
    EXPECT_EQ(read_file(d / "dvb.XYZ"), dvb_xyz());
    EXPECT_HAS(read_file(t.qdir / "job_2.log"), "Finished Successfully at");
    std::error_code ignored;
    fs::permissions(d, fs::perms::owner_all, ignored);
  }
}

// A job whose structure file holds more atom lines than its title counts is refused with a log
// line naming both counts, before the engine runs, and its files are left as they are; the queue
// goes on. Before, the job ran on the counted atoms and its file was rewritten with them.
TEST(Runners, AtomLinesBeyondTheCountRefuseTheJob) {
  for (const std::string program : {"lumbrik", "varno"}) {
    SCOPED_TRACE(program);
    const bool ff = program == "lumbrik";
    RunnerTree t(program);
    t.engine();
    const std::string deck = ff ? "dvb.INP" : "dvb.ino";
    const fs::path d = t.job("held", deck, ff ? gopt_deck : orca_opt);
    const std::string held = "    10" + dvb_xyz().substr(6);
    write_file(d / "dvb.XYZ", held);
    t.job("next", deck, ff ? gopt_deck : orca_opt);
    t.queue({t.line("held", deck), t.line("next", deck)});
    ASSERT_EQ(t.run(ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n"), 0) << t.log;
    EXPECT_HAS(t.qlog(), "dvb.XYZ: its title counts 10 atoms, but the file holds 20 atom lines");
    EXPECT_EQ(read_file(d / "dvb.XYZ"), held);
    EXPECT_FALSE(fs::exists(d / (ff ? "dvb.LST" : "dvb.lst")));
    EXPECT_HAS(t.qlog(), "Finished Successfully at");
  }
}

// A hard link (or a symbolic one) to a file outside at every name a temporary file once took, in
// the job folder and the queue folder, is never written through: the job's files and the record
// of progress are new files put in place, and the file outside stays as it was.
TEST(Runners, LinksAtTemporaryNamesAreNeverWrittenThrough) {
  for (const std::string program : {"lumbrik", "varno"}) {
    SCOPED_TRACE(program);
    const bool ff = program == "lumbrik";
    RunnerTree t(program);
    t.engine();
    const std::string deck = ff ? "dvb.INP" : "dvb.ino";
    const fs::path d = t.job("j", deck, ff ? gopt_deck : orca_opt);
    const fs::path outside = t.work / "outside";
    write_file(outside, "outside\n");
    std::vector<fs::path> names = {t.qdir / (program + ".done.tmp"), d / "dvb.XYZ.tmp"};
    for (const char* f : {"dvb.XYZ", "dvb.KEY", "dvb.INS", "dvb_chg.log", ff ? "dvb.TXT" : "dvb.ino"})
      for (const char* suffix : {".new", ".new.tmp"}) names.push_back(d / (std::string(f) + suffix));
    if (ff) names.push_back(d / "INPUT.tmp");
    for (const fs::path& n : names) fs::create_hard_link(outside, n);
    fs::create_symlink(outside, d / "dvb.pun.tmp");
    t.job("next", deck, ff ? gopt_deck : orca_opt);
    t.queue({t.line("j", deck), t.line("next", deck)});
    ASSERT_EQ(t.run(ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n"), 0) << t.log;
    EXPECT_EQ(read_file(outside), "outside\n");
    EXPECT_EQ(fs::hard_link_count(outside), names.size() + 1);
    const std::string j = read_file(t.qdir / "job_1.log");
    EXPECT_HAS(j, "Finished Successfully at");
    if (ff) EXPECT_HAS(j, "\n Structure Updated\n");
    EXPECT_NE(read_file(d / "dvb.XYZ"), dvb_xyz());  // the located geometry, in place
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d / "dvb.XYZ")));
  }
}

// The real Firefly listings of each run type: a converged optimisation whose echoed cards are
// lower case, the energy and Hessian runs' energy, the Hessian's IR list and each job's summary.
TEST(Lumbrik, RealListingsOfEachRunType) {
  struct Case {
    const char* name;
    std::string deck;
    bool lower;           // the optimisation's echoed cards lower-cased
    const char* energy;   // the energy line of the logs, or the reason the job did not finish
    bool structure;       // the job files take the located geometry
    bool ir;              // <job>_IR.LST
    bool finished = true;
  };
  const Case cases[] = {
      {"lower-case cards", gopt_deck, true, " TOTAL ENERGY =      -379.7779552139 HARTREES", true, false},
      {"energy", " $CONTRL RUNTYP=ENERGY $END\n $DATA\n", false,
       " TOTAL ENERGY =      -379.7779550077 HARTREES", false, false},
      {"hessian", " $CONTRL RUNTYP=HESSIAN $END\n $DATA\n", false,
       " TOTAL ENERGY =      -379.7779550077 HARTREES", false, true},
      // The real UHF cation whose SCF did not converge: its energy of 0 is no result.
      {"unconverged SCF", " $CONTRL SCFTYP=UHF RUNTYP=ENERGY $END\n $DATA\n", false,
       "The SCF did not converge", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t("lumbrik", LUMBRIK_BIN, "firefly");
    t.firefly();
    const fs::path d = t.job("j", "dvb.INP", c.deck);
    if (!c.finished) write_file(d / "firefly_listing", SAMPLES "/firefly-8.0/dvb_un_sp.out");
    if (c.lower) {
      std::string text = read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
      for (size_t p = 0; (p = text.find(" INPUT CARD>", p)) != std::string::npos; p += 12)
        for (size_t k = p + 12; text[k] != '\n'; ++k)
          text[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])));
      write_file(d / "lower.out", text);
      write_file(d / "firefly_listing", (d / "lower.out").string());
    }
    t.queue({t.line("j", "dvb.INP")});
    ASSERT_EQ(t.run("dialog 102\nok\nanswer ok\nanswer no\n"), 0) << t.log;
    const std::string j = read_file(t.qdir / "job_1.log");
    EXPECT_HAS(j, c.energy);
    EXPECT_EQ(has(j, "Finished Successfully at"), c.finished) << j;
    EXPECT_EQ(has(j, "Structure NOT updated"), !c.finished) << j;
    if (c.lower) {
      EXPECT_HAS(j, "\n INPUT CARD> $contrl units=angs scftyp=rhf runtyp=optimize $end\n");
      EXPECT_HAS(j, "\n Structure Updated\n");
    }
    EXPECT_EQ(split_lines(read_file(d / "dvb.XYZ"))[1].substr(0, 47),
              c.structure ? "     1  C1     0.229290    1.392723    0.000000"
                          : split_lines(dvb_xyz())[1].substr(0, 47));
    EXPECT_EQ(split_lines(read_file(d / "dvb_chg.log")).size(), 21u);
    EXPECT_EQ(read_file(d / "dvb.TXT").substr(0, 5), " dvb\n");
    EXPECT_EQ(fs::exists(d / "dvb_IR.LST"), c.ir);
    if (c.ir) {
      EXPECT_GT(split_lines(read_file(d / "dvb_IR.LST")).size(), 40u);
    }
  }
}

// A Hessian run whose listing gives a frequency that is no finite number is not finished: the
// job log names the refused line, no IR list is written and the job's files are left alone.
TEST(Lumbrik, FrequencyNotFiniteWritesNoListAndSaysWhy) {
  Tree t("lumbrik", LUMBRIK_BIN, "firefly");
  t.firefly();
  const fs::path d = t.job("j", "dvb.INP", " $CONTRL RUNTYP=HESSIAN $END\n $DATA\n");
  std::string text = read_file(SAMPLES "/firefly-8.0/dvb_ir.out");
  const size_t at = text.find("       FREQUENCY:         5.89 ");
  ASSERT_NE(at, std::string::npos);
  text.replace(text.find("5.89", at), 4, " nan");
  write_file(d / "nan.out", text);
  write_file(d / "firefly_listing", (d / "nan.out").string());
  t.queue({t.line("j", "dvb.INP")});
  ASSERT_EQ(t.run("dialog 102\nok\nanswer ok\nanswer no\n"), 0) << t.log;
  const std::string j = read_file(t.qdir / "job_1.log");
  EXPECT_HAS(j, "dvb.LST line 4061: ");
  EXPECT_HAS(j, "\"nan\" is not a finite number; the job's files are left as they were");
  EXPECT_LACKS(j, "Finished Successfully at");
  EXPECT_FALSE(fs::exists(d / "dvb_IR.LST"));
  EXPECT_FALSE(fs::exists(d / "dvb_chg.log"));
}

// varno leaves the line lists Update leaves: the TDDFT run's UV-visible list (once deleted
// before the run and never written) of ORCA 5 and of ORCA 6 (its table's wavelengths and D2),
// the IR list and the vibration frames of a frequency run.
TEST(Varno, LeavesTheListsUpdateLeaves) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  fs::create_symlink(fs::path(SOURCE_ROOT) / "tests/fakes/orca_pltvib", t.root / "orca/orca_pltvib");
  const std::string td_deck = "! B3LYP SP\n%tddft nroots 10 end\n* xyz 0 1\n*\n";
  const fs::path td = t.job("td", "dvb.ino", td_deck);
  write_file(td / "dvb_UV.LST", "an older list\n");
  const fs::path td6 = t.job("td6", "dvb.ino", td_deck);
  write_file(td6 / "fake_orca_listing", SOURCE_ROOT "/tests/orca/data/orca-6/uv_table.out");
  const fs::path ir = t.job("ir", "dvb.ino", "! B3LYP NumFreq\n* xyz 0 1\n*\n");
  t.queue({t.line("td", "dvb.ino"), t.line("td6", "dvb.ino"), t.line("ir", "dvb.ino")});
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  const std::string uv = read_file(td / "dvb_UV.LST");
  EXPECT_NE(uv, "an older list\n");
  EXPECT_GT(split_lines(uv).size(), 5u) << uv;
  EXPECT_EQ(read_file(td6 / "dvb_UV.LST"),
            "  396.2        0.00000\n  231.7        0.03842\n  216.3        8.33915\n  END\n");
  EXPECT_GT(split_lines(read_file(ir / "dvb_IR.LST")).size(), 5u);
  EXPECT_HAS(read_file(ir / "orca_calls.log"), "orca_pltvib dvb.hess ALL");
  EXPECT_FALSE(fs::exists(td / "dvb_IR.LST"));
}

// After a converged optimisation varno leaves no trajectory, and converts the orbitals at every
// normal end: the AM1 deck the ORCA mode writes gets its molden file as a DFT deck does.
TEST(Varno, ConvergedOptimisationLeavesWhatUpdateLeaves) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  const std::string am1 = "# Orca input from Vurnel / Tavrek\n# dvb\n"
                          "# The method can be AM1 PM3 ZNDDO_1 ZNDDO_2 etc.\n%method\n Method AM1 end\n"
                          " ! opt\n* xyz 0 1\n  C 0 0 0\n*\n";
  const fs::path dft = t.job("dft", "dvb.ino", orca_opt);
  const fs::path semi = t.job("am1", "dvb.ino", am1);
  for (const fs::path& d : {dft, semi}) write_file(d / "dvb_trj.xyz", "the optimisation's frames\n");
  t.queue({t.line("dft", "dvb.ino"), t.line("am1", "dvb.ino")});
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  EXPECT_EQ(read_file(dft / "orca_calls.log"), "orca dvb.ino\norca_2mkl dvb -molden\n");
  EXPECT_EQ(read_file(semi / "orca_calls.log"), "orca dvb.ino\norca_2mkl dvb -molden\n");
  for (const fs::path& d : {dft, semi}) {
    EXPECT_TRUE(fs::exists(d / "dvb.molden.input")) << d;
    EXPECT_FALSE(fs::exists(d / "dvb_trj.xyz")) << d;
    EXPECT_EQ(split_lines(read_file(d / "dvb.XYZ"))[1].substr(0, 47),
              "     1  C1    -1.417672    0.228782   -0.000000") << d;
  }
}

// The geometry comes only from the property file this run wrote: one left by an earlier run is
// gone before ORCA starts, so a run that wrote none takes nothing. Links at the files ORCA and
// orca_2mkl write are removed first: what they lead to stays, the job gets files of its own.
TEST(Varno, EngineFilesOfAnEarlierRunOrElsewhereAreNotTaken) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  const fs::path stale = t.job("stale", "dvb.ino", orca_opt);
  std::string old_geometry = "    Coordinates:\n";
  for (int i = 0; i < 20; ++i) old_geometry += "               0 C       9.000000    9.000000    9.000000\n";
  write_file(stale / "dvb_property.txt", old_geometry);
  write_file(stale / "fake_orca_listing_only", "");
  const fs::path linked = t.job("linked", "dvb.ino", orca_opt);
  const fs::path away = t.work / "elsewhere";
  fs::create_directories(away);
  const std::vector<std::string> names = {"dvb_property.txt", "dvb.gbw", "dvb.molden.input"};
  for (const auto& n : names) {
    write_file(away / n, "not ORCA's\n");
    if (n == "dvb.gbw")
      fs::create_hard_link(away / n, linked / n);
    else
      fs::create_symlink(away / n, linked / n);
  }
  t.queue({t.line("stale", "dvb.ino"), t.line("linked", "dvb.ino")});
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  const std::string first = read_file(t.qdir / "job_1.log");
  EXPECT_HAS(first, "No property file dvb_property.txt: no geometry taken");
  EXPECT_LACKS(first, "Finished Successfully");
  EXPECT_EQ(read_file(stale / "dvb.XYZ"), dvb_xyz());
  EXPECT_FALSE(fs::exists(stale / "dvb_orca.pdb"));
  EXPECT_HAS(read_file(t.qdir / "job_2.log"), "Finished Successfully at");
  EXPECT_EQ(split_lines(read_file(linked / "dvb.XYZ"))[1].substr(0, 47),
            "     1  C1    -1.417672    0.228782   -0.000000");
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    EXPECT_EQ(read_file(away / n), "not ORCA's\n");
    EXPECT_FALSE(fs::is_symlink(linked / n));
    EXPECT_EQ(fs::hard_link_count(linked / n), 1u);
  }
}

// A job folder where the listing cannot be created is named as the cause (the file system is
// read-only), ORCA is not run and the queue goes on, as lumbrik does for its INPUT copy.
TEST(Varno, ListingThatCannotBeCreatedIsNamed) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  SmallDisk disk(t.work / "stuck");
  const fs::path d = t.job("stuck", "dvb.ino", orca_sp);
  t.job("next", "dvb.ino", orca_sp);
  const bool read_only = disk.read_only();
  if (!read_only) {
    if (::geteuid() == 0) GTEST_SKIP() << "no mount for a read-only folder";
    fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
  }
  t.queue({t.line("stuck", "dvb.ino"), t.line("next", "dvb.ino")});
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  const std::string q = t.qlog();
  EXPECT_HAS(q, "Failed write: the listing dvb.lst cannot be created in " + d.string() + " (");
  if (read_only) EXPECT_HAS(q, "read-only file system");
  EXPECT_LACKS(q, "No listing");
  EXPECT_FALSE(fs::exists(d / "orca_calls.log"));
  EXPECT_EQ(read_file(d / "dvb.XYZ"), dvb_xyz());
  EXPECT_HAS(q, "Finished Successfully at");  // the next job
  EXPECT_HAS(t.log, "   1 Orca Job(s) Run");
  std::error_code ignored;
  fs::permissions(d, fs::perms::owner_all, ignored);
}

// A structure spelt dvb.xyz, ORCA's own coordinate file name, is renamed dvb.XYZ while ORCA
// runs; a runner killed then leaves it so, and the next start puts it back as dvb.xyz (ORCA's
// coordinates of the killed run go) before it reads and runs the job.
TEST(Varno, LowerCaseStructureGetsItsSpellingBackAfterAKill) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  const fs::path d = t.job("hang", "dvb.ino", orca_sp, false);
  write_file(d / "dvb.xyz", dvb_xyz());
  write_file(d / "fake_orca_sleep", "");
  t.queue({t.line("hang", "dvb.ino")});
  Background b(t, "answer ok\n");
  const int fake = b.fake_pid(d / "orca.pid");
  ASSERT_GT(fake, 0);
  EXPECT_EQ(read_file(d / "dvb.XYZ"), dvb_xyz());  // out of ORCA's way while it runs
  ::kill(Background::runner_of(fake), SIGKILL);
  b.join();
  const bool engine_gone = gone(fake);
  EXPECT_TRUE(engine_gone);
  if (!engine_gone) ::kill(fake, SIGKILL);
  fs::remove(d / "fake_orca_sleep");
  ASSERT_TRUE(lock_free(t.qdir / "varno.lock"));
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  EXPECT_HAS(read_file(t.qdir / "job_1.log"), "Finished Successfully at");
  EXPECT_EQ(read_file(d / "dvb.xyz"), dvb_xyz());
  EXPECT_FALSE(fs::exists(d / "dvb.XYZ"));
  EXPECT_FALSE(fs::exists(d / "dvb.xyz.renamed"));
  EXPECT_TRUE(fs::exists(d / "dvb.out"));  // this run's coordinates
}

// SIGTERM ends the engine's process group, the job is recorded as interrupted and the queue stops.
TEST(Lumbrik, SigtermStopsTheQueue) {
  Tree t("lumbrik", LUMBRIK_BIN, "firefly");
  t.firefly();
  const fs::path d = t.job("hang", "dvb.INP", gopt_deck);
  write_file(d / "firefly_sleep", "");
  t.job("next", "dvb.INP", gopt_deck);
  t.queue({t.line("hang", "dvb.INP"), t.line("next", "dvb.INP")});
  Background b(t, "dialog 102\nok\n");
  const int fake = b.fake_pid(d / "firefly.pid");
  ASSERT_GT(fake, 0);
  ::kill(Background::runner_of(fake), SIGTERM);
  EXPECT_EQ(b.join(), 1) << t.log;
  EXPECT_NE(::kill(fake, 0), 0);  // the engine is gone
  EXPECT_HAS(t.qlog(), "Interrupted");
  EXPECT_HAS(t.qlog(), "Jobs left unrun after the interruption:\n " + t.line("next", "dvb.INP"));
}

// A hung engine killed from outside is recorded and the queue goes on.
TEST(Varno, HungEngineKilledFromOutsideIsRecorded) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  const fs::path d = t.job("hang", "dvb.ino", "! B3LYP SP\n* xyz 0 1\n*\n");
  write_file(d / "fake_orca_sleep", "");
  write_file(d / "fake_orca_cut", "100\n");
  const fs::path next = t.job("next", "dvb.ino", "! B3LYP SP\n* xyz 0 1\n*\n");
  t.queue({t.line("hang", "dvb.ino"), t.line("next", "dvb.ino")});
  Background b(t, "answer ok\n");
  const int fake = b.fake_pid(d / "orca.pid");
  ASSERT_GT(fake, 0);
  ::kill(fake, SIGKILL);
  EXPECT_EQ(b.join(), 0) << t.log;
  EXPECT_HAS(t.qlog(), "ORCA did not terminate normally; the engine was ended by signal 9");
  EXPECT_HAS(t.log, "   2 Orca Job(s) Run") << t.qlog();  // the cut job counts; the next one ran
  EXPECT_EQ(read_file(d / "dvb.XYZ"), dvb_xyz());
  EXPECT_TRUE(fs::exists(next / "dvb.molden.input"));
}


TEST(Varno, QueueOfGoodAndFailingJobs) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  const fs::path good = t.job("good", "dvb.ino", orca_opt);
  const fs::path sp = t.job("sp", "dvb.ino", orca_sp);
  t.job("ir", "dvb.ino", "! B3LYP NumFreq\n* xyz 0 1\n*\n");
  t.job("nodeck", "", "");
  const fs::path silent = t.job("silent", "dvb.ino", orca_opt);
  write_file(silent / "fake_orca_silent", "");
  const fs::path cut = t.job("cut", "dvb.ino", orca_opt);
  write_file(cut / "fake_orca_cut", "4000\n");
  // A listing whose last geometry has 5 atoms: the property file is short of atoms.
  const fs::path shortp = t.job("short", "dvb.ino", orca_opt);
  {
    std::string text = read_file(ORCA_SAMPLES "/dvb_gopt.out");
    size_t p = text.rfind("CARTESIAN COORDINATES (ANGSTROEM)");
    p = text.find('\n', text.find('\n', p) + 1) + 1;
    for (int i = 0; i < 5; ++i) p = text.find('\n', p) + 1;
    text.insert(p, "\n");
    write_file(shortp / "short.out", text);
    write_file(shortp / "fake_orca_listing", (shortp / "short.out").string());
  }
  const fs::path noatoms = t.job("noatoms", "dvb.ino", orca_opt, false);
  const fs::path bad = t.job("bad", "dvb.ino", orca_opt, false);
  write_file(bad / "dvb.XYZ", "  9999 dvb\n");
  const fs::path last = t.job("last", "dvb.ino", orca_opt);
  t.queue({t.line("good", "dvb.ino"), t.line("sp", "dvb.ino"), t.line("ir", "dvb.ino"), "/NOEXT/DVB",
           t.line("nodeck", "dvb.ino"), t.line("silent", "dvb.ino"), t.line("cut", "dvb.ino"),
           t.line("short", "dvb.ino"), t.line("noatoms", "dvb.ino"), t.line("bad", "dvb.ino"),
           t.line("good", "dvb.ino"), t.line("last", "dvb.ino")});
  const std::string queue_before = read_file(t.qdir / "varno.txt");
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  // Counted: good, sp, ir, cut, short, noatoms, last.
  EXPECT_HAS(t.log, "   7 Orca Job(s) Run");
  EXPECT_EQ(read_file(t.qdir / "varno.txt"), queue_before);
  EXPECT_EQ(read_file(t.qdir / "back.log"), t.qlog());

  for (const fs::path& d : {good, last}) {
    const auto xyz = split_lines(read_file(d / "dvb.XYZ"));
    EXPECT_EQ(xyz[0], "    20 dvb chamul   1   2");
    EXPECT_EQ(xyz[1].substr(0, 47), "     1  C1    -1.417672    0.228782   -0.000000") << xyz[1];
    EXPECT_HAS(xyz[1], "     2     3     4     5     6     7     8     9");
    const auto deck = split_lines(read_file(d / "dvb.ino"));
    EXPECT_EQ(deck.size(), 23u);
    EXPECT_EQ(deck[2], "C1      -1.417672  0.228782 -0.000000");
    EXPECT_EQ(deck.back(), " *");
    EXPECT_HAS(read_file(d / "dvb_orca.pdb"), "HETATM    1  C   UNK     0      -1.418   0.229");
    EXPECT_FALSE(fs::exists(d / "ino.tmp"));
    EXPECT_FALSE(fs::exists(d / "old_dvb.xyz"));
    EXPECT_TRUE(fs::exists(d / "dvb.out"));
    EXPECT_EQ(read_file(d / "orca_calls.log"), "orca dvb.ino\norca_2mkl dvb -molden\n");
  }
  // The last Mulliken block, the converged one.
  const auto chg = split_lines(read_file(good / "dvb_chg.log"));
  ASSERT_EQ(chg.size(), 21u);
  EXPECT_EQ(chg[0], "#Orca mulliken charges");
  EXPECT_EQ(chg[1], "C      -0.004430");  // the start geometry's block gives -0.004317
  const std::string q = t.qlog();
  EXPECT_HAS(q, "FINAL SINGLE POINT ENERGY =      -382.0551452637 HARTREES");
  EXPECT_HAS(q, "TOTAL RUN TIME:");
  // The frequency job's thermochemistry, in its own log too.
  const std::string ir = read_file(t.qdir / "job_3.log");
  EXPECT_HAS(ir, "\nSummary of contributions to the inner energy");
  EXPECT_HAS(ir, "\nAccurate calcs are required for thermodynamics\n");
  EXPECT_HAS(ir, "\nEh = Hartrees. Use Cv button in Tavrek to convert units.\n");
  EXPECT_HAS(ir, "Finished Successfully at");
  // The single point: the molden file, its coordinates untouched.
  EXPECT_EQ(read_file(sp / "dvb.XYZ"), dvb_xyz());
  EXPECT_EQ(read_file(sp / "dvb.ino"), orca_sp);
  EXPECT_TRUE(fs::exists(sp / "dvb.molden.input"));
  EXPECT_HAS(q, "Bad queue line: no deck name with its extension");
  EXPECT_HAS(q, "No deck DVB.ino");
  EXPECT_HAS(q, "No listing dvb.lst");
  EXPECT_HAS(q, "ORCA did not terminate normally");
  EXPECT_HAS(q, "its last geometry holds 5 atoms; the job has 20; no geometry taken");
  EXPECT_HAS(q, "No atoms in dvb.XYZ: no geometry taken");
  EXPECT_HAS(q, "Bad dvb.XYZ line 1");
  EXPECT_HAS(q, "not run twice");
  for (const fs::path& d : {silent, cut, shortp}) {
    EXPECT_EQ(read_file(d / "dvb.XYZ"), dvb_xyz()) << d;
    EXPECT_EQ(read_file(d / "dvb.ino"), orca_opt) << d;
    EXPECT_FALSE(fs::exists(d / "dvb_orca.pdb")) << d;
  }
  // A normal end gets its molden file also when its geometry is not taken; a cut run none.
  EXPECT_EQ(read_file(shortp / "orca_calls.log"), "orca dvb.ino\norca_2mkl dvb -molden\n");
  EXPECT_EQ(read_file(cut / "orca_calls.log"), "orca dvb.ino\n");
  EXPECT_EQ(read_file(noatoms / "dvb.ino"), orca_opt);
  EXPECT_FALSE(fs::exists(noatoms / "dvb.XYZ"));
  EXPECT_EQ(read_file(bad / "dvb.XYZ"), "  9999 dvb\n");
  // "Finished" only after the listing was read and the run ended normally.
  const std::string j = read_file(t.qdir / "job_4.log");  // the cut job, fourth counted
  EXPECT_HAS(j, "Structure NOT updated");
  EXPECT_LACKS(j, "Finished Successfully");
}

// An ORCA 6 optimisation (the real ORCA 5 listing as version 6) takes its geometry from the
// last $Geometry block of dvb.property.txt, in Angstrom, never from an older dvb_property.txt;
// a property file of a layout neither release writes, or none, is logged in the job's log and
// the job's structure, deck and PDB file are left as they were.
TEST(Varno, Orca6OptimisationTakesItsOwnPropertyFile) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  // The fake, then, in a folder holding "layout", that file as the property file, or, in one
  // holding "no_property", no property file.
  fs::rename(t.root / "orca/orca", t.root / "orca/orca_fake");
  test_support::write_program(t.root / "orca/orca",
                              "#!/bin/sh\n" + (t.root / "orca/orca_fake").string() +
                                  " \"$@\"\nrc=$?\n[ -f layout ] && cp layout dvb.property.txt\n"
                                  "[ -f no_property ] && rm dvb.property.txt\nexit $rc\n");
  std::string gopt = read_file(ORCA_SAMPLES "/dvb_gopt.out");
  const size_t v = gopt.find("Program Version 5.0.1");
  ASSERT_NE(v, std::string::npos);
  gopt.replace(v, 21, "Program Version 6.0.0");
  write_file(t.work / "gopt6.out", gopt);
  const std::string stale = "    Coordinates:\n               0 C       9.000000    9.000000    9.000000\n";
  std::vector<std::string> queue;
  for (const char* dir : {"six", "unknown", "none"}) {
    const fs::path d = t.job(dir, "dvb.ino", orca_opt);
    write_file(d / "fake_orca_listing", (t.work / "gopt6.out").string());
    write_file(d / "dvb_property.txt", stale);
    queue.push_back(t.line(dir, "dvb.ino"));
  }
  write_file(t.work / "unknown/layout", "$Results\n   &Energy -382.0\n$End\n");
  write_file(t.work / "none/no_property", "");
  t.queue(queue);
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  EXPECT_HAS(t.log, "   3 Orca Job(s) Run");

  const fs::path six = t.work / "six";
  EXPECT_HAS(read_file(six / "dvb.property.txt"), "$Geometry\n");
  EXPECT_EQ(split_lines(read_file(six / "dvb.XYZ"))[1].substr(0, 35),
            "     1  C1    -1.417672    0.228782") << read_file(six / "dvb.XYZ");
  const auto deck = split_lines(read_file(six / "dvb.ino"));
  ASSERT_EQ(deck.size(), 23u);
  EXPECT_EQ(deck[2].substr(0, 27), "C1      -1.417672  0.228782");
  EXPECT_HAS(read_file(six / "dvb_orca.pdb"), "HETATM    1  C   UNK     0      -1.418   0.229");
  EXPECT_EQ(read_file(six / "orca_calls.log"), "orca dvb.ino\norca_2mkl dvb -molden\n");
  EXPECT_HAS(read_file(t.qdir / "job_1.log"), "Finished Successfully at");

  const struct {
    const char* dir;
    const char* log;
    const char* why;
  } refused[] = {
      {"unknown", "job_2.log", "The property file dvb.property.txt was not read: it holds neither"},
      {"none", "job_3.log", "No property file dvb.property.txt: no geometry taken"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.dir);
    const fs::path d = t.work / c.dir;
    const std::string log = read_file(t.qdir / c.log);
    EXPECT_HAS(log, "Structure NOT updated");
    EXPECT_HAS(log, c.why);
    EXPECT_EQ(read_file(d / "dvb.XYZ"), dvb_xyz());
    EXPECT_EQ(read_file(d / "dvb.ino"), orca_opt);
    EXPECT_FALSE(fs::exists(d / "dvb_orca.pdb"));
    // An earlier version's: never taken as this run's, and left as it was.
    EXPECT_EQ(read_file(d / "dvb_property.txt").substr(0, 16), "    Coordinates:");
    // The run ended normally: its orbitals are converted whatever becomes of its geometry.
    EXPECT_EQ(read_file(d / "orca_calls.log"), "orca dvb.ino\norca_2mkl dvb -molden\n");
  }
}

// An old_<job>.xyz beside the job is only ever an earlier version's stale copy: it never replaces
// the job's structure file, and the job runs on that file. Before, a 3-atom copy replaced a
// 20-atom dvb.XYZ, the job was refused for its atom count and its files called left as they were.
TEST(Varno, StaleAsideCopyNeverReplacesTheStructure) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  const fs::path d = t.job("job", "dvb.ino", orca_sp);
  const std::string stale = "     3 dvb\n     1  C1     0.000000    0.000000    0.000000     2\n"
                            "     2  H2     1.000000    0.000000    0.000000     5\n"
                            "     3  H3     0.000000    1.000000    0.000000     5\n";
  write_file(d / "old_dvb.xyz", stale);
  t.queue({t.line("job", "dvb.ino")});
  test_support::write_program(t.root / "vurnel/bin/vaq_back.bat", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  EXPECT_HAS(t.log, "run \"" + (t.root / "vurnel/bin/vaq_back.bat").string() + "\"");  // at the end
  EXPECT_HAS(t.log, "   1 Orca Job(s) Run");
  EXPECT_HAS(read_file(t.qdir / "job_1.log"), "Finished Successfully at");
  EXPECT_EQ(read_file(d / "dvb.XYZ"), dvb_xyz());
  EXPECT_EQ(read_file(d / "old_dvb.xyz"), stale);
  EXPECT_EQ(split_lines(read_file(d / "dvb_chg.log")).size(), 21u);  // charges of 20 atoms
}

TEST(Varno, SigtermRestoresTheStructureAndStops) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  const fs::path d = t.job("hang", "dvb.ino", orca_sp);
  write_file(d / "fake_orca_sleep", "");
  t.job("next", "dvb.ino", orca_sp);
  t.queue({t.line("hang", "dvb.ino"), t.line("next", "dvb.ino")});
  Background b(t, "");
  const int fake = b.fake_pid(d / "orca.pid");
  ASSERT_GT(fake, 0);
  EXPECT_EQ(read_file(d / "dvb.XYZ"), dvb_xyz());  // whole while ORCA runs
  ::kill(Background::runner_of(fake), SIGTERM);
  EXPECT_EQ(b.join(), 1) << t.log;
  EXPECT_EQ(read_file(d / "dvb.XYZ"), dvb_xyz());
  EXPECT_FALSE(fs::exists(d / "old_dvb.xyz"));
  EXPECT_HAS(t.qlog(), "Interrupted");
  EXPECT_HAS(t.qlog(), "Jobs left unrun after the interruption:\n " + t.line("next", "dvb.ino"));
}

// A runner killed (SIGKILL) while its engine runs takes the engine with it; the job's structure
// file stays whole, and the next start goes on from the first job not done: the job finished
// before the kill is not run again.
TEST(Runners, KilledRunnerEndsItsEngineAndGoesOnAfterRestart) {
  for (const std::string program : {"lumbrik", "varno"}) {
    SCOPED_TRACE(program);
    const bool ff = program == "lumbrik";
    RunnerTree t(program);
    t.engine();
    const std::string deck = ff ? "dvb.INP" : "dvb.ino";
    const std::string calls = ff ? "firefly_calls.log" : "orca_calls.log";
    std::vector<std::string> queue;
    for (const char* dir : {"done", "hang", "last"}) {
      t.job(dir, deck, ff ? gopt_deck : orca_opt);
      queue.push_back(t.line(dir, deck));
    }
    const fs::path hang = t.work / "hang";
    const fs::path sleep = hang / (ff ? "firefly_sleep" : "fake_orca_sleep");
    write_file(sleep, "");
    t.queue(queue);
    const std::string script = ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n";
    Background b(t, script);
    const int fake = b.fake_pid(hang / (ff ? "firefly.pid" : "orca.pid"));
    ASSERT_GT(fake, 0);
    ::kill(Background::runner_of(fake), SIGKILL);
    b.join();
    const bool engine_gone = gone(fake);
    EXPECT_TRUE(engine_gone);
    if (!engine_gone) ::kill(fake, SIGKILL);
    EXPECT_EQ(read_file(hang / "dvb.XYZ"), dvb_xyz());
    EXPECT_HAS(read_file(t.qdir / "job_1.log"), "Finished Successfully at");

    fs::remove(sleep);
    ASSERT_TRUE(lock_free(t.qdir / (program + ".lock")));
    ASSERT_EQ(t.run(script), 0) << t.log;
    EXPECT_HAS(t.log, ff ? "   3 Firefly Job(s) Run" : "   3 Orca Job(s) Run");
    EXPECT_EQ(split_lines(read_file(t.work / "done" / calls)).size(), 1u + (ff ? 0u : 1u));  // + orca_2mkl
    EXPECT_HAS(t.qlog(), " Restarted at ");
    EXPECT_HAS(read_file(t.qdir / "job_1.log"), "Finished Successfully at");  // kept
    for (const char* log : {"job_2.log", "job_3.log"})
      EXPECT_HAS(read_file(t.qdir / log), "Finished Successfully at");
    EXPECT_EQ(read_file(hang / "dvb.XYZ").substr(0, 26), "    20 dvb chamul   1   2\n");
    EXPECT_FALSE(fs::exists(hang / "old_dvb.xyz"));
    EXPECT_FALSE(fs::exists(t.qdir / (program + ".done")));  // the queue reached its end
  }
}

// An engine whose first act is to kill its runner (SIGKILL) ends with it all the same, before it
// could write anything more, and the queue's lock is free once it has gone. Several times, as the
// moment between an engine's start and its guard is short.
TEST(Runners, EngineThatKillsItsRunnerAtOnceEndsWithIt) {
  for (const std::string program : {"lumbrik", "varno"}) {
    SCOPED_TRACE(program);
    const bool ff = program == "lumbrik";
    const std::string deck = ff ? "dvb.INP" : "dvb.ino";
    for (int trial = 0; trial < 8; ++trial) {
      RunnerTree t(program);
      t.engine();
      const fs::path d = t.job("killer", deck, ff ? gopt_deck : orca_opt);
      write_file(d / (ff ? "firefly_kill_caller" : "fake_orca_kill_caller"), "");
      t.queue({t.line("killer", deck)});
      t.run(ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n");
      std::string left;
      EXPECT_TRUE(test_support::processes_end_in(d, &left)) << "trial " << trial << ": the engine outlived its runner: " << left;
      EXPECT_TRUE(lock_free(t.qdir / (program + ".lock")));
    }
  }
}

// A killed runner's record of progress is taken only by the same queue whose jobs done are
// unchanged: killed during job 2, the queue then set to jobs 1 and 3 with job 1's deck changed,
// the next start makes a new pass that runs job 1 again and counts what ran. Before, job 1 was
// skipped and counted as run.
TEST(Runners, KilledQueueRequeuedWithAChangedJobIsANewPass) {
  for (const std::string program : {"lumbrik", "varno"}) {
    SCOPED_TRACE(program);
    const bool ff = program == "lumbrik";
    RunnerTree t(program);
    t.engine();
    const std::string deck = ff ? "dvb.INP" : "dvb.ino";
    const std::string calls = ff ? "firefly_calls.log" : "orca_calls.log";
    for (const char* dir : {"one", "two", "three"}) t.job(dir, deck, ff ? gopt_deck : orca_sp);
    const fs::path two = t.work / "two";
    write_file(two / (ff ? "firefly_sleep" : "fake_orca_sleep"), "");
    t.queue({t.line("one", deck), t.line("two", deck), t.line("three", deck)});
    const std::string script = ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n";
    Background b(t, script);
    const int fake = b.fake_pid(two / (ff ? "firefly.pid" : "orca.pid"));
    ASSERT_GT(fake, 0);
    ::kill(Background::runner_of(fake), SIGKILL);
    b.join();
    if (!gone(fake)) ::kill(fake, SIGKILL);
    ASSERT_TRUE(fs::exists(t.qdir / (program + ".done")));
    ASSERT_TRUE(lock_free(t.qdir / (program + ".lock")));

    write_file(t.work / "one" / deck, ff ? " $CONTRL RUNTYP=OPTIMIZE MAXIT=50 $END\n $DATA\n" : orca_opt);
    t.queue({t.line("one", deck), t.line("three", deck)});
    ASSERT_EQ(t.run(script), 0) << t.log;
    EXPECT_HAS(t.log, ff ? "   2 Firefly Job(s) Run" : "   2 Orca Job(s) Run");
    // Run again: its engine's calls log (its first run's went with that run's results) and the
    // pass's first job log.
    EXPECT_FALSE(read_file(t.work / "one" / calls).empty());
    EXPECT_HAS(read_file(t.qdir / "job_1.log"), t.line("one", deck));
    EXPECT_HAS(read_file(t.qdir / "job_1.log"), "Finished Successfully at");
    EXPECT_LACKS(t.qlog(), " Restarted at ");
    EXPECT_HAS(t.qlog(), " The record of an earlier pass was not taken (the queue is not the one that was "
                         "running): the queue runs from its first line");
    EXPECT_HAS(read_file(t.qdir / "job_2.log"), t.line("three", deck));
  }
}

// A record of progress the runner did not write is not taken: a huge job count (before, a signed
// overflow and "****" as the count), a link to a file that lists the first job as done (before,
// read through and the job skipped), an earlier layout. The queue runs whole, counted right.
TEST(Runners, RecordNotWrittenByTheRunnerIsNotTaken) {
  enum class Kind { HugeCount, Link, HardLink };
  struct Case {
    const char* name;
    Kind kind;
    const char* why;
  };
  const Case cases[] = {
      {"huge count", Kind::HugeCount, "it was not written by this runner"},
      {"link", Kind::Link, "it is a link, or a file with other names"},
      {"hard link", Kind::HardLink, "it is a link, or a file with other names"},
  };
  for (const std::string program : {"lumbrik", "varno"})
    for (const Case& c : cases) {
      SCOPED_TRACE(program + ": " + c.name);
      const bool ff = program == "lumbrik";
      RunnerTree t(program);
      t.engine();
      const std::string deck = ff ? "dvb.INP" : "dvb.ino";
      for (const char* dir : {"a", "b"}) t.job(dir, deck, ff ? gopt_deck : orca_sp);
      t.queue({t.line("a", deck), t.line("b", deck)});
      // The record as an earlier runner wrote it: the job count, then the lines done.
      const std::string record =
          textio::fmt("(I6)", {c.kind == Kind::HugeCount ? 2147483647 : 1}) + "\n" + t.line("a", deck) + "\n";
      const fs::path done = t.qdir / (program + ".done"), elsewhere = t.work / "elsewhere";
      write_file(c.kind == Kind::HugeCount ? done : elsewhere, record);
      if (c.kind == Kind::Link) fs::create_symlink(elsewhere, done);
      if (c.kind == Kind::HardLink) fs::create_hard_link(elsewhere, done);
      ASSERT_EQ(t.run(ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n"), 0) << t.log;
      EXPECT_HAS(t.log, ff ? "   2 Firefly Job(s) Run" : "   2 Orca Job(s) Run");
      EXPECT_TRUE(fs::exists(t.work / "a" / (ff ? "firefly_calls.log" : "orca_calls.log")));
      EXPECT_HAS(t.qlog(), std::string(" The record of an earlier pass was not taken (") + c.why + ")");
      if (c.kind != Kind::HugeCount) EXPECT_EQ(read_file(elsewhere), record);
      EXPECT_FALSE(fs::exists(fs::symlink_status(done)));  // the queue reached its end
    }
}

// Links in place of the queue log, the lock file and a job log (one made while the queue runs)
// are never written through: the files they name stay as they were, and the runner writes files
// of its own there.
TEST(Runners, LinksInPlaceOfLogsAndLockAreNotFollowed) {
  for (const std::string program : {"lumbrik", "varno"}) {
    SCOPED_TRACE(program);
    const bool ff = program == "lumbrik";
    RunnerTree t(program);
    const fs::path outside = t.work / "outside";
    fs::create_directories(outside);
    for (const char* f : {"queue.log", "job.log"}) write_file(outside / f, "outside\n");
    // The engine, before each run, puts a link where the second job's log will be opened.
    const std::string link = "ln -s " + (outside / "job.log").string() + " " + (t.qdir / "job_2.log").string() +
                             " 2>/dev/null\nexec ";
    if (ff) {
      test_support::write_program(t.root / "vurnel/bin/firefly",
                                  "#!/bin/sh\n" + link + SOURCE_ROOT "/tests/fakes/firefly \"$@\"\n");
    } else {
      t.orca();
      fs::rename(t.root / "orca/orca", t.root / "orca/orca_fake");
      test_support::write_program(t.root / "orca/orca",
                                  "#!/bin/sh\n" + link + (t.root / "orca/orca_fake").string() + " \"$@\"\n");
    }
    const std::string deck = ff ? "dvb.INP" : "dvb.ino";
    for (const char* dir : {"a", "b"}) t.job(dir, deck, ff ? gopt_deck : orca_sp);
    t.queue({t.line("a", deck), t.line("b", deck)});
    fs::create_symlink(outside / "queue.log", t.qdir / (program + ".log"));
    fs::create_symlink(outside / "lock", t.qdir / (program + ".lock"));
    ASSERT_EQ(t.run(ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n"), 0) << t.log;
    EXPECT_EQ(read_file(outside / "queue.log"), "outside\n");
    EXPECT_EQ(read_file(outside / "job.log"), "outside\n");
    EXPECT_FALSE(fs::exists(outside / "lock"));
    for (const std::string name : {program + ".log", std::string("job_2.log"), program + ".lock"})
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.qdir / name))) << name;
    EXPECT_HAS(read_file(t.qdir / "job_2.log"), "Finished Successfully at");
    EXPECT_HAS(t.qlog(), "Finished Successfully at");
  }
}

// Before the first job: a missing engine is named with the places looked at, a second runner on
// the same queue is refused; neither changes a file.
TEST(Runners, MissingEngineAndSecondRunnerChangeNothing) {
  for (const std::string program : {"lumbrik", "varno"}) {
    const bool ff = program == "lumbrik";
    RunnerTree t(program);
    t.job("j", ff ? "dvb.INP" : "dvb.ino", ff ? gopt_deck : orca_sp);
    t.queue({t.line("j", ff ? "dvb.INP" : "dvb.ino")});
    write_file(t.qdir / "job_1.log", "old\n");
    const char* old_path = getenv("PATH");
    const std::string path = old_path ? old_path : "";
    setenv("PATH", "/nonexistent", 1);
    const int missing = t.run("answer ok\n");
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(missing, 1) << t.log;
    EXPECT_HAS(t.log, ff ? "Firefly was not found. Looked for: " : "ORCA was not found. Looked for: ");
    EXPECT_EQ(read_file(t.qdir / "job_1.log"), "old\n");
    EXPECT_FALSE(fs::exists(t.qdir / (program + ".log")));

    if (ff)
      t.firefly();
    else
      t.orca();
    host::FileLock lock((t.qdir / (program + ".lock")).string());
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(t.run("answer ok\n"), 1) << t.log;
    EXPECT_HAS(t.log, "Another " + program + " is running this queue");
    EXPECT_EQ(read_file(t.qdir / "job_1.log"), "old\n");
    EXPECT_FALSE(fs::exists(t.work / "j/dvb.LST"));
  }
}

}  // namespace

namespace {

// A stop that reaches the runner as a job's guard starts (the test hook sends the runner SIGTERM
// between the guard's fork and the engine's start, in the folder holding "stop_here") keeps the
// job for the next start: it is interrupted, not recorded done, and the restart runs it. Before,
// the job was logged as an engine that could not be started, recorded done and never run.
TEST(Runners, StopAsAJobsEngineStartsKeepsTheJob) {
  for (const std::string program : {"lumbrik", "varno"}) {
    SCOPED_TRACE(program);
    const bool ff = program == "lumbrik";
    RunnerTree t(program);
    t.engine();
    const std::string deck = ff ? "dvb.INP" : "dvb.ino";
    const std::string calls = ff ? "firefly_calls.log" : "orca_calls.log";
    for (const char* dir : {"one", "two"}) t.job(dir, deck, ff ? gopt_deck : orca_sp);
    const fs::path two = t.work / "two";
    write_file(two / "stop_here", "");
    t.queue({t.line("one", deck), t.line("two", deck)});
    const std::string script = ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n";
    setenv("HOST_TEST_TERM_CALLER_AT_GUARD_START", "stop_here", 1);
    const int stopped = t.run(script);
    unsetenv("HOST_TEST_TERM_CALLER_AT_GUARD_START");
    EXPECT_EQ(stopped, 1) << t.log;
    EXPECT_FALSE(fs::exists(two / calls));  // the engine never started
    EXPECT_HAS(read_file(t.qdir / "job_2.log"), "Interrupted: the engine was ended and the queue stops");
    EXPECT_LACKS(t.qlog(), "could not be started");

    fs::remove(two / "stop_here");
    ASSERT_TRUE(lock_free(t.qdir / (program + ".lock")));
    ASSERT_EQ(t.run(script), 0) << t.log;
    EXPECT_HAS(t.log, ff ? "   2 Firefly Job(s) Run" : "   2 Orca Job(s) Run");
    EXPECT_TRUE(fs::exists(two / calls));
    EXPECT_HAS(read_file(t.qdir / "job_2.log"), "Finished Successfully at");
  }
}

// An engine that cannot be started (its interpreter is missing) is logged with the reason and
// passed over; the queue goes on. Before, the log said only that it could not be started.
TEST(Varno, EngineThatCannotBeStartedIsLoggedWithTheReason) {
  Tree t("varno", VARNO_BIN, "orca");
  fs::create_directories(t.root / "orca");
  test_support::write_program(t.root / "orca/orca", "#!/nonexistent/interpreter\n");
  t.job("a", "dvb.ino", orca_sp);
  t.queue({t.line("a", "dvb.ino")});
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  EXPECT_HAS(t.qlog(), "No listing dvb.lst: the engine could not be started (" +
                           (t.root / "orca/orca").string() + ": No such file or directory)");
  EXPECT_HAS(t.log, "   0 Orca Job(s) Run");
}

// A full or read-only queue folder: the runner names the file and the cause on its standard
// error and in its box, and runs no job it could not record (before: empty logs and "1 Orca
// Job(s) Run" on a full disk, "Another varno is running this queue" on a read-only folder). Once
// there is room the queue runs.
TEST(Runners, FullOrReadOnlyQueueFolderIsNamedAndRunsNoJob) {
  for (const std::string program : {"lumbrik", "varno"})
    for (const bool full : {true, false}) {
      SCOPED_TRACE(program + (full ? ": full" : ": read-only"));
      const bool ff = program == "lumbrik";
      RunnerTree t(program);
      t.engine();
      SmallDisk disk(t.qdir);
      if (!disk.mounted) GTEST_SKIP() << "no mount for a small disk";
      const std::string deck = ff ? "dvb.INP" : "dvb.ino";
      const std::string calls = ff ? "firefly_calls.log" : "orca_calls.log";
      t.job("a", deck, ff ? gopt_deck : orca_sp);
      t.queue({t.line("a", deck)});
      if (full)
        std::system(("dd if=/dev/zero of=" + (t.qdir / "filler").string() + " bs=4096 2>/dev/null").c_str());
      else
        ASSERT_TRUE(disk.read_only());
      // (lumbrik asks for its cores only once it holds the lock)
      const std::string script = ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n";
      EXPECT_EQ(t.run(full || !ff ? script : "answer ok\n"), 1) << t.log;
      const std::string said =
          full ? "Failed write: cannot write " + (t.qdir / (program + ".log")).string() + ": the disk is full"
               : program + " cannot run this queue: its lock cannot create " +
                     (t.qdir / (program + ".lock")).string() + ": the folder is on a read-only file system";
      EXPECT_HAS(t.log, said);
      EXPECT_HAS(read_file(t.path() / "output.txt"), said);
      EXPECT_LACKS(t.log, "Job(s) Run");
      EXPECT_LACKS(t.log, "Another " + program);
      EXPECT_FALSE(fs::exists(t.work / "a" / calls));

      if (full) {
        fs::remove(t.qdir / "filler");
        ASSERT_EQ(t.run(script), 0) << t.log;
        EXPECT_HAS(t.log, ff ? "   1 Firefly Job(s) Run" : "   1 Orca Job(s) Run");
        EXPECT_HAS(read_file(t.qdir / "job_1.log"), "Finished Successfully at");
      }
    }
}

// varno runs <job>.ino whatever extension a line gives: the same deck queued under other
// extensions (one with a tab in it) runs once in a pass. Before, once per spelling.
TEST(Varno, OneDeckUnderOtherExtensionsRunsOnce) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  const fs::path d = t.job("a", "dvb.ino", orca_sp);
  t.queue({t.line("a", "dvb.INO"), t.line("a", "dvb.INP"), t.line("a", "dvb.I\tO")});
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  size_t runs = 0;
  for (const std::string& l : split_lines(read_file(d / "orca_calls.log"))) runs += l.rfind("orca dvb.ino", 0) == 0;
  EXPECT_EQ(runs, 1u);
  EXPECT_HAS(t.log, "   1 Orca Job(s) Run");
  const std::string q = t.qlog();
  size_t met = 0;
  for (size_t at = q.find("This deck was met before"); at != std::string::npos;
       at = q.find("This deck was met before", at + 1))
    ++met;
  EXPECT_EQ(met, 2u) << q;
}

// Temporary files that a killed runner left in the queue folder and a job folder (names of the
// suite's own temporary pattern) are removed by the next runner; other names stay.
TEST(Runners, TemporariesOfAKilledRunnerAreRemoved) {
  for (const std::string program : {"lumbrik", "varno"}) {
    SCOPED_TRACE(program);
    const bool ff = program == "lumbrik";
    RunnerTree t(program);
    t.engine();
    const std::string deck = ff ? "dvb.INP" : "dvb.ino";
    const fs::path d = t.job("a", deck, ff ? gopt_deck : orca_sp);
    t.queue({t.line("a", deck)});
    const std::vector<fs::path> left = {d / "dvb.INS.a1B2c3.new", d / "dvb.lst.Xy12Zq.tmp",
                                        t.qdir / (program + ".done.q1W2e3.tmp")};
    const std::vector<fs::path> kept = {d / "notes.tmp", d / "dvb.INS.abc.new", d / "dvb.INS.abcdefg.new",
                                        d / "x.ab-def.tmp", t.qdir / "keep.tmp"};
    for (const auto& f : left) write_file(f, "left\n");
    for (const auto& f : kept) write_file(f, "kept\n");
    ASSERT_EQ(t.run(ff ? "dialog 102\nok\nanswer ok\nanswer no\n" : "answer ok\n"), 0) << t.log;
    for (const auto& f : left) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : kept) EXPECT_EQ(read_file(f), "kept\n") << f;
  }
}

// An AIMPAC optimisation deck and the real listing made to say it asked for the wavefunction.
fs::path aimpac_job(const Tree& t, const std::string& dir) {
  const fs::path d = t.job(dir, "dvb.INP", " $CONTRL RUNTYP=OPTIMIZE AIMPAC=1 $END\n $DATA\n");
  std::string text = read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
  const size_t p = text.find(" INPUT CARD> $CONTRL UNITS=ANGS");
  text.replace(p, 31, " INPUT CARD> $CONTRL AIMPAC=1 UNITS=ANGS");
  write_file(d / "aim.out", text);
  write_file(d / "firefly_listing", (d / "aim.out").string());
  return d;
}

const std::string lumbrik_script = "dialog 102\nok\nanswer ok\nanswer yes\n";
const std::string orca_raman_aim = "! B3LYP AIM\n%elprop Polar 1 end\n* xyz 0 1\n  C 0 0 0\n*\n";

}  // namespace

// Every file a runner's job leaves in its folder, found by comparing the folder before and
// after, then links (hard and symbolic, each name both ways) at each of them to files outside:
// the next run of the job writes through none of them.
TEST(Runners, NoJobWritesThroughALinkAtAnyNameItLeaves) {
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> named;  // among the files found
  };
  const Case cases[] = {
      {"lumbrik, AIMPAC optimisation", "lumbrik", {"dvb.LST", "punch", "dvb.pun", "dvb.WFN", "dvb.TXT"}},
      {"varno, Raman with AIM", "varno",
       {"dvb.lst", "dvb.wfn", "dvb.hess.v006.xyz", "dvb.molden.input", "dvb_RA.LST", "dvb.gbw"}},
      {"varno, optimisation", "varno", {"dvb.opt", "dvb.engrad", "dvb_orca.pdb", "dvb_SUMMARY.LST"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunnerTree t(c.program);
    t.engine();
    fs::create_symlink(PRANIK_BIN, t.root / "vurnel/bin/pranik");
    if (c.program == "varno")
      fs::create_symlink(fs::path(SOURCE_ROOT) / "tests/fakes/orca_pltvib", t.root / "orca/orca_pltvib");
    const bool lumbrik = c.program == "lumbrik";
    const fs::path d = lumbrik ? aimpac_job(t, "j")
                               : t.job("j", "dvb.ino", c.what == std::string("varno, optimisation")
                                                           ? orca_opt : orca_raman_aim);
    const std::string deck = lumbrik ? "dvb.INP" : "dvb.ino";
    const std::string script = lumbrik ? lumbrik_script : "answer ok\n";
    const run_files::Snapshot before = run_files::snapshot(d);
    t.queue({t.line("j", deck)});
    ASSERT_EQ(t.run(script), 0) << t.log;
    EXPECT_HAS(t.qlog(), "Finished Successfully");
    const std::set<std::string> made =
        run_files::made(before, run_files::snapshot(d), {"dvb.XYZ", deck});
    for (const std::string& n : c.named) EXPECT_TRUE(made.count(n)) << n;
    for (const bool hard : {true, false}) {
      const run_files::Bait bait =
          run_files::link_outside(d, made, t.root / (hard ? "outside1" : "outside2"), hard);
      t.queue({t.line("j", deck)});
      ASSERT_EQ(t.run(script), 0) << t.log;
      run_files::expect_untouched(bait);
    }
  }
}

// After a job whose engine ends normally and writes nothing, nothing of the job's earlier run is
// left to be taken as its results.
TEST(Runners, AJobThatWritesNothingLeavesNothingOfTheEarlierOne) {
  for (const std::string program : {"lumbrik", "varno"}) {
    SCOPED_TRACE(program);
    RunnerTree t(program);
    t.engine();
    fs::create_symlink(PRANIK_BIN, t.root / "vurnel/bin/pranik");
    const bool lumbrik = program == "lumbrik";
    if (!lumbrik)
      fs::create_symlink(fs::path(SOURCE_ROOT) / "tests/fakes/orca_pltvib", t.root / "orca/orca_pltvib");
    const fs::path d = lumbrik ? aimpac_job(t, "j") : t.job("j", "dvb.ino", orca_raman_aim);
    const std::string deck = lumbrik ? "dvb.INP" : "dvb.ino";
    const std::string script = lumbrik ? lumbrik_script : "answer ok\n";
    const run_files::Snapshot before = run_files::snapshot(d);
    t.queue({t.line("j", deck)});
    ASSERT_EQ(t.run(script), 0) << t.log;
    const std::set<std::string> made =
        run_files::made(before, run_files::snapshot(d), {"dvb.XYZ", deck});
    write_file(d / (lumbrik ? "firefly_writes_nothing" : "fake_orca_silent"), "");
    t.queue({t.line("j", deck)});
    ASSERT_EQ(t.run(script), 0) << t.log;
    EXPECT_HAS(read_file(t.qdir / "job_1.log"), lumbrik ? "No listing dvb.LST" : "No listing dvb.lst");
    // The earlier run's results are gone (ORCA's wave function, which it starts from, stays).
    const std::vector<std::string> results =
        lumbrik ? std::vector<std::string>{"dvb.LST", "dvb.WFN", "dvb.pun", "punch", "dvb.TXT",
                                           "dvb_chg.log", "AOINTS"}
                : std::vector<std::string>{"dvb.lst", "dvb.wfn", "dvb.hess.v006.xyz",
                                           "dvb.molden.input", "dvb_IR.LST", "dvb_RA.LST", "dvb.out",
                                           "dvb_chg.log"};
    for (const std::string& n : results) {
      EXPECT_TRUE(made.count(n)) << n;
      EXPECT_FALSE(fs::exists(d / n)) << n;
    }
    EXPECT_EQ(fs::exists(d / "dvb.gbw"), !lumbrik);
  }
}

// An engine that writes only its listing beside a punch file with its AIMPAC part (an earlier
// run's, or one lying there) gives no dvb.WFN: the wavefunction comes only from this run's punch.
TEST(Lumbrik, WavefunctionOnlyFromThisRunsPunch) {
  for (const bool earlier_run : {true, false}) {
    SCOPED_TRACE(earlier_run ? "an earlier run's punch" : "a punch lying there");
    RunnerTree t("lumbrik");
    t.engine();
    fs::create_symlink(PRANIK_BIN, t.root / "vurnel/bin/pranik");
    const fs::path d = aimpac_job(t, "j");
    if (earlier_run) {
      t.queue({t.line("j", "dvb.INP")});
      ASSERT_EQ(t.run(lumbrik_script), 0) << t.log;
      ASSERT_TRUE(fs::exists(d / "dvb.WFN"));
    } else {
      fs::copy_file(SAMPLES "/gamess-us-2018/dvb_sp.dat", d / "dvb.pun");
    }
    write_file(d / "firefly_listing_only", "");
    t.queue({t.line("j", "dvb.INP")});
    ASSERT_EQ(t.run(lumbrik_script), 0) << t.log;
    EXPECT_FALSE(fs::exists(d / "dvb.WFN"));
    EXPECT_HAS(read_file(t.qdir / "job_1.log"), "so no dvb.WFN was written");
  }
}

// varno with orca_pltvib missing leaves no vibration frames of the job's earlier run.
TEST(Varno, FramesOfAnEarlierRunGoWithIt) {
  Tree t("varno", VARNO_BIN, "orca");
  t.orca();
  const fs::path pltvib = t.root / "orca/orca_pltvib";
  fs::create_symlink(fs::path(SOURCE_ROOT) / "tests/fakes/orca_pltvib", pltvib);
  const fs::path d = t.job("j", "dvb.ino", orca_raman_aim);
  t.queue({t.line("j", "dvb.ino")});
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  ASSERT_TRUE(fs::exists(d / "dvb.hess.v006.xyz"));
  fs::remove(pltvib);
  t.queue({t.line("j", "dvb.ino")});
  ASSERT_EQ(t.run("answer ok\n"), 0) << t.log;
  EXPECT_HAS(read_file(t.qdir / "job_1.log"), "orca_pltvib was not found beside ORCA: no vibration frames");
  EXPECT_TRUE(fs::exists(d / "dvb_IR.LST"));
  EXPECT_FALSE(fs::exists(d / "dvb.hess.v006.xyz"));
}
