// The picture queue under a scroll: 300 pictures are asked for (a grid laid out top to bottom),
// then the user scrolls so that only 50 of them stay shown and the other 250 widgets are
// unmapped, which cancels their requests. Served from a loopback image host with a fixed
// latency per picture, through ImageCacheManager with the landed limits (10 at once).
//
// Two runs in one process, each on a fresh cache folder:
//   baseline  nothing is cancelled (what a queue without cancellation does);
//   queue     the 250 hidden widgets cancel their requests at the scroll.
// Reported: time from the scroll until the 50 shown pictures are all served, how many requests
// reached the server, how many of the shown were served after any hidden one started.
// Usage: picture_queue_bench [latency-ms]
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/app/ui_kit/images/image_cache_manager_test_access.hpp"
#include "tests/app/ui_kit/images/image_file_service_test_access.hpp"

using FileServiceAccess = narvo::ui_kit::test::ImageFileServiceTestAccess;
using CacheManagerAccess = narvo::ui_kit::test::ImageCacheManagerTestAccess;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace narvo;

namespace {

constexpr int kPictures = 300;
constexpr int kShownFrom = 100;  // after the scroll, pictures 100..149 are on screen
constexpr int kShown = 50;

bool shown(int i) { return i >= kShownFrom && i < kShownFrom + kShown; }

struct Widget {
  core::CancellationSource cancel;
  bool done = false;
  bool ok = false;
  bool cancelled = false;
  Clock::time_point at;
};

core::Task<void> load(std::shared_ptr<ui_kit::ImageCacheManager> cache, std::string url, Widget* w) {
  try {
    co_await cache->getSingleFile(std::move(url), w->cancel.token());
    w->ok = true;
  } catch (const core::OperationCancelled&) {
    w->cancelled = true;
  } catch (...) {
  }
  w->done = true;
  w->at = Clock::now();
}

struct Figures {
  double shownServedMs = 0;
  std::size_t serverRequests = 0;
  std::size_t hiddenRequests = 0;
  int cancelled = 0;
  int shownOk = 0;
  bool shownFirst = true;  // no hidden picture was sent after the scroll
};

Figures run(bool cancelHidden, std::chrono::milliseconds latency) {
  test::LoopbackServer server;
  std::mutex mutex;
  std::vector<int> order;
  const std::string png = test::solidImage(32, 48, 0x336699ff);
  for (int i = 0; i < kPictures; ++i) {
    server.onHandler("GET", "/p/" + std::to_string(i) + ".png", [&, i](const test::RecordedRequest&) {
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
      }
      test::ScriptedReply reply;
      reply.body = png;
      reply.contentType = "image/png";
      reply.delay = latency;
      return reply;
    });
  }
  test::TempDir dir;
  core::HttpTransport transport{core::HttpTransport::Options{}};
  ui_kit::ImageCacheOptions options;
  options.directory = dir.path() / "images";
  options.downloads.transport = &transport;
  auto cache = std::make_shared<ui_kit::ImageCacheManager>(options);

  std::vector<Widget> widgets(kPictures);
  for (int i = 0; i < kPictures; ++i) {
    core::detach(load(cache, server.url("/p/" + std::to_string(i) + ".png"), &widgets[i]), "bench");
  }
  // The first downloads are under way when the user scrolls.
  test::runMainLoopUntil([&] { return FileServiceAccess::activeDownloads(CacheManagerAccess::fileService(*cache)) > 0; }, std::chrono::seconds(5));
  test::runMainLoopFor(std::chrono::milliseconds(5));
  std::size_t sentBeforeScroll;
  {
    std::lock_guard lock(mutex);
    sentBeforeScroll = order.size();
  }
  const auto scroll = Clock::now();
  if (cancelHidden) {
    for (int i = 0; i < kPictures; ++i)
      if (!shown(i)) widgets[i].cancel.cancel();
  }
  test::runMainLoopUntil(
      [&] { return std::all_of(widgets.begin(), widgets.end(), [](const Widget& w) { return w.done; }); },
      std::chrono::seconds(120));

  Figures f;
  Clock::time_point lastShown = scroll;
  for (int i = 0; i < kPictures; ++i) {
    if (shown(i)) {
      lastShown = std::max(lastShown, widgets[i].at);
      f.shownOk += widgets[i].ok ? 1 : 0;
    }
    f.cancelled += widgets[i].cancelled ? 1 : 0;
  }
  f.shownServedMs = std::chrono::duration<double, std::milli>(lastShown - scroll).count();
  std::lock_guard lock(mutex);
  f.serverRequests = order.size();
  int shownLeft = 0;
  for (int i : order) shownLeft += shown(i) ? 1 : 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (shown(order[k])) {
      --shownLeft;
    } else {
      ++f.hiddenRequests;
      if (k >= sentBeforeScroll && shownLeft > 0) f.shownFirst = false;
    }
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  core::markMainThread();
  const auto latency = std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 40);
  std::printf("%d picture requests, %d stay shown after the scroll, %lld ms per picture, 10 at once\n", kPictures,
              kShown, static_cast<long long>(latency.count()));
  std::printf("%-9s %14s %10s %10s %10s %10s %12s\n", "run", "shown served", "requests", "to hidden", "cancelled",
              "shown ok", "shown first");
  for (bool cancelHidden : {false, true}) {
    Figures f = run(cancelHidden, latency);
    std::printf("%-9s %11.0f ms %10zu %10zu %10d %7d/%d %12s\n", cancelHidden ? "queue" : "baseline", f.shownServedMs,
                f.serverRequests, f.hiddenRequests, f.cancelled, f.shownOk, kShown, f.shownFirst ? "yes" : "no");
  }
  return 0;
}
