// Writes and re-reads a 2500-atom job per cycle, as the refresh cycle does after every edit, and
// reads the same file line by line as the floor that no reader can beat. Prints the time per
// cycle of each and their ratio.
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

// 833 waters and one argon on a grid: 2500 atoms, 1666 bonds.
void build_model() {
  int i = 0;
  for (int w = 0; w < 833; ++w) {
    const float x = 3.1f * static_cast<float>(w % 10), y = 3.1f * static_cast<float>(w / 10 % 10),
                z = 3.1f * static_cast<float>(w / 100);
    const int o = ++i, h1 = ++i, h2 = ++i;
    const float pos[3][3] = {{x, y, z + 0.119262f},
                             {x, y + 0.763239f, z - 0.477047f},
                             {x, y - 0.763239f, z - 0.477047f}};
    const char* names[3] = {"O", "H", "H"};
    for (int k = 0; k < 3; ++k) {
      srot.LABEL[o + k] = make_label(names[k] + std::to_string(w % 99 + 1));
      for (int c = 1; c <= 3; ++c) srot.REC(o + k, c) = pos[k][c - 1];
    }
    sdevic.CONN(o, conn_col::type) = 6;
    sdevic.CONN(h1, conn_col::type) = sdevic.CONN(h2, conn_col::type) = 21;
    neighbour(o, 1) = h1;
    neighbour(o, 2) = h2;
    sdevic.CONN(o, conn_col::count) = 2;
    neighbour(h1, 1) = neighbour(h2, 1) = o;
    sdevic.CONN(h1, conn_col::count) = sdevic.CONN(h2, conn_col::count) = 1;
  }
  srot.LABEL[++i] = make_label("Ar1");
  srot.REC(i, 1) = -5.0f;
  sdevic.CONN(i, conn_col::type) = 53;
  srot.NATOMS = i;
}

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
  build_model();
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
