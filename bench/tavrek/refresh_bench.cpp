// The refresh cycle that runs after every edit (write the job files, read <job>.XYZ back,
// prepare the drawing copy, rebuild the bond list, project) against one redraw of the scene, for
// a 2500-atom job in the script backend. Prints the time of each and their ratio; the cycle must
// stay well under one redraw. The job declares more than 1000 atoms, so the modeller draws it as
// bonds only; the redraw with spheres is printed as well.
#include "bench/model/water_grid.h"
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d, int n) {
  return std::chrono::duration<double, std::milli>(d).count() / n;
}

// The refresh cycle without its final drawing.
void refresh_without_drawing() {
  wfile();
  ofile();
  prepare_drawing();
  lbond();
  set_viewport();
  project_atoms();
}

double redraw_ms(int n) {
  rot.axis = 0;
  gl_draw_scene();
  glFinish();
  const auto t0 = Clock::now();
  for (int k = 0; k < n; ++k) gl_draw_scene();
  glFinish();
  return ms(Clock::now() - t0, n);
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const fs::path dir =
      fs::temp_directory_path() / ("tavrek_bench_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir / "vurnel/PALDIR");
  fs::create_directories(dir / "work");
  for (const char* f : {"RASCOL.DEF", "RASMAP1.DEF"})
    fs::copy_file(fs::path(SOURCE_ROOT) / "data/suite/vurnel/PALDIR" / f,
                  dir / "vurnel/PALDIR" / f);
  std::ofstream(dir / "script.txt") << "";
  kit::init_script(argc, argv, (dir / "script.txt").string(), (dir / "transcript.txt").string());
  host::set_root(dir.string());
  fs::current_path(dir / "work");
  kit::Kit& k = kit::the();
  k.open_window(800, 600, "bench");
  if (!k.gl_bind(kit::main_window)) {
    std::printf("no OpenGL through EGL on this machine\n");
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
    return 1;
  }
  ccpr_start_values();
  gl_init();
  load_colour_map();
  element_init();
  mm3_tables();
  set_job_name("bench");
  bench::build_water_grid();
  refresh_without_drawing();  // the first cycle creates the files

  const auto t0 = Clock::now();
  for (int k2 = 0; k2 < cycles; ++k2) refresh_without_drawing();
  const double cycle = ms(Clock::now() - t0, cycles);
  const int atoms = srot.NATOMS;
  const double bonds_only = redraw_ms(5);
  display.large = 0;
  const double spheres = redraw_ms(2);

  std::printf("atoms %d, bonds %d\n", atoms, srot.NBONDS);
  std::printf("refresh cycle (write, re-read, prepare, bond list, project): %8.2f ms\n", cycle);
  std::printf("redraw as drawn (more than 1000 atoms: bonds only):        %8.2f ms\n", bonds_only);
  std::printf("redraw with spheres of 32 x 32:                             %8.2f ms\n", spheres);
  std::printf("cycle / redraw as drawn: %.3f\n", cycle / bonds_only);
  fs::current_path(dir.parent_path());
  fs::remove_all(dir);
  return 0;
}
