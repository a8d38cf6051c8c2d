// Times mgf_to_graph_dat on a generated MOPAC 2016 graphics file of 199 atoms (100 carbons and
// 99 hydrogens: 499 basis functions and orbitals) and UpDate's reading of a generated listing
// of the same molecule (final coordinates and net charges), each from the file on disk to the
// result, beside a plain line read of the same file. Prints the figures and their ratios; the
// goal is a ratio of 3 or less.
#include "engines/mopac/graph.h"
#include "engines/mopac/listing.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The least wall time of a few runs, in seconds; `before` runs untimed ahead of each.
template <class F>
double seconds(F&& f, int runs = 5, const std::function<void()>& before = {}) {
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    if (before) before();
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

constexpr int atoms = 199;
int z_of(int a) { return a % 2 == 0 ? 6 : 1; }

std::string d15(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%15.8E", v);
  std::string s(buf);
  s[s.find('E')] = 'D';
  return s;
}

std::string generated_mgf(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int n = 0;
  for (int a = 0; a < atoms; ++a) n += z_of(a) == 6 ? 4 : 1;
  std::string s = fmt::format("{:5d} MOPAC-Graphical data Version 22.0.6\n", atoms);
  for (int a = 0; a < atoms; ++a)
    s += fmt::format("{:4d} {:12.7f}{:12.7f}{:12.7f}{:8.4f}\n", z_of(a), 1.5 * (a % 10),
                     1.5 * (a / 10 % 10), 1.5 * (a / 100), u(rng) / 2);
  for (int a = 0; a < atoms; ++a)
    s += z_of(a) == 6 ? "  1.5650000  1.8420000  0.0000000\n"
                      : "  0.9670000  0.0000000  0.0000000\n";
  const auto values = [&](long long count) {
    std::string block;
    for (long long k = 0; k < count; ++k) {
      block += d15(u(rng));
      if (k % 5 == 4 || k == count - 1) block += "\n";
    }
    return block;
  };
  for (int k = 1; k <= n; ++k) {
    s += fmt::format(" ORBITAL {} a      {:8.4f}\n", k <= n / 2 ? 2 : 0, -40.0 + 0.1 * k);
    s += values(n);
  }
  s += fmt::format(" INVERSE_MATRIX[{}x{}]=\n", n, n);
  for (int i = 1; i <= n; ++i) s += values(i);
  return s + " Keywords: PM7 ALLVEC GRAPHF\n";
}

std::string generated_listing(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::string s;
  // The body of a listing: the run's progress lines before the results.
  for (int k = 0; k < 4000; ++k)
    s += fmt::format(" CYCLE:{:6d} TIME:  0.010 TIME LEFT:  2.00D  GRAD.:{:10.3f} HEAT:{:12.6f}\n",
                     k, u(rng), -100.0 + u(rng));
  s += "\n                             CARTESIAN COORDINATES\n\n";
  for (int a = 1; a <= atoms; ++a)
    s += fmt::format("{:4d}    {:<2s}  {:15.9f} {:15.9f} {:15.9f}\n", a,
                     z_of(a - 1) == 6 ? "C" : "H", u(rng) * 10, u(rng) * 10, u(rng) * 10);
  s += "\n\n              NET ATOMIC CHARGES AND DIPOLE CONTRIBUTIONS\n\n"
       "  ATOM NO.   TYPE          CHARGE      No. of ELECS.   s-Pop       p-Pop\n";
  for (int a = 1; a <= atoms; ++a)
    s += fmt::format("{:5d}          {:<2s}        {:10.6f}        {:6.4f}     {:7.5f}\n", a,
                     z_of(a - 1) == 6 ? "C" : "H", u(rng) / 3, 4 + u(rng) / 3, 1 + u(rng) / 3);
  for (int k = 0; k < 2000; ++k) s += " BOND ORDERS AND VALENCIES, and the rest of the listing\n";
  return s;
}

// A plain read of the file line by line: the floor of any reader.
size_t line_read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  size_t bytes = 0;
  for (std::string line; std::getline(in, line);) bytes += line.size();
  return bytes;
}

}  // namespace

int main() {
  std::mt19937 rng(17);
  const fs::path dir = fs::temp_directory_path() / fmt::format("mopac_bench_{}", getpid());
  fs::create_directories(dir);
  const fs::path mgf = dir / "BIG.mgf", lst = dir / "BIG.LST", graph = dir / "graph.dat";
  std::ofstream(mgf, std::ios::binary) << generated_mgf(rng);
  std::ofstream(lst, std::ios::binary) << generated_listing(rng);

  size_t sink = 0;
  int orbitals = 0;
  const double t_mgf_plain = seconds([&] { sink += line_read(mgf); });
  const double t_mgf = seconds(
      [&] {
        std::ofstream out(graph, std::ios::binary | std::ios::trunc);
        const mopac::MgfResult r = mopac::mgf_to_graph_dat(mgf.string(), out);
        if (!r.ok) std::abort();
        orbitals = r.orbitals;
      },
      5, [&] { fs::remove(graph); });  // a run deletes graph.dat before it starts
  const double t_lst_plain = seconds([&] { sink += line_read(lst); });
  const double t_lst = seconds([&] {
    std::ifstream in(lst, std::ios::binary);
    const mopac::Update u = mopac::read_update(in, 1, atoms, 1, false);
    if (u.fault) std::abort();
    std::ifstream again(lst, std::ios::binary);
    sink += mopac::read_net_charges(again, atoms).charges.size();
  });

  fmt::print("graphics file: {} atoms, {} orbitals, {:.1f} MB; graph.dat {:.1f} MB\n", atoms,
             orbitals, fs::file_size(mgf) / 1e6, fs::file_size(graph) / 1e6);
  fmt::print("  mgf_to_graph_dat  {:8.1f} ms   line read {:8.1f} ms   ratio {:5.2f}\n", t_mgf * 1e3,
             t_mgf_plain * 1e3, t_mgf / t_mgf_plain);
  fmt::print("listing: {:.2f} MB\n", fs::file_size(lst) / 1e6);
  fmt::print(
      "  UpDate (coordinates and charges) {:8.2f} ms   line read {:8.2f} ms   ratio {:5.2f}\n",
      t_lst * 1e3, t_lst_plain * 1e3, t_lst / t_lst_plain);
  if (!std::getenv("MOPAC_BENCH_KEEP"))
    fs::remove_all(dir);
  else
    fmt::print("kept {}\n", dir.string());
  return sink == 0;
}
