/*
 * Stores progress records, the recent order and the last account as plain values in the
 * preferences store. The coroutines reach the store through preferences(), which opens it once and
 * shares that task, and then read and write without waiting, except between pages and before a
 * retry. Saving updates the recent order first and the record second. Reading goes through
 * readRecord, whose exception marks an entry as unreadable: getAllProgress and cleanupOldEntries
 * delete such entries, getProgress and clearUser leave them. A key prefix does not prove who owns
 * an entry, so getAllProgress, getProgress and clearUser compare the record's own userId.
 */
#include "app/library/content_progress_cache.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/core/async/yield_to_loop.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/core/log/log_record.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::library {

using core::AppPreferences;
using core::Logger;
using core::Task;

namespace {

// Entries handled between two yields. It is also the page size, so a page shorter than this ends a
// walk.
constexpr std::size_t kValuesPerYield = 200;
constexpr auto kRetryDelay = std::chrono::milliseconds(100);
constexpr auto kCleanupInterval = std::chrono::milliseconds(604'800'000);  // 7 days
constexpr auto kMaximumAge = std::chrono::hours(24 * 90);
constexpr auto kLastAccountLifetime = std::chrono::seconds(86'400);
// A stamp further ahead than this was written before the clock was set back.
constexpr auto kLastAccountFutureSlack = std::chrono::minutes(5);

std::int64_t epochMilliseconds(core::WallTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// The value under key as a record; throws for anything unreadable.
ContentProgressModel readRecord(const AppPreferences& prefs, const std::string& key, ProgressTime now) {
  std::optional<std::string> text = prefs.getString(key);
  if (!text) throw UnreadableProgress("the value is not text");
  return ContentProgressModel::fromJson(*text, now);
}

// Missing, empty, malformed or non-array text gives an empty list, so a damaged order costs only
// the order and the next push writes a fresh one.
std::vector<std::string> parseRecentOrder(const std::optional<std::string>& text) {
  std::vector<std::string> ids;
  if (!text || text->empty()) return ids;
  nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return ids;
  // An id stored as a number still counts: dump turns 42 into the text "42".
  for (const auto& element : json) ids.push_back(element.is_string() ? element.get<std::string>() : element.dump());
  return ids;
}

// The default opener, used when the constructor is given an empty function.
Task<AppPreferences*> openProcessPreferences() { co_return co_await AppPreferences::instance(); }

}  // namespace

// With an empty content id this gives the account's scan prefix: account "7" gives "progress_7_".
// That prefix also matches the keys of an account named "7_b", hence the owner checks on what a
// scan finds.
std::string progressKey(const std::string& userId, const std::string& contentId) {
  return kProgressKeyPrefix + userId + "_" + contentId;
}

ContentProgressCache& ContentProgressCache::instance() {
  static ContentProgressCache* cache = new ContentProgressCache();  // lives for the run
  return *cache;
}

// The clock is kept by reference, so one passed in must outlive the cache; null selects the
// default clock.
ContentProgressCache::ContentProgressCache(OpenPreferences open, core::Clock* clock)
    : open_(open ? std::move(open) : OpenPreferences(openProcessPreferences)),
      clock_(clock ? *clock : core::defaultClock()) {}

// opening_ keeps the task and not its result, so callers that arrive while the store is still
// opening wait for the same task instead of starting another.
Task<AppPreferences*> ContentProgressCache::preferences() {
  if (!opening_) opening_ = open_();
  co_return co_await *opening_;
}

// Failure shows as an exception, which saveProgress turns into its retry. The arguments are taken
// by value because the coroutine must own them across the wait.
Task<bool> ContentProgressCache::writeOnce(std::string key, std::string text) {
  AppPreferences* prefs = co_await preferences();
  prefs->setString(key, std::move(text));
  co_return true;
}

Task<bool> ContentProgressCache::saveProgress(ContentProgressModel record) {
  const std::string key = progressKey(record.userId, record.contentId);
  // This handles its own failures, so a recent order that cannot be written does not stop the
  // record from being saved.
  if (record.contentType != ContentType::channel) co_await pushRecentOrder(record.contentId, record.userId);
  // Serialised once, so the retry writes the same text with the same time.
  const std::string text = record.toJson();
  // The result is carried out of the handler in a flag, because co_await is not allowed inside a
  // catch block and the retry has to wait first.
  bool written = false;
  try {
    written = co_await writeOnce(key, text);
  } catch (...) {
    written = false;
  }
  if (written) co_return true;
  co_await core::delay(kRetryDelay, clock_);
  try {
    bool again = co_await writeOnce(key, text);
    co_return again;
  } catch (...) {
    co_return false;
  }
}

Task<std::vector<ContentProgressModel>> ContentProgressCache::getAllProgress(std::string userId) {
  std::vector<ContentProgressModel> records;
  if (userId.empty()) co_return records;
  try {
    AppPreferences* prefs = co_await preferences();
    const std::string prefix = progressKey(userId, "");
    // Page by page, so a large store never holds the loop for long; a page re-seeks after the
    // last id, so removals on the way do not disturb the walk.
    std::optional<std::string> after;
    for (bool more = true; more;) {
      const std::vector<std::string> page = prefs->keySuffixes(prefix, after, kValuesPerYield);
      // A full page may also be the last: with exactly 200 entries, a second, empty page ends the
      // loop.
      more = page.size() == kValuesPerYield;
      if (!page.empty()) after = page.back();
      for (const std::string& contentId : page) {
        const std::string key = prefix + contentId;
        // Deleting an unreadable entry below waits, so a later id of this page may have gone since
        // the page was read.
        if (!prefs->containsKey(key)) continue;
        std::optional<std::string> failure;
        try {
          ContentProgressModel record = readRecord(*prefs, key, clock_.wallNow());
          if (record.userId == userId) records.push_back(std::move(record));
        } catch (const std::exception& e) {
          failure = e.what();
        }
        if (failure) {
          Logger::warning("Entry corrompido em " + key + " — limpando", "ContentProgressCache.getAllProgress", *failure);
          co_await clearCorruptedEntry(key);
        }
      }
      if (more) co_await core::yieldToLoop();
    }
    // Records with equal times keep the order of the walk.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.lastUpdated > b.lastUpdated; });
  } catch (...) {
    Logger::error("Erro ao listar todas progress entries", "ContentProgressCache.getAllProgress",
                  std::current_exception());
    // A failure part way gives an empty list, not a partial one that would look complete.
    records.clear();
  }
  co_return records;
}

Task<std::optional<ContentProgressModel>> ContentProgressCache::getProgress(std::string userId, std::string contentId) {
  std::optional<ContentProgressModel> found;
  if (userId.empty() || contentId.empty()) co_return found;
  try {
    AppPreferences* prefs = co_await preferences();
    const std::string key = progressKey(userId, contentId);
    if (!prefs->containsKey(key)) co_return found;
    ContentProgressModel record = readRecord(*prefs, key, clock_.wallNow());
    if (record.userId == userId) found = std::move(record);
  } catch (...) {
    // Unreadable entries are left for getAllProgress, which logs and deletes them.
    found.reset();
  }
  co_return found;
}

Task<void> ContentProgressCache::pushRecentOrder(std::string contentId, std::string userId) {
  if (contentId.empty() || userId.empty()) co_return;
  try {
    AppPreferences* prefs = co_await preferences();
    // No wait between the read and the write: two saves cannot interleave here.
    const std::string key = kRecentOrderKeyPrefix + userId;
    std::vector<std::string> ids = parseRecentOrder(prefs->getString(key));
    // Repeated saves of the same title end here without rewriting the list.
    if (!ids.empty() && ids.front() == contentId) co_return;
    // Erased before it is inserted, so an id stands in the list once: pushing c onto [a, b, c]
    // gives [c, a, b]. Past 200 ids the oldest falls off the end.
    std::erase(ids, contentId);
    ids.insert(ids.begin(), contentId);
    if (ids.size() > kRecentOrderLimit) ids.resize(kRecentOrderLimit);
    // The replace handler keeps dump from throwing when an id holds invalid UTF-8.
    prefs->setString(key, nlohmann::json(ids).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } catch (...) {
    Logger::warning("Falha ao empurrar recent order", "ContentProgressCache.pushRecentOrder", std::current_exception());
  }
}

Task<std::vector<std::string>> ContentProgressCache::getRecentOrder(std::string userId) {
  std::vector<std::string> ids;
  if (userId.empty()) co_return ids;
  try {
    AppPreferences* prefs = co_await preferences();
    ids = parseRecentOrder(prefs->getString(kRecentOrderKeyPrefix + userId));
  } catch (...) {
    ids.clear();
  }
  co_return ids;
}

// Deletes the record only. Its id stays in the recent order, so a reader of that order has to
// expect ids without a record.
Task<void> ContentProgressCache::removeEntry(std::string userId, std::string contentId) {
  try {
    AppPreferences* prefs = co_await preferences();
    prefs->remove(progressKey(userId, contentId));
  } catch (...) {
  }
}

// Takes the whole key as the walk found it, unlike removeEntry, which builds it from account and
// content id.
Task<void> ContentProgressCache::clearCorruptedEntry(std::string key) {
  try {
    AppPreferences* prefs = co_await preferences();
    prefs->remove(key);
  } catch (...) {
    Logger::warning("Falha ao limpar entry corrompida", "ContentProgressCache._clearCorruptedEntry",
                    std::current_exception());
  }
}

Task<void> ContentProgressCache::clearUser(std::string userId) {
  if (userId.empty()) co_return;
  try {
    AppPreferences* prefs = co_await preferences();
    const std::string prefix = progressKey(userId, "");
    // No wait stands between here and the last removal, so no save on the main thread can slip in
    // between.
    for (const std::string& contentId : prefs->keySuffixes(prefix)) {
      const std::string key = prefix + contentId;
      // Under this prefix also lie the records of accounts named userId + "_..."; they stay.
      std::optional<std::string> owner;
      // An unreadable entry has no known owner and may belong to another account, so owner stays
      // empty and the entry is kept.
      try {
        owner = readRecord(*prefs, key, clock_.wallNow()).userId;
      } catch (const std::exception&) {
      }
      if (owner == userId) prefs->remove(key);
    }
    prefs->remove(kRecentOrderKeyPrefix + userId);
  } catch (...) {
  }
}

Task<void> ContentProgressCache::cleanupOldEntries() {
  try {
    AppPreferences* prefs = co_await preferences();
    const core::WallTime now = clock_.wallNow();
    const std::int64_t nowMs = epochMilliseconds(now);
    const std::optional<std::int64_t> last = prefs->getInt(kProgressCleanupKey);
    // A run 6 days ago gives 518,400,000 ms, under the 604,800,000 of the interval, and returns.
    // With no stored time the clean-up runs at once.
    if (last && nowMs - *last < kCleanupInterval.count()) co_return;
    // Written before the walk, so a second call made during one of the yields below sees it and
    // returns.
    prefs->setInt(kProgressCleanupKey, nowMs);
    co_await core::yieldToLoop();  // the change took the save's copy of the store: a slice of its own
    const core::WallTime cutoff = now - kMaximumAge;
    // The bare prefix covers every account, so a suffix here is account, underscore and content id
    // together.
    const std::string prefix = kProgressKeyPrefix;
    std::optional<std::string> after;
    for (bool more = true; more;) {
      const std::vector<std::string> page = prefs->keySuffixes(prefix, after, kValuesPerYield);
      more = page.size() == kValuesPerYield;
      if (!page.empty()) after = page.back();
      for (const std::string& rest : page) {
        const std::string key = prefix + rest;
        // The clean-up time itself lies under "progress_" and is no record; without this test it
        // would be deleted as an unreadable one.
        if (key == kProgressCleanupKey || !prefs->containsKey(key)) continue;
        // Stays true when readRecord throws, which is how unreadable entries come to be removed.
        bool remove = true;
        try {
          // A record without a lastUpdated reads as updated now, so it is not removed for its age.
          remove = readRecord(*prefs, key, now).lastUpdated < cutoff;
        } catch (const std::exception&) {
        }
        if (remove) prefs->remove(key);
      }
      if (more) co_await core::yieldToLoop();
    }
  } catch (...) {
    // The stored time stays: the next attempt is a week later.
  }
}

Task<void> ContentProgressCache::rememberLastAccount(std::string accountId) {
  try {
    AppPreferences* prefs = co_await preferences();
    // Id and stamp are written with no wait between them, so they belong together when
    // lastAccountIdIn reads them.
    prefs->setString(kLastAccountIdKey, accountId);
    prefs->setString(kLastAccountTimestampKey, core::localIsoTimestamp(clock_.wallNow()));
  } catch (...) {
  }
}

std::optional<std::string> ContentProgressCache::lastAccountIdIn(const AppPreferences& prefs) const {
  std::optional<std::string> stored = prefs.getString(kLastAccountIdKey);
  std::optional<std::string> stamp = prefs.getString(kLastAccountTimestampKey);
  std::optional<core::DateTime> at = stamp ? core::tryParseDateTime(*stamp) : std::nullopt;
  if (!stored || stored->empty() || !at) return std::nullopt;
  const auto age = clock_.wallNow() - *at;
  const auto slack = std::chrono::duration_cast<core::WallTime::duration>(kLastAccountFutureSlack);
  // Both ends are exclusive: an age of 23 h 59 min counts and exactly 24 h does not; a stamp 4
  // minutes ahead counts and one exactly 5 minutes ahead does not.
  if (age < kLastAccountLifetime && age > -slack) return stored;
  return std::nullopt;
}

Task<std::optional<std::string>> ContentProgressCache::lastAccountId() {
  std::optional<std::string> id;
  try {
    AppPreferences* prefs = co_await preferences();
    id = lastAccountIdIn(*prefs);
  } catch (...) {
    id.reset();
  }
  co_return id;
}

Task<void> ContentProgressCache::forgetLastAccount() {
  try {
    AppPreferences* prefs = co_await preferences();
    prefs->remove(kLastAccountIdKey);
    prefs->remove(kLastAccountTimestampKey);
  } catch (...) {
  }
}

}  // namespace narvo::library
