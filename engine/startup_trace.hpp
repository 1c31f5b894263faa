#pragma once
// Start-up milestones for the start-up benchmark: with NARVO_STARTUP_TRACE set, the first time
// each milestone is reached a line "narvo-startup: <name> <monotonic µs>" goes to stderr. The
// clock is CLOCK_MONOTONIC, the one the launching process reads, so it can subtract its own
// launch time. Costs one flag test when unset.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace narvo::engine {

inline bool startupTraceOn() {
  static const bool on = std::getenv("NARVO_STARTUP_TRACE") != nullptr;
  return on;
}

inline long long monotonicMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// name must outlive the process (a string literal). Main thread.
inline void markStartup(const char* name) {
  if (!startupTraceOn()) return;
  static const char* seen[32];  // names already printed
  static int count = 0;
  for (int i = 0; i < count; ++i)
    if (std::strcmp(seen[i], name) == 0) return;
  if (count < 32) seen[count++] = name;
  std::fprintf(stderr, "narvo-startup: %s %lld\n", name, monotonicMicros());
  std::fflush(stderr);
}

}  // namespace narvo::engine
