// Cost of one mread call through the script backend, against decoding the same events from
// memory without the kit (the reference, measured in the same run).
#include "gui/mread.h"
#include "platform/kit/kit.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int events = 2'000'000;
const char* const lines[] = {"menu 40001", "key 65", "down 1 0.5 0.5", "expose", "menu 41019"};

void BM_Mread(benchmark::State& state) {
  auto script = std::filesystem::temp_directory_path() / "kit_bench_mread.txt";
  {
    std::ofstream out(script);
    for (int i = 0; i < events; ++i) out << lines[i % 5] << '\n';
  }
  static char arg0[] = "kit_bench_mread";
  static char* argv0[] = {arg0, nullptr};
  kit::init_script(1, argv0, script.string(), "");
  float x = 0, y = 0;
  int key, redraw, command, sum = 0;
  for (auto _ : state) {
    mread(key, redraw, x, y, command);
    sum += command;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Mread)->Iterations(events);

// The same five events decoded from memory: what an event getter costs at the least.
void BM_Reference(benchmark::State& state) {
  std::vector<kit::Event> ev = {{kit::Ev::Command, 40001, 0, 0, 0},
                                {kit::Ev::Key, 65, 0, 0, 0},
                                {kit::Ev::MouseDown, 1, 0.5f, 0.5f, 0},
                                {kit::Ev::Expose, 0, 0, 0, 0},
                                {kit::Ev::Command, 41019, 0, 0, 0}};
  size_t i = 0;
  int sum = 0;
  for (auto _ : state) {
    const kit::Event& e = ev[i++ % ev.size()];
    int command = e.kind == kit::Ev::Command ? e.id - 40000 : e.kind == kit::Ev::Key ? 311 : 0;
    benchmark::DoNotOptimize(command);
    sum += command;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Reference)->Iterations(events);

}  // namespace

BENCHMARK_MAIN();
