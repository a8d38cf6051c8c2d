// Test helper, a program of the suite tree it is copied into: "hand-over prog args..." hands over
// (message on stderr), "hand-over-report prog args..." hands over with a report that prints to
// stdout, "session file" writes its process id and session id into the file.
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
  return 64;
}
