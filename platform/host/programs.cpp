// Starting programs from argument vectors: run, hand-over and the table of host programs.
#include "platform/host/host.h"
#include "platform/host/run_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace host {

namespace {

// Children started without waiting; reaped at later calls so that none stays a zombie.
std::vector<pid_t>& background() {
  static std::vector<pid_t> pids;
  return pids;
}

void reap_background() {
  auto& pids = background();
  std::erase_if(pids, [](pid_t pid) {
    int status = 0;
    pid_t w = waitpid(pid, &status, WNOHANG);
    return w == pid || (w < 0 && errno == ECHILD);
  });
}

bool ends_with_exe(std::string_view s) {
  if (s.size() < 4) return false;
  std::string_view e = s.substr(s.size() - 4);
  return e[0] == '.' && (e[1] | 0x20) == 'e' && (e[2] | 0x20) == 'x' && (e[3] | 0x20) == 'e';
}

bool runnable(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

bool is_file(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string on_path(std::string_view name) {
  const char* env = std::getenv("PATH");
  std::string_view list = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = list.find(':');
    std::string dir(list.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string p = dir + "/" + std::string(name);
    if (runnable(p)) return p;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return {};
}

bool is_bare(std::string_view name) {
  bool drive = name.size() >= 2 && name[1] == ':';
  return !drive && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos;
}

// The file to start for a program name: a path (drive, host or relative to `folder`), or a
// bare name on PATH or in the suite's bin folder; ".exe" is dropped where the file lacks it.
std::string program_path(const std::string& name, const std::string& folder) {
  std::vector<std::string> names{name};
  if (ends_with_exe(name)) names.push_back(name.substr(0, name.size() - 4));
  for (const auto& n : names) {
    if (is_bare(n)) {
      std::string p = on_path(n);
      if (p.empty()) p = resolve(root() + "/vurnel/bin/" + n);
      if (is_file(p)) return p;
    } else {
      std::string m = map_path(n);
      if (!m.empty() && m[0] != '/' && !folder.empty()) m = folder + "/" + m;
      std::string p = resolve(m);
      if (is_file(p)) {
        std::error_code ec;
        fs::path a = fs::absolute(p, ec);
        return ec ? p : a.string();
      }
    }
  }
  return {};
}

class Attr {
public:
  // A new session, or the process group `group` (0: one of the child's own).
  explicit Attr(bool new_session, pid_t group = 0) {
    posix_spawnattr_init(&a_);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    flags |= new_session ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setflags(&a_, flags);
    if (!new_session) posix_spawnattr_setpgroup(&a_, group);
    sigset_t none, all;
    sigemptyset(&none);
    sigemptyset(&all);
    for (int s = 1; s < NSIG; ++s)
      if (s != SIGKILL && s != SIGSTOP) sigaddset(&all, s);
    posix_spawnattr_setsigmask(&a_, &none);
    posix_spawnattr_setsigdefault(&a_, &all);
  }
  ~Attr() { posix_spawnattr_destroy(&a_); }
  Attr(const Attr&) = delete;
  Attr& operator=(const Attr&) = delete;
  const posix_spawnattr_t* get() const { return &a_; }

private:
  posix_spawnattr_t a_;
};

class Actions {
public:
  Actions() { posix_spawn_file_actions_init(&a_); }
  ~Actions() { posix_spawn_file_actions_destroy(&a_); }
  Actions(const Actions&) = delete;
  Actions& operator=(const Actions&) = delete;
  posix_spawn_file_actions_t* get() { return &a_; }

private:
  posix_spawn_file_actions_t a_;
};

// Our environment with the given entries in place of those of the same name, in `env` (null
// ended, pointing into `text`); left empty when no entry is given.
void make_environment(const std::vector<std::string>& environment, std::vector<std::string>& text,
                      std::vector<char*>& env) {
  if (environment.empty()) return;
  const auto name_of = [](const std::string& e) { return e.substr(0, e.find('=')); };
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& given : environment) replaced = replaced || name_of(given) == name_of(entry);
    if (!replaced) text.push_back(entry);
  }
  text.insert(text.end(), environment.begin(), environment.end());
  for (auto& e : text) env.push_back(e.data());
  env.push_back(nullptr);
}

// Starts `path` with the arguments of `argv` after its first; 0 or the error number. The child
// keeps only its standard input, output and error: the caller's open files stay the caller's. A
// file that the system cannot execute as it stands (no "#!" line) is run by /bin/sh, as execvp
// does.
int spawn(const std::string& path, const std::string& arg0, const std::vector<std::string>& argv,
          const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr, pid_t* pid,
          const std::vector<std::string>& environment = {}) {
  std::vector<std::string> env_text;
  std::vector<char*> env;
  make_environment(environment, env_text, env);
  char** const envp = environment.empty() ? environ : env.data();
  std::vector<std::string> args;
  args.push_back(arg0);
  args.insert(args.end(), argv.begin() + 1, argv.end());
  auto start = [&](const std::string& p, std::vector<std::string>& a) {
    std::vector<char*> ptrs;
    for (auto& s : a) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    return posix_spawn(pid, p.c_str(), actions, attr, ptrs.data(), envp);
  };
  int err = start(path, args);
  if (err == ENOEXEC) {
    std::vector<std::string> sh{"/bin/sh", path};
    sh.insert(sh.end(), args.begin() + 1, args.end());
    err = start(sh[0], sh);
  }
  return err;
}

// What a guarded run's child needs, made before any fork: after a fork from a program that may
// have threads only async-signal-safe calls run.
struct Exec {
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* sh_argv = nullptr;  // /bin/sh on the file, for one without a "#!" line
  char* const* envp = nullptr;
  const char* folder = nullptr;  // null: ours
  int in_fd = -1, out_fd = -1;   // out_fd -1: ours
  bool err_to_out = false;
  // A test hook: the guard sends SIGTERM to its caller at once and waits for its order.
  bool term_caller_at_start = false;
};

// Records from a guard to its caller, each written whole at once: the engine's process id, the
// error number of an engine that could not be executed, its exit status, a step of the guard
// itself that failed (`what`, with its error number), and that the guard ended the run on its
// caller's order (before the engine started or while it ran, not after it ended by itself).
enum RecordKind : int {
  record_engine = 1,
  record_not_started = 2,
  record_end = 3,
  record_guard_failed = 4,
  record_ordered = 5
};
enum GuardStep : int { step_subreaper = 1, step_pipe = 2, step_fork = 3 };
struct Record {
  int kind = 0;
  int value = 0;
  int what = 0;
};

void put_record(int fd, RecordKind kind, int value, int what = 0) {
  const Record rec{kind, value, what};
  while (::write(fd, &rec, sizeof rec) < 0 && errno == EINTR) {
  }
}

// The guard's orders from its caller (SIGUSR2 with this value) and its caller's death (SIGUSR1).
constexpr int order_stop = 0, order_kill = 1;

[[noreturn]] void exec_child(const Exec& x, int err_fd) {
  const auto fail = [&] {
    const int e = errno;
    const ssize_t n = ::write(err_fd, &e, sizeof e);
    static_cast<void>(n);
    ::_exit(127);
  };
  ::setpgid(0, 0);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &dfl, nullptr);
  // Out of the way of 0 to 3 first, so that no dup2 below takes a descriptor still needed.
  err_fd = ::fcntl(err_fd, F_DUPFD_CLOEXEC, 10);
  if (err_fd < 0) ::_exit(127);
  const int in = ::fcntl(x.in_fd, F_DUPFD_CLOEXEC, 10);
  const int out = x.out_fd >= 0 ? ::fcntl(x.out_fd, F_DUPFD_CLOEXEC, 10) : -2;
  if (in < 0 || out == -1) fail();
  if (::dup2(in, 0) < 0 || (out >= 0 && ::dup2(out, 1) < 0) || (x.err_to_out && ::dup2(1, 2) < 0))
    fail();
  if (x.folder && ::chdir(x.folder) != 0) fail();
  if (::dup2(err_fd, 3) < 0) fail();
  err_fd = 3;
  ::fcntl(err_fd, F_SETFD, FD_CLOEXEC);
  ::closefrom(4);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(x.path, x.argv, x.envp);
  if (errno == ENOEXEC) ::execve("/bin/sh", x.sh_argv, x.envp);
  fail();
  ::_exit(127);
}

// Appends `n` in decimal at `at`; returns the end.
char* append_number(char* at, long n) {
  char digits[24];
  int k = 0;
  do digits[k++] = static_cast<char>('0' + n % 10);
  while ((n /= 10) > 0);
  while (k > 0) *at++ = digits[--k];
  *at = '\0';
  return at;
}

char* append_text(char* at, const char* text) {
  while (*text) *at++ = *text++;
  *at = '\0';
  return at;
}

// Appends to `out` (at most `most` in all, `count` so far) the process ids listed in the file
// `path`; false when it cannot be opened.
bool read_ids(const char* path, pid_t* out, int most, int& count) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  long value = -1;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] >= '0' && buf[i] <= '9') {
        value = (value < 0 ? 0 : value * 10) + (buf[i] - '0');
      } else if (value >= 0) {
        if (count < most) out[count++] = static_cast<pid_t>(value);
        value = -1;
      }
    }
  }
  if (value >= 0 && count < most) out[count++] = static_cast<pid_t>(value);
  ::close(fd);
  return true;
}

// The children of `pid` as the system lists them, for each of its threads; -1 when there is no
// list. Only async-signal-safe calls (the folder is read by getdents64).
int list_children_of(pid_t pid, pid_t* out, int most) {
  char path[96];
  char* at = append_text(path, "/proc/");
  at = append_number(at, pid);
  char* const task_end = append_text(at, "/task");
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  struct Entry {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
  };
  int count = 0;
  bool listed = false;
  alignas(8) char buf[2048];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      const Entry* e = reinterpret_cast<const Entry*>(buf + off);
      off += e->reclen;
      if (e->name[0] < '0' || e->name[0] > '9') continue;
      char* end = append_text(task_end, "/");
      end = append_text(end, e->name);
      append_text(end, "/children");
      listed = read_ids(path, out, most, count) || listed;
    }
  }
  ::close(dir);
  return listed ? count : -1;
}

// The guard's children (it has one thread).
int list_children(pid_t* out, int most) { return list_children_of(::getpid(), out, most); }

// Reaps every ended child but the engine, whose end the guard reads last. True when a child
// other than the engine is still there.
bool reap_others(pid_t engine) {
  pid_t kids[1024];
  const int n = list_children(kids, 1024);
  if (n < 0) {  // no list: every ended child but the engine, one by one
    siginfo_t info{};
    while (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0 &&
           info.si_pid != engine) {
      ::waitpid(info.si_pid, nullptr, WNOHANG);
      info = siginfo_t{};
    }
    info = siginfo_t{};
    // Someone other than the engine may be left; the caller learns it by trying again.
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != engine;
  }
  bool left = false;
  for (int i = 0; i < n; ++i) {
    if (kids[i] == engine) continue;
    if (::waitpid(kids[i], nullptr, WNOHANG) != kids[i]) left = true;
  }
  return left;
}

bool engine_ended(pid_t engine) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(engine), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == engine;
}

// Sends `sig` to the engine's process group, to each other child of the guard with the group
// it may lead, and to every descendant of these: processes that left the engine's group (a new
// session, as MPI launchers and daemons make) come to the guard, the child subreaper, once their
// parents are gone, and one whose parent still lives is found below it, so each gets the
// SIGTERM before the SIGKILL. The engine stays unreaped, and so do the guard's children, so none
// of their ids can be another's.
void signal_run(pid_t engine, int sig) {
  ::kill(-engine, sig);
  constexpr int most = 4096;
  static pid_t run[most];
  int n = list_children(run, most);
  for (int i = 0; i < n; ++i) {
    if (run[i] != engine) ::kill(-run[i], sig);
    ::kill(run[i], sig);
  }
  // Below the children, level by level (the list holds each process once: it is a tree).
  for (int i = 0; i < n && n < most; ++i) {
    const int found = list_children_of(run[i], run + n, most - n);
    for (int k = n; k < n + std::max(found, 0); ++k) ::kill(run[k], sig);
    n += std::max(found, 0);
  }
}

// Ends what is left of a run: SIGTERM and a second's grace (unless `at_once`), then SIGKILL
// until nothing of it is left but the engine, ended.
void end_run(pid_t engine, bool at_once) {
  const timespec step{0, 10'000'000};
  if (!at_once) {
    signal_run(engine, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      const bool others = reap_others(engine);
      if (!others && engine_ended(engine)) return;
      ::nanosleep(&step, nullptr);
    }
  }
  const timespec short_step{0, 1'000'000};
  for (;;) {
    signal_run(engine, SIGKILL);
    const bool others = reap_others(engine);
    if (!others && engine_ended(engine)) return;
    ::nanosleep(&short_step, nullptr);
  }
}

// A guard: the parent of a waited run's child, and the child subreaper of all it starts, so
// that orphans of the run, those in sessions of their own too, come to it. It ends what is
// left of the run when the child ends, when its caller orders it (stop, time-out) and when its
// caller dies (PR_SET_PDEATHSIG); it then reports the child's exit status through `report`. The
// child leads a process group of its own. Every signal is blocked in it but those it waits for.
// Only async-signal-safe calls run in it. -1 when it cannot be made.
pid_t start_guard(const Exec& x, int report, int report_read) {
  const pid_t parent = ::getpid();
  // Every signal is blocked across the fork, so none can end the guard before it stands: an
  // order that comes early waits for it. The caller's own mask is back once the fork is made.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t guard = ::fork();
  if (guard != 0) {
    const int e = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = e;
    return guard;
  }
  ::close(report_read);
  sigset_t orders;
  sigemptyset(&orders);
  for (int s : {SIGUSR1, SIGUSR2}) sigaddset(&orders, s);
  if (x.term_caller_at_start) {
    ::kill(parent, SIGTERM);
    const timespec step{0, 1'000'000};
    for (int i = 0; i < 10'000; ++i) {
      sigset_t pending;
      ::sigpending(&pending);
      if (sigismember(&pending, SIGUSR2) || sigismember(&pending, SIGUSR1)) break;
      ::nanosleep(&step, nullptr);
    }
  }
  ::setpgid(0, 0);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGCHLD, &dfl, nullptr);  // ignored, our children would be reaped unseen
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    put_record(report, record_guard_failed, errno, step_subreaper);
    ::_exit(0);
  }
  ::prctl(PR_SET_PDEATHSIG, SIGUSR1);
  if (::getppid() != parent) ::_exit(0);  // the caller died before the binding took
  // An order given before the engine starts: it is not started.
  const timespec no_wait{0, 0};
  for (siginfo_t info{}; ::sigtimedwait(&orders, &info, &no_wait) > 0; info = siginfo_t{}) {
    if (info.si_signo == SIGUSR1) ::_exit(0);
    if (info.si_pid == parent) {
      put_record(report, record_ordered, info.si_value.sival_int);
      ::_exit(0);
    }
  }
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    put_record(report, record_guard_failed, errno, step_pipe);
    ::_exit(0);
  }
  const pid_t engine = ::fork();
  if (engine == 0) {
    ::close(err_pipe[0]);
    exec_child(x, err_pipe[1]);
  }
  if (engine < 0) {
    put_record(report, record_guard_failed, errno, step_fork);
    ::_exit(0);
  }
  ::setpgid(engine, engine);
  ::close(err_pipe[1]);
  put_record(report, record_engine, engine);
  int e = 0;
  ssize_t n;
  while ((n = ::read(err_pipe[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof e)) {  // not executed
    while (::waitpid(engine, nullptr, 0) < 0 && errno == EINTR) {
    }
    put_record(report, record_not_started, e);
    ::_exit(0);
  }
  ::close(err_pipe[0]);

  sigset_t wanted;
  sigemptyset(&wanted);
  for (int s : {SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&wanted, s);
  bool at_once = false;
  for (;;) {
    if (engine_ended(engine)) break;
    reap_others(engine);  // orphans of the run that ended while it goes on
    siginfo_t info{};
    if (::sigwaitinfo(&wanted, &info) < 0) continue;
    if (info.si_signo == SIGUSR1) break;
    if (info.si_signo == SIGUSR2 && info.si_pid == parent) {
      // An engine that ended by itself before the order came was not ended by it.
      if (!engine_ended(engine)) put_record(report, record_ordered, info.si_value.sival_int);
      at_once = info.si_value.sival_int == order_kill;
      break;
    }
  }
  end_run(engine, at_once);
  int status = 0;
  while (::waitpid(engine, &status, 0) < 0 && errno == EINTR) {
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status)
                   : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  put_record(report, record_end, code);
  ::_exit(0);
}

// Whether the child `pid` has ended, without reaping it (its process group id stays taken).
// -1 when it is not our child.
int ended(pid_t pid, bool block) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) != 0)
    if (errno != EINTR) return -1;
  return info.si_pid == pid ? 1 : 0;
}

std::string arg0_for(const std::string& given, const std::string& path) {
  return is_bare(given) && !ends_with_exe(given) ? given : path;
}

using clock = std::chrono::steady_clock;

// The wait between looks at a run: the poll callback about every 100 ms, and naps that start
// short and grow to 20 ms, so that a child that ends at once costs well under a millisecond.
class Waiting {
public:
  explicit Waiting(const RunOptions& options) : options_(options), last_poll_(clock::now()) {}
  void nap() {
    if (options_.poll && clock::now() - last_poll_ >= std::chrono::milliseconds(100)) {
      options_.poll();
      last_poll_ = clock::now();
    }
    std::this_thread::sleep_for(nap_);
    nap_ = std::min<std::chrono::microseconds>(nap_ * 2, std::chrono::milliseconds(20));
  }

private:
  const RunOptions& options_;
  clock::time_point last_poll_;
  std::chrono::microseconds nap_{250};
};

// Says what went wrong with a run itself, in the result and on our standard error.
void say(RunResult& r, std::string text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  r.problem = std::move(text);
}

// A run bound to us: started by a guard (start_guard), which ends what is left of it when it
// ends, is stopped or timed out, or when we die.
RunResult run_guarded(const std::string& prog, const std::string& arg0,
                      const std::vector<std::string>& argv, const std::string& folder, int in_fd,
                      int out_fd, const RunOptions& options,
                      const std::function<void()>& close_fds) {
  RunResult r;
  std::vector<std::string> env_text;
  std::vector<char*> env;
  make_environment(options.environment, env_text, env);
  std::vector<std::string> args{arg0}, sh{"/bin/sh", prog};
  args.insert(args.end(), argv.begin() + 1, argv.end());
  sh.insert(sh.end(), argv.begin() + 1, argv.end());
  std::vector<char*> arg_ptrs, sh_ptrs;
  for (auto& a : args) arg_ptrs.push_back(a.data());
  for (auto& a : sh) sh_ptrs.push_back(a.data());
  arg_ptrs.push_back(nullptr);
  sh_ptrs.push_back(nullptr);
  Exec x;
  x.path = prog.c_str();
  x.argv = arg_ptrs.data();
  x.sh_argv = sh_ptrs.data();
  x.envp = options.environment.empty() ? environ : env.data();
  x.folder = folder.empty() ? nullptr : folder.c_str();
  x.in_fd = in_fd;
  x.out_fd = out_fd;
  x.err_to_out = options.stderr_to_stdout;
  // The test hook of a stop that comes as the guard starts: a file of this name in the folder.
  if (const char* name = std::getenv("HOST_TEST_TERM_CALLER_AT_GUARD_START"); name && *name)
    x.term_caller_at_start = ::access(((folder.empty() ? "" : folder + "/") + name).c_str(), F_OK) == 0;

  int report[2];
  if (::pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) {
    close_fds();
    say(r, "No guard could be made for " + prog + ": it was not started.");
    return r;
  }
  const pid_t guard = start_guard(x, report[1], report[0]);
  ::close(report[1]);
  close_fds();
  if (guard < 0) {
    ::close(report[0]);
    say(r, "No guard could be made for " + prog + ": it was not started.");
    return r;
  }

  const auto begin = clock::now();
  Waiting waiting(options);
  bool ordered = false;
  const auto order = [&](int what) {
    sigval v{};
    v.sival_int = what;
    ::sigqueue(guard, SIGUSR2, v);
    ordered = true;
  };
  while (true) {
    const int e = ended(guard, false);
    if (e != 0) break;  // ended, or reaped elsewhere: what it reported tells
    if (!ordered && options.timeout_ms > 0 &&
        clock::now() - begin >= std::chrono::milliseconds(options.timeout_ms)) {
      order(order_kill);
      r.timed_out = true;
    }
    if (!ordered && options.stop && options.stop()) {
      order(order_stop);
      r.stopped = true;
    }
    if (ordered) {
      ended(guard, true);
      break;
    }
    waiting.nap();
  }
  int guard_status = 0;
  while (::waitpid(guard, &guard_status, 0) < 0 && errno == EINTR) {
  }

  pid_t engine = -1;
  bool finished = false, order_taken = false;
  Record failed;
  for (Record rec; ::read(report[0], &rec, sizeof rec) == static_cast<ssize_t>(sizeof rec);) {
    if (rec.kind == record_engine) engine = rec.value;
    if (rec.kind == record_not_started) r.not_started = prog + ": " + std::strerror(rec.value);
    if (rec.kind == record_guard_failed) failed = rec;
    if (rec.kind == record_ordered) order_taken = true;
    if (rec.kind == record_end) {
      finished = true;
      r.exit_code = rec.value;
    }
  }
  ::close(report[0]);
  r.started = engine > 0 && !(!finished && WIFEXITED(guard_status));
  // An engine that ended by itself ended normally, whatever order came after; an order given
  // before it started holds.
  if (finished && !order_taken) r.timed_out = r.stopped = false;
  if (failed.kind != 0) {
    const char* step = failed.what == step_subreaper ? "become the child subreaper of its run"
                       : failed.what == step_pipe    ? "make its pipe"
                                                     : "start it";
    say(r, "The guard of " + prog + " could not " + step + " (" + std::strerror(failed.value) +
               "): it was not started.");
  }
  if (finished || !r.started) {
    if (!r.started && failed.kind == 0 && r.not_started.empty() && WIFSIGNALED(guard_status))
      say(r, "The guard that binds " + prog + " to this program was killed before it started it: "
             "it was not started.");
    return r;
  }
  // The guard was killed: nothing binds the run to us any more, and its end is not ours to
  // see. It is ended now with its process group, as a stop ends it; what it started in
  // sessions of its own is out of reach.
  ::kill(-engine, SIGTERM);
  const auto grace = clock::now();
  while (::kill(-engine, 0) == 0 && clock::now() - grace < std::chrono::seconds(1))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(-engine, SIGKILL);
  say(r, "The guard that binds " + prog + " to this program was killed: the run was ended.");
  return r;
}

// run() up to its end; a stop asked for while nothing could start is added by run().
RunResult run_once(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult r;
  reap_background();
  if (argv.empty() || argv[0].empty()) {
    r.not_started = "no program was named";
    return r;
  }

  std::string folder;
  if (!options.folder.empty()) {
    folder = resolve(options.folder);
    if (!is_folder(folder)) {
      r.not_started = "no folder " + folder;
      return r;
    }
  }
  // Redirection files are named as the child sees them, in its working folder.
  auto in_folder = [&](const std::string& f) {
    std::string m = map_path(f);
    if (!folder.empty() && !m.empty() && m[0] != '/') m = folder + "/" + m;
    return m;
  };
  std::string prog = program_path(argv[0], folder);
  if (prog.empty()) {
    r.not_started = "no program " + argv[0] + " was found";
    return r;
  }

  int in_fd = -1, out_fd = -1;
  auto close_fds = [&] {
    if (in_fd >= 0) ::close(in_fd);
    if (out_fd >= 0) ::close(out_fd);
  };
  if (!options.stdin_file.empty()) {
    const std::string in = resolve(in_folder(options.stdin_file));
    in_fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    if (in_fd < 0) {
      r.not_started = "its input " + in + " cannot be read: " + std::strerror(errno);
      return r;
    }
  }
  if (!options.stdout_file.empty()) {
    const std::string out = target(in_folder(options.stdout_file));
    if (options.append_stdout) {
      out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND, 0666);
    } else {
      // A replaced listing is a new file of the folder: whatever lies at its name goes first, a
      // link (symbolic or hard) too, so the output never lands in a file another name reaches.
      struct stat st {};
      if (::lstat(out.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(out.c_str());
      out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    }
    if (out_fd < 0) {
      r.not_started = "its output " + out + " cannot be created: " + std::strerror(errno);
      close_fds();
      return r;
    }
  }
  const bool guarded = options.wait && options.end_with_caller;
  if (guarded) {
    // Without an input file the child reads an empty input: in a process group of its own it
    // would otherwise stop at its first read from our terminal, and the wait would never end.
    if (in_fd < 0) in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in_fd < 0) {
      r.not_started = std::string("/dev/null cannot be read: ") + std::strerror(errno);
      close_fds();
      return r;
    }
    return run_guarded(prog, arg0_for(argv[0], prog), argv, folder, in_fd, out_fd, options,
                       close_fds);
  }

  Actions actions;
  // Without an input file the child reads an empty input (as above).
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(actions.get(), in_fd, 0);
  else
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(actions.get(), out_fd, 1);
  if (options.stderr_to_stdout) posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  Attr attr(false);

  pid_t pid = -1;
  int err = spawn(prog, arg0_for(argv[0], prog), argv, actions.get(), attr.get(), &pid,
                  options.environment);
  close_fds();
  if (err != 0) {
    r.not_started = prog + ": " + std::strerror(err);
    return r;
  }
  r.started = true;
  const int limit_ms = options.wait ? options.timeout_ms : options.watch_ms;
  if (!options.wait && limit_ms <= 0) {
    background().push_back(pid);
    return r;
  }

  // A program the user works in, waited for but not bound to us: its process group is ended at
  // a time-out or a stop, and what it leaves running stays.
  const auto begin = clock::now();
  int status = 0;
  bool lost = false;
  Waiting waiting(options);
  while (true) {
    const int e = ended(pid, false);
    if (e == 1) break;
    if (e < 0) {  // reaped elsewhere: the exit code is lost
      lost = true;
      break;
    }
    if (limit_ms > 0 && clock::now() - begin >= std::chrono::milliseconds(limit_ms)) {
      if (!options.wait) {  // watched long enough: it runs beside us
        background().push_back(pid);
        return r;
      }
      // The whole group goes, so a batch file's own children do not live on.
      ::kill(-pid, SIGKILL);
      ended(pid, true);
      r.timed_out = true;
      break;
    }
    if (options.wait && options.stop && options.stop()) {
      ::kill(-pid, SIGTERM);
      const auto grace = clock::now();
      while (ended(pid, false) == 0 && clock::now() - grace < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::kill(-pid, SIGKILL);  // what is left of the group
      ended(pid, true);
      r.stopped = true;
      break;
    }
    waiting.nap();
  }
  if (lost) return r;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    r.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    r.exit_code = 128 + WTERMSIG(status);
  return r;
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
  if (options.own_folder && options.wait && !argv.empty()) return run_in_own_folder(argv, options);
  RunResult r = run_once(argv, options);
  // A stop asked for while the run could not start is the run's end: it is reported stopped.
  if (!r.started && options.wait && options.stop && options.stop()) r.stopped = true;
  return r;
}

bool is_program(std::string_view path) { return runnable(resolve(path)); }

std::string find_program(std::string_view name) {
  return name.empty() ? std::string() : program_path(std::string(name), {});
}

void hand_over(const std::vector<std::string>& argv,
               const std::function<void(const std::string&)>& report) {
  reap_background();
  std::string prog = argv.empty() || argv[0].empty() ? std::string() : program_path(argv[0], {});
  if (!prog.empty()) {
    Actions actions;
    posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    Attr attr(true);
    pid_t pid = -1;
    if (spawn(prog, arg0_for(argv[0], prog), argv, actions.get(), attr.get(), &pid) == 0) {
      std::fflush(nullptr);
      std::exit(0);
    }
  }
  const std::string message = "Failed to execute program";
  if (report)
    report(message);
  else
    std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  std::exit(2);
}

namespace {

bool same_role(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// Blank-separated words; "double quotes" keep blanks inside a word.
std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string w;
    bool quoted = false;
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
      if (line[i] == '"')
        quoted = !quoted;
      else
        w += line[i];
    }
    words.push_back(std::move(w));
  }
  return words;
}

std::vector<std::string> fill(std::vector<std::string> argv, const std::string& file) {
  bool used = false;
  for (size_t k = 1; k < argv.size(); ++k) {
    for (size_t at = argv[k].find("%f"); at != std::string::npos;
         at = argv[k].find("%f", at + file.size())) {
      argv[k].replace(at, 2, file);
      used = true;
    }
  }
  if (!used) argv.push_back(file);
  return argv;
}

// A default is usable when its program, and the program it runs in a terminal (word `inner`,
// 0 when none), are there.
struct Default {
  std::vector<std::string> argv;
  size_t inner = 0;
};

bool available(const Default& d) {
  auto there = [](const std::string& p) { return p[0] == '/' ? runnable(p) : !on_path(p).empty(); };
  return there(d.argv[0]) && (d.inner == 0 || there(d.argv[d.inner]));
}

// Debian's terminals, each as the words that run the program after them in a window of its own
// until it ends (x-terminal-emulator waits as xterm does). lxterminal takes its command as one
// string only, so it serves as the plain terminal alone.
const std::vector<std::vector<std::string>>& terminals() {
  static const std::vector<std::vector<std::string>> t{
      {"x-terminal-emulator", "-e"},        {"xterm", "-e"},
      {"gnome-terminal", "--wait", "--"},   {"konsole", "--separate", "-e"},
      {"xfce4-terminal", "--disable-server", "-x"}};
  return t;
}

std::vector<Default> defaults_of(std::string_view role) {
  std::vector<Default> d;
  if (same_role(role, "editor")) {
    // Editors with a window of their own, each in the form that waits until it is closed, then
    // the editors of a terminal (the user's choice first) in the first terminal there.
    for (auto argv : std::vector<std::vector<std::string>>{{"gedit", "--wait"},
                                                           {"kate", "--block"},
                                                           {"mousepad", "--disable-server"},
                                                           {"featherpad", "--standalone"},
                                                           {"pluma"},
                                                           {"gvim", "-f"}})
      d.push_back({argv, 0});
    for (const auto& t : terminals())
      for (const char* e : {"sensible-editor", "editor", "nano", "vim", "vi"}) {
        auto argv = t;
        argv.push_back(e);
        d.push_back({argv, t.size()});
      }
  } else if (same_role(role, "image_viewer")) {
    for (const char* v : {"xdg-open", "eog", "ristretto", "feh"}) d.push_back({{v}, 0});
  } else if (same_role(role, "html_viewer")) {
    for (const char* v : {"xdg-open", "sensible-browser", "x-www-browser", "firefox"})
      d.push_back({{v}, 0});
  } else if (same_role(role, "terminal")) {
    // The user's shell in the folder, which the script gets as an argument of its own.
    const std::string in_folder = "cd -- \"$1\"; exec \"${SHELL:-/bin/sh}\"";
    for (const auto& t : terminals()) {
      auto argv = t;
      argv.insert(argv.end(), {"/bin/sh", "-c", in_folder, "sh"});
      d.push_back({argv, 0});
    }
    d.push_back({{"lxterminal", "--no-remote", "--working-directory=%f"}, 0});  // runs $SHELL
  }
  for (auto& one : d)
    if (one.argv.back().find("%f") == std::string::npos) one.argv.push_back("%f");
  return d;
}

}  // namespace

std::vector<std::string> host_program(std::string_view role, std::string_view file) {
  const std::string f = resolve(file);

  std::ifstream def(resolve(root() + "/vurnel/PALDIR/hostprogs.def"));
  for (std::string line; std::getline(def, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto words = split_words(line);
    if (words.size() < 2 || words[0].empty() || words[0][0] == '#' || !same_role(words[0], role))
      continue;
    return fill({words.begin() + 1, words.end()}, f);
  }

  for (const auto& d : defaults_of(role))
    if (available(d)) return fill(d.argv, f);
  return {};
}

std::string host_program_hint(std::string_view role) {
  const std::string r(role);
  const std::string example = same_role(role, "editor")         ? "xterm -e nano %f"
                              : same_role(role, "terminal")     ? "xfce4-terminal --working-directory=%f"
                              : same_role(role, "html_viewer")  ? "firefox %f"
                                                                : "eog %f";
  return "Name one in " + resolve(root() + "/vurnel/PALDIR/hostprogs.def") + " by a line\r" + r +
         " PROGRAM ARGUMENTS (%f stands for the " + (same_role(role, "terminal") ? "folder" : "file") +
         "), for example\r" + r + " " + example;
}

EngineLookup find_engine(const std::vector<std::string>& paths, std::string_view role,
                         const std::vector<std::string>& names) {
  EngineLookup found;
  const auto hit = [&](std::vector<std::string> command) {
    found.command = std::move(command);
    found.place = static_cast<int>(found.looked.size());
    return found;
  };
  for (const auto& drive_path : paths) {
    std::string p = resolve(drive_path);
    found.looked.push_back(p);
    if (!runnable(p) && ends_with_exe(p)) p = resolve(p.substr(0, p.size() - 4));
    if (runnable(p)) return hit({p});
  }

  const std::string def = resolve(root() + "/vurnel/PALDIR/hostprogs.def");
  found.looked.push_back("role \"" + std::string(role) + "\" in " + def);
  std::ifstream in(def);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto words = split_words(line);
    if (words.size() < 2 || words[0].empty() || words[0][0] == '#' || !same_role(words[0], role))
      continue;
    const std::string p = is_bare(words[1]) ? on_path(words[1]) : resolve(words[1]);
    if (!p.empty() && runnable(p)) {
      words[1] = p;
      return hit({words.begin() + 1, words.end()});
    }
    break;  // the first line of the role wins, also when its program is missing
  }

  for (const auto& name : names) {
    found.looked.push_back(name + " on PATH");
    const std::string p = on_path(name);
    if (!p.empty()) return hit({p});
  }
  found.place = 0;
  return found;
}

std::string engine_missing(std::string_view engine, const EngineLookup& lookup) {
  std::string text = std::string(engine) + " was not found. Looked for:";
  for (size_t k = 0; k < lookup.looked.size(); ++k)
    text += (k ? ", " : " ") + lookup.looked[k];
  return text + ".";
}

namespace {

volatile std::sig_atomic_t end_caught = 0;
// The immediate end of EndAtSignal: its line, the log's descriptor and the exit code, set
// before `at_once` arms the handler.
volatile std::sig_atomic_t at_once = 0;
const char* at_once_line = nullptr;
size_t at_once_size = 0;
int at_once_fd = -1;
int at_once_code = 1;

extern "C" void on_end_signal(int) {
  end_caught = 1;
  if (!at_once) return;
  if (at_once_fd >= 0) {
    const ssize_t n = ::write(at_once_fd, at_once_line, at_once_size);
    static_cast<void>(n);
  }
  ::_exit(at_once_code);
}

}  // namespace

void catch_end_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_end_signal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
  ::signal(SIGXFSZ, SIG_IGN);
}

bool end_requested() { return end_caught != 0; }

EndAtSignal::EndAtSignal(std::FILE* log, std::string line, int code) : line_(std::move(line)) {
  if (log) std::fflush(log);
  at_once_fd = log ? ::fileno(log) : -1;
  at_once_line = line_.data();
  at_once_size = line_.size();
  at_once_code = code;
  // The handler reads the fields above only after it sees the flag.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  at_once = 1;
  if (end_caught) on_end_signal(0);
}

EndAtSignal::~EndAtSignal() {
  at_once = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace host
