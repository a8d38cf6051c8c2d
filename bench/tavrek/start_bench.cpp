// From process start to the modeller's first still frame on a 2500-atom job, in a real Qt window
// under Xvfb: the frames drawn until the window is still, and the milliseconds to the first and
// to the last of them, against the kit's bare window with one sphere (kit_first_frame_app) in
// the same run. The medians of several starts; goal: the still frame within 2.5 times the bare
// window.
//   tavrek_start_bench [runs]          (re-runs itself under xvfb-run)
#include "bench/model/water_grid.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "bench/start_timing.h"
#include "platform/host/host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using bench::median;
using bench::now_ns;

// A suite tree with what the suite ships and the job grid.XYZ in work/; its root.
fs::path make_tree() {
  const fs::path root = fs::temp_directory_path() / ("tavrek_start_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "vurnel/bin");
  fs::create_directories(root / "work");
  fs::copy(fs::path(SOURCE_ROOT) / "data/suite", root, fs::copy_options::recursive);
  host::set_root(root.string());
  fs::current_path(root / "work");
  bench::build_water_grid();
  set_job_name("grid");
  wfile();
  return root;
}

// One start: the numbers the program prints, false when it failed.
bool start_once(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                std::vector<double>& numbers) {
  const fs::path out = fs::temp_directory_path() / ("tavrek_start_" + std::to_string(::getpid()) +
                                                    ".out");
  host::RunOptions o;
  o.stdout_file = out.string();
  o.timeout_ms = 120000;
  o.environment = env;
  std::vector<std::string> a = argv;
  a.insert(a.begin() + 1, std::to_string(now_ns()));
  const host::RunResult r = host::run(a, o);
  std::ifstream in(out);
  numbers.clear();
  for (double v; in >> v;) numbers.push_back(v);
  return r.exit_code == 0 && !numbers.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (argc < 3 || std::string(argv[2]) != "--inner") {
    const host::RunResult r = host::run(
        {"xvfb-run", "-a", fs::absolute(argv[0]).string(), std::to_string(runs), "--inner"});
    if (!r.started) std::printf("xvfb-run is not installed\n");
    return r.exit_code;
  }
  const fs::path root = make_tree();
  const std::string job = (root / "work/grid.XYZ").string();
  std::vector<double> bare, first, still, frames, n;
  for (int i = 0; i < runs; ++i) {
    // Exit (menu item 40020) well after the window has come to rest; the frames asked for
    // before it are drawn first.
    if (start_once({START_APP, root.string(), job}, {"KIT_TEST_MENU=40020@5000"}, n) &&
        n.size() == 3)
      frames.push_back(n[0]), first.push_back(n[1]), still.push_back(n[2]);
    if (start_once({FIRST_FRAME_APP, "--qt"}, {}, n)) bare.push_back(n[0]);
  }
  const double b = median(bare), s = median(still);
  std::printf("2500 atoms in Qt under Xvfb, median of %d starts\n", runs);
  std::printf("  frames drawn until still  %6.0f\n", median(frames));
  std::printf("  first frame               %8.1f ms\n", median(first));
  std::printf("  still frame               %8.1f ms\n", s);
  std::printf("  bare window, one sphere   %8.1f ms\n", b);
  std::printf("  ratio still / bare        %8.2f   (goal 2.5)\n", b > 0 ? s / b : 0);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(root);
  return 0;
}
