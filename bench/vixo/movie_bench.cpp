// A GIF movie of 640 x 480 of a 2500-atom structure, in the script backend. Prints per frame
// the drawing into the bitmap beside the PNG and JPEG saving of the frame and the GIF coding of
// the saved PNG frames into one animated GIF (goal: the GIF coding costs less than the
// drawing). Argument: the number of frames (72, a whole movie).
#include "bench/vixo/bench_tree.h"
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

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 72;
  const fs::path work = vixo_bench::bench_tree("vixo_movie");
  const fs::path root = work.parent_path();
  vixo_bench::write_grid(work, 25, 25, 4, false, 1 << 30);
  if (!vixo_bench::start_kit(work, argc, argv, "vixo movie bench")) return 1;
  kit::Kit& k = kit::the();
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
