// Starting programs from argument vectors: run, hand-over and the table of host programs.
#include "platform/host/host.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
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

// Starts `path` with the arguments of `argv` after its first; 0 or the error number. The child
// keeps only its standard input, output and error: the caller's open files stay the caller's. A
// file that the system cannot execute as it stands (no "#!" line) is run by /bin/sh, as execvp
// does.
int spawn(const std::string& path, const std::string& arg0, const std::vector<std::string>& argv,
          const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr, pid_t* pid,
          const std::vector<std::string>& environment = {}) {
  // Our environment with the given entries in place of those of the same name.
  std::vector<std::string> env_text;
  std::vector<char*> env;
  if (!environment.empty()) {
    const auto name_of = [](const std::string& e) { return e.substr(0, e.find('=')); };
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      bool replaced = false;
      for (const auto& given : environment) replaced = replaced || name_of(given) == name_of(entry);
      if (!replaced) env_text.push_back(entry);
    }
    env_text.insert(env_text.end(), environment.begin(), environment.end());
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
  }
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

// A process that outlives us only to end the process group of a run should we die: bound to our
// death (PR_SET_PDEATHSIG), it then ends the group as a stop does. Made before the run's child
// (`group` 0), it leads the group the child is then started into, so that the child never runs
// without it; made again for a running child's `group` (the first one was killed), it has a group
// of its own. Every signal is blocked in it but the one it waits for, so a stop's SIGTERM to the
// group passes it by. Only async-signal-safe calls run in it, as we may have threads. -1 when it
// cannot be made.
pid_t start_guard(pid_t group) {
  const pid_t parent = ::getpid();
  const pid_t guard = ::fork();
  if (guard < 0) return -1;
  if (guard > 0) {
    ::setpgid(guard, guard);  // in place before a child is started into it
    return guard;
  }
  ::setpgid(0, 0);
  const bool leads = group == 0;
  if (leads) group = ::getpid();
  sigset_t all, death;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, nullptr);
  sigemptyset(&death);
  sigaddset(&death, SIGUSR1);
  ::prctl(PR_SET_PDEATHSIG, SIGUSR1);
  if (::getppid() == parent) {  // else we died before the binding took
    siginfo_t info;
    while (::sigwaitinfo(&death, &info) < 0) {
    }
  }
  ::kill(-group, SIGTERM);
  // A second's grace; a guard that leads the group stays in it to the end, and goes with it.
  const timespec step{0, 10'000'000};
  for (int i = 0; i < 100 && (leads || ::kill(-group, 0) == 0); ++i) ::nanosleep(&step, nullptr);
  ::kill(-group, SIGKILL);
  ::_exit(0);
}

void end_guard(pid_t guard) {
  if (guard <= 0) return;
  ::kill(guard, SIGKILL);
  while (waitpid(guard, nullptr, 0) < 0 && errno == EINTR) {
  }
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

}  // namespace

RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult r;
  reap_background();
  if (argv.empty() || argv[0].empty()) return r;

  std::string folder;
  if (!options.folder.empty()) {
    folder = resolve(options.folder);
    if (!is_folder(folder)) return r;
  }
  // Redirection files are named as the child sees them, in its working folder.
  auto in_folder = [&](const std::string& f) {
    std::string m = map_path(f);
    if (!folder.empty() && !m.empty() && m[0] != '/') m = folder + "/" + m;
    return m;
  };
  std::string prog = program_path(argv[0], folder);
  if (prog.empty()) return r;

  int in_fd = -1, out_fd = -1;
  auto close_fds = [&] {
    if (in_fd >= 0) ::close(in_fd);
    if (out_fd >= 0) ::close(out_fd);
  };
  if (!options.stdin_file.empty()) {
    in_fd = ::open(resolve(in_folder(options.stdin_file)).c_str(), O_RDONLY | O_CLOEXEC);
    if (in_fd < 0) return r;
  }
  if (!options.stdout_file.empty()) {
    const std::string out = target(in_folder(options.stdout_file));
    int mode = O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND;
    if (!options.append_stdout) {
      // A replaced listing is a new file of the folder: a link in its place goes first, so the
      // output never lands in the file the link names.
      struct stat st {};
      if (::lstat(out.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(out.c_str());
      mode = O_WRONLY | O_CREAT | O_CLOEXEC | O_TRUNC | O_NOFOLLOW;
    }
    out_fd = ::open(out.c_str(), mode, 0666);
    if (out_fd < 0) {
      close_fds();
      return r;
    }
  }

  Actions actions;
  // Without an input file the child reads an empty input: in a process group of its own it
  // would otherwise stop at its first read from our terminal, and the wait would never end.
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(actions.get(), in_fd, 0);
  else
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(actions.get(), out_fd, 1);
  if (options.stderr_to_stdout) posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str());
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  // A run bound to us is started into the group of a guard made first: no moment passes in
  // which it runs and our death would not end it.
  pid_t guard = -1;
  if (options.wait && options.end_with_caller) {
    guard = start_guard(0);
    if (guard < 0) {
      close_fds();
      return r;
    }
  }
  Attr attr(false, guard > 0 ? guard : 0);

  pid_t pid = -1;
  int err = spawn(prog, arg0_for(argv[0], prog), argv, actions.get(), attr.get(), &pid,
                  options.environment);
  close_fds();
  if (err != 0) {
    end_guard(guard);
    return r;
  }
  r.started = true;
  const pid_t group = guard > 0 ? guard : pid;
  const int limit_ms = options.wait ? options.timeout_ms : options.watch_ms;
  if (!options.wait && limit_ms <= 0) {
    background().push_back(pid);
    return r;
  }

  // The guard goes before the child is reaped, so that the group id it holds is never another's.
  using clock = std::chrono::steady_clock;
  const auto begin = clock::now();
  auto last_poll = begin;
  // Short children are common (a converter, a check): the first naps are short and grow to
  // 20 ms, so a child that ends at once costs well under a millisecond of waiting.
  auto nap = std::chrono::microseconds(250);
  int status = 0;
  bool lost = false;
  while (true) {
    // A guard killed from outside is replaced at once: the child stays bound to us.
    if (guard > 0) {
      const pid_t w = ::waitpid(guard, nullptr, WNOHANG);
      if (w == guard || (w < 0 && errno == ECHILD)) guard = start_guard(group);
    }
    const int e = ended(pid, false);
    if (e == 1) break;
    if (e < 0) {  // reaped elsewhere: the exit code is lost
      lost = true;
      break;
    }
    auto now = clock::now();
    if (limit_ms > 0 && now - begin >= std::chrono::milliseconds(limit_ms)) {
      if (!options.wait) {  // watched long enough: it runs beside us
        background().push_back(pid);
        return r;
      }
      // The whole group goes, so a batch file's own children do not live on.
      ::kill(-group, SIGKILL);
      ended(pid, true);
      r.timed_out = true;
      break;
    }
    if (options.wait && options.stop && options.stop()) {
      ::kill(-group, SIGTERM);
      const auto grace = clock::now();
      while (ended(pid, false) == 0 && clock::now() - grace < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::kill(-group, SIGKILL);  // what is left of the group
      ended(pid, true);
      r.stopped = true;
      break;
    }
    if (options.poll && now - last_poll >= std::chrono::milliseconds(100)) {
      options.poll();
      last_poll = clock::now();
    }
    std::this_thread::sleep_for(nap);
    nap = std::min<std::chrono::microseconds>(nap * 2, std::chrono::milliseconds(20));
  }
  end_guard(guard);
  if (lost) return r;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    r.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    r.exit_code = 128 + WTERMSIG(status);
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

// A default is usable when its program, and the program a terminal is to run, are there.
bool available(const std::vector<std::string>& argv) {
  auto there = [](const std::string& p) { return p[0] == '/' ? runnable(p) : !on_path(p).empty(); };
  if (!there(argv[0])) return false;
  if (argv.size() > 2 && argv[1] == "-e" && !there(argv[2])) return false;
  return true;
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

  // A terminal runs the user's shell in the folder, which it gets as an argument of its own.
  const std::string in_folder = "cd -- \"$1\"; exec \"${SHELL:-/bin/sh}\"";
  const std::vector<std::vector<std::string>> defaults =
      same_role(role, "editor")
          ? std::vector<std::vector<std::string>>{{"gedit", "--wait", "%f"},
                                                  {"kate", "--block", "%f"},
                                                  {"gvim", "-f", "%f"},
                                                  {"xterm", "-e", "nano", "%f"},
                                                  {"xterm", "-e", "vi", "%f"}}
      : same_role(role, "image_viewer") ? std::vector<std::vector<std::string>>{{"xdg-open", "%f"},
                                                                                {"eog", "%f"},
                                                                                {"ristretto", "%f"},
                                                                                {"feh", "%f"}}
      : same_role(role, "html_viewer")
          ? std::vector<std::vector<std::string>>{{"xdg-open", "%f"},
                                                  {"sensible-browser", "%f"},
                                                  {"x-www-browser", "%f"},
                                                  {"firefox", "%f"}}
      : same_role(role, "terminal")
          ? std::vector<std::vector<std::string>>{{"x-terminal-emulator", "-e", "/bin/sh", "-c",
                                                   in_folder, "sh", "%f"},
                                                  {"xterm", "-e", "/bin/sh", "-c",
                                                   in_folder, "sh", "%f"}}
          : std::vector<std::vector<std::string>>{};
  for (const auto& d : defaults)
    if (available(d)) return fill(d, f);
  return {};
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
