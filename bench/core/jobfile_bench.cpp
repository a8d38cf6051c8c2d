// Writes and re-reads a 2500-atom job per cycle, as the refresh cycle does after every edit, and
// reads the same file line by line as the floor that no reader can beat. Prints the time per
// cycle of each and their ratio.
#include "bench/core/water_grid.h"
#include "core/ccpr.h"
#include "core/elements.h"
#include "core/jobfile.h"
#include "core/model.h"
#include "platform/host/host.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double per_cycle_ms(Clock::duration d, int cycles) {
  return std::chrono::duration<double, std::milli>(d).count() / cycles;
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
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

  // The floor: every line of the same file, read and kept, nothing parsed.
  long long chars = 0;
  auto t0 = Clock::now();
  for (int k = 0; k < cycles; ++k) {
    std::ifstream in(xyz, std::ios::binary);
    for (std::string line; std::getline(in, line);) chars += static_cast<long long>(line.size());
  }
  const double plain = per_cycle_ms(Clock::now() - t0, cycles);

  // The job structure file alone: write it through its temporary file, read it back.
  t0 = Clock::now();
  for (int k = 0; k < cycles; ++k) {
    std::string why;
    replace_file("bench.XYZ", xyz_text("  2500 bench chamul   0   1"), why);
    ofile();
  }
  const double xyz_cycle = per_cycle_ms(Clock::now() - t0, cycles);

  // The whole refresh write: all job files, then the read.
  t0 = Clock::now();
  for (int k = 0; k < cycles; ++k) {
    wfile();
    ofile();
  }
  const double full_cycle = per_cycle_ms(Clock::now() - t0, cycles);

  std::printf("2500 atoms, %d cycles (%lld characters read by the plain reads)\n", cycles, chars);
  std::printf("plain line-by-line read      %8.3f ms per cycle\n", plain);
  std::printf("write and read <job>.XYZ     %8.3f ms per cycle  (%.1f x plain read)\n", xyz_cycle,
              xyz_cycle / plain);
  std::printf("wfile (all job files), ofile %8.3f ms per cycle  (%.1f x plain read)\n", full_cycle,
              full_cycle / plain);
  host::change_folder(old);
  fs::remove_all(dir);
  return 0;
}
