// The viewer on an 8100-atom structure with about 8000 bonds and on a 20000-record density map
// with its lobe outlines, in the script backend. Prints, for the full frame and the drag frame,
// the frame time against the same atoms drawn as points and against the same number of
// triangles drawn from one prebuilt vertex array (goal: within 1.5 times the latter); and the
// structure reader on both files against a plain read converting every number (goal: within 3
// times, lobes included; reads of each in turn, the best of each, on the clock and in processor
// time). Arguments: the number of frames (5), then "reader" to time the reader only or "drag"
// to time the drag frames only.
#include "bench/reference_mesh.h"
#include "bench/vixo/bench_tree.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "vixo/elements.h"
#include "vixo/reader.h"
#include "vixo/records.h"
#include "vixo/scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vixo;

namespace {

using bench::add_cylinder;
using bench::add_sphere;
using bench::array_ms;
using bench::Mesh;
using vixo_bench::write_text;

double ms_since(Clock::time_point t0, int n) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / n;
}

// Milliseconds of processor time this thread has used.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One read's time on the clock and in processor time: on a loaded machine a read that takes
// longer is more often set aside by the scheduler, which the clock counts and the processor
// time does not.
struct ReadTime {
  double wall = 1e30, cpu = 1e30;
  void keep_best(const ReadTime& t) { wall = std::min(wall, t.wall), cpu = std::min(cpu, t.cpu); }
};

template <class Read>
ReadTime time_read(Read read) {
  const auto t0 = Clock::now();
  const double c0 = cpu_ms();
  read();
  return {ms_since(t0, 1), cpu_ms() - c0};
}

// A map of milast's lobe layout: three atoms, then the points where z columns enter and leave
// two spheres of opposite sign, 20000 records in all.
void write_map(const fs::path& folder) {
  const double step = 0.1;
  std::string agl =
      "TITL Orbital/Density MAP Firefly\n    QDXMP\nCELL   0.71069  1. 1. 1. 90. 90. 90.\n"
      "REM  NSTEP    0.10000   0.10000   0.10000    1\nFVAR\n"
      "O    2      0.00000   0.00000   0.00000  .05\n"
      "H    2      0.95000   0.00000   0.00000  .05\n"
      "H    2     -0.24000   0.93000   0.00000  .05\n";
  char line[96];
  int records = 3;
  const int r = 40;
  for (int blob = 0; blob < 2 && records < 20000; ++blob)
    for (int i = -r; i <= r && records < 20000; ++i)
      for (int j = -r; j <= r && records < 20000; ++j) {
        const double h2 = r * r - i * i - j * j;
        if (h2 <= 0) continue;
        const double h = std::sqrt(h2);
        const double x = (blob == 0 ? -5.0 : 5.0) + i * step, y = j * step;
        const double v = blob == 0 ? 0.5 : -0.5;
        for (double z : {-h * step, h * step}) {
          if (records == 20000) break;
          std::snprintf(line, sizeof line, "%s    1  %10.5f%10.5f%10.5f%10.5f\n",
                        v > 0 ? "O1" : "N1", x, y, z, v);
          agl += line;
          ++records;
        }
      }
  agl += "HKLF 4\n";
  write_text(folder / "pppdens.AGL", agl);
  write_text(folder / "pppdens.BGL", " 1 2\n 1 3\n");
}

// Every number of the file converted, as the plainest reader would.
void plain_read(const fs::path& file) {
  double sum = 0;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end) {
      while (p < end && (*p == ' ' || *p == ',')) ++p;
      const char* q = p;
      while (q < end && *q != ' ' && *q != ',') ++q;
      double v = 0;
      if (std::from_chars(p, q, v).ec == std::errc()) sum += v;
      p = q;
    }
  }
  if (sum == 1234.5) std::puts("");
}

void reader_read() {
  if (fs::exists("pptest.fou")) fs::remove("pptest.fou");
  read_structure(vview.reader_scale);
}

Point at(int i) {
  return {vmodel.x[i] * vview.zoom, vmodel.y[i] * vview.zoom, vmodel.z[i] * vview.zoom};
}

Mesh frame_mesh(bool atoms, int slices, float bond_radius, bool outlines) {
  Mesh m;
  if (atoms)
    for (int i = 1; i <= vmodel.last_atom; ++i)
      add_sphere(m, at(i), vview.atom_size * 2.2f * vmodel.radius[i] * vfile.model_scale, slices);
  for (int b = 1; b <= vmodel.nbonds; ++b) {
    const int i = vmodel.b1[b], j = vmodel.b2[b];
    if (i < 1 || j < 1 || i > vmodel.N || j > vmodel.N) continue;
    add_cylinder(m, at(i), at(j), bond_radius, std::max(slices / 2, 2));
  }
  for (int b = 1; outlines && b <= vmodel.noutline; ++b)
    add_cylinder(m, at(vmodel.o1[b]), at(vmodel.o2[b]), bond_radius * 0.2f, 4);
  return m;
}

double frame_ms(int n) { return bench::frames_ms(draw_scene, n); }

double points_ms(int n) {
  std::vector<float> v;
  for (int i = 1; i <= vmodel.N; ++i) {
    const Point p = at(i);
    v.insert(v.end(), p.begin(), p.end());
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, v.data());
  auto once = [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_POINTS, 0, vmodel.N);
    kit::the().gl_swap();
  };
  const double ms = bench::frames_ms(once, n);
  glDisableClientState(GL_VERTEX_ARRAY);
  return ms;
}

void compare(const char* what, int frames) {
  const bool drag = vview.drag == 1;
  const int slices = vview.detail;
  double w = vview.bond_radius * vfile.model_scale * vview.zoom / 0.26;
  if (map_mode()) w *= 0.6;
  if (drag) w *= 0.3;
  const bool atoms = !(drag && vmodel.nbonds > 0);
  const Mesh mesh = frame_mesh(atoms, slices, static_cast<float>(w), !drag);
  // Frame by frame in turn, the best of each: the machine is shared and its load swings
  // single frames by half.
  double frame = 1e30, array = 1e30;
  for (int r = 0; r < frames; ++r) {
    frame = std::min(frame, frame_ms(1));
    array = std::min(array, array_ms(mesh, 1));
  }
  const double points = points_ms(frames);
  std::printf("%-34s %9.1f ms  (%zu triangles: array %8.1f ms, ratio %5.2f; points %6.2f ms)\n",
              what, frame, mesh.triangles(), array, frame / array, points);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path work = vixo_bench::bench_tree("vixo_bench");
  struct Removed {
    fs::path root;
    ~Removed() {
      fs::current_path(fs::temp_directory_path());
      fs::remove_all(root);
    }
  } const tree{work.parent_path()};
  vixo_bench::write_grid(work, 30, 30, 9, true, 7980);
  write_map(work);
  if (!vixo_bench::start_kit(work, argc, argv, "vixo bench")) return 1;
  read_colour_map();

  std::puts("Reader (per read, the best of 40 each):");
  for (const char* job : {"grid", "pppdens"}) {
    vstart.job = job;
    vview_start_values();
    // One read of each in turn, the best of each: the shared machine's load swings a run of
    // reads by half and more.
    ReadTime ours, plain;
    const fs::path file = std::string(job) + ".AGL";
    for (int r = 0; r < 40; ++r) {
      ours.keep_best(time_read(reader_read));
      plain.keep_best(time_read([&file] { plain_read(file); }));
    }
    std::printf("  %-8s %6d records %8.1f ms, plain read %7.1f ms, ratio %5.2f (goal 3);"
                " processor time %5.1f and %5.1f ms, ratio %5.2f\n",
                job, vmodel.N, ours.wall, plain.wall, ours.wall / plain.wall, ours.cpu, plain.cpu,
                ours.cpu / plain.cpu);
  }

  const std::string only = argc > 2 ? argv[2] : "";
  if (only == "reader") return 0;
  std::puts("Frames (per frame; goal: within 1.5 times the vertex array):");
  vstart.job = "grid";
  vview_start_values();
  read_structure(vview.reader_scale);
  setup_gl_view();
  vview.detail = 32;
  if (only != "drag") compare("  structure, 32 slices", frames);
  vview.drag = 1;
  vview.detail = 8;
  compare("  structure, drag frame", frames);
  vview.drag = 0;
  // The drag frame from 1024 to 6144 atoms (the 8100 above closes the range).
  for (const int layers : {1, 3, 6}) {
    vixo_bench::write_grid(work, 32, 32, layers, true, 7980);
    vview_start_values();
    read_structure(vview.reader_scale);
    setup_gl_view();
    vview.drag = 1;
    vview.detail = 8;
    char what[64];
    std::snprintf(what, sizeof what, "  structure, drag frame, %d atoms", vmodel.N);
    compare(what, frames);
    vview.drag = 0;
  }

  if (only != "drag") {
    vstart.job = "pppdens";
    vview_start_values();
    read_structure(vview.reader_scale);
    setup_gl_view();
    vview.detail = 12;
    std::printf("  map: %d records, %d lobes, %d outline bonds\n", vmodel.N, vfile.nlobes,
                vmodel.noutline);
    compare("  map with outlines, 12 slices", frames);
    vview.drag = 1;
    compare("  map, drag frame", frames);
  }
  return 0;
}
