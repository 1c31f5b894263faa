/*
 * Checks account ids and inputs before they reach the cache, and turns stored records into the two
 * rows the interface shows. The store keeps no records itself: the row methods take a set read
 * beforehand, so one allProgress result can feed both, and continueWatching also asks the cache
 * for the recent order. meaningfulProgress and recentChannels do not sort, so their order is the
 * one the records arrive in. Coroutine parameters are taken by value so that they outlive each
 * suspension.
 */
#include "app/library/content_progress_store.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/continue_watching_selection.hpp"

namespace narvo::library {

using core::Task;

namespace {

std::string defaultChannelCaption(const std::string& channelId) {
  return l10n::localizedOr([&](const l10n::AppLocalizations& set) { return set.channelFallbackTitle(channelId); }, "Canal " + channelId);
}

}  // namespace

// Fills the row in two passes: the ids of recentOrder, then the remaining records by lastUpdated,
// latest first. With recentOrder {B, X}, candidate movies A (time 30), B (10) and C (20), and no
// record for X, the offers are B, A, C. The selection may still refuse an offer, such as a second
// episode of one series.
std::vector<ContinueWatchingItem> buildContinueWatching(const std::vector<std::string>& recentOrder,
                                                        const std::vector<ContentProgressModel>& all) {
  // Points into all, so all must not change while the map is in use; for a repeated id the first
  // record wins.
  std::unordered_map<std::string, const ContentProgressModel*> byId;
  for (const auto& record : all) byId.try_emplace(record.contentId, &record);
  auto belongs = [](const ContentProgressModel& r) {
    return r.contentType != ContentType::channel && r.hasMeaningfulProgress();
  };
  // Items are made only until the row is full: an account may hold thousands of records.
  ContinueWatchingSelection selection;
  std::unordered_set<std::string> taken;
  for (const std::string& id : recentOrder) {
    if (selection.full()) break;
    if (taken.contains(id)) continue;
    auto it = byId.find(id);
    if (it == byId.end() || !belongs(*it->second)) continue;
    // Marked before the candidate check, so an id turned down in this pass is not offered again in
    // the second one.
    taken.insert(id);
    if (isContinueCandidate(*it->second)) selection.offer(continueItemFromRecord(*it->second));
  }
  std::vector<const ContentProgressModel*> rest;
  for (const auto& record : all)
    if (!taken.contains(record.contentId) && belongs(record) && isContinueCandidate(record)) rest.push_back(&record);
  std::stable_sort(rest.begin(), rest.end(), [](auto* a, auto* b) { return a->lastUpdated > b->lastUpdated; });
  for (const auto* record : rest) {
    if (selection.full()) break;
    selection.offer(continueItemFromRecord(*record));
  }
  return selection.take();
}

// Takes the first channels in the order of all without sorting, so the caller must pass the
// records newest first.
std::vector<ContinueWatchingItem> buildRecentChannels(const std::vector<ContentProgressModel>& all,
                                                      const ContentProgressStore::ChannelCaption& caption) {
  std::vector<ContinueWatchingItem> channels;
  for (const auto& record : all) {
    if (channels.size() >= kRecentChannelsLimit) break;
    if (record.contentType != ContentType::channel) continue;
    ContinueWatchingItem item = continueItemFromRecord(record);
    if (!record.contentTitle) item.title = caption ? caption(record.contentId) : defaultChannelCaption(record.contentId);
    channels.push_back(std::move(item));
  }
  return channels;
}

ContentProgressStore::ContentProgressStore(ContentProgressCache& cache, ChannelCaption channelCaption)
    : cache_(cache), channelCaption_(std::move(channelCaption)) {}

Task<bool> ContentProgressStore::saveProgress(ContentProgressModel record) {
  record.contentId = normalizeContentId(record.contentId);
  // Checked after normalising, so an id that normalises to nothing is refused too.
  if (record.userId.empty() || record.contentId.empty()) co_return false;
  if (record.contentType != ContentType::channel && record.durationSeconds < 1) co_return false;
  if (record.positionSeconds < 0) co_return false;
  if (!record.hasMeaningfulProgress()) co_return true;
  bool saved = co_await cache_.saveProgress(std::move(record));
  co_return saved;
}

Task<std::vector<ContentProgressModel>> ContentProgressStore::allProgress(std::string userId) {
  if (userId.empty()) co_return std::vector<ContentProgressModel>{};
  co_return co_await cache_.getAllProgress(std::move(userId));
}

Task<std::vector<ContentProgressModel>> ContentProgressStore::meaningfulProgress(std::string userId) {
  std::vector<ContentProgressModel> records = co_await allProgress(std::move(userId));
  std::erase_if(records, [](const ContentProgressModel& r) { return !r.hasMeaningfulProgress(); });
  co_return records;
}

Task<std::optional<ContentProgressModel>> ContentProgressStore::progressOf(std::string userId, std::string contentId) {
  contentId = normalizeContentId(contentId);
  if (userId.empty() || contentId.empty()) co_return std::nullopt;
  co_return co_await cache_.getProgress(std::move(userId), std::move(contentId));
}

Task<std::vector<ContinueWatchingItem>> ContentProgressStore::continueWatching(std::string userId, ProgressRecords all) {
  // The shared pointer in the coroutine frame keeps the records alive while the recent order is
  // read; a null one gives an empty row.
  if (userId.empty() || !all) co_return std::vector<ContinueWatchingItem>{};
  std::vector<std::string> order = co_await cache_.getRecentOrder(std::move(userId));
  co_return buildContinueWatching(order, *all);
}

Task<std::vector<ContinueWatchingItem>> ContentProgressStore::recentChannels(std::string userId, ProgressRecords all) {
  if (userId.empty() || !all) co_return std::vector<ContinueWatchingItem>{};
  co_return buildRecentChannels(*all, channelCaption_);
}

Task<std::vector<std::string>> ContentProgressStore::purgeNonMeaningful(std::string userId) {
  std::vector<std::string> removed;
  if (userId.empty()) co_return removed;
  try {
    std::vector<ContentProgressModel> records = co_await cache_.getAllProgress(userId);
    for (const auto& record : records)
      if (!record.hasMeaningfulProgress() && std::find(removed.begin(), removed.end(), record.contentId) == removed.end())
        removed.push_back(record.contentId);
    for (const std::string& id : removed) co_await cache_.removeEntry(userId, id);
  } catch (...) {
    // A failure partway may come after some entries were deleted, so an empty result does not
    // prove that the cache is unchanged.
    removed.clear();
  }
  co_return removed;
}

// Takes the id exactly as stored, unlike saveProgress and progressOf, which normalise it, so a
// caller with a raw id must normalise it first.
Task<void> ContentProgressStore::deleteProgress(std::string userId, std::string contentId) {
  if (userId.empty() || contentId.empty()) co_return;
  co_await cache_.removeEntry(std::move(userId), std::move(contentId));
}

Task<void> ContentProgressStore::clearUser(std::string userId) {
  if (userId.empty()) co_return;
  co_await cache_.clearUser(std::move(userId));
}

Task<void> ContentProgressStore::runCleanup() { co_await cache_.cleanupOldEntries(); }

}  // namespace narvo::library
