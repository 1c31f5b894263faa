/*
 * Checks how Logger passes records to its handlers: which levels get through, which fields the
 * shortcuts fill, how a throwing handler is contained, and when a handler added during delivery
 * starts to receive. Each handler here is wrapped in a check of the fixture's shared flag, which
 * TearDown clears, so one left from an earlier test returns before it touches that test's dead
 * locals. SetUp empties the developer log, because two tests read it back and expect an exact
 * content.
 */
#include "app/core/log/logger.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "app/core/errors/exception.hpp"
#include "app/core/log/developer_log.hpp"

namespace narvo::core {
namespace {

// Handlers stay registered for the whole process, so each test's handlers go quiet when the
// test ends.
class LoggerTest : public testing::Test {
 protected:
  void SetUp() override { clearDeveloperLog(); }
  void TearDown() override { *active_ = false; }

  // A handler that records what it receives while the test runs.
  LogHandler recorder(std::vector<LogRecord>& into) {
    // The flag is captured as a shared_ptr, so it can still be read after the fixture is gone. The
    // vector is a plain reference to a local of the test and must not be reached once the flag is
    // false.
    return [active = active_, &into](const LogRecord& record) {
      if (*active) into.push_back(record);
    };
  }
  LogHandler whileActive(std::function<void(const LogRecord&)> fn) {
    return [active = active_, fn = std::move(fn)](const LogRecord& record) {
      if (*active) fn(record);
    };
  }

  std::shared_ptr<std::atomic<bool>> active_ = std::make_shared<std::atomic<bool>>(true);
};

TEST_F(LoggerTest, DropsLevelsBelowInfo) {
  std::vector<LogRecord> seen;
  Logger::addHandler(recorder(seen));
  Logger::log(LogLevel::trace, "t", "C.op");
  Logger::log(LogLevel::debug, "d", "C.op");
  EXPECT_TRUE(seen.empty());
  // Shows that the handler was listening: without this record the empty vector above would also
  // pass if nothing were ever delivered.
  Logger::log(LogLevel::fatal, "f", "C.op");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].level(), LogLevel::fatal);
}

TEST_F(LoggerTest, ShortcutsFillTheirFields) {
  std::vector<LogRecord> seen;
  Logger::addHandler(recorder(seen));
  Logger::info("carregou", "A.load");
  Logger::warning("lento", "A.slow", std::runtime_error("boom"), engine::EncodableMap{{"ms", 900}});
  // current_exception() needs an exception being handled, so this one is really thrown; the
  // warning above passes its error as an object instead.
  try {
    throw Exception("sem rede");
  } catch (...) {
    Logger::error("falhou", "A.fetch", std::current_exception(), "#0 fetch");
  }
  ASSERT_EQ(seen.size(), 3u);

  EXPECT_EQ(seen[0].level(), LogLevel::info);
  EXPECT_EQ(seen[0].message(), "carregou");
  EXPECT_EQ(seen[0].context(), "A.load");
  // What the caller leaves out is absent from the record.
  EXPECT_FALSE(seen[0].extra() || seen[0].error() || seen[0].stackTrace());

  EXPECT_EQ(seen[1].level(), LogLevel::warning);
  EXPECT_EQ(seen[1].error(), "std::runtime_error: boom");
  ASSERT_TRUE(seen[1].extra());
  EXPECT_EQ(seen[1].extra()->intOr("ms", 0), 900);
  EXPECT_FALSE(seen[1].stackTrace());

  EXPECT_EQ(seen[2].level(), LogLevel::error);
  EXPECT_EQ(seen[2].error(), "Exception: sem rede");
  EXPECT_EQ(seen[2].stackTrace(), "#0 fetch");
  EXPECT_FALSE(seen[2].extra());
}

TEST_F(LoggerTest, AThrowingHandlerDoesNotStopDelivery) {
  std::vector<std::string> order;
  Logger::addHandler(whileActive([&](const LogRecord& r) { order.push_back("a:" + r.message()); }));
  // Stands between two recorders, so a delivery that stopped at the exception would lose both "c:"
  // entries.
  Logger::addHandler(whileActive([](const LogRecord&) { throw Exception("handler quebrou"); }));
  Logger::addHandler(whileActive([&](const LogRecord& r) { order.push_back("c:" + r.message()); }));

  EXPECT_NO_THROW(Logger::info("1", "T.t"));
  EXPECT_NO_THROW(Logger::error("2", "T.t"));

  EXPECT_EQ(order, (std::vector<std::string>{"a:1", "c:1", "a:2", "c:2"}));
  auto entries = developerLogEntries();
  // One entry for each of the two records, as the middle handler throws both times.
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.message, "Log handler failed: Exception: handler quebrou");
    EXPECT_EQ(entry.name, "Logger");
    EXPECT_EQ(entry.level, 1000);
  }
}

TEST_F(LoggerTest, AHandlerMayRegisterAnotherDuringDelivery) {
  std::vector<std::string> order;
  bool registered = false;
  Logger::addHandler(whileActive([&](const LogRecord& r) {
    order.push_back("first:" + r.message());
    // Without this flag each record would add one more late handler.
    if (!registered) {
      registered = true;
      Logger::addHandler(whileActive([&](const LogRecord& r2) { order.push_back("late:" + r2.message()); }));
    }
  }));
  Logger::addHandler(whileActive([&](const LogRecord& r) { order.push_back("second:" + r.message()); }));

  Logger::info("1", "T.t");
  Logger::info("2", "T.t");

  // The late handler misses record 1, during whose delivery it was added, and gets record 2 after
  // the two older ones.
  EXPECT_EQ(order, (std::vector<std::string>{"first:1", "second:1", "first:2", "second:2",
                                             "late:2"}));
  EXPECT_TRUE(developerLogEntries().empty());
}

}  // namespace
}  // namespace narvo::core
