/*
 * Pins down small start-up decisions: which command-line arguments ask for a minimized start, what
 * the distribution channel tag holds, and what the two error hooks do with a failure. The hooks
 * return little themselves, so their effects are watched from outside, through a replaced debug
 * print target and an added log handler. Print target, log handlers and channel tag belong to the
 * whole process, so a test that touches them affects those run after it.
 */
#include "app/core/startup/startup.hpp"

#include <gtest/gtest.h>

#include "app/core/log/debug_print.hpp"
#include "app/core/log/logger.hpp"

using namespace narvo::core;

TEST(Startup, MinimizadoMustMatchExactly) {
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{}, false},
      {{"--minimizado"}, true},
      {{"--other", "--minimizado"}, true},
      {{"--minimizadoX"}, false},
      {{"--minimizado=1"}, false},
      {{"-minimizado"}, false},
      {{" --minimizado"}, false},
  };
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(args.empty() ? "(none)" : args.front());
    EXPECT_EQ(startMinimized(args), expected);
  }
}

TEST(Startup, ChannelTagIsUnsetUntilStartUpSetsIt) {
  // Needs a process in which nothing has set the tag yet, because the tag outlives this test.
  EXPECT_FALSE(distributionChannelTag());
  setDistributionChannelTag(kCanalLinux);
  EXPECT_EQ(distributionChannelTag(), std::optional<std::string>("narvo-canal-linux"));
}

TEST(Startup, FrameworkErrorsAboutDeactivatedWidgetsAreDropped) {
  std::vector<std::string> printed;
  auto previous = debugPrintTarget();
  setDebugPrintTarget([&](std::optional<std::string_view> m, std::optional<int>) {
    if (m) printed.emplace_back(*m);
  });
  onFrameworkError({"Looking up a deactivated widget's ancestor is unsafe", "widgets"});
  onFrameworkError({"'_elements.contains(element)': is not true", "widgets"});
  EXPECT_TRUE(printed.empty());
  onFrameworkError({"std::runtime_error: boom", "a UI signal handler"});
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_NE(printed[0].find("boom"), std::string::npos);
  // The installed lambda refers to the local vector, so it must be replaced before that vector
  // goes away.
  setDebugPrintTarget(previous);
}

TEST(Startup, UncaughtAsyncErrorsAreHandledAndLoggedAsWarnings) {
  // The handler stays registered after the test ends, so its records must be static, and the flag
  // keeps a repeated run from recording each entry twice.
  static std::vector<LogRecord> records;
  static bool added = false;
  if (!added) {
    Logger::addHandler([](const LogRecord& r) { records.push_back(r); });
    added = true;
  }
  records.clear();
  EXPECT_TRUE(onUncaughtPlatformError(std::make_exception_ptr(std::runtime_error("lost")), "unobserved task"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level(), LogLevel::warning);
  EXPECT_EQ(records[0].context(), "onUncaughtPlatformError");
}
