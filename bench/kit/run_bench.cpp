// Cost of starting a short program and waiting for it through the kit (script backend), against
// host::run alone and against a bare posix_spawn and waitpid (the reference, in the same run).
#include "platform/host/host.h"
#include "platform/kit/kit.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

void BM_KitRunTrue(benchmark::State& state) {
  static char arg0[] = "kit_bench_run";
  static char* argv0[] = {arg0, nullptr};
  kit::init_script(1, argv0, "", "");
  for (auto _ : state) benchmark::DoNotOptimize(kit::the().run({"/bin/true"}).exit_code);
}
BENCHMARK(BM_KitRunTrue)->Unit(benchmark::kMillisecond);

void BM_HostRunTrue(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(host::run({"/bin/true"}).exit_code);
}
BENCHMARK(BM_HostRunTrue)->Unit(benchmark::kMillisecond);

void BM_Reference(benchmark::State& state) {
  char prog[] = "/bin/true";
  char* args[] = {prog, nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    int status = 0;
    if (posix_spawn(&pid, prog, nullptr, nullptr, args, environ) == 0) waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
