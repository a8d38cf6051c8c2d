// Times the evaluators of korvup on a generated molecule of 60 atoms and 200 basis functions at
// 128 points a side: the reference (on a reduced grid, scaled by the point count), the fast
// evaluator for one orbital and for the density, its basis values alone, and the bare matrix
// product of the density's size as a floor; and korvu on the same request beside korvup's whole
// program. Prints the figures and their ratios.
#include "bench/korvup/generated_graph.h"
#include "standins/korvu/korvu.h"
#include "tools/korvup/basis.h"
#include "tools/korvup/fast_grid.h"
#include "tools/korvup/graph.h"
#include "tools/korvup/korvup.h"

#include <Eigen/Core>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock and processor seconds (all threads) of a run. The machine may be shared: the
// run with the least wall time counts, and the processor time shows the work whatever the load.
struct Time {
  double wall = 1e300, cpu = 0;
  Time operator*(double k) const { return {wall * k, cpu * k}; }
};

template <class F>
Time seconds(F&& f, int runs = 3) {
  Time best;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    const std::clock_t c0 = std::clock();
    f();
    const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    if (wall < best.wall) best = {wall, cpu};
  }
  return best;
}

// The bare product of the density's size: (points x M) times (M x M), in blocks of the fast
// evaluator's size spread over the same threads.
Time floor_seconds(long long points, int M, int block_points, int threads) {
  const long long blocks = (points + block_points - 1) / block_points;
  std::atomic<long long> next{0};
  std::atomic<double> sink{0};
  return seconds([&] {
    next = 0;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        const Eigen::MatrixXd phi = Eigen::MatrixXd::Constant(block_points, M, 0.25);
        const Eigen::MatrixXd P = Eigen::MatrixXd::Constant(M, M, 0.5);
        Eigen::MatrixXd x(block_points, M);
        double s = 0;
        while (next.fetch_add(1) < blocks) {
          x.noalias() = phi * P;
          s += x(0, 0);
        }
        sink = sink + s;
      });
    for (auto& t : pool) t.join();
  });
}

}  // namespace

int main() {
  using namespace korvup;
  std::mt19937 rng(2024);
  const std::string graph = korvup_bench::generated_graph(rng);
  std::istringstream in(graph);
  const OrbitalData d = read_orbital_data(in, 0);
  const auto atoms = prepare_basis(d);
  const Plot plot = parse_plot_keywords(request_line(10000), d);
  const GridSpec g = plot_grid(plot, 128);
  GridSpec small = g;
  small.N = 16;
  const double scale = double(g.points()) / double(small.points());

  const Field orbital = make_field(d, 100);
  const Field density = make_field(d, 0);
  FastOptions opt;
  const int threads = static_cast<int>(std::thread::hardware_concurrency());
  const int M = basis_count(atoms);

  const Time ref_orb = seconds([&] { evaluate_reference(small, orbital, atoms); }, 2) * scale;
  const Time ref_den = seconds([&] { evaluate_reference(small, density, atoms); }, 2) * scale;
  const Time fast_orb = seconds([&] { evaluate_fast(g, orbital, atoms, opt); });
  const Time fast_den = seconds([&] { evaluate_fast(g, density, atoms, opt); });
  FastOptions basis_only = opt;
  basis_only.basis_only = true;
  const Time basis = seconds([&] { evaluate_fast(g, orbital, atoms, basis_only); });
  const int bp = opt.block * opt.block * opt.block;
  const Time floor = floor_seconds(g.points(), M, bp, threads);
  const std::vector<float> values = evaluate_fast(g, density, atoms, opt);
  const Time write = seconds([&] { const std::string text = cube_text(g, 0, {}, values); });

  // The whole program on the density at 128 points: read, evaluate, format and write.
  const auto folder = std::filesystem::temp_directory_path() / "korvup_bench";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "graph.dat") << graph;
  std::ofstream(folder / "pppdens.KEW") << "10000 750 1 128 0 0 0\n";
  std::ofstream(folder / "pppdens.atl");
  std::ostringstream err;
  int status = 0;
  const Time program = seconds([&] { status = korvup_main(folder.string(), err); }, 1);
  // korvu on the same request: the same grid, written as the viewer's density map.
  const Time map = seconds([&] { status = std::max(status, korvu::run(folder.string(), err)); }, 1);
  std::filesystem::remove_all(folder);
  if (status != 0) {
    std::fprintf(stderr, "%s", err.str().c_str());
    return 1;
  }

  FastStats stats;
  FastOptions counted = opt;
  counted.stats = &stats;
  evaluate_fast(g, density, atoms, counted);
  std::printf("korvup: %d atoms, %d basis functions, %d points a side, %d threads\n", d.NATOMS, M,
              g.N, threads);
  std::printf("  density blocks keep %.0f of %d functions on average\n",
              double(stats.kept) / double(stats.offered) * M, M);
  const auto row = [](const char* what, Time t, const char* note) {
    std::printf("  %-20s %8.3f s wall %8.3f s cpu%s%s\n", what, t.wall, t.cpu, *note ? "  " : "",
                note);
  };
  const std::string small_note = fmt::format("({} points a side, scaled)", small.N);
  const std::string floor_note = fmt::format("({} x {} by {} x {})", g.points(), M, M, M);
  row("reference orbital", ref_orb, small_note.c_str());
  row("reference density", ref_den, small_note.c_str());
  row("fast orbital", fast_orb, "");
  row("fast density", fast_den, "");
  row("basis values alone", basis, "");
  row("bare product floor", floor, floor_note.c_str());
  row("cube text", write, "(formatting the values)");
  row("whole program", program, "(density cube, read to written)");
  row("korvu", map, "(the same request as a density map)");
  std::printf("  density: %.1f x faster than the reference (goal >= 20; %.1f x less cpu), "
              "%.2f x the floor (goal <= 2)\n",
              ref_den.wall / fast_den.wall, ref_den.cpu / fast_den.cpu, fast_den.wall / floor.wall);
  std::printf("  orbital: %.1f x faster than the reference, %.2f x the basis values alone "
              "(goal <= 2)\n",
              ref_orb.wall / fast_orb.wall, fast_orb.wall / basis.wall);
  std::printf("  korvu: %.2f x korvup's whole program (goal <= 1.5)\n", map.wall / program.wall);
  return 0;
}
