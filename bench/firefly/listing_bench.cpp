// Times the Firefly listing reader (the listing read once into memory, its lines, the charges,
// the equilibrium geometry, the orbital table, the energy and the summary) on a listing of about
// 100 MB: the geometry cycles of the real divinylbenzene optimisation repeated between its head
// and its final part. The reference is a plain read of the same file line by line.
// Usage: firefly_listing_bench [megabytes]   (default 100)
#include "engines/firefly/listing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The head up to the first geometry, the cycles repeated, then the final part from the cycle
// that locates the equilibrium geometry.
void write_listing(const fs::path& path, double megabytes) {
  const std::string text = read_all(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
  const size_t first = text.find(" COORDINATES OF ALL ATOMS");
  const size_t equilibrium = text.find("EQUILIBRIUM GEOMETRY LOCATED");
  const size_t last = text.rfind(" COORDINATES OF ALL ATOMS", equilibrium);
  const size_t cycles_start = text.rfind('\n', first) + 1, cycles_end = text.rfind('\n', last) + 1;
  const std::string cycles = text.substr(cycles_start, cycles_end - cycles_start);
  std::ofstream out(path, std::ios::binary);
  out << text.substr(0, cycles_start);
  const auto target = static_cast<size_t>(megabytes * 1e6);
  for (size_t written = text.size(); written < target; written += cycles.size()) out << cycles;
  out << text.substr(cycles_start);
}

double plain_read(const fs::path& path, size_t& lines) {
  const auto start = Clock::now();
  std::ifstream in(path, std::ios::binary);
  lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double reader(const fs::path& path, firefly::ListingRead& r) {
  const auto start = Clock::now();
  const std::string text = firefly::read_text(path.string()).value_or("");
  firefly::ListingInput in;
  in.job = "dvb";
  in.labels.assign(20, make_label("C"));
  r = firefly::read_listing(firefly::split_lines(text), in);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 100.0;
  const fs::path path =
      fs::temp_directory_path() / ("firefly-bench-" + std::to_string(std::random_device{}()));
  write_listing(path, megabytes);
  double best_plain = 1e30, best_reader = 1e30;
  size_t lines = 0;
  firefly::ListingRead r;
  for (int rep = 0; rep < 3; ++rep) {
    best_plain = std::min(best_plain, plain_read(path, lines));
    best_reader = std::min(best_reader, reader(path, r));
  }
  std::printf("%.1f MB, %zu lines: plain line read %.3f s, listing reader %.3f s, ratio %.2f "
              "(read %s, %zu atoms, energy %.10f)\n",
              static_cast<double>(fs::file_size(path)) / 1e6, lines, best_plain, best_reader,
              best_reader / best_plain, r.complete ? "complete" : "INCOMPLETE", r.xyz.size(),
              r.energy);
  fs::remove(path);
  return r.complete ? 0 : 1;
}
