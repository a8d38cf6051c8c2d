// Writes the atom lines of a 2500-atom structure file, as the modeller does after every edit,
// through textio and through plain snprintf, and prints the ratio of the two times.
#include "platform/textio/textio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int atoms = 2500;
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
    std::snprintf(a.label, sizeof a.label, "C%d", i % 999 + 1);
    a.x = float(i) * 0.731f - 900.0f;
    a.y = float(i % 97) * -1.25f;
    a.z = 1.0f / float(i + 1);
    a.type = i % 200;
    for (int k = 0; k < 8; ++k) a.nb[k] = k < 4 ? (i + k * 7) % atoms + 1 : 0;
  }
  return v;
}

void BM_textio_format(benchmark::State& state) {
  auto v = make_atoms();
  textio::Format f(atom_format);
  std::string file;
  for (auto _ : state) {
    file.clear();
    for (int i = 0; i < atoms; ++i) {
      const Atom& a = v[size_t(i)];
      f.append(file, {i + 1, std::string_view(a.label), a.x, a.y, a.z, a.type, a.nb[0], a.nb[1],
                      a.nb[2], a.nb[3], a.nb[4], a.nb[5], a.nb[6], a.nb[7]});
      file += '\n';
    }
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

// Keeps each run's time per iteration so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) ns_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ref = ns_.find("BM_snprintf");
    if (ref == ns_.end() || ref->second <= 0) return;
    for (const auto& [name, t] : ns_)
      if (name != ref->first) std::printf("%-22s %.2f x snprintf\n", name.c_str(), t / ref->second);
  }

private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
