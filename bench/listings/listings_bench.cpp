// The listing readers on 100 MB files, each beside `wc -l` of the same file (the floor: one
// pass that only counts lines), from the page cache:
//   quenda as a whole process, with its peak memory (the goal: within 4 times by the median of
//   its runs over that of the floor's, under 64 MB), on a converged listing built from the real
//   ORCA 5 optimisation, each run without the file it writes (and apart, replacing it);
//   the ORCA listing scan of Update and varno, lumbrik's scan of a Firefly listing and the Firefly
//   mode's Update read of it, each in a process of its own (forked), with its peak memory (within
//   4 times, under 64 MB);
//   the MOPAC readers, Update's coordinates and the net charges, each a pass of its own as the
//   mode makes them (in process; within 4 times);
//   Tinker's archive split of 99 frames beside a plain stream copy of the same bytes (within 3).
// Each figure is the best of seven runs (quenda's: the median and the best of eleven), the
// floor's and the reader's taken in turns so that both see the machine alike.
// `listings_bench [megabytes [parts]]`: 100 MB by default; parts names those to run, any of
// orca, firefly, mopac, tinker (all by default).
#include "engines/mopac/listing.h"
#include "engines/orca/listing.h"
#include "engines/tinker/frames.h"
#include "model/model.h"
#include "queues/lumbrik/scan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 1e300;
  long peak_kb = 0;
};

// The best wall time of `runs` runs of a program in `folder`, and its largest peak memory.
Run best_process(const std::vector<std::string>& argv, const fs::path& folder, int runs = 1) {
  Run best;
  for (int r = 0; r < runs; ++r) {
    std::fflush(stdout);  // else the child's stdout would print what is buffered again
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      if (!freopen("/dev/null", "w", stdout)) _exit(127);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s failed\n", argv[0].c_str());
      std::exit(1);
    }
    best.seconds = std::min(best.seconds, s);
    best.peak_kb = std::max(best.peak_kb, use.ru_maxrss);
  }
  return best;
}

// `f` in a forked process of its own: its wall time and peak memory. `f` false is a failure.
Run forked(const std::function<bool()>& f) {
  std::fflush(stdout);
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(f() ? 0 : 1);
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a forked reader failed\n");
    std::exit(1);
  }
  return {std::chrono::duration<double>(Clock::now() - t0).count(), use.ru_maxrss};
}

double best_of(const std::function<void()>& f, int runs = 1) {
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

std::vector<std::string> lines_of(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
  return lines;
}

// An ORCA optimisation with its cycles (first cycle marker up to the convergence message)
// repeated until the listing holds `bytes`, then its tail as a converged optimisation ends (the
// convergence message, the final energy evaluation, the normal termination): quenda reads every
// cycle's coordinates and copies every table, then the final ones. False for a sample without
// both markers.
bool write_orca(const char* sample, const fs::path& path, long long bytes) {
  const std::vector<std::string> lines = lines_of(sample);
  size_t first = 0, hurray = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!first && lines[i].find("GEOMETRY OPTIMIZATION CYCLE   1") != std::string::npos)
      first = i - 1;
    if (lines[i].find("THE OPTIMIZATION HAS CONVERGED") != std::string::npos) hurray = i - 1;
  }
  if (!first || hurray <= first) return false;
  std::string head, cycles, tail;
  for (size_t i = 0; i < lines.size(); ++i)
    (i < first ? head : i < hurray ? cycles : tail) += lines[i];
  std::ofstream out(path, std::ios::binary);
  out << head;
  for (long long n = static_cast<long long>(head.size() + tail.size()); n < bytes;
       n += static_cast<long long>(cycles.size()))
    out << cycles;
  out << tail;
  return static_cast<bool>(out.flush());
}

// The Firefly optimisation with its search steps (" NSERCH=   1" up to the last step before the
// located geometry) repeated until the listing holds `bytes`, CR LF as Firefly writes them.
void write_firefly(const fs::path& path, long long bytes) {
  const std::vector<std::string> lines = lines_of(FIREFLY_SAMPLE);
  size_t first = 0, last = 0;
  for (size_t i = 0; i < lines.size() && !first; ++i)
    if (lines[i].rfind(" NSERCH=   1", 0) == 0) first = i;
  for (size_t i = first; i < lines.size(); ++i) {
    if (lines[i].rfind(" NSERCH=", 0) == 0) last = i;
    if (lines[i].find("EQUILIBRIUM GEOMETRY LOCATED") != std::string::npos) break;
  }
  std::string head, steps, tail;
  for (size_t i = 0; i < lines.size(); ++i) (i < first ? head : i < last ? steps : tail) += lines[i];
  std::ofstream out(path, std::ios::binary);
  out << head;
  for (long long n = static_cast<long long>(head.size() + tail.size()); n < bytes;
       n += static_cast<long long>(steps.size()))
    out << steps;
  out << tail;
}

// The MOPAC sample with its part before the final coordinates repeated to `bytes`.
void write_mopac(const fs::path& path, long long bytes) {
  const std::vector<std::string> lines = lines_of(MOPAC_SAMPLE);
  size_t final_xyz = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("                             CARTESIAN COORDINATES", 0) == 0) final_xyz = i;
  std::string body, tail;
  for (size_t i = 0; i < lines.size(); ++i) (i < final_xyz ? body : tail) += lines[i];
  std::ofstream out(path, std::ios::binary);
  for (long long n = 0; n < bytes; n += static_cast<long long>(body.size())) out << body;
  out << tail;
}

// 99 frames of as many atoms as fill `bytes`, as Tinker appends them.
int write_archive(const fs::path& path, long long bytes) {
  const int atoms = static_cast<int>(bytes / 99 / 80);
  std::ofstream out(path, std::ios::binary);
  char line[128];
  for (int f = 1; f <= 99; ++f) {
    std::snprintf(line, sizeof line, "%6d  frame %d\n", atoms, f);
    out << line;
    for (int a = 1; a <= atoms; ++a) {
      std::snprintf(line, sizeof line, "%6d  C   %12.6f%12.6f%12.6f%6d%6d%6d\n", a, 0.01 * a + f,
                    1.5 * (a % 7), -2.0 * (a % 5), 1, a > 1 ? a - 1 : 2, a + 1);
      out << line;
    }
  }
  return atoms;
}

constexpr int turns = 7;

// The best of `turns` runs of each, taken in turns.
void in_turns(const std::function<void()>& floor, const std::function<void()>& reader) {
  for (int t = 0; t < turns; ++t) {
    floor();
    reader();
  }
}

void row(const char* what, double s, double floor, const char* goal) {
  std::printf("  %-34s %8.3f s   %5.2f x the floor   (goal: %s)\n", what, s, s / floor, goal);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// quenda as a whole process on `lst` beside `wc -l` of it, eleven runs of each in turns: the
// median of each (the goal's figure) and the best, and quenda's peak memory. quenda writes its
// file beside the listing and renames it into place; each run of the goal's figure starts
// without one, as a job's first read does. A run replacing the file of the run before is timed
// apart: ext4 writes the new file's data out at a rename over an existing file, which waits on
// the disk and swings with its load.
void quenda_rows(const std::string& lst, const fs::path& dir) {
  const std::string job = fs::path(lst).stem().string();
  std::vector<double> floor, reader, replacing;
  long peak_kb = 0;
  for (int t = 0; t < 11; ++t) {
    floor.push_back(best_process({"wc", "-l", lst}, dir).seconds);
    fs::remove(dir / (job + ".oro"));
    const Run q = best_process({QUENDA, job}, dir);
    reader.push_back(q.seconds);
    peak_kb = std::max(peak_kb, q.peak_kb);
    replacing.push_back(best_process({QUENDA, job}, dir).seconds);
  }
  const double wc_median = median(floor), wc_best = *std::min_element(floor.begin(), floor.end());
  std::printf("  %-34s %8.3f s   (best %.3f s)\n", "wc -l (floor), median", wc_median, wc_best);
  row("quenda, whole process, median", median(reader), wc_median, "4 x");
  row("quenda, whole process, best", *std::min_element(reader.begin(), reader.end()), wc_best, "-");
  row("quenda replacing its file, median", median(replacing), wc_median, "-");
  std::printf("  %-34s %8.1f MB   (goal: under 64 MB)\n", "quenda peak memory",
              static_cast<double>(peak_kb) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  const long long mb = argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 100;
  const long long bytes = mb * 1000 * 1000;
  const fs::path dir = fs::temp_directory_path() / ("listings_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);

  const std::string parts = argc > 2 ? argv[2] : "orca,firefly,mopac,tinker";
  const auto runs = [&](const std::string& part) {  // a whole name of the list
    return ("," + parts + ",").find("," + part + ",") != std::string::npos;
  };
  const auto keep = [](Run& best, const Run& r) {
    best.seconds = std::min(best.seconds, r.seconds);
    best.peak_kb = std::max(best.peak_kb, r.peak_kb);
  };
  size_t sink = 1;  // the MOPAC part's charges read, when it runs
  int frames = 99;  // the Tinker part's frames split, when it runs

  if (runs("orca")) {
    // quenda: the whole process, from the page cache.
    const std::string lst = (dir / "bench.lst").string();
    if (!write_orca(ORCA_SAMPLE, lst, bytes)) {
      std::fprintf(stderr, "%s: not an ORCA optimisation that converged\n", ORCA_SAMPLE);
      fs::remove_all(dir);
      return 1;
    }
    std::printf("ORCA 5 optimisation listing, %.1f MB\n", static_cast<double>(fs::file_size(lst)) / 1e6);
    quenda_rows(lst, dir);

    // The ORCA scan of Update and varno on the same listing.
    Run wc_scan, orca_scan;
    in_turns([&] { keep(wc_scan, best_process({"wc", "-l", lst}, dir)); },
             [&] {
               keep(orca_scan, forked([&] {
                      orca::Scan s;
                      return orca::scan_listing(lst, 20, s) && !s.charges_log.empty();
                    }));
             });
    std::printf("  %-34s %8.3f s\n", "wc -l (floor)", wc_scan.seconds);
    row("ORCA scan (Update, varno), process", orca_scan.seconds, wc_scan.seconds, "4 x");
    std::printf("  %-34s %8.1f MB   (goal: under 64 MB)\n", "ORCA scan peak memory",
                static_cast<double>(orca_scan.peak_kb) / 1024);
    fs::remove(lst);
  }

  if (runs("firefly")) {
    // lumbrik's scan of a Firefly optimisation.
    write_firefly(dir / "DVB.LST", bytes);
    const std::string flst = (dir / "DVB.LST").string();
    srot.NATOMS = 20;
    for (int i = 1; i <= 20; ++i) srot.LABEL[i] = make_label(i <= 10 ? "C" : "H");
    firefly::ListingInput job;
    job.job = "dvb";
    for (int i = 1; i <= 20; ++i) job.labels.push_back(srot.LABEL[i]);
    Run wc_firefly, lumbrik, firefly_update;
    in_turns([&] { keep(wc_firefly, best_process({"wc", "-l", flst}, dir)); },
             [&] {
               keep(lumbrik, forked([&] {
                      lumbrik::Scan s;
                      return lumbrik::scan_listing(flst, "dvb", s) && s.cut.empty() && s.located;
                    }));
               keep(firefly_update, forked([&] {
                      firefly::ListingRead r;
                      return firefly::read_listing(flst, job, r) && r.complete;
                    }));
             });
    std::printf("Firefly optimisation listing, %.1f MB\n", static_cast<double>(fs::file_size(flst)) / 1e6);
    std::printf("  %-34s %8.3f s\n", "wc -l (floor)", wc_firefly.seconds);
    row("lumbrik's scan, process", lumbrik.seconds, wc_firefly.seconds, "4 x");
    std::printf("  %-34s %8.1f MB   (goal: under 64 MB)\n", "lumbrik's scan peak memory",
                static_cast<double>(lumbrik.peak_kb) / 1024);
    row("Firefly mode's Update, process", firefly_update.seconds, wc_firefly.seconds, "4 x");
    std::printf("  %-34s %8.1f MB   (goal: under the file's size + 16 MB)\n",
                "Firefly mode's Update peak memory", static_cast<double>(firefly_update.peak_kb) / 1024);
    fs::remove(flst);
  }

  if (runs("mopac")) {
    // The MOPAC readers: Update's coordinates, then the net charges, as the mode reads them.
    write_mopac(dir / "BIG.LST", bytes);
    const std::string mlst = (dir / "BIG.LST").string();
    Run wc_mopac;
      sink = 0;
    double update = 1e300, net = 1e300;
    in_turns([&] { keep(wc_mopac, best_process({"wc", "-l", mlst}, dir)); },
             [&] {
               update = std::min(update, best_of([&] {
                                   std::ifstream in(mlst, std::ios::binary);
                                   if (mopac::read_update(in, 1, 20, 1, false).fault) std::abort();
                                 }));
               net = std::min(net, best_of([&] {
                                    std::ifstream in(mlst, std::ios::binary);
                                    sink += mopac::read_net_charges(in, 20).charges.size();
                                  }));
             });
    std::printf("MOPAC listing, %.1f MB\n", static_cast<double>(fs::file_size(mlst)) / 1e6);
    std::printf("  %-34s %8.3f s\n", "wc -l (floor)", wc_mopac.seconds);
    row("Update (final coordinates)", update, wc_mopac.seconds, "4 x");
    row("net charges", net, wc_mopac.seconds, "4 x");
    fs::remove(mlst);
  }

  if (runs("tinker")) {
    // Tinker's archive split beside a plain copy of the same bytes.
    const fs::path arc = dir / "w.arc";
    const int atoms = write_archive(arc, bytes);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    double split = 1e300, copy = 1e300;
    in_turns(
        [&] {
          copy = std::min(copy, best_of([&] {
                            std::ifstream in(arc, std::ios::binary);
                            std::ofstream out(dir / "copy.arc", std::ios::binary | std::ios::trunc);
                            out << in.rdbuf();
                          }));
        },
        [&] {
          tinker::remove_frames("w");
          split = std::min(split, best_of([&] { frames = tinker::split_archive("w", 0, atoms); }));
        });
    fs::current_path(old);
    std::printf("Tinker archive, %d frames of %d atoms, %.1f MB\n", frames, atoms,
                static_cast<double>(fs::file_size(arc)) / 1e6);
    std::printf("  %-34s %8.3f s\n", "plain stream copy (floor)", copy);
    row("archive split", split, copy, "3 x");
  }

  fs::remove_all(dir);
  return sink == 0 || frames != 99;
}
