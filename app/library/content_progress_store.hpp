#pragma once
// The per-account facade over ContentProgressCache that the progress provider and the local
// data wipe use; it also builds the continue-watching and recent-channel lists from the stored
// records. Every operation takes the account id; an empty one means nothing (empty results,
// no writes).
//
// Threads: main thread only. Lifetime: the cache outlives the store.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/task.hpp"
#include "app/library/content_progress.hpp"
#include "app/library/content_progress_model.hpp"
#include "app/library/content_progress_cache.hpp"

namespace narvo::library {

// An account's records, read once and shared by the list builders (no copy per list).
using ProgressRecords = std::shared_ptr<const std::vector<ContentProgressModel>>;
inline ProgressRecords shareRecords(std::vector<ContentProgressModel> records) {
  return std::make_shared<const std::vector<ContentProgressModel>>(std::move(records));
}

class ContentProgressStore {
 public:
  // The caption of a channel without a title; the message set's, else "Canal " + id.
  using ChannelCaption = std::function<std::string(const std::string& channelId)>;

  explicit ContentProgressStore(ContentProgressCache& cache, ChannelCaption channelCaption = {});
  virtual ~ContentProgressStore() = default;

  // False, writing nothing, without an account or id, for a movie or episode without a
  // duration, or for a negative position. A record without meaningful progress is not written
  // and answers true. The id is normalised here.
  virtual core::Task<bool> saveProgress(ContentProgressModel record);
  virtual core::Task<std::vector<ContentProgressModel>> allProgress(std::string userId);
  // The watch history: the meaningful records, newest first.
  virtual core::Task<std::vector<ContentProgressModel>> meaningfulProgress(std::string userId);
  virtual core::Task<std::optional<ContentProgressModel>> progressOf(std::string userId, std::string contentId);
  // The recent order first, then the other records newest first; the continue-watching rule.
  virtual core::Task<std::vector<ContinueWatchingItem>> continueWatching(std::string userId, ProgressRecords all);
  // The 10 newest channel records.
  virtual core::Task<std::vector<ContinueWatchingItem>> recentChannels(std::string userId, ProgressRecords all);
  // Deletes the records without meaningful progress; the ids deleted (empty on any failure).
  virtual core::Task<std::vector<std::string>> purgeNonMeaningful(std::string userId);
  virtual core::Task<void> deleteProgress(std::string userId, std::string contentId);
  virtual core::Task<void> clearUser(std::string userId);
  virtual core::Task<void> runCleanup();

  ContentProgressCache& cache() { return cache_; }

 private:
  ContentProgressCache& cache_;
  ChannelCaption channelCaption_;
};

// The list builders, over records already read.
std::vector<ContinueWatchingItem> buildContinueWatching(const std::vector<std::string>& recentOrder,
                                                        const std::vector<ContentProgressModel>& all);
std::vector<ContinueWatchingItem> buildRecentChannels(const std::vector<ContentProgressModel>& all,
                                                      const ContentProgressStore::ChannelCaption& caption);

}  // namespace narvo::library
