#pragma once
// Shared by the watch progress tests: a real preferences file in a temporary folder, a cache
// and a store over it on a FakeClock, reopening the file to see what reached the disk, and the
// log records of the run.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/library/content_progress_store.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::library::test {

struct LoggedLine {
  std::string message;
  std::string context;
};

// Every record logged in the process since the first call (the logger has no removal).
inline std::vector<LoggedLine> loggedLines() {
  static std::mutex mutex;
  static std::vector<LoggedLine>* lines = [] {
    auto* v = new std::vector<LoggedLine>();
    core::Logger::addHandler([v](const core::LogRecord& r) {
      std::lock_guard lock(mutex);
      v->push_back({r.message(), r.context()});
    });
    return v;
  }();
  std::lock_guard lock(mutex);
  return *lines;
}

inline std::size_t countLogged(const std::string& message) {
  std::size_t n = 0;
  for (const auto& line : loggedLines()) n += line.message == message;
  return n;
}

class ProgressTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    loggedLines();
    prefs = wait(core::AppPreferences::open(dir.path() / "preferences.json"));
    cache = makeCache(prefs);
    store = std::make_shared<ContentProgressStore>(*cache);
  }

  // The cache keeps the store it reads alive.
  std::unique_ptr<ContentProgressCache> makeCache(std::shared_ptr<core::AppPreferences> over) {
    return std::make_unique<ContentProgressCache>(
        [over] { return core::Task<core::AppPreferences*>::fromValue(over.get()); }, &clock);
  }

  // What a new start would read from disk.
  std::shared_ptr<core::AppPreferences> reopen() {
    wait(prefs->flush());
    return wait(core::AppPreferences::open(prefs->file()));
  }

  ContentProgressModel record(std::string account, std::string id, ContentType type, std::int64_t position,
                              std::int64_t duration, core::Duration age = {}) {
    ContentProgressModel r;
    r.userId = std::move(account);
    r.contentId = std::move(id);
    r.contentType = type;
    r.positionSeconds = position;
    r.durationSeconds = duration;
    r.lastUpdated = clock.wallNow() - age;
    return r;
  }

  // Writes a record straight under its key, as an earlier run left it.
  void plant(const ContentProgressModel& r) { prefs->setString(progressKey(r.userId, r.contentId), r.toJson()); }

  narvo::test::TempDir dir;
  core::FakeClock clock;
  std::shared_ptr<core::AppPreferences> prefs;
  std::unique_ptr<ContentProgressCache> cache;
  std::shared_ptr<ContentProgressStore> store;
};

inline std::vector<std::string> idsOf(const std::vector<ContentProgressModel>& records) {
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r.contentId);
  return ids;
}

inline std::vector<std::string> idsOf(const std::vector<ContinueWatchingItem>& items) {
  std::vector<std::string> ids;
  for (const auto& i : items) ids.push_back(i.id);
  return ids;
}

}  // namespace narvo::library::test
