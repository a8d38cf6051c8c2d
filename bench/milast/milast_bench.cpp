// Times the density map program on an n x n x n cube group (a p orbital: two lobes of opposite
// sign) against a plain read of the same punch file: every line read and its numbers converted.
// Usage: milast_bench [n ...]   (default 125 128; 128 a side exceeds the 2,000,000-value store,
// so that run shows how soon the refusal comes).
#include "tools/milast/densmap.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Builds the punch file as a text header, an origin line with the atom count 3, one line per axis,
// three atom lines and then the values. n must be at least 2, because the step divides by n - 1.
void write_punch(const fs::path& path, int n) {
  std::ofstream out(path, std::ios::binary);
  // n points span n - 1 intervals, so the grid runs from -6 to +6 inclusive; 125 points give 12 /
  // 124, printed in the header as 0.096774.
  const double step = 12.0 / (n - 1), origin = -6.0;
  out << " $CUBE\n P ORBITAL ON A REGULAR GRID\n Orbitals    5\n";
  char line[128];
  std::snprintf(line, sizeof line, "%5d%12.6f%12.6f%12.6f\n", 3, origin, origin, origin);
  out << line;
  for (int axis = 0; axis < 3; ++axis) {
    std::snprintf(line, sizeof line, "%5d%12.6f%12.6f%12.6f\n", n, axis == 0 ? step : 0.0,
                  axis == 1 ? step : 0.0, axis == 2 ? step : 0.0);
    out << line;
  }
  out << "    8    8.000000    0.000000    0.000000    0.221665\n"
         "    1    1.000000    0.000000    1.427600   -0.886660\n"
         "    1    1.000000    0.000000   -1.427600   -0.886660\n";
  std::string buffer;
  int in_line = 0;
  // z varies fastest and x slowest. The count in a line carries on across rows, so 125 a side
  // gives 1,953,125 values: 325,520 full lines of six and a last one of five, which the check
  // after the loops closes.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        const double x = origin + i * step, y = origin + j * step, z = origin + k * step;
        // The factor x gives the value its sign, so the two lobes meet at the plane x = 0.
        const double v = x * std::exp(-std::sqrt(x * x + y * y + z * z));
        // A negative value with a two-digit exponent takes 12 characters, so width 13 keeps a
        // blank between neighbours.
        std::snprintf(line, sizeof line, "%13.5E", v);
        buffer += line;
        if (++in_line == 6) buffer += '\n', in_line = 0;
      }
  if (in_line) buffer += '\n';
  out << buffer << " $END\n";
}

double plain_read(const fs::path& path, double& checksum) {
  const auto start = Clock::now();
  std::ifstream in(path, std::ios::binary);
  checksum = 0;
  for (std::string line; std::getline(in, line);) {
    const char* p = line.c_str();
    for (char* end = nullptr;; p = end) {
      const double v = std::strtod(p, &end);
      // No conversion leaves end at p, so a text line such as " $CUBE" adds nothing and a numeric
      // line stops after its last number.
      if (end == p) break;
      checksum += v;
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double milast_run(const fs::path& folder, int& rc, std::string& message) {
  std::ostringstream err;
  const auto start = Clock::now();
  rc = milast::run(folder.string(), err);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Copied once the time is taken, so the copy isn't counted.
  message = err.str();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {125, 128};
  const fs::path folder =
      fs::temp_directory_path() / ("milast-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // first run; all sizes share it.
  std::ofstream(folder / "pppdens.KEW") << " 1 750 1\n";
  for (int n : sizes) {
    write_punch(folder / "PUNCH", n);
    double checksum = 0, best_read = 1e30, best_run = 1e30;
    int rc = 0;
    std::string message;
    // Read and run alternate and each keeps its fastest time, while rc and message are those of
    // the last repetition.
    for (int rep = 0; rep < 3; ++rep) {
      best_read = std::min(best_read, plain_read(folder / "PUNCH", checksum));
      best_run = std::min(best_run, milast_run(folder, rc, message));
    }
    // 1LL makes the product 64-bit; an int would overflow from 1291 a side.
    const long long points = 1LL * n * n * n;
    std::printf("%d a side (%lld values, %.1f MB): plain read %.3f s, milast %.3f s, ratio %.2f", n,
                points, static_cast<double>(fs::file_size(folder / "PUNCH")) / 1e6, best_read,
                best_run, best_run / best_read);
    // The map's size is asked for only after success, since file_size throws if the file doesn't
    // exist.
    if (rc == 0) {
      std::printf(", map %.1f kB\n",
                  static_cast<double>(fs::file_size(folder / "pppdens.AGL")) / 1e3);
    } else {
      std::printf(", refused: %s", message.c_str());
    }
  }
  fs::remove_all(folder);
  return 0;
}
