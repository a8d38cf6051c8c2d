// The whole korvup program writing a cube of 128 points a side (32 MB of text): its peak memory
// and wall time, each program run in a process of its own. Given a second program (an earlier
// build), runs it on the same files and says whether the two cubes are the same bytes.
//
//   korvup_cube_bench PROGRAM [OTHER_PROGRAM [N [RUNS]]]
#include "bench/korvup/generated_graph.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Run {
  double wall = 0;  // seconds
  double peak = 0;  // MB of resident memory at most
  int status = -1;  // exit code
};

// One run of `program` in `folder`, waited for with its resource use.
Run run_once(const std::string& program, const fs::path& folder) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Run r;
  int status = 0;
  struct rusage use {};
  if (pid < 0 || wait4(pid, &status, 0, &use) != pid) return r;
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.peak = static_cast<double>(use.ru_maxrss) / 1024.0;  // kB on Linux
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// The best wall time of `runs` runs and the largest peak memory.
Run measure(const std::string& program, const fs::path& folder, int runs) {
  Run best;
  best.wall = 1e300;
  for (int k = 0; k < runs; ++k) {
    const Run r = run_once(program, folder);
    if (r.status != 0) return r;
    best.wall = std::min(best.wall, r.wall);
    best.peak = std::max(best.peak, r.peak);
    best.status = 0;
  }
  return best;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [OTHER_PROGRAM [N [RUNS]]]\n", argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  const std::string other = argc > 2 && *argv[2] ? fs::absolute(argv[2]).string() : "";
  const int N = argc > 3 ? std::atoi(argv[3]) : 128;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;

  std::mt19937 rng(2024);
  const fs::path folder =
      fs::temp_directory_path() / ("korvup_cube_bench." + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "graph.dat") << korvup_bench::generated_graph(rng);
  // Orbital 100, N points a side, two atom lines.
  std::ofstream(folder / "pppdens.KEW") << "10100 750 1 " << N << " 0 0 2\n";
  std::ofstream(folder / "pppdens.atl")
      << "    6    6.000000    0.000000    0.000000    0.000000\n"
         "    6    6.000000    1.500000    0.000000    0.000000\n";
  const fs::path cube = folder / "mo_100.cub";

  int failed = 0;
  const auto report = [&](const char* what, const std::string& path, const Run& r) {
    if (r.status != 0) {
      std::printf("  %-8s %s: exit %d\n", what, path.c_str(), r.status);
      ++failed;
      return;
    }
    std::printf("  %-8s %8.3f s wall  %7.1f MB peak  (%s)\n", what, r.wall, r.peak, path.c_str());
  };
  const Run mine = measure(program, folder, runs);
  const std::string text = read(cube);
  std::printf("korvup: orbital cube of %d points a side, %.1f MB of text, best of %d runs\n", N,
              static_cast<double>(text.size()) / 1e6, runs);
  report("program", program, mine);
  if (!other.empty()) {
    fs::remove(cube);
    const Run theirs = measure(other, folder, runs);
    report("other", other, theirs);
    if (theirs.status == 0 && mine.status == 0)
      std::printf("  cubes: %s\n", read(cube) == text ? "the same bytes" : "DIFFERENT");
  }
  fs::remove_all(folder);
  return failed == 0 ? 0 : 1;
}
