// Time from process start to the first frame shown, for each backend: the median of several
// starts of kit_first_frame_app, against the start of a program that does nothing (/bin/true)
// measured in the same run. The Qt backend runs under Xvfb, started once for all its runs.
//   kit_bench_first_frame [runs]          (the Qt part re-runs this program under xvfb-run)
#include "bench/start_timing.h"
#include "platform/host/host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using bench::median;
using bench::now_ns;

// Milliseconds from spawn to the first frame, as the app reports them; -1 on failure.
double one_run(const std::string& mode, const std::string& script) {
  fs::path out = fs::temp_directory_path() / "kit_first_frame.out";
  host::RunOptions o;
  o.stdout_file = out.string();
  o.timeout_ms = 60000;
  std::vector<std::string> argv = {FIRST_FRAME_APP, std::to_string(now_ns()), mode};
  if (!script.empty()) argv.push_back(script);
  host::RunResult r = host::run(argv, o);
  double ms = -1;
  std::ifstream in(out);
  if (r.exit_code != 0 || !(in >> ms)) return -1;
  return ms;
}

double true_run() {
  long long t0 = now_ns();
  host::run({"/bin/true"});
  return (now_ns() - t0) / 1e6;
}

void report(const char* name, const std::vector<double>& frames, const std::vector<double>& refs) {
  double f = median(frames), r = median(refs);
  std::printf("%-28s first frame %8.1f ms   /bin/true %6.2f ms   ratio %6.1f\n", name, f, r,
              r > 0 ? f / r : 0);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  bool inner_qt = argc > 2 && std::string(argv[2]) == "--qt-inner";
  std::vector<double> frames, refs;
  if (inner_qt) {
    for (int i = 0; i < runs; ++i)
      frames.push_back(one_run("--qt", "")), refs.push_back(true_run());
    report("Qt backend (Xvfb)", frames, refs);
    return 0;
  }
  fs::path script = fs::temp_directory_path() / "kit_first_frame.txt";
  std::ofstream(script) << "";
  for (int i = 0; i < runs; ++i)
    frames.push_back(one_run("--script", script.string())), refs.push_back(true_run());
  report("script backend (EGL)", frames, refs);
  std::fflush(stdout);
  host::RunResult r = host::run(
      {"xvfb-run", "-a", fs::absolute(argv[0]).string(), std::to_string(runs), "--qt-inner"});
  if (!r.started) std::printf("Qt backend: xvfb-run is not installed\n");
  return 0;
}
