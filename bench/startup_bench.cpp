// Start-up to the first window: the player (build/bundle/narvo) from launch to its window
// mapped and to the sign-in screen painted, cold (an empty data folder) and warm (the folder the
// cold start left), against a one-label gtkmm window (startup_baseline) launched the same way.
// Both print their milestones with the monotonic clock (NARVO_STARTUP_TRACE); the runs are
// interleaved and the medians compared. No backend: its address refuses connections.
// Run: tests/support/isolated-session.sh --keyring build/bench/startup_bench [rounds]
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

long long monotonicMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The milestone's time in the child's output, or nullopt.
std::optional<long long> milestone(const std::string& out, const std::string& name) {
  const std::string tag = "narvo-startup: " + name + " ";
  const auto at = out.find(tag);
  if (at == std::string::npos) return std::nullopt;
  return std::atoll(out.c_str() + at + tag.size());
}

struct Run {
  double mappedMs = -1;
  double paintedMs = -1;
  std::vector<std::pair<std::string, double>> milestones;  // all of them, in order
};

// Every milestone line of the output, as times from the launch.
std::vector<std::pair<std::string, double>> allMilestones(const std::string& out, long long start) {
  std::vector<std::pair<std::string, double>> found;
  const std::string tag = "narvo-startup: ";
  for (auto at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
    const auto nameEnd = out.find(' ', at + tag.size());
    if (nameEnd == std::string::npos) break;
    found.emplace_back(out.substr(at + tag.size(), nameEnd - at - tag.size()),
                       static_cast<double>(std::atoll(out.c_str() + nameEnd + 1) - start) / 1000.0);
  }
  return found;
}

// Launches the program, waits for both milestones (30 s at most), then ends it and waits for it
// to go, so the next launch finds the bus name free.
Run launch(const std::string& program, const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all = env;
  all["NARVO_STARTUP_TRACE"] = "1";
  const long long start = monotonicMicros();
  narvo::test::ChildProcess child({program}, all);
  Run run;
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end && child.running()) {
    const std::string out = child.stderrText();
    auto mapped = milestone(out, "window-mapped"), painted = milestone(out, "sign-in-painted");
    if (mapped && painted) {
      run.mappedMs = static_cast<double>(*mapped - start) / 1000.0;
      run.paintedMs = static_cast<double>(*painted - start) / 1000.0;
      run.milestones = allMilestones(out, start);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  if (run.paintedMs < 0) std::fprintf(stderr, "%s gave no milestones; its output:\n%s\n", program.c_str(), child.stderrText().c_str());
  child.terminate();
  if (!child.waitFor(10s)) {
    ::kill(child.pid(), SIGKILL);
    child.waitFor(5s);
  }
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Series {
  std::vector<double> mapped, painted;
  std::vector<std::string> order;  // milestone names as the first run printed them
  std::map<std::string, std::vector<double>> milestones;
  void add(const Run& r) {
    if (r.paintedMs < 0) return;
    mapped.push_back(r.mappedMs);
    painted.push_back(r.paintedMs);
    for (const auto& [name, at] : r.milestones) {
      if (!milestones.count(name)) order.push_back(name);
      milestones[name].push_back(at);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "no DISPLAY: run through tests/support/isolated-session.sh --keyring\n");
    return 2;
  }
  const std::string player = NARVO_PLAYER_PROGRAM, baseline = NARVO_STARTUP_BASELINE;
  // One launch of each first: the libraries and fonts in the page cache for all that follow.
  narvo::test::TempDir warmup;
  auto folders = [](const fs::path& root) {
    fs::create_directories(root / "share");
    fs::create_directories(root / "config");
    fs::create_directories(root / "cache");
    return std::map<std::string, std::string>{{"XDG_DATA_HOME", (root / "share").string()},
                                              {"XDG_CONFIG_HOME", (root / "config").string()},
                                              {"XDG_CACHE_HOME", (root / "cache").string()},
                                              {"NARVO_BACKEND_URL", "http://127.0.0.1:9"}};
  };
  launch(baseline, folders(warmup.path() / "b"));
  launch(player, folders(warmup.path() / "p"));

  Series label, cold, warm;
  for (int round = 0; round < rounds; ++round) {
    narvo::test::TempDir data;
    const auto env = folders(data.path());
    label.add(launch(baseline, env));
    const Run c = launch(player, env);
    cold.add(c);
    const Run w = launch(player, env);
    warm.add(w);
    std::printf("round %d: label %.0f/%.0f ms, cold %.0f/%.0f ms, warm %.0f/%.0f ms (mapped/painted)\n", round + 1,
                label.mapped.empty() ? -1 : label.mapped.back(), label.painted.empty() ? -1 : label.painted.back(),
                c.mappedMs, c.paintedMs, w.mappedMs, w.paintedMs);
    std::fflush(stdout);
  }
  if (label.painted.empty() || cold.painted.empty() || warm.painted.empty()) {
    std::printf("goal start-up measured: missed\n");
    return 1;
  }
  // A launch that showed nothing is left out of its medians; say so rather than hide it.
  for (const auto& [name, s] :
       {std::pair<const char*, const Series&>{"one-label", label}, {"cold", cold}, {"warm", warm}})
    if (s.painted.size() < static_cast<std::size_t>(rounds))
      std::printf("%s: %zu of %d launches measured\n", name, s.painted.size(), rounds);
  const double labelMapped = median(label.mapped), labelPainted = median(label.painted);
  std::printf("\nmedians over %d interleaved rounds          window mapped   first paint\n", rounds);
  std::printf("one-label gtkmm window (anchor)             %8.0f ms   %8.0f ms\n", labelMapped, labelPainted);
  bool ok = true;
  for (const auto& [name, s] : {std::pair<const char*, const Series&>{"cold", cold}, {"warm", warm}}) {
    const double mapped = median(s.mapped), painted = median(s.painted);
    std::printf("player, %s (sign-in painted)              %8.0f ms   %8.0f ms   = %.2fx / %.2fx the anchor\n", name,
                mapped, painted, mapped / labelMapped, painted / labelPainted);
  }
  // Where the time goes: the median of each milestone the player printed on its way.
  std::printf("\nplayer's milestones, medians (cold / warm):\n");
  for (const auto& name : cold.order)
    std::printf("  %-26s %7.0f / %7.0f ms\n", name.c_str(), median(cold.milestones[name]), median(warm.milestones[name]));
  std::printf("\n");
  for (const auto& [name, s] : {std::pair<const char*, const Series&>{"cold", cold}, {"warm", warm}}) {
    const double mappedRatio = median(s.mapped) / labelMapped, paintedRatio = median(s.painted) / labelPainted;
    std::printf("goal %s window mapped <= 3x the one-label window (%.2fx): %s\n", name, mappedRatio,
                mappedRatio <= 3 ? "met" : "missed");
    std::printf("goal %s sign-in painted <= 3x the one-label window (%.2fx): %s\n", name, paintedRatio,
                paintedRatio <= 3 ? "met" : "missed");
    ok = ok && mappedRatio <= 3 && paintedRatio <= 3;
  }
  return ok ? 0 : 1;
}
