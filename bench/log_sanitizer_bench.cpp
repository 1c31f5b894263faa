// Throughput of sanitizeForLog on 1 MiB lines: a realistic log line full of credentials and the
// inputs that would make a backtracking pattern quadratic. Second argument 1: interpreter only.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/core/log/log_sanitizer.hpp"

namespace {

constexpr std::size_t kMiB = 1 << 20;

// Appends whole pieces until the text reaches 1 MiB, so a token is never cut: "user=" ends at
// 1,048,580 bytes. The reserve covers that overshoot. An empty piece would loop forever.
std::string repeat(std::string_view piece) {
  std::string out;
  out.reserve(kMiB + piece.size());
  while (out.size() < kMiB) out += piece;
  return out;
}

struct Input {
  const char* name;
  std::string text;
};

// Built once on first use, which also makes it usable while benchmarks are being registered. The
// position in the list is the benchmark's first argument.
const std::vector<Input>& inputs() {
  static const std::vector<Input> all = {
      {"normal", repeat("GET http://srv.tv:8080/live/joao/s3nha/123.ts user=joao "
                        "{\"password\":\"s3nha\"} ?token=abc Authorization: Bearer x "
                        "texto comum de log, sem segredos; ")},
      {"slashes", std::string(kMiB, '/')},
      {"a:", repeat("a:")},
      {"user=", repeat("user=")},
      {"letters", std::string(kMiB, 'a')},
      {"a://", repeat("a://")},
      {"quotes", std::string(kMiB, '"')},
      {"json-key", repeat("\"password\":")},
  };
  return all;
}

// The matcher option is global state, so it is set before the timed loop and restored to defaults
// after it.
void BM_SanitizeForLog(benchmark::State& state) {
  const Input& input = inputs()[static_cast<std::size_t>(state.range(0))];
  narvo::core::setSanitizerOptionsForTesting({.interpreterOnly = state.range(1) != 0});
  for (auto _ : state) benchmark::DoNotOptimize(narvo::core::sanitizeForLog(input.text));
  narvo::core::setSanitizerOptionsForTesting({});
  state.SetLabel(std::string(input.name) + (state.range(1) ? " interpreter" : " jit"));
  // Uses the text's real size, as repeated inputs can run slightly past 1 MiB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.text.size()));
}

// Registers all 8 inputs with matcher 0, then again with 1: 16 runs.
void allInputs(benchmark::internal::Benchmark* b) {
  for (int matcher : {0, 1}) {
    for (int i = 0; i < static_cast<int>(inputs().size()); ++i) b->Args({i, matcher});
  }
}

BENCHMARK(BM_SanitizeForLog)->Apply(allInputs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
