// Times the ORCA listing readers on a large optimisation listing against a plain line read of
// the same file: the real ORCA 5 optimisation of divinylbenzene with its optimisation cycles
// repeated until the listing holds the asked size. Timed: Update's three passes with the read of
// the listing into memory, and quenda (read, scan and its .oro file).
// Usage: orca_bench [megabytes]   (default 200)
#include "engines/orca/listing.h"
#include "tools/quenda/orca_opt.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The sample with the lines from its first cycle marker to the convergence message repeated.
void write_listing(const fs::path& path, long long bytes) {
  std::ifstream in(SAMPLE, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
  size_t first = 0, hurray = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!first && lines[i].find("GEOMETRY OPTIMIZATION CYCLE   1") != std::string::npos)
      first = i - 1;
    if (lines[i].find("HURRAY") != std::string::npos) hurray = i;
  }
  std::string head, cycles, tail;
  for (size_t i = 0; i < lines.size(); ++i)
    (i < first ? head : i < hurray ? cycles : tail) += lines[i];
  std::ofstream out(path, std::ios::binary);
  long long written = 0;
  out << head;
  written += static_cast<long long>(head.size());
  while (written + static_cast<long long>(cycles.size() + tail.size()) < bytes) {
    out << cycles;
    written += static_cast<long long>(cycles.size());
  }
  out << cycles << tail;
}

}  // namespace

int main(int argc, char** argv) {
  const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  const fs::path folder = fs::temp_directory_path() / "orca_bench";
  fs::create_directories(folder);
  const fs::path listing = folder / "bench.lst";
  write_listing(listing, megabytes * 1000 * 1000);
  std::printf("listing %s: %.1f MB\n", listing.c_str(), fs::file_size(listing) / 1e6);

  auto start = Clock::now();
  long long count = 0;
  {
    std::ifstream in(listing, std::ios::binary);
    for (std::string line; std::getline(in, line);) ++count;
  }
  const double plain = seconds_since(start);
  std::printf("plain line read       %8.3f s  (%lld lines)\n", plain, count);

  start = Clock::now();
  orca::Listing text;
  text.load(listing.string());
  const orca::Lines lines = text.lines();
  const double read = seconds_since(start);
  const orca::Scan scan = orca::scan_listing(lines, 20);
  const double passes12 = seconds_since(start);
  const std::string summary = orca::summary_text(lines, "bench");
  const double update = seconds_since(start);
  std::printf("Update: read          %8.3f s  %5.2f x plain\n", read, read / plain);
  std::printf("Update: passes 1-2    %8.3f s  (converged %d, %zu charge bytes)\n", passes12 - read,
              scan.converged ? 1 : 0, scan.charges_log.size());
  std::printf("Update: pass 3        %8.3f s  (%zu summary bytes)\n", update - passes12,
              summary.size());
  std::printf("Update: all           %8.3f s  %5.2f x plain\n", update, update / plain);

  const fs::path old = fs::current_path();
  fs::current_path(folder);
  std::ostringstream out, err;
  start = Clock::now();
  const int rc = quenda::quenda_main({"bench"}, out, err);
  const double q = seconds_since(start);
  fs::current_path(old);
  std::printf("quenda                %8.3f s  %5.2f x plain  (exit %d%s)\n", q, q / plain, rc,
              err.str().empty() ? "" : (", " + err.str()).c_str());
  fs::remove_all(folder);
  return 0;
}
