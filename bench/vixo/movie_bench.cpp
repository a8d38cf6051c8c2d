// A GIF movie of 640 x 480 of a 2500-atom structure, in the script backend. Prints per frame
// the drawing into the bitmap beside the PNG and JPEG saving of the frame and the GIF coding of
// the saved PNG frames into one animated GIF (goal: the GIF coding costs less than the
// drawing). Argument: the number of frames (72, a whole movie).
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "vixo/elements.h"
#include "vixo/hardcopy.h"
#include "vixo/reader.h"
#include "vixo/records.h"
#include "vixo/scene.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vixo;

namespace {

double ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// 2500 carbon atoms on a 25 x 25 x 4 grid, 1.5 A apart, bonded along the x rows.
void write_structure(const fs::path& folder) {
  std::string agl = "TITL  grid\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n", bgl;
  char line[96];
  int n = 0;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 25; ++j)
      for (int i = 0; i < 25; ++i) {
        ++n;
        std::snprintf(line, sizeof line, "C%-3d  1  %9.4f%9.4f%9.4f 11.0   0.039\n", n % 1000,
                      1.5 * i, 1.5 * j, 1.5 * k);
        agl += line;
        if (i > 0) {
          std::snprintf(line, sizeof line, " %d %d\n", n - 1, n);
          bgl += line;
        }
      }
  std::ofstream(folder / "grid.AGL", std::ios::binary) << agl << "HKLF 4\n";
  std::ofstream(folder / "grid.BGL", std::ios::binary) << bgl;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 72;
  const fs::path root = fs::temp_directory_path() / ("vixo_movie_" + std::to_string(::getpid()));
  fs::create_directories(root / "vurnel/PALDIR");
  fs::create_directories(root / "work");
  for (const char* f : {"RASCOL.DEF", "RASMAP1.DEF"})
    fs::copy_file(fs::path(SOURCE_ROOT) / "data/suite/vurnel/PALDIR" / f,
                  root / "vurnel/PALDIR" / f);
  host::set_root(root.string());
  fs::current_path(root / "work");
  write_structure(root / "work");
  std::ofstream(root / "script.txt") << "";
  kit::init_script(argc, argv, (root / "script.txt").string(), (root / "log.txt").string());
  kit::Kit& k = kit::the();
  k.open_window(800, 600, "vixo movie bench");
  if (!k.gl_bind(kit::main_window)) {
    std::puts("no OpenGL through EGL on this machine");
    return 1;
  }
  read_colour_map();
  vstart.job = "grid";
  vview_start_values();
  read_structure(vview.reader_scale);
  setup_gl_view();

  double draw = 0, png = 0, jpeg = 0;
  std::vector<std::string> names;
  for (int n = 1; n <= frames; ++n) {
    vview.axis = 2, vview.sign = 1.0f, vview.step = 5.0f;
    auto t0 = Clock::now();
    const kit::Target bitmap = draw_into_bitmap({640, 480});
    glFinish();
    draw += ms(t0);
    if (bitmap == 0) return 1;
    names.push_back("MV" + two_digits(n) + ".png");
    t0 = Clock::now();
    k.save_image(names.back());
    png += ms(t0);
    t0 = Clock::now();
    k.save_image("MV" + two_digits(n) + ".jpg", 75);
    jpeg += ms(t0);
    k.destroy(bitmap);
    k.select(kit::main_window);
  }
  auto t0 = Clock::now();
  std::string problem;
  if (!kit::write_animated_gif(names, "movie.gif", 10, &problem)) {
    std::printf("movie.gif not written: %s\n", problem.c_str());
    return 1;
  }
  const double gif = ms(t0);
  std::printf("GIF movie of %d frames, 640 x 480, %d atoms (per frame):\n", frames, vmodel.N);
  std::printf("  drawing     %8.1f ms\n", draw / frames);
  std::printf("  PNG saving  %8.1f ms\n", png / frames);
  std::printf("  JPEG saving %8.1f ms\n", jpeg / frames);
  std::printf("  GIF coding  %8.1f ms  (%.2f of the drawing; goal below 1)\n", gif / frames,
              gif / draw);
  std::printf("  movie.gif   %8.1f kB\n", static_cast<double>(fs::file_size("movie.gif")) / 1024);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(root);
  return 0;
}
