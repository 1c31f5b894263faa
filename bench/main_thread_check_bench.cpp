// What the main-thread check costs next to the work it guards: a call of assertMainThread
// against an empty iteration and against posting one callback to the main loop and running it.
#include <benchmark/benchmark.h>

#include "app/core/async/main_thread.hpp"

namespace {

using narvo::core::assertMainThread;

void BM_EmptyIteration(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(++n);
}
BENCHMARK(BM_EmptyIteration);

void BM_AssertMainThread(benchmark::State& state) {
  for (auto _ : state) assertMainThread();
}
BENCHMARK(BM_AssertMainThread);

void BM_PostAndRunOnMainLoop(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    narvo::core::postToMainLoop([&n] { ++n; });
    narvo::core::detail::drainPostedWork();
  }
  benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_PostAndRunOnMainLoop);

}  // namespace

int main(int argc, char** argv) {
  narvo::core::markMainThread();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
