// Writes and re-reads a 2500-atom job per cycle, as the refresh cycle does after every edit, and
// reads the same file line by line as the floor that no reader can beat. The runs take turns, so
// that all see the machine alike; for each the mean and the fastest time per cycle are printed,
// with their ratio to the floor, and so are the parts of the cycle: the write alone, the read
// alone, and the same bytes written through a temporary file and renamed with bare system calls,
// which is what the file system costs before any formatting. No file is synced to disk.
#include "bench/model/water_grid.h"
#include "model/ccpr.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "tests/model/element_tables.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Timing {
  double mean = 0;  // ms per cycle
  double min = 1e300;
};

// Runs each cycle once per round, so that the floor and the cycles see the same state of the
// machine, and times every run.
std::vector<Timing> time_rounds(int rounds, const std::vector<std::function<void()>>& cycles) {
  for (const auto& cycle : cycles) cycle();  // warm up: caches, buffers, the page cache
  std::vector<Timing> t(cycles.size());
  for (int k = 0; k < rounds; ++k)
    for (size_t c = 0; c < cycles.size(); ++c) {
      const auto t0 = Clock::now();
      cycles[c]();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      t[c].mean += ms / rounds;
      t[c].min = std::min(t[c].min, ms);
    }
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
  fill_element_tables();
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
  const auto plain_read = [&] {
    std::ifstream in(xyz, std::ios::binary);
    for (std::string line; std::getline(in, line);) chars += static_cast<long long>(line.size());
  };

  // The same bytes through a temporary file and a rename, with plain C file calls.
  const std::string copy = (dir / "copy.XYZ").string(), copy_tmp = copy + ".tmp";
  const auto bare_write = [&] {
    std::FILE* f = std::fopen(copy_tmp.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
      std::fprintf(stderr, "bare write failed\n");
    if (f) std::fclose(f);
    std::rename(copy_tmp.c_str(), copy.c_str());
  };

  // The job structure file alone: the write, the read, and both as the refresh cycle does them;
  // then the whole refresh write (all job files) and the read.
  int bad = 0;
  std::vector<Timing> t =
      time_rounds(cycles, {plain_read, bare_write, [&] { bad += wfile_xyz() ? 0 : 1; },
                           [&] { bad += ofile() == 1 ? 0 : 1; },
                           [&] {
                             bad += wfile_xyz() ? 0 : 1;
                             bad += ofile() == 1 ? 0 : 1;
                           }});
  // Apart, as its four further files keep the disk busy for the runs after them.
  t.push_back(time_rounds(cycles, {[&] {
                            bad += wfile() ? 0 : 1;
                            bad += ofile() == 1 ? 0 : 1;
                          }})[0]);
  if (bad > 0 || srot.NATOMS != 2500) {
    std::fprintf(stderr, "%d writes or reads failed\n", bad);
    return 1;
  }

  std::printf("2500 atoms, %zu bytes, %d cycles (%lld characters read by the plain reads)\n",
              bytes.size(), cycles, chars);
  row("plain line-by-line read (floor)", t[0], t[0]);
  row("write and read <job>.XYZ", t[4], t[0]);
  row("  write <job>.XYZ alone", t[2], t[0]);
  row("  read <job>.XYZ alone", t[3], t[0]);
  row("  same bytes, temp file + rename", t[1], t[0]);
  row("wfile (all job files), ofile", t[5], t[0]);
  host::change_folder(old);
  fs::remove_all(dir);
  return 0;
}
