// FitMol tests every pair of the molecule and its copy at each 0.1 A of slide: the whole FitMol
// (no pauses) of a 500-atom molecule under the script backend against the same number of plain
// all-pair distance passes.
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/joblog.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "tavrek9/draw.h"
#include "tavrek9/moves.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/session.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  const std::filesystem::path tmp = std::filesystem::temp_directory_path() / "tavrek9_fitmol_bench";
  std::filesystem::create_directories(tmp);
  std::filesystem::current_path(tmp);
  std::ofstream("script.txt") << "answer ok\n";
  kit::init_script(argc, argv, (tmp / "script.txt").string(), (tmp / "log.txt").string());
  kit::Kit& k = kit::the();
  register_resources9();
  k.open_window(800, 600, "bench");
  k.set_units(0, 0, 14, 10.5f);
  use_palette9();
  ccpr9_defaults();
  srelim();
  mdata();
  // 500 carbons on a lattice of 1.5 A, 10 x 10 x 5, chained along x.
  {
    std::ofstream xyz("bench.xyz");
    char line[96];
    xyz << "   500 bench\n";
    for (int i = 1; i <= 500; ++i) {
      const int a = (i - 1) % 10, b = (i - 1) / 10 % 10, c = (i - 1) / 100;
      std::snprintf(line, sizeof line, "%6d  C%-3d%12.6f%12.6f%12.6f%6d", i, i % 1000, 1.5 * a, 1.5 * b,
                    1.5 * c, 1);
      xyz << line;
      if (a > 0) xyz << std::string(6 - std::to_string(i - 1).size(), ' ') << i - 1;
      if (a < 9) xyz << std::string(6 - std::to_string(i + 1).size(), ' ') << i + 1;
      xyz << "\n";
    }
  }
  set_job_name("bench");
  open_job_log(false);
  ofile9();

  const auto t0 = std::chrono::steady_clock::now();
  const FitMolResult r = zmmove(false);
  const double fitmol = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  // The same number of passes over every pair of 500 atoms and their copies.
  std::vector<float> p(3 * 1000);
  for (int i = 0; i < 1000; ++i)
    for (int c = 0; c < 3; ++c) p[static_cast<size_t>(3 * i + c)] = srot.REC(i % 500 + 1, c + 1) + (i >= 500 && c == 0 ? 18.0f : 0.0f);
  volatile int close = 0;
  const auto t1 = std::chrono::steady_clock::now();
  for (long s = 0; s < r.slide_steps; ++s) {
    int n = 0;
    for (int i = 0; i < 500; ++i)
      for (int j = 500; j < 1000; ++j) {
        const float dx = p[static_cast<size_t>(3 * i)] - p[static_cast<size_t>(3 * j)];
        const float dy = p[static_cast<size_t>(3 * i + 1)] - p[static_cast<size_t>(3 * j + 1)];
        const float dz = p[static_cast<size_t>(3 * i + 2)] - p[static_cast<size_t>(3 * j + 2)];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 3.6f) ++n;
      }
    close = close + n;
  }
  const double plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  close_job_log();
  std::printf("FitMol of 500 atoms: %.3f s for %ld slide steps (best %.1f%%); the same number of plain "
              "all-pair distance passes: %.3f s; ratio %.2f\n",
              fitmol, r.slide_steps, r.best, plain, fitmol / plain);
  return 0;
}
