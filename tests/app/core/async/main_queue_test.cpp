#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/yield_to_loop.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::core {
namespace {

using test::AsyncTest;
using namespace std::chrono_literals;

// GDK's redraw priority; layout runs just above it.
constexpr int kRedrawPriority = G_PRIORITY_HIGH_IDLE + 20;

void spin(std::chrono::microseconds d) {
  const auto until = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// A one-shot source at redraw priority that records how far the work had got when it ran.
struct FakeRedraw {
  int seenAt = -1;
  std::function<int()> progress;

  void arm() {
    auto run = [](gpointer self) -> gboolean {
      auto* redraw = static_cast<FakeRedraw*>(self);
      redraw->seenAt = redraw->progress();
      return G_SOURCE_REMOVE;
    };
    g_idle_add_full(kRedrawPriority, run, this, nullptr);
  }
};

Task<void> chainOfContinuations(int links, std::shared_ptr<std::vector<int>> order) {
  for (int i = 0; i < links; ++i) {
    co_await Task<void>::fromValue();  // every await resumes through the queue
    spin(1ms);
    order->push_back(i);
  }
}

TEST_F(AsyncTest, LongRunsOfPostedWorkLetRedrawInWithinAboutEightMilliseconds) {
  constexpr int kLinks = 60;  // ~60 ms of work at 1 ms an item
  for (bool chain : {false, true}) {
    SCOPED_TRACE(chain ? "a chain of continuations" : "callbacks posted at once");
    auto order = std::make_shared<std::vector<int>>();
    FakeRedraw redraw;
    redraw.progress = [order] { return static_cast<int>(order->size()); };
    if (chain) {
      detach(chainOfContinuations(kLinks, order), "chain");
    } else {
      for (int i = 0; i < kLinks; ++i) {
        postToMainLoop([order, i] {
          spin(1ms);
          order->push_back(i);
        });
      }
    }
    redraw.arm();
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return order->size() == kLinks && redraw.seenAt >= 0; }, 10s));
    // The budget is 8 ms; scheduling noise on a busy machine may add a few items.
    EXPECT_LT(redraw.seenAt, 20);
    std::vector<int> expected(kLinks);
    for (int i = 0; i < kLinks; ++i) expected[i] = i;
    EXPECT_EQ(*order, expected);  // yielding keeps the order
  }
}

Task<void> loopThatYields(int rounds, std::shared_ptr<std::vector<bool>> redrawBefore) {
  for (int i = 0; i < rounds; ++i) {
    FakeRedraw redraw;
    redraw.progress = [] { return 0; };
    redraw.arm();
    co_await yieldToLoop();
    redrawBefore->push_back(redraw.seenAt >= 0);
  }
}

Task<void> loopThatAwaitsPlainly(std::shared_ptr<std::vector<bool>> redrawBefore) {
  FakeRedraw redraw;
  redraw.progress = [] { return 0; };
  redraw.arm();
  co_await Task<void>::fromValue();
  redrawBefore->push_back(redraw.seenAt >= 0);
  // Let the pending redraw run before the frame (and `redraw`) goes.
  co_await yieldToLoop();
}

TEST_F(AsyncTest, YieldToLoopResumesOnlyAfterPendingRedrawRan) {
  auto yielded = std::make_shared<std::vector<bool>>();
  wait(loopThatYields(5, yielded));
  EXPECT_EQ(*yielded, std::vector<bool>(5, true));

  // The baseline: a plain await comes back through the queue, ahead of the redraw.
  auto plain = std::make_shared<std::vector<bool>>();
  wait(loopThatAwaitsPlainly(plain));
  EXPECT_EQ(*plain, std::vector<bool>{false});
}

}  // namespace
}  // namespace narvo::core
