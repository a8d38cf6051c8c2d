// Writes the atom lines of a 2500-atom structure file and reads them back, as the modeller does
// after every edit, through textio and through plain snprintf and sscanf; prints the ratios.
#include "platform/textio/textio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int atoms = 2500;
// One line takes 14 values and 6 + 2 + 4 + 11 + 24 + 54 = 101 columns; the nine I6 fields are the
// type and the eight neighbours. The snprintf format string below repeats these widths by hand, so
// the two must change together.
constexpr const char* atom_format = "(I6,2X,A4,F11.6,2F12.6,9I6)";

struct Atom {
  char label[5];
  float x, y, z;
  int type;
  int nb[8];
};

std::vector<Atom> make_atoms() {
  std::vector<Atom> v(atoms);
  for (int i = 0; i < atoms; ++i) {
    Atom& a = v[size_t(i)];
    // The number stays within 1 to 999, so the longest label, "C999", fills the four characters
    // before the terminating null.
    std::snprintf(a.label, sizeof a.label, "C%d", i % 999 + 1);
    a.x = float(i) * 0.731f - 900.0f;
    a.y = float(i % 97) * -1.25f;
    a.z = 1.0f / float(i + 1);
    a.type = i % 200;
    // Four neighbours and four zeros. The remainder wraps past the last atom, keeping numbers
    // within 1 to 2500: for i = 2499 and k = 3, 2520 % 2500 + 1 = 21.
    for (int k = 0; k < 8; ++k) a.nb[k] = k < 4 ? (i + k * 7) % atoms + 1 : 0;
  }
  return v;
}

void BM_textio_format(benchmark::State& state) {
  auto v = make_atoms();
  // Built once before the timed loop, so only the use of the format is measured, not its
  // construction; BM_textio_fmt_cached passes the format text anew for every line instead.
  textio::Format f(atom_format);
  std::string file;
  for (auto _ : state) {
    // Clearing in practice keeps the string's capacity, so after the first iteration the time is
    // formatting rather than growing the buffer.
    file.clear();
    for (int i = 0; i < atoms; ++i) {
      const Atom& a = v[size_t(i)];
      f.append(file, {i + 1, std::string_view(a.label), a.x, a.y, a.z, a.type, a.nb[0], a.nb[1],
                      a.nb[2], a.nb[3], a.nb[4], a.nb[5], a.nb[6], a.nb[7]});
      file += '\n';
    }
    // Makes the text count as used, so the compiler can't drop the work that built it.
    benchmark::DoNotOptimize(file.data());
  }
}
BENCHMARK(BM_textio_format);

void BM_textio_fmt_cached(benchmark::State& state) {
  auto v = make_atoms();
  std::string file;
  for (auto _ : state) {
    file.clear();
    for (int i = 0; i < atoms; ++i) {
      const Atom& a = v[size_t(i)];
      // Besides taking the format text on each call, this returns a string for every line that is
      // then copied onto the file, where append above writes to the file directly.
      file += textio::fmt(atom_format,
                          {i + 1, std::string_view(a.label), a.x, a.y, a.z, a.type, a.nb[0],
                           a.nb[1], a.nb[2], a.nb[3], a.nb[4], a.nb[5], a.nb[6], a.nb[7]});
      file += '\n';
    }
    benchmark::DoNotOptimize(file.data());
  }
}
BENCHMARK(BM_textio_fmt_cached);

void BM_snprintf(benchmark::State& state) {
  auto v = make_atoms();
  std::string file;
  char line[160];
  for (auto _ : state) {
    file.clear();
    for (int i = 0; i < atoms; ++i) {
      const Atom& a = v[size_t(i)];
      // The return value is the line's length, which spares the append a strlen. A line is 101
      // columns and a newline, well inside the 160-byte buffer; a format that outgrew it would
      // make n larger than what the buffer holds.
      int n = std::snprintf(line, sizeof line,
                            "%6d  %4.4s%11.6f%12.6f%12.6f%6d%6d%6d%6d%6d%6d%6d%6d%6d\n", i + 1,
                            a.label, double(a.x), double(a.y), double(a.z), a.type, a.nb[0],
                            a.nb[1], a.nb[2], a.nb[3], a.nb[4], a.nb[5], a.nb[6], a.nb[7]);
      file.append(line, size_t(n));
    }
    benchmark::DoNotOptimize(file.data());
  }
}
BENCHMARK(BM_snprintf);

// The common input of the three read benchmarks, which call it before their timed loops, so
// writing the text is not part of any read time.
std::string atom_file() {
  auto v = make_atoms();
  textio::Format f(atom_format);
  std::string file;
  for (int i = 0; i < atoms; ++i) {
    const Atom& a = v[size_t(i)];
    f.append(file, {i + 1, std::string_view(a.label), a.x, a.y, a.z, a.type, a.nb[0], a.nb[1],
                    a.nb[2], a.nb[3], a.nb[4], a.nb[5], a.nb[6], a.nb[7]});
    file += '\n';
  }
  return file;
}

// Reading the same file back list-directed, as the structure-file reader does.
void BM_textio_list_read(benchmark::State& state) {
  std::string file = atom_file();
  for (auto _ : state) {
    // The stream copies the whole text in every iteration. All three readers pay for this, so
    // their ratios compare like with like.
    std::istringstream in(file);
    textio::Reader r(in);
    Atom a{};
    int n = 0;
    std::string label;
    // Counts atoms instead of looking for the end of the text, so it relies on atom_file writing
    // exactly this many records.
    for (int i = 0; i < atoms; ++i) {
      r.list({&n, &label, &a.x, &a.y, &a.z, &a.type, &a.nb[0], &a.nb[1], &a.nb[2], &a.nb[3],
              &a.nb[4], &a.nb[5], &a.nb[6], &a.nb[7]});
    }
    // Every record overwrites the same atom, so only the last values remain; marking them as used
    // keeps the reads from being optimized away.
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_textio_list_read);

// Reading the lines back by columns, as the job structure file's reader does.
void BM_textio_read_fmt(benchmark::State& state) {
  std::string file = atom_file();
  for (auto _ : state) {
    std::istringstream in(file);
    textio::Reader r(in);
    Atom a{};
    int n = 0;
    std::string label, line;
    // Stops at the first result other than Ok. Fetching the line is timed together with parsing
    // it, as std::getline is in the sscanf version.
    while (r.line(line) == textio::Rd::Ok) {
      textio::read_fmt(line, atom_format,
                       {&n, &label, &a.x, &a.y, &a.z, &a.type, &a.nb[0], &a.nb[1], &a.nb[2],
                        &a.nb[3], &a.nb[4], &a.nb[5], &a.nb[6], &a.nb[7]});
    }
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_textio_read_fmt);

void BM_sscanf_read(benchmark::State& state) {
  std::string file = atom_file();
  for (auto _ : state) {
    std::istringstream in(file);
    std::string line;
    Atom a{};
    int n = 0;
    // Room for the seven characters that %7s may store and the null after them.
    char label[8];
    while (std::getline(in, line)) {
      std::sscanf(line.c_str(), "%d %7s %f %f %f %d %d %d %d %d %d %d %d %d", &n, label, &a.x, &a.y,
                  &a.z, &a.type, &a.nb[0], &a.nb[1], &a.nb[2], &a.nb[3], &a.nb[4], &a.nb[5],
                  &a.nb[6], &a.nb[7]);
    }
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_sscanf_read);

// Keeps each run's time per iteration so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The base class still prints the usual table; this override only adds the bookkeeping.
    ConsoleReporter::ReportRuns(runs);
    // A later run under the same name replaces the earlier one. The times compare directly because
    // no benchmark here sets its own time unit.
    for (const auto& r : runs) ns_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Left until the end because a ratio needs both times, and a benchmark may be reported before
    // its reference: BM_textio_format runs ahead of BM_snprintf.
    ratio("BM_textio_format", "BM_snprintf");
    ratio("BM_textio_fmt_cached", "BM_snprintf");
    ratio("BM_textio_list_read", "BM_sscanf_read");
    ratio("BM_textio_read_fmt", "BM_sscanf_read");
  }

private:
  void ratio(const std::string& name, const std::string& ref) {
    auto a = ns_.find(name), b = ns_.find(ref);
    // A name is missing when a command-line filter left that benchmark out; its ratio is then
    // skipped silently. The last test avoids dividing by zero.
    if (a == ns_.end() || b == ns_.end() || b->second <= 0) return;
    // Above 1 means slower than the reference: 3 ms against 2 ms prints 1.50.
    std::printf("%-22s %.2f x %s\n", name.c_str(), a->second / b->second, ref.c_str());
  }
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the run, since it reads the library's flags, such as the filter, from the
  // command line.
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  // Passing the reporter puts it in place of the default console one, which is why it derives from
  // ConsoleReporter.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
