// Times the archive split on a trajectory of 99 frames of 2500 atoms in Tinker's layout against
// a plain copy of the same file. Goal: the split within 3 times the copy.
// Usage: tinker_bench [frames] [atoms]   (default 99 2500)
#include "engines/tinker/frames.h"
#include "platform/host/host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void write_archive(const fs::path& path, int frames, int atoms) {
  std::ofstream out(path, std::ios::binary);
  char line[128];
  for (int f = 1; f <= frames; ++f) {
    out << "  " << atoms << "  frame " << f << "\n";
    for (int i = 1; i <= atoms; ++i) {
      std::snprintf(line, sizeof line, "%6d  C  %12.6f%12.6f%12.6f%6d%6d%6d\n", i, i * 0.1 + f,
                    i * 0.2, i * 0.3, 1, i > 1 ? i - 1 : 2, i < atoms ? i + 1 : i - 1);
      out << line;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 99;
  const int atoms = argc > 2 ? std::atoi(argv[2]) : 2500;
  const fs::path dir = fs::temp_directory_path() /
                       ("tinker_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  host::change_folder(dir.string());
  write_archive(dir / "bench.arc", frames, atoms);

  // The plain copy reads the archive and writes it again, as a program does.
  auto start = Clock::now();
  {
    std::ifstream in(dir / "bench.arc", std::ios::binary);
    std::ofstream out(dir / "copy.arc", std::ios::binary);
    out << in.rdbuf();
  }
  const double copy = seconds_since(start);

  start = Clock::now();
  const int written = tinker::split_archive("bench", 0, atoms);
  const double split = seconds_since(start);

  std::cout << "archive " << fs::file_size(dir / "bench.arc") / 1e6 << " MB, " << written
            << " frames\ncopy  " << copy << " s\nsplit " << split << " s (" << split / copy
            << " times the copy; goal 3)\n";
  fs::remove_all(dir);
  return written == std::min(frames, tinker::max_frames) ? 0 : 1;
}
