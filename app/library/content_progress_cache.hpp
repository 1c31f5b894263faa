#pragma once
// Watch progress on this computer, per server account, in the preferences store: the progress
// records, the recent order of movies and episodes, the weekly age clean-up, and the last server
// account used (read by the start-up and by the download queue).
//
// Keys: "progress_" + account + "_" + content id (a record's JSON text), "rworder_" + account (a
// JSON array of ids, most recent first, at most 200), "progress_cleanup_ts" (milliseconds since
// the epoch), "session_last_account_id" and "session_last_timestamp" (local ISO-8601 text).
//
// Threads: main thread only. Lifetime: instance() lives for the run; others outlive their calls.
// Nothing here throws to the caller: failures are logged or answered as false / empty.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/library/content_progress_model.hpp"

namespace narvo::library {

inline constexpr const char* kProgressKeyPrefix = "progress_";
inline constexpr const char* kRecentOrderKeyPrefix = "rworder_";
inline constexpr const char* kProgressCleanupKey = "progress_cleanup_ts";
inline constexpr const char* kLastAccountIdKey = "session_last_account_id";
inline constexpr const char* kLastAccountTimestampKey = "session_last_timestamp";
inline constexpr std::size_t kRecentOrderLimit = 200;

std::string progressKey(const std::string& userId, const std::string& contentId);

class ContentProgressCache {
 public:
  using OpenPreferences = std::function<core::Task<core::AppPreferences*>()>;

  // The process's cache over AppPreferences::instance(), created on first use.
  static ContentProgressCache& instance();
  // A cache over the store `open` gives (fetched once, on first use); for tests and tools.
  explicit ContentProgressCache(OpenPreferences open = {}, core::Clock* clock = nullptr);

  // Writes one record under its account and id (a movie or episode first moves to the front of
  // the recent order); a failed write is tried once more 100 ms later.
  core::Task<bool> saveProgress(ContentProgressModel record);
  // The account's records, newest first. Unreadable entries are logged and deleted; a record
  // whose userId is another account (an id that merely starts with this one and "_") is skipped.
  core::Task<std::vector<ContentProgressModel>> getAllProgress(std::string userId);
  // The one stored record of the account under this (normalised) id, when it reads and is the
  // account's own.
  core::Task<std::optional<ContentProgressModel>> getProgress(std::string userId, std::string contentId);
  core::Task<void> pushRecentOrder(std::string contentId, std::string userId);
  core::Task<std::vector<std::string>> getRecentOrder(std::string userId);
  core::Task<void> removeEntry(std::string userId, std::string contentId);
  core::Task<void> clearCorruptedEntry(std::string key);
  // Removes the account's own records (by their userId) and its recent order.
  core::Task<void> clearUser(std::string userId);
  // At most once per 7 days: removes records of every account last updated over 90 days ago,
  // and unreadable ones.
  core::Task<void> cleanupOldEntries();

  core::Task<void> rememberLastAccount(std::string accountId);
  // The account stored by rememberLastAccount less than 24 h ago; a stamp more than a few
  // minutes in the future (the clock was set back) counts as stale.
  core::Task<std::optional<std::string>> lastAccountId();
  // The same rule over a store already open, for callers that cannot wait (the download queue).
  std::optional<std::string> lastAccountIdIn(const core::AppPreferences& prefs) const;
  core::Task<void> forgetLastAccount();

  core::Clock& clock() const { return clock_; }

 private:
  core::Task<core::AppPreferences*> preferences();
  core::Task<bool> writeOnce(std::string key, std::string text);

  OpenPreferences open_;
  core::Clock& clock_;
  std::optional<core::Task<core::AppPreferences*>> opening_;
};

}  // namespace narvo::library
