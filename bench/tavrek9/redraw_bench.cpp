// Every key turn of tavrek9 redraws: the cost of redraw for 2500 atoms against the bare drawing.
#include "gui/lincol.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "tavrek9/draw.h"
#include "tavrek9/rules.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// A lattice of 2500 carbons, each bonded to its neighbour along x.
void lattice() {
  srot.NATOMS = 2500;
  for (int i = 1; i <= 2500; ++i) {
    // Splits the index into 25 x 10 x 10 places, x running fastest: atom 277 has i - 1 = 276, so a
    // = 1, b = 11 % 10 = 1 and c = 1.
    const int a = (i - 1) % 25, b = (i - 1) / 25 % 10, c = (i - 1) / 250;
    srot.REC(i, 1) = 1.5f * static_cast<float>(a);
    srot.REC(i, 2) = 1.5f * static_cast<float>(b);
    srot.REC(i, 3) = 1.5f * static_cast<float>(c);
    srot.REC(i, 4) = 0.77f;
    srot.LABEL[i] = make_label("C1");
    for (int k = 1; k <= 12; ++k) sdevic.CONN(i, k) = 0;
    sdevic.CONN(i, conn_col::status) = 14;
    // The count is raised before it is used as the slot, so it must start at zero and the first
    // neighbour lands in slot 1. Each bond is entered from both its atoms; atoms at the ends of a
    // row get one neighbour, which gives 24 bonds a row.
    if (a > 0) neighbour(i, ++sdevic.CONN(i, conn_col::count)) = i - 1;
    if (a < 24) neighbour(i, ++sdevic.CONN(i, conn_col::count)) = i + 1;
  }
  lbond();
}

template <class F>
double seconds(int n, F f) {
  // The clock is read only around the whole loop, so the result is the mean of n calls, slow ones
  // included; n must not be zero.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path tmp = std::filesystem::temp_directory_path() / "tavrek9_bench";
  std::filesystem::create_directories(tmp);
  std::filesystem::current_path(tmp);
  { std::FILE* f = std::fopen("empty.txt", "w"); if (f) std::fclose(f); }
  kit::init_script(argc, argv, (tmp / "empty.txt").string(), (tmp / "log.txt").string());
  kit::Kit& k = kit::the();
  k.open_window(800, 600, "bench");
  k.set_units(0, 0, 14, 10.5f);
  use_palette9();
  ccpr9_defaults();
  srelim();
  set_job_name("bench");
  lattice();
  ccpr[t9w::log_atoms] = std::log(2500.0f);
  ccpr[t9w::bgl_written] = 1.0f;
  default_view(300.0f);
  // Drawn once untimed, so that work done only on a first redraw stays out of the mean.
  redraw();
  const int n = 20;
  // The view turns before each redraw, so no two successive timed pictures share a view.
  const double full = seconds(n, [] {
    view_turn(2, 1.0f);
    redraw();
  });
  // Reads the positions in screen.at as they stand and draws in index order, so it has to run
  // after the redraws above.
  const double bare = seconds(n, [&] {
    k.clear({255, 255, 255});
    for (int j = 1; j <= srot.NBONDS; ++j) {
      const auto& a = screen.at[static_cast<size_t>(bonds.IB1[j])];
      const auto& b = screen.at[static_cast<size_t>(bonds.IB2[j])];
      k.line_width(3);
      lincol(13);
      k.move_to(a[0], a[1]);
      k.line_to(b[0], b[1]);
    }
    for (int i = 1; i <= srot.NATOMS; ++i) {
      const auto& w = screen.at[static_cast<size_t>(i)];
      lincol(14);
      k.circle(w[0], w[1], 0.1f, true);
      lincol(15);
      k.circle(w[0], w[1], 0.1f, false);
      lincol(13);
      k.circle(w[0] + 0.03f, w[1] + 0.03f, 0.015f, true);
    }
    // Kept inside the timed body, so the bare figure includes handing over the picture as well as
    // drawing it.
    k.update_target();
  });
  std::printf("redraw of 2500 atoms: %.3f ms; the same drawing without projection or sort: %.3f ms; "
              "ratio %.2f\n",
              full * 1e3, bare * 1e3, full / bare);
  return 0;
}
