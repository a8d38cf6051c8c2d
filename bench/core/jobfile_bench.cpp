// Writes and re-reads a 2500-atom job per cycle, as the refresh cycle does after every edit, and
// reads the same file line by line as the floor that no reader can beat. Prints the mean and the
// fastest time per cycle of each, their ratio, and the parts of the cycle: the write alone, the
// read alone, and the same bytes written through a temporary file and renamed with bare system
// calls, which is what the file system costs before any formatting.
#include "bench/core/water_grid.h"
#include "core/ccpr.h"
#include "core/elements.h"
#include "core/jobfile.h"
#include "core/model.h"
#include "platform/host/host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Timing {
  double mean = 0;  // ms per cycle
  double min = 0;
};

Timing time_cycles(int cycles, const std::function<void()>& cycle) {
  cycle();  // warm up: caches, buffers, the page cache
  Timing t;
  t.min = 1e300;
  double total = 0;
  for (int k = 0; k < cycles; ++k) {
    const auto t0 = Clock::now();
    cycle();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    total += ms;
    t.min = std::min(t.min, ms);
  }
  t.mean = total / cycles;
  return t;
}

void row(const char* what, const Timing& t, const Timing& floor) {
  std::printf("%-34s mean %8.3f ms  min %8.3f ms   (%5.1f x / %5.1f x the floor)\n", what, t.mean,
              t.min, t.mean / floor.mean, t.min / floor.min);
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const fs::path dir =
      fs::temp_directory_path() / ("jobfile_bench_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const std::string old = host::current_folder();
  host::change_folder(dir.string());
  ccpr_start_values();
  element_init();
  mm3_tables();
  Label none = make_label("");
  float v = 0;
  arad(none, v, 2);
  set_job_name("bench");
  bench::build_water_grid();
  if (!wfile() || ofile() != 1 || srot.NATOMS != 2500) {
    std::fprintf(stderr, "the 2500-atom job could not be written and read back\n");
    return 1;
  }
  const std::string xyz = (dir / "bench.XYZ").string();
  std::string bytes;
  {
    std::ifstream in(xyz, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
  }

  // The floor: every line of the same file, read and kept, nothing parsed.
  long long chars = 0;
  const Timing plain = time_cycles(cycles, [&] {
    std::ifstream in(xyz, std::ios::binary);
    for (std::string line; std::getline(in, line);) chars += static_cast<long long>(line.size());
  });

  // The same bytes through a temporary file and a rename, with bare system calls.
  const std::string copy = (dir / "copy.XYZ").string(), copy_tmp = copy + ".tmp";
  const Timing bare_write = time_cycles(cycles, [&] {
    const int fd = ::open(copy_tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::fprintf(stderr, "bare write failed\n");
    ::close(fd);
    ::rename(copy_tmp.c_str(), copy.c_str());
  });

  // The job structure file alone: the write, the read, and both as the refresh cycle does them.
  int bad = 0;
  const Timing write = time_cycles(cycles, [&] { bad += wfile_xyz() ? 0 : 1; });
  const Timing read = time_cycles(cycles, [&] { bad += ofile() == 1 ? 0 : 1; });
  const Timing xyz_cycle = time_cycles(cycles, [&] {
    bad += wfile_xyz() ? 0 : 1;
    bad += ofile() == 1 ? 0 : 1;
  });

  // The whole refresh write: all job files, then the read.
  const Timing full_cycle = time_cycles(cycles, [&] {
    bad += wfile() ? 0 : 1;
    bad += ofile() == 1 ? 0 : 1;
  });
  if (bad > 0 || srot.NATOMS != 2500) {
    std::fprintf(stderr, "%d writes or reads failed\n", bad);
    return 1;
  }

  std::printf("2500 atoms, %zu bytes, %d cycles (%lld characters read by the plain reads)\n",
              bytes.size(), cycles, chars);
  row("plain line-by-line read (floor)", plain, plain);
  row("write and read <job>.XYZ", xyz_cycle, plain);
  row("  write <job>.XYZ alone", write, plain);
  row("  read <job>.XYZ alone", read, plain);
  row("  same bytes, temp file + rename", bare_write, plain);
  row("wfile (all job files), ofile", full_cycle, plain);
  host::change_folder(old);
  fs::remove_all(dir);
  return 0;
}
