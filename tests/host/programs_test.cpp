#include "platform/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using test_support::TempFolder;
using namespace std::chrono_literals;

namespace {

struct HostPrograms : ::testing::Test {
  TempFolder t;
  void SetUp() override {
    ASSERT_FALSE(t.path().empty());
    host::set_root(t.path().string());
  }
  void write_program(const std::string& rel, const std::string& text) {
    t.write(rel, text);
    fs::permissions(t.path() / rel, fs::perms::owner_all, fs::perm_options::add);
  }
  // Waits up to hang_bound(120) for a file that another process writes.
  bool wait_for(const std::string& rel) {
    return test_support::wait_until([&] { return t.has(rel); });
  }
};

// A process that is gone or only waits to be reaped.
bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A field of a process's stat line: 4 its parent, 5 its process group.
pid_t stat_field(pid_t pid, int field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  std::getline(in, s);
  const size_t close = s.rfind(')');
  if (close == std::string::npos) return 0;  // gone
  std::istringstream rest(s.substr(close + 2));
  std::string value;
  for (int f = 3; f <= field; ++f) rest >> value;
  return static_cast<pid_t>(std::atoi(value.c_str()));
}

// Waits up to hang_bound(120) for `pid` to be gone; kills it when it is not.
bool ends(pid_t pid) {
  const bool dead = test_support::wait_until([pid] { return gone(pid); });
  if (!dead) kill(pid, SIGKILL);
  return dead;
}

// Sets PATH for one test and puts it back afterwards.
struct PathScope {
  std::string old;
  explicit PathScope(const std::string& p) : old(getenv("PATH") ? getenv("PATH") : "") {
    setenv("PATH", p.c_str(), 1);
  }
  ~PathScope() { setenv("PATH", old.c_str(), 1); }
};

}  // namespace

TEST_F(HostPrograms, RedirectsStandardInputAndOutput) {
  t.write("Job/in.txt", "benzene; rm -rf *\n");
  host::RunOptions o;
  o.folder = t.at("JOB");  // redirection names are taken in the child's folder
  o.stdin_file = "IN.TXT";
  o.stdout_file = "out.lst";
  auto r = host::run({"tr", "a-z", "A-Z"}, o);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(t.read("Job/out.lst"), "BENZENE; RM -RF *\n");

  // Output is replaced, or appended to when asked; standard error can join it.
  o.stdin_file.clear();
  o.append_stdout = true;
  o.stderr_to_stdout = true;
  r = host::run({"/bin/sh", "-c", "echo to-err >&2"}, o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(t.read("Job/out.lst"), "BENZENE; RM -RF *\nto-err\n");

  // Without an input file the child reads an empty input instead of our terminal.
  o.append_stdout = false;
  o.timeout_ms = static_cast<int>(test_support::hang_bound(120).count());  // never met by a child that reads no terminal
  r = host::run({"/bin/cat"}, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(t.read("Job/out.lst"), "");

  // A link in the listing's place is replaced by a file of the folder, never written through.
  t.write("outside.lst", "outside\n");
  fs::remove(t.path() / "Job/out.lst");
  fs::create_symlink(t.path() / "outside.lst", t.path() / "Job/out.lst");
  o.timeout_ms = 0;
  EXPECT_EQ(host::run({"/bin/echo", "listing"}, o).exit_code, 0);
  EXPECT_EQ(t.read("outside.lst"), "outside\n");
  EXPECT_FALSE(fs::is_symlink(t.path() / "Job/out.lst"));
  EXPECT_EQ(t.read("Job/out.lst"), "listing\n");
  // A hard link too: the file it shares is left as it was.
  fs::remove(t.path() / "Job/out.lst");
  fs::create_hard_link(t.path() / "outside.lst", t.path() / "Job/out.lst");
  EXPECT_EQ(host::run({"/bin/echo", "second"}, o).exit_code, 0);
  EXPECT_EQ(t.read("outside.lst"), "outside\n");
  EXPECT_EQ(fs::hard_link_count(t.path() / "Job/out.lst"), 1u);
  EXPECT_EQ(t.read("Job/out.lst"), "second\n");
}

TEST_F(HostPrograms, ArgumentsReachTheChildUnchanged) {
  host::RunOptions o;
  o.stdout_file = t.at("args.txt");
  auto r = host::run({"/usr/bin/printf", "[%s]", "my job; ls", "*", "$HOME", "a b"}, o);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(t.read("args.txt"), "[my job; ls][*][$HOME][a b]");
}

TEST_F(HostPrograms, EnvironmentEntriesReplaceOursOfTheSameName) {
  setenv("SUITE_KEPT", "kept", 1);
  host::RunOptions o;
  o.stdout_file = t.at("env.txt");
  o.environment = {"PATH=/bin:/usr/bin:/added", "SUITE_NEW=new"};
  EXPECT_EQ(host::run({"/bin/sh", "-c", "echo \"$PATH $SUITE_NEW $SUITE_KEPT\""}, o).exit_code, 0);
  EXPECT_EQ(t.read("env.txt"), "/bin:/usr/bin:/added new kept\n");
  unsetenv("SUITE_KEPT");
}

TEST_F(HostPrograms, ChildrenDoNotInheritOurOpenFiles) {
  t.write("Water.GEO", "Tavrek water\n");
  int fd = ::open(t.at("Water.GEO").c_str(), O_RDONLY);  // as a stream opens it: inheritable
  ASSERT_GE(fd, 3);
  host::RunOptions o;
  o.stdout_file = t.at("fds.txt");
  const std::string probe =
      "[ -e /proc/$$/fd/" + std::to_string(fd) + " ] && echo open || echo shut";
  EXPECT_EQ(host::run({"/bin/sh", "-c", probe}, o).exit_code, 0);
  ::close(fd);
  EXPECT_EQ(t.read("fds.txt"), "shut\n");
}

TEST_F(HostPrograms, ReportsTheExitCode) {
  struct Case {
    std::vector<std::string> argv;
    int code;
  };
  const Case cases[] = {
      {{"/bin/true"}, 0},
      {{"/bin/sh", "-c", "exit 3"}, 3},
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.back());
    auto r = host::run(c.argv);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, c.code);
  }
}

TEST_F(HostPrograms, DoesNotStartWithoutProgramFolderOrInput) {
  EXPECT_FALSE(host::run({"/no/such/program"}).started);
  EXPECT_FALSE(host::run({"no-such-program-anywhere"}).started);
  EXPECT_FALSE(host::run({}).started);
  host::RunOptions o;
  o.folder = t.at("none");
  EXPECT_FALSE(host::run({"/bin/true"}, o).started);
  o.folder.clear();
  o.stdin_file = t.at("missing.inp");
  o.stdout_file = t.at("out.lst");
  EXPECT_FALSE(host::run({"/bin/cat"}, o).started);
  EXPECT_FALSE(t.has("out.lst"));
}

TEST_F(HostPrograms, FindsSuitePrograms) {
  // "<d>:\vurnel\bin\pranik.exe" runs <root>/vurnel/bin/pranik; a bare name is found there
  // too; a script without "#!" runs through /bin/sh.
  write_program("vurnel/bin/pranik", "#!/bin/sh\necho pranik \"$1\" >> \"$2\"\n");
  write_program("vurnel/bin/Korvu", "echo korvu >> \"$1\"\n");
  const std::string log = t.at("log.txt");
  EXPECT_EQ(host::run({"q:\\vurnel\\bin\\PRANIK.EXE", "water", log}).exit_code, 0);
  EXPECT_EQ(host::run({"pranik", "ice", log}).exit_code, 0);
  EXPECT_EQ(host::run({"c:\\vurnel\\bin\\KORVU.EXE", log}).exit_code, 0);
  EXPECT_EQ(t.read("log.txt"), "pranik water\npranik ice\nkorvu\n");
  // The same search tells beforehand which file would be started.
  EXPECT_EQ(host::find_program("q:\\vurnel\\bin\\PRANIK.EXE"), t.at("vurnel/bin/pranik"));
  EXPECT_EQ(host::find_program("c:\\vurnel\\bin\\vixo.exe"), "");
}

TEST_F(HostPrograms, TimeOutKillsTheChildAndItsOwnChildren) {
  host::RunOptions o;
  o.folder = t.path().string();
  // Long enough for a shell to start its sleeper on a busy machine, far short of its sleep.
  o.timeout_ms = static_cast<int>(test_support::hang_bound(15).count());
  int polls = 0;
  o.poll = [&] { ++polls; };
  auto r = host::run({"/bin/sh", "-c", "sleep 600 & echo $! > s.tmp; mv s.tmp sleeper.pid; wait"}, o);
  ASSERT_TRUE(r.started);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
  EXPECT_GE(polls, 2);
  ASSERT_TRUE(wait_for("sleeper.pid"));
  const pid_t sleeper = std::stoi(t.read("sleeper.pid"));
  EXPECT_TRUE(ends(sleeper)) << "the grandchild " << sleeper << " survived the time-out";
}

// A run bound to its caller ends with it, its process group too, even when the caller is killed
// (SIGKILL) and cannot end it itself.
TEST_F(HostPrograms, BoundRunEndsWithItsKilledCaller) {
  host::RunOptions o;
  o.wait = false;
  auto r = host::run({HOST_HELPER, "bound", t.path().string()}, o);
  ASSERT_TRUE(r.started);
  ASSERT_TRUE(wait_for("child.pid"));
  ASSERT_TRUE(wait_for("grandchild.pid"));
  const pid_t child = std::stoi(t.read("child.pid")), grandchild = std::stoi(t.read("grandchild.pid"));
  const pid_t caller = std::stoi(t.read("caller.pid"));  // the helper
  kill(caller, SIGKILL);
  for (pid_t p : {child, grandchild}) EXPECT_TRUE(ends(p)) << p << " outlived its killed caller";
}

// An engine whose first act is to kill its caller still ends with it: its guard is there before
// it starts. Many at once, as the moment between a start and its guard is short.
TEST_F(HostPrograms, BoundRunThatKillsItsCallerAtOnceEndsWithIt) {
  host::RunOptions o;
  o.wait = false;
  const int trials = 12;
  for (int i = 0; i < trials; ++i) {
    const std::string folder = t.at("trial" + std::to_string(i));
    fs::create_directories(folder);
    ASSERT_TRUE(host::run({HOST_HELPER, "bound-sh", folder,
                           "kill -9 $CALLER; sleep 600"},
                          o)
                    .started);
  }
  for (int i = 0; i < trials; ++i) {
    const fs::path folder = t.path() / ("trial" + std::to_string(i));
    std::string left;
    EXPECT_TRUE(test_support::processes_end_in(folder, &left)) << folder << ": the engine outlived its caller: " << left;
  }
}

// A guard killed from outside ends the run it can no longer bind, and the run says so.
TEST_F(HostPrograms, KilledGuardEndsTheRunAndSaysSo) {
  host::RunOptions o;
  o.wait = false;
  ASSERT_TRUE(host::run({HOST_HELPER, "bound", t.path().string()}, o).started);
  ASSERT_TRUE(wait_for("child.pid"));
  ASSERT_TRUE(wait_for("grandchild.pid"));
  const pid_t child = std::stoi(t.read("child.pid")), grandchild = std::stoi(t.read("grandchild.pid"));
  const pid_t caller = std::stoi(t.read("caller.pid")), guard = stat_field(child, 4);
  ASSERT_NE(guard, caller);  // the guard started the child
  ASSERT_EQ(stat_field(guard, 4), caller);
  kill(guard, SIGKILL);
  for (pid_t p : {child, grandchild}) EXPECT_TRUE(ends(p)) << p << " outlived its killed guard";
  ASSERT_TRUE(wait_for("problem.txt"));
  EXPECT_NE(t.read("problem.txt").find("was killed: the run was ended"), std::string::npos)
      << t.read("problem.txt");
  EXPECT_TRUE(ends(caller));
}

// What a run leaves running is ended before it returns: in the engine's process group, and in
// a session of its own (as MPI launchers and daemons make). The exit status is the engine's.
TEST_F(HostPrograms, WhatARunLeavesEndsWithIt) {
  const struct {
    const char* what;
    const char* command;
  } cases[] = {
      {"in its group", "sleep 600 & echo $! > s.tmp; mv s.tmp left.pid; exit 3"},
      {"in a session of its own",
       "setsid sh -c 'echo $$ > s.tmp; mv s.tmp left.pid; exec sleep 600' &\n"
       "while [ ! -e left.pid ]; do sleep 0.01; done; exit 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(t.path() / "left.pid");
    host::RunOptions o;
    o.folder = t.path().string();
    const auto r = host::run({"/bin/sh", "-c", c.command}, o);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_TRUE(r.problem.empty()) << r.problem;
    ASSERT_TRUE(t.has("left.pid"));
    const pid_t left = std::stoi(t.read("left.pid"));
    const bool was_gone = gone(left);  // already when the run returned
    EXPECT_TRUE(was_gone) << left << " outlived the run";
    if (!was_gone) kill(left, SIGKILL);
  }
}

// A stop that reaches the caller as its guard starts (the test hook sends SIGTERM to the caller
// between the guard's fork and anything else) holds: nothing runs and the run is stopped.
// Before, the stop order killed the guard there and the run came back "not started", unstopped.
TEST_F(HostPrograms, StopThatComesAsTheGuardStartsHolds) {
  t.write("trigger", "");
  host::RunOptions o;
  o.environment = {"HOST_TEST_TERM_CALLER_AT_GUARD_START=trigger"};
  const auto r = host::run({HOST_HELPER, "stoppable", t.path().string(), "echo ran > ran"}, o);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_TRUE(t.has("result.txt"));
  EXPECT_EQ(t.read("result.txt"), "0 1 -1\n\n");  // not started, stopped, no problem
  EXPECT_FALSE(t.has("ran"));
}

// The stop and the end of what a run leaves, each in a race with the other: an engine that ended
// by itself before the stop took hold ended normally (before, the run said `stopped`), and a
// descendant in a session of its own whose parent still lives gets SIGTERM before SIGKILL
// (before, only SIGKILL).
TEST_F(HostPrograms, StopAndTheEndOfWhatARunLeaves) {
  const struct {
    const char* what;
    const char* command;
    const char* stop_at;  // the file whose appearance stops the run
    bool stopped;
  } cases[] = {
      {"engine ended before the stop",
       "setsid sh -c 'trap \"touch termed; sleep 0.5; exit\" TERM; touch ready; "
       "while :; do sleep 0.05; done' &\n"
       "while [ ! -e ready ]; do sleep 0.01; done; exit 0",
       "termed", false},
      {"descendant of a living engine",
       "trap : TERM; setsid sh -c 'trap \"touch termed; exit\" TERM; touch ready; "
       "while :; do sleep 0.05; done' &\n"
       "while :; do sleep 0.05; done",
       "ready", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"ready", "termed"}) fs::remove(t.path() / f);
    host::RunOptions o;
    o.folder = t.path().string();
    o.stop = [&] { return t.has(c.stop_at); };
    const auto r = host::run({"/bin/sh", "-c", c.command}, o);
    EXPECT_TRUE(t.has("termed")) << "no SIGTERM reached what the run left";
    EXPECT_EQ(r.stopped, c.stopped);
    if (!c.stopped) {
      EXPECT_EQ(r.exit_code, 0);
    }
  }
}

// A guard that cannot become its run's child subreaper (a preloaded library makes the system
// refuse it) says so, in the result and on standard error, and starts nothing. Before, the run
// was silently not started.
TEST_F(HostPrograms, GuardThatCannotStandSaysWhy) {
  host::RunOptions o;
  o.environment = {std::string("LD_PRELOAD=") + PRCTL_SHIM,
                   "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  o.stdout_file = t.at("out.txt");
  o.stderr_to_stdout = true;
  ASSERT_EQ(host::run({HOST_HELPER, "bound", t.path().string()}, o).exit_code, 0) << t.read("out.txt");
  const std::string said = "could not become the child subreaper of its run (Operation not permitted): "
                           "it was not started.";
  EXPECT_NE(t.read("problem.txt").find(said), std::string::npos) << t.read("problem.txt");
  EXPECT_NE(t.read("out.txt").find(said), std::string::npos) << t.read("out.txt");
  EXPECT_FALSE(t.has("child.pid"));
}

// A descendant in a session of its own ends with a killed caller too.
TEST_F(HostPrograms, DescendantInASessionOfItsOwnEndsWithItsKilledCaller) {
  host::RunOptions o;
  o.wait = false;
  ASSERT_TRUE(host::run({HOST_HELPER, "bound-sh", t.path().string(),
                         "setsid sh -c 'echo $$ > s.tmp; mv s.tmp left.pid; exec sleep 600' & wait"},
                        o)
                  .started);
  ASSERT_TRUE(wait_for("left.pid"));
  const pid_t left = std::stoi(t.read("left.pid")), caller = std::stoi(t.read("caller.pid"));
  ASSERT_EQ(stat_field(left, 6), left) << "no session of its own";
  kill(caller, SIGKILL);
  EXPECT_TRUE(ends(left)) << left << " outlived its killed caller";
}

// While an immediate end is armed, a signal ends the program at once with the code given, its
// line written after what the log held.
TEST_F(HostPrograms, SignalEndsAnArmedWaitAtOnce) {
  const std::string log = t.at("wait.log");
  const pid_t pid = fork();
  if (pid == 0) {
    execl(HOST_HELPER, HOST_HELPER, "end-at-signal", log.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(wait_for("wait.log.armed"));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(t.read("wait.log"), "begun\nended by a signal\n");
}

TEST_F(HostPrograms, RunsBesideTheCallerWithoutWaiting) {
  host::RunOptions o;
  o.wait = false;
  o.folder = t.path().string();
  // The child cannot end before the caller lets it: the run returned without waiting for it.
  auto r = host::run({"/bin/sh", "-c", "while [ ! -e go ]; do sleep 0.05; done; echo done > beside.txt"}, o);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(t.has("beside.txt"));
  t.write("go", "");
  EXPECT_TRUE(wait_for("beside.txt"));
}

// A child watched for a moment: one that gives up at once reports its exit code; one that goes
// on is left running beside the caller once the watch is over.
TEST_F(HostPrograms, WatchedStartReportsAnEndAtOnce) {
  host::RunOptions o;
  o.wait = false;
  o.watch_ms = 60000;
  o.folder = t.path().string();
  auto r = host::run({"/bin/sh", "-c", "exit 3"}, o);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 3);

  // This one cannot end before the caller lets it.
  o.watch_ms = 100;
  r = host::run({"/bin/sh", "-c", "while [ ! -e go ]; do sleep 0.02; done; echo 0 > done.txt"}, o);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, -1);
  EXPECT_FALSE(t.has("done.txt"));
  t.write("go", "");
  EXPECT_TRUE(wait_for("done.txt"));
}

TEST_F(HostPrograms, HandOverToAMissingProgramEndsWithCode2) {
  host::RunOptions o;
  o.stdout_file = t.at("said.txt");
  o.stderr_to_stdout = true;
  auto r = host::run({HOST_HELPER, "hand-over", "c:\\vurnel\\bin\\vurnel.exe", "water", "1"}, o);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(t.read("said.txt"), "Failed to execute program\n");

  r = host::run({HOST_HELPER, "hand-over-report", "/no/such/vixo"}, o);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(t.read("said.txt"), "report: Failed to execute program\n");
}

TEST_F(HostPrograms, HandOverStartsTheSuccessorInItsOwnSession) {
  // The helper, copied into the suite tree, takes its root from its own path and hands over
  // to a copy of itself at a drive path.
  fs::create_directories(t.path() / "vurnel/bin");
  fs::copy_file(HOST_HELPER, t.path() / "vurnel/bin/tavrek");
  fs::copy_file(HOST_HELPER, t.path() / "vurnel/bin/vixo");
  // Started as a user starts it: a successor started within a bound run would end with it.
  host::RunOptions o;
  o.end_with_caller = false;
  auto r = host::run({t.at("vurnel/bin/tavrek"), "hand-over", "c:\\vurnel\\bin\\vixo.exe",
                      "session", t.at("session.txt")}, o);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_TRUE(wait_for("session.txt"));
  std::istringstream in(t.read("session.txt"));
  pid_t pid = 0, sid = 0;
  in >> pid >> sid;
  EXPECT_EQ(pid, sid) << "the successor leads a session of its own";
  EXPECT_NE(sid, getsid(0));
}

TEST_F(HostPrograms, HostProgramsComeFromTheSettingsFile) {
  t.write("vurnel/PALDIR/HOSTPROGS.DEF", "# host programs of this machine\r\n"
                                         "\r\n"
                                         "EDITOR myedit -x \"two words\" --file=%f\r\n"
                                         "editor other %f\r\n"
                                         "image_viewer c:\\vurnel\\bin\\view\r\n");
  t.write("Job/Water.GEO", "");
  EXPECT_EQ(
      host::host_program("editor", t.at("job/water.geo")),
      (std::vector<std::string>{"myedit", "-x", "two words", "--file=" + t.at("Job/Water.GEO")}));
  EXPECT_EQ(host::host_program("image_viewer", "/pics/mol.png"),
            (std::vector<std::string>{"c:\\vurnel\\bin\\view", "/pics/mol.png"}));
  EXPECT_TRUE(host::host_program("plotter", "x").empty());
}

TEST_F(HostPrograms, HostProgramDefaultsFollowWhatIsInstalled) {
  const std::string bin = t.at("bin");
  PathScope path(bin);
  EXPECT_TRUE(host::host_program("editor", "/j/a.key").empty());
  write_program("bin/xterm", "#!/bin/sh\n");
  write_program("bin/nano", "#!/bin/sh\n");
  write_program("bin/xdg-open", "#!/bin/sh\n");
  EXPECT_EQ(host::host_program("editor", "/j/a.key"),
            (std::vector<std::string>{"xterm", "-e", "nano", "/j/a.key"}));
  EXPECT_EQ(host::host_program("html_viewer", "/j/help.htm"),
            (std::vector<std::string>{"xdg-open", "/j/help.htm"}));
  write_program("bin/gedit", "#!/bin/sh\n");
  EXPECT_EQ(host::host_program("editor", "/j/a.key"),
            (std::vector<std::string>{"gedit", "--wait", "/j/a.key"}));

  // The terminal gets the folder as an argument of its own, never inside the script text,
  // and what it runs opens the shell there.
  t.write("Odd Folder; x/.keep", "");
  auto term = host::host_program("terminal", t.at("odd folder; X"));
  ASSERT_EQ(term.size(), 7u);
  EXPECT_EQ(term[0], "xterm");
  EXPECT_EQ(term.back(), t.at("Odd Folder; x"));
  host::RunOptions o;
  o.stdout_file = t.at("pwd.txt");
  setenv("SHELL", "/bin/pwd", 1);
  ASSERT_EQ(host::run({term.begin() + 2, term.end()}, o).exit_code, 0);
  unsetenv("SHELL");
  EXPECT_EQ(t.read("pwd.txt"), t.at("Odd Folder; x") + "\n");
}

// Debian's editors and terminals, each alone on a PATH of the test's own: an editor with a
// window of its own in the form that waits, an editor of a terminal in the terminal's form that
// runs it and waits; a terminal without such an editor, or such an editor without a terminal,
// is no editor.
TEST_F(HostPrograms, HostProgramDefaultsTakeDebiansEditorsAndTerminals) {
  using V = std::vector<std::string>;
  const std::string f = "/j/a.key";
  const struct {
    V installed;
    std::string role;
    V expected;
  } cases[] = {
      {{"mousepad"}, "editor", {"mousepad", "--disable-server", f}},
      {{"featherpad"}, "editor", {"featherpad", "--standalone", f}},
      {{"pluma"}, "editor", {"pluma", f}},
      {{"kate", "mousepad"}, "editor", {"kate", "--block", f}},
      {{"gnome-terminal", "nano"}, "editor", {"gnome-terminal", "--wait", "--", "nano", f}},
      {{"konsole", "vim"}, "editor", {"konsole", "--separate", "-e", "vim", f}},
      {{"xfce4-terminal", "editor", "nano"},
       "editor",
       {"xfce4-terminal", "--disable-server", "-x", "editor", f}},
      {{"x-terminal-emulator", "xterm", "sensible-editor", "vi"},
       "editor",
       {"x-terminal-emulator", "-e", "sensible-editor", f}},
      {{"konsole"}, "editor", {}},
      {{"nano", "vim"}, "editor", {}},
      {{"lxterminal", "nano"}, "editor", {}},
      {{"lxterminal"}, "terminal", {"lxterminal", "--no-remote", "--working-directory=/j"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed.front() + " " + c.role);
    const fs::path bin = t.path() / ("bin" + std::to_string(++n));
    for (const auto& p : c.installed)
      write_program(fs::relative(bin / p, t.path()).string(), "#!/bin/sh\n");
    PathScope path(bin.string());
    EXPECT_EQ(host::host_program(c.role, c.role == "terminal" ? "/j" : f), c.expected);
  }

  // Each terminal runs the user's shell in the folder: the same script after the terminal's own
  // words.
  for (const V& terminal : {V{"gnome-terminal", "--wait", "--"}, V{"konsole", "--separate", "-e"},
                            V{"xfce4-terminal", "--disable-server", "-x"}}) {
    const fs::path bin = t.path() / ("term-" + terminal[0]);
    write_program(fs::relative(bin / terminal[0], t.path()).string(), "#!/bin/sh\n");
    PathScope path(bin.string());
    const V argv = host::host_program("terminal", "/j");
    ASSERT_EQ(argv.size(), terminal.size() + 5) << terminal[0];
    EXPECT_EQ(V(argv.begin(), argv.begin() + terminal.size()), terminal);
    EXPECT_EQ(V(argv.begin() + terminal.size(), argv.end()),
              (V{"/bin/sh", "-c", "cd -- \"$1\"; exec \"${SHELL:-/bin/sh}\"", "sh", "/j"}));
  }
}

// The message of a missing host program names the settings file as a host path and shows the
// line's form with an example, and that example, written there, is read back as the program.
TEST_F(HostPrograms, HostProgramHintNamesTheFileAndTheLinesForm) {
  PathScope path(t.at("empty"));
  const std::string def = t.at("vurnel/PALDIR/hostprogs.def");
  for (const std::string role : {"editor", "terminal", "image_viewer", "html_viewer"}) {
    SCOPED_TRACE(role);
    ASSERT_TRUE(host::host_program(role, "/j/a").empty());
    const std::string hint = host::host_program_hint(role);
    EXPECT_EQ(hint.rfind("Name one in " + def + " by a line\r" + role +
                             " PROGRAM ARGUMENTS (%f stands for the ",
                         0),
              0u)
        << hint;
    const std::string example = hint.substr(hint.rfind('\r') + 1);
    EXPECT_EQ(example.rfind(role + " ", 0), 0u) << hint;
    t.write("vurnel/PALDIR/hostprogs.def", example + "\n");
    std::vector<std::string> words;
    std::istringstream in(example.substr(role.size()));
    for (std::string w; in >> w;) {
      if (const size_t at = w.find("%f"); at != std::string::npos) w.replace(at, 2, "/j/a");
      words.push_back(w);
    }
    EXPECT_EQ(host::host_program(role, "/j/a"), words);
    fs::remove(def);
  }
}

TEST_F(HostPrograms, FindsAnEngineAtItsDrivePathThenByRoleThenOnPath) {
  write_program("PROGRAM FILES/MOPAC/MOPAC2016", "#!/bin/sh\n");
  write_program("bin/mymopac", "#!/bin/sh\n");
  write_program("path/mopac", "#!/bin/sh\n");
  t.write("vurnel/PALDIR/hostprogs.def", "# engines\nmopac " + t.at("bin/mymopac") + " -v\n");
  PathScope path(t.at("path"));
  const std::vector<std::string> paths{"c:\\PROGRAM FILES (x86)\\MOPAC\\MOPAC2016.EXE",
                                       "c:\\Program Files\\MOPAC\\MOPAC2016.EXE"};

  // The second drive path holds it (".exe" dropped, case ignored).
  host::EngineLookup e = host::find_engine(paths, "mopac", {"mopac"});
  EXPECT_EQ(e.place, 2);
  EXPECT_EQ(e.command, std::vector<std::string>{t.at("PROGRAM FILES/MOPAC/MOPAC2016")});

  // Without it, the role's program with its arguments, then the name on PATH.
  fs::remove(t.path() / "PROGRAM FILES/MOPAC/MOPAC2016");
  e = host::find_engine(paths, "MOPAC", {"mopac"});
  EXPECT_EQ(e.place, 3);
  EXPECT_EQ(e.command, (std::vector<std::string>{t.at("bin/mymopac"), "-v"}));
  fs::remove(t.path() / "bin/mymopac");
  e = host::find_engine(paths, "mopac", {"mopac"});
  EXPECT_EQ(e.place, 4);
  EXPECT_EQ(e.command, std::vector<std::string>{t.at("path/mopac")});

  // Nowhere: every place is named, and a file that cannot run does not count.
  fs::permissions(t.path() / "path/mopac", fs::perms::owner_exec, fs::perm_options::remove);
  e = host::find_engine(paths, "mopac", {"mopac"});
  EXPECT_TRUE(e.command.empty());
  EXPECT_EQ(e.place, 0);
  EXPECT_EQ(e.looked.size(), 4u);
  const std::string text = host::engine_missing("MOPAC 2016", e);
  EXPECT_EQ(text.rfind("MOPAC 2016 was not found. Looked for: " + t.at("PROGRAM FILES (x86)"), 0), 0u)
      << text;
  EXPECT_NE(text.find("role \"mopac\" in " + t.at("vurnel/PALDIR/hostprogs.def")), std::string::npos);
  EXPECT_NE(text.find("mopac on PATH."), std::string::npos);
}
