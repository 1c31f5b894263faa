#pragma once
// The interface's view of the watch progress of the active server account. Players report
// positions; the provider keeps the records of interest in memory (at most about 100, least
// recently used out), writes movies and episodes 2 s after their last update and channels at
// once, keeps the continue-watching and recent-channel lists, and reports finished movies and
// episodes once per account through onWatched.
//
// Threads: main thread only. Lifetime: one instance for the run (create()); its coroutines
// hold it alive, so a test may drop its handle while writes are still running.
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/library/content_progress.hpp"
#include "app/library/content_progress_model.hpp"
#include "app/library/content_progress_store.hpp"

namespace narvo::library {

namespace test {
struct ContentProgressProviderTestAccess;
}

// One position reported by a player or a live view.
struct ProgressUpdate {
  std::string contentId;
  ContentType contentType = ContentType::movie;
  std::int64_t positionSeconds = 0;
  std::int64_t durationSeconds = 0;  // 0 for channels
  std::optional<std::string> contentTitle;
  std::optional<std::string> contentThumbnail;
  std::optional<std::string> seriesId;
  std::optional<std::string> seriesTitle;
  std::optional<std::int64_t> seasonNumber;
  std::optional<std::int64_t> episodeNumber;
};

// A write waiting for its timer. The record carries its own account id, so a write that runs
// after an account switch lands where the position was recorded.
struct PendingProgressUpdate {
  ContentProgressModel record;
  std::uint64_t sequence = 0;  // tells a newer update of the same content from the one written
};

inline constexpr std::size_t kProgressMemoryLimit = 100;
inline constexpr auto kProgressWriteDebounce = std::chrono::seconds(2);
inline constexpr auto kProgressNotifyThrottle = std::chrono::seconds(15);
inline constexpr auto kProgressLoadLimit = std::chrono::seconds(8);
inline constexpr auto kRecentChannelsLoadLimit = std::chrono::seconds(4);
inline constexpr auto kProgressCleanupDelay = std::chrono::seconds(10);

class ContentProgressProvider : public core::ChangeNotifier,
                                public std::enable_shared_from_this<ContentProgressProvider> {
 public:
  // (account id, watched key), the order of XtreamProvider.addWatchedKey; not awaited.
  using OnWatched = std::function<void(std::string accountId, std::string key)>;

  static std::shared_ptr<ContentProgressProvider> create(std::shared_ptr<ContentProgressStore> store,
                                                         core::Clock* clock = nullptr);
  ContentProgressProvider(std::shared_ptr<ContentProgressStore> store, core::Clock* clock);
  ~ContentProgressProvider() override;

  void setOnWatched(OnWatched onWatched) { onWatched_ = std::move(onWatched); }

  // Loads an account: the old account's pending writes go out under the old account, memory
  // and lists are emptied at once and filled when the loads end (8 s, 8 s and 4 s limits; a
  // time-out or failure leaves empty lists and is logged). The last initialize wins.
  core::Task<void> initialize(std::string accountId);
  // Remembers the account the shell asked for; loads it (not awaited) when it is not loaded.
  void updateUser(std::string accountId);

  core::Task<void> updateProgress(ProgressUpdate update);
  // From memory only; a meaningful record found becomes the most recent.
  std::optional<ContentProgressModel> getProgress(const std::string& contentId);
  // getProgress, else the stored record brought into memory: for a page or a play that needs
  // the resume point of an item outside the continue row.
  core::Task<std::optional<ContentProgressModel>> loadProgressFor(std::string contentId);
  core::Task<void> loadSeriesProgress(std::string seriesId);
  core::Task<std::vector<ContentProgressModel>> getWatchHistory();
  core::Task<void> refreshContinueWatching();
  // removeProgress takes a stored id as it is; clearProgress normalises it first.
  core::Task<void> removeProgress(std::string contentId);
  core::Task<void> clearProgress(std::string contentId);
  core::Task<void> flushAllPending();
  // The local data wipe's step: drops memory and pending writes and deletes the account's
  // stored progress; the account stays bound.
  core::Task<void> clearCurrentUser();
  // No server account any more: everything dropped unwritten, no account bound.
  void clearAll();
  // Starts the pending writes, then stops writing and notifying.
  void dispose();

  const std::vector<ContinueWatchingItem>& continueWatching() const { return continueWatching_; }
  const std::vector<ContinueWatchingItem>& recentChannels() const { return recentChannels_; }
  ContentProgressStore& store() { return *store_; }

 private:
  friend struct test::ContentProgressProviderTestAccess;

  void markWatchedIfFinished(const std::string& contentId, ContentType type, std::int64_t durationSeconds,
                             std::int64_t positionSeconds, const std::optional<std::string>& seriesId);
  void cacheProgress(const ContentProgressModel& record);
  void touchRecent(const std::string& contentId);
  void forgetRecent(const std::string& contentId);
  void evictOldest();
  void cancelTimers();
  void dropContent(const std::string& contentId);
  void emptyMemory();
  void notifyUnlessDisposed();
  core::Task<void> loadAccount(std::string accountId, std::uint64_t generation);
  core::Task<void> flushPendingUpdate(std::string contentId);
  core::Task<void> removeStored(std::string contentId, bool awaitDeletion);
  static core::Task<void> flushOnDispose(std::shared_ptr<ContentProgressProvider> self, std::string contentId);

  std::shared_ptr<ContentProgressStore> store_;
  core::Clock& clock_;
  std::string userId_;
  std::string requestedUserId_;
  bool disposed_ = false;
  OnWatched onWatched_;
  std::unordered_set<std::string> reportedWatchedKeys_;
  std::unordered_map<std::string, ContentProgressModel> progressById_;
  // Least recently used first; the map finds an id's place.
  std::list<std::string> recencyOrder_;
  std::unordered_map<std::string, std::list<std::string>::iterator> recencyIndex_;
  std::vector<ContinueWatchingItem> continueWatching_;
  std::vector<ContinueWatchingItem> recentChannels_;
  std::map<std::string, std::unique_ptr<core::Timer>> debounceTimers_;
  std::optional<core::TimePoint> lastNotifyAt_;
  std::map<std::string, PendingProgressUpdate> pendingUpdates_;
  bool refreshing_ = false;
  std::uint64_t nextSequence_ = 1;
  std::uint64_t loadGeneration_ = 0;  // bumped by every initialize that empties the state
  std::optional<core::Task<void>> loading_;  // the load of userId_ under way
  std::uint64_t loadingGeneration_ = 0;
  core::Timer cleanupTimer_;
};

}  // namespace narvo::library
