#pragma once
// The graphics file both korvup benchmarks time: 60 atoms and 200 basis functions.
#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace korvup_bench {

// 4 sulfur atoms with d functions, 36 of carbon, nitrogen and oxygen, 20 hydrogens, in random
// order on a jittered lattice 1.5 A apart, 10 x 3 x 2 points (an elongated molecule of about
// 14 x 3 x 1.5 A): 4 x 9 + 36 x 4 + 20 = 200 functions.
inline std::string generated_graph(std::mt19937& rng) {
  struct Kind {
    int Z, count;
    double zs, zp, zd;
  };
  const Kind S{16, 9, 2.19, 1.84, 1.0}, C{6, 4, 1.565, 1.842, 1.0}, N{7, 4, 2.028, 2.313, 1.0},
      O{8, 4, 3.796, 2.389, 1.0}, H{1, 1, 0.967, 0.0, 0.0};
  std::vector<Kind> kinds;
  for (int a = 0; a < 4; ++a) kinds.push_back(S);
  for (int a = 0; a < 36; ++a) kinds.push_back(a % 6 == 0 ? N : a % 6 == 1 ? O : C);
  for (int a = 0; a < 20; ++a) kinds.push_back(H);
  std::shuffle(kinds.begin(), kinds.end(), rng);
  std::uniform_real_distribution<double> jitter(-0.25, 0.25), u(-1, 1);
  std::string s = fmt::format(" {} {} {} 0 0\n", kinds.size(), 200, 200);
  for (size_t a = 0; a < kinds.size(); ++a)
    s += fmt::format(" {:.6f} {:.6f} {:.6f}\n", 1.5 * (a % 10) + jitter(rng),
                     1.5 * ((a / 10) % 3) + jitter(rng), 1.5 * (a / 30) + jitter(rng));
  int first = 1;
  for (const Kind& k : kinds) {
    s += fmt::format(" {} {}\n", first + k.count - 1, first);
    first += k.count;
  }
  for (const Kind& k : kinds) s += fmt::format(" {} {} {} {}\n", k.zs, k.zp, k.zd, k.Z);
  for (int m = 0; m < 200; ++m)
    for (int i = 0; i < 200; ++i) s += fmt::format(" {:.8f}\n", 0.2 * u(rng));
  for (int j = 0; j < 200; ++j)
    for (int i = 0; i < 200; ++i) s += i == j ? " 1.0\n" : " 0.0\n";
  return s;
}

}  // namespace korvup_bench
