// The refresh cycle that runs after every edit (write the job files, read <job>.XYZ back,
// prepare the drawing copy, rebuild the bond list, project) against one redraw of the scene, for
// a 2500-atom job in the script backend. Prints the time of each and their ratio; the cycle must
// stay well under one redraw. The job declares more than 1000 atoms, so the modeller draws it as
// bonds only; the redraw with spheres is printed as well. Each redraw is set against the same
// number of triangles drawn from one prebuilt vertex array (goal: within 1.5 times).
#include "bench/model/water_grid.h"
#include "bench/reference_mesh.h"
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

#include <algorithm>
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
  return bench::frames_ms(gl_draw_scene, n);
}

// The triangles of the scene as gl_draw_scene draws it: a sphere of 32 slices and stacks per
// atom (unless bonds only), and per bond two half cylinders of 16 with their end disks.
bench::Mesh scene_mesh(bool spheres) {
  bench::Mesh m;
  auto at = [](int i) {
    return std::array<float, 3>{drawing.x[i] * rot.zoom, drawing.y[i] * rot.zoom,
                                drawing.z[i] * rot.zoom};
  };
  if (spheres)
    for (int i = 1; i <= drawing.count; ++i)
      bench::add_sphere(m, at(i), drawing.radius[i] * 1.4f * rot.scale * rot.zoom * rot.atom_size,
                        32);
  const float radius = static_cast<float>(0.3 * ccpr[ccpr_word::bond_width] * rot.scale * rot.zoom);
  for (int b = 1; b <= srot.NBONDS; ++b) {
    const std::array<float, 3> p = at(bonds.IB1[b]), q = at(bonds.IB2[b]);
    const std::array<float, 3> mid = {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2};
    bench::add_cylinder(m, p, mid, radius, 16);
    bench::add_cylinder(m, q, mid, radius, 16);
  }
  return m;
}

// The redraw against its triangles from one array, frame by frame in turn, the best of each
// (the machine is shared).
void compare(const char* what, bool spheres, int rounds) {
  display.large = spheres ? 0 : 1;
  const bench::Mesh mesh = scene_mesh(spheres);
  double redraw = 1e30, array = 1e30;
  for (int r = 0; r < rounds; ++r) {
    redraw = std::min(redraw, redraw_ms(1));
    array = std::min(array, bench::array_ms(mesh, 1));
  }
  std::printf("%-40s %8.2f ms  (%zu triangles from one array %8.2f ms, ratio %5.2f, goal 1.5)\n",
              what, redraw, mesh.triangles(), array, redraw / array);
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

  std::printf("atoms %d, bonds %d\n", atoms, srot.NBONDS);
  std::printf("refresh cycle (write, re-read, prepare, bond list, project): %8.2f ms\n", cycle);
  compare("redraw as drawn (over 1000 atoms: bonds)", false, 7);
  compare("redraw with spheres of 32 x 32", true, 5);
  std::printf("cycle / redraw as drawn: %.3f\n", cycle / bonds_only);
  fs::current_path(dir.parent_path());
  fs::remove_all(dir);
  return 0;
}
