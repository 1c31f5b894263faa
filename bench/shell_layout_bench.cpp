// The shell layout's index upkeep over a 250,000-item catalogue (200,000 movies, 25,000 series,
// 25,000 channels from narvo-fake-xtream, loaded through XtreamProvider):
//   - a burst of 10,000 provider notifications after a list changed: how many rebuilds follow;
//   - the longest main-loop stall while that rebuild runs, beside the same probe over a second
//     of doing nothing (the machine's own noise);
//   - a notification that changes nothing: the cost of the layout's listener against an empty
//     listener, both through XtreamProvider.notifyChanged, alternated in the same run.
// Run build/bench/shell_layout_bench [movies series channels].
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/core/async/main_thread.hpp"
#include "app/frame/desktop_layout_state.hpp"
#include "bench/bench_support.hpp"
#include "bench/provider_rig.hpp"
#include "tests/app/frame/desktop_layout_state_test_access.hpp"

using LayoutStateAccess = narvo::frame::test::DesktopLayoutStateTestAccess;

namespace fs = std::filesystem;
using namespace narvo;
using bench::Clock;
using bench::ms;

namespace {

void spin(std::chrono::milliseconds span) {
  for (auto until = Clock::now() + span; Clock::now() < until;) g_main_context_iteration(nullptr, FALSE);
}

template <class Done>
void spinUntil(Done done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

core::Task<catalogue::RowsPtr> rowsOf(core::Task<catalogue::RowsResult> load) {
  catalogue::RowsResult result = co_await std::move(load);
  co_return result.isSuccess() ? result.valueOrThrow() : nullptr;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Nanoseconds per notification, over n notifications.
double perNotification(catalogue::XtreamProvider& provider, int n) {
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) provider.notifyChanged();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  core::markMainThread();
  std::string movies = argc > 1 ? argv[1] : "200000";
  std::string series = argc > 2 ? argv[2] : "25000";
  std::string channels = argc > 3 ? argv[3] : "25000";
  bench::FakeServerChild server(NARVO_FAKE_XTREAM, bench::fakeServerArgs(movies, series, channels, {"user:pass"}, {"--vod-categories", "60"}));
  bench::ProviderRig rig("narvo-layout-bench");
  rig.createProvider({catalogue::XtreamAccount({.id = "acc0", .url = server.baseUrl, .username = "user", .password = "pass"})});
  auto& provider = rig.provider;
  provider->setActiveAccount("acc0");
  auto m = provider->loadMovies();
  auto s = provider->loadSeries();
  auto l = provider->loadLiveChannels();
  if (!bench::runUntilDone(rowsOf(m)) || !bench::runUntilDone(rowsOf(s)) || !bench::runUntilDone(rowsOf(l))) {
    std::fprintf(stderr, "a load failed\n");
    return 3;
  }
  spinUntil([&] { return provider->inFlightCount() == 0; });
  spin(std::chrono::milliseconds(300));
  const std::size_t total = provider->movieItems()->size() + provider->seriesItems()->size() + provider->liveItems()->size();

  bench::TimerProbe idle;
  idle.start();
  spin(std::chrono::seconds(1));
  idle.stop();

  auto layout = std::make_unique<frame::DesktopLayoutState>(frame::LayoutDependencies{.provider = provider});
  spinUntil([&] { return layout->indice()->movies().size() == provider->movieItems()->size(); });
  spin(std::chrono::milliseconds(200));

  // The channels list goes (the count changes), then 10,000 notifications in one burst.
  provider->removeMemoryKeysWhere([](const std::string& k) { return k.rfind("live_", 0) == 0; });
  const int before = LayoutStateAccess::rebuilds(*layout);
  bench::TimerProbe probe;
  probe.start();
  auto burst = Clock::now();
  for (int i = 0; i < 10000; ++i) provider->notifyChanged();
  const double burstMs = ms(Clock::now() - burst);
  const std::uint64_t revision = layout->indice()->revision();
  spinUntil([&] { return layout->indice()->revision() > revision && layout->indice()->channels().empty(); });
  spin(std::chrono::milliseconds(1500));
  probe.stop();
  const int rebuilds = LayoutStateAccess::rebuilds(*layout) - before;

  // A notification that changes nothing: the layout's listener against an empty one.
  const int n = 200000;
  std::vector<double> withLayout, withEmpty;
  std::unique_ptr<frame::DesktopLayoutState> kept = std::move(layout);
  int calls = 0;
  auto emptyId = provider->addListener([&calls] { ++calls; });
  provider->removeListener(emptyId);
  for (int round = 0; round < 5; ++round) {
    withLayout.push_back(perNotification(*provider, n));
    kept.reset();
    emptyId = provider->addListener([&calls] { ++calls; });
    withEmpty.push_back(perNotification(*provider, n));
    provider->removeListener(emptyId);
    kept = std::make_unique<frame::DesktopLayoutState>(frame::LayoutDependencies{.provider = provider});
    spinUntil([&] { return kept->indice()->built(); });
  }
  const double layoutNs = median(withLayout), emptyNs = median(withEmpty);

  std::printf("catalogue items: %zu\n", total);
  std::printf("burst of 10,000 notifications: %.1f ms, rebuilds after it: %d (target 1)\n", burstMs, rebuilds);
  std::printf("longest main-loop stall: during the rebuild %.1f ms, idle second %.1f ms (target <= 16 ms)\n",
              ms(probe.longest), ms(idle.longest));
  std::printf("notification that changes nothing: layout listener %.0f ns, empty listener %.0f ns: %.2fx (target <= 2x)\n",
              layoutNs, emptyNs, layoutNs / emptyNs);
  kept.reset();
  provider->dispose();
  spin(std::chrono::milliseconds(200));
  fs::remove_all(rig.folder);
  return 0;
}
