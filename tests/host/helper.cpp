// Test helper, a program of the suite tree it is copied into: "hand-over prog args..." hands over
// (message on stderr), "hand-over-report prog args..." hands over with a report that prints to
// stdout, "session file" writes its process id and session id into the file. "bound folder" runs,
// bound to itself, a shell in `folder` that starts a sleeper of its own and writes both process
// ids (child.pid, grandchild.pid), and waits for it; then writes the run's problem (problem.txt).
// "bound-sh folder command" runs the shell command in `folder`, bound to itself, with its own
// process id in CALLER, and waits for it. Both write their process id first (caller.pid).
// "stoppable folder command" runs the shell command in `folder`, bound to itself and stopped by
// SIGTERM, and writes "started stopped exit-code" and the run's problem (result.txt).
// "end-at-signal log" writes "begun" to the
// log, arms the immediate end of a signal with code 3 and the line "ended by a signal", writes
// "<log>.armed" and waits.
#include "platform/host/host.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
  host::set_root_from_argv0(argv[0]);
  std::string mode = argc > 1 ? argv[1] : "";
  std::vector<std::string> rest(argv + (argc > 2 ? 2 : argc), argv + argc);
  if (mode == "hand-over") host::hand_over(rest);
  if (mode == "hand-over-report")
    host::hand_over(rest, [](const std::string& m) { std::printf("report: %s\n", m.c_str()); });
  if (mode == "session" && argc == 3) {
    std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return 1;
    std::fprintf(f, "%d %d\n", static_cast<int>(getpid()), static_cast<int>(getsid(0)));
    std::fclose(f);
    return std::rename(tmp.c_str(), argv[2]) == 0 ? 0 : 1;
  }
  if ((mode == "bound" && argc == 3) || (mode == "bound-sh" && argc == 4)) {
    const std::string folder = argv[2];
    host::replace_file(folder + "/caller.pid", std::to_string(getpid()));
    host::RunOptions o;
    o.folder = folder;
    if (mode == "bound-sh") {
      o.environment.push_back("CALLER=" + std::to_string(getpid()));
      host::run({"/bin/sh", "-c", argv[3]}, o);
      return 0;
    }
    const host::RunResult r = host::run({"/bin/sh", "-c", "sleep 600 & echo $! > g.tmp; mv g.tmp grandchild.pid; echo $$ > c.tmp; mv c.tmp child.pid; wait"}, o);
    host::replace_file(folder + "/problem.txt", r.problem);
    return 0;
  }
  if (mode == "stoppable" && argc == 4) {
    host::catch_end_signals();
    host::RunOptions o;
    o.folder = argv[2];
    o.stop = host::end_requested;
    const host::RunResult r = host::run({"/bin/sh", "-c", argv[3]}, o);
    host::replace_file(std::string(argv[2]) + "/result.txt",
                       std::to_string(r.started) + " " + std::to_string(r.stopped) + " " +
                           std::to_string(r.exit_code) + "\n" + r.problem + "\n");
    return 0;
  }
  if (mode == "end-at-signal" && argc == 3) {
    host::catch_end_signals();
    std::string problem;
    std::FILE* log = host::open_log(argv[2], false, problem);
    if (!log) return 1;
    std::fputs("begun\n", log);
    const host::EndAtSignal at_once(log, "ended by a signal\n", 3);
    host::replace_file(std::string(argv[2]) + ".armed", "");
    for (;;) pause();
  }
  return 64;
}
