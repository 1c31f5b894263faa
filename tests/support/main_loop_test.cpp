/*
 * Checks that the loop driver stops early when a GLib timer meets the condition after 50 ms, and
 * gives up near the time-out when nothing does.
 */
#include "tests/support/main_loop.hpp"

#include <glib.h>
#include <gtest/gtest.h>

using namespace narvo::test;
using namespace std::chrono_literals;

TEST(MainLoop, RunsUntilConditionAndGivesUpAtTheTimeout) {
  bool fired = false;
  g_timeout_add(50, [](gpointer p) -> gboolean { *static_cast<bool*>(p) = true; return G_SOURCE_REMOVE; }, &fired);
  EXPECT_TRUE(runMainLoopUntil([&] { return fired; }, 2s));

  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(runMainLoopUntil([] { return false; }, 100ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}
