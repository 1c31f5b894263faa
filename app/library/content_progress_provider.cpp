/*
 * Holds the current account's watch progress in memory for the screens and passes it to the store
 * later. updateProgress changes memory and lists at once and queues the record in pendingUpdates_;
 * a timer per content, flushAllPending, an account change or dispose then runs flushPendingUpdate.
 * Account loads, series loads and refreshes wait on the store, so they check the account or
 * loadGeneration_ again afterwards and drop a result that came too late. progressById_ is bounded
 * through a recency list and its index, which have to change together.
 */
#include "app/library/content_progress_provider.hpp"

#include <algorithm>

#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::library {

using core::Logger;
using core::Task;

namespace {

constexpr const char* kInitializeContext = "ContentProgressProvider.initialize";
constexpr const char* kFlushContext = "ContentProgressProvider._flushPendingUpdate";

// Removes the first entry with this id.
void eraseFirst(std::vector<ContinueWatchingItem>& items, const std::string& id) {
  auto it = std::find_if(items.begin(), items.end(), [&](const ContinueWatchingItem& item) { return item.id == id; });
  if (it != items.end()) items.erase(it);
}

}  // namespace

// The provider has to be owned by a shared_ptr, because its tasks call shared_from_this to stay
// alive across their waits, and that throws on an object without such an owner.
std::shared_ptr<ContentProgressProvider> ContentProgressProvider::create(std::shared_ptr<ContentProgressStore> store,
                                                                         core::Clock* clock) {
  return std::make_shared<ContentProgressProvider>(std::move(store), clock);
}

ContentProgressProvider::ContentProgressProvider(std::shared_ptr<ContentProgressStore> store, core::Clock* clock)
    : store_(std::move(store)), clock_(clock ? *clock : core::defaultClock()), cleanupTimer_(clock_) {}

ContentProgressProvider::~ContentProgressProvider() = default;

// Tasks may finish after dispose, when listeners must no longer be called.
void ContentProgressProvider::notifyUnlessDisposed() {
  if (!disposed_) notifyListeners();
}

// Memory.

void ContentProgressProvider::touchRecent(const std::string& contentId) {
  auto it = recencyIndex_.find(contentId);
  if (it != recencyIndex_.end()) {
    // The front of the list is the oldest id and the back the newest. splice moves the node
    // without invalidating the iterator that the index holds.
    recencyOrder_.splice(recencyOrder_.end(), recencyOrder_, it->second);
    return;
  }
  recencyIndex_.emplace(contentId, recencyOrder_.insert(recencyOrder_.end(), contentId));
}

void ContentProgressProvider::forgetRecent(const std::string& contentId) {
  auto it = recencyIndex_.find(contentId);
  if (it == recencyIndex_.end()) return;
  // The list node goes first, because its iterator is read from the index entry erased next.
  recencyOrder_.erase(it->second);
  recencyIndex_.erase(it);
}

// Frees memory only: a write of this id still waiting in pendingUpdates_ goes out as planned.
void ContentProgressProvider::evictOldest() {
  if (recencyOrder_.empty()) return;
  // A copy, since forgetRecent destroys the node that front() refers to and the id is needed once
  // more.
  const std::string oldest = recencyOrder_.front();
  forgetRecent(oldest);
  progressById_.erase(oldest);
}

void ContentProgressProvider::cacheProgress(const ContentProgressModel& record) {
  progressById_.insert_or_assign(record.contentId, record);
  // Touched before the size check, so the record just stored stands at the back and is the last in
  // line to be evicted.
  touchRecent(record.contentId);
  if (progressById_.size() > kProgressMemoryLimit) evictOldest();
}

// Leaves pendingUpdates_ and the timers alone, because initialize still has the old account's
// writes to send. Callers that want those gone clear them themselves.
void ContentProgressProvider::emptyMemory() {
  progressById_.clear();
  recencyOrder_.clear();
  recencyIndex_.clear();
  continueWatching_.clear();
  recentChannels_.clear();
}

void ContentProgressProvider::cancelTimers() {
  for (auto& [id, timer] : debounceTimers_) timer->cancel();
  debounceTimers_.clear();
}

void ContentProgressProvider::dropContent(const std::string& contentId) {
  debounceTimers_.erase(contentId);  // the timer cancels as it goes
  // Without this a queued write could bring the removed record back into the store.
  pendingUpdates_.erase(contentId);
  progressById_.erase(contentId);
  forgetRecent(contentId);
}

// Account binding.

Task<void> ContentProgressProvider::initialize(std::string accountId) {
  auto self = shared_from_this();
  if (accountId.empty()) co_return;
  // The same account is already loading (updateUser and the account listener both ask): one load.
  if (accountId == userId_ && loading_ && loadingGeneration_ == loadGeneration_) {
    // Copied, because the call that started the load resets loading_ when it ends.
    Task<void> running = *loading_;
    co_await running;
    co_return;
  }
  // Memory that already holds something for this account is kept; with nothing in memory the
  // account is loaded again.
  if (accountId == userId_ && !progressById_.empty()) co_return;
  if (accountId != userId_) {
    cancelTimers();
    // The old account's pending writes go out under the account each one carries.
    std::vector<std::string> pending;
    // The ids are copied first, because flushPendingUpdate erases from pendingUpdates_ and would
    // upset a loop over it.
    for (const auto& [id, update] : pendingUpdates_) pending.push_back(id);
    for (const auto& id : pending) core::detach(flushPendingUpdate(id), kFlushContext);
  }
  userId_ = accountId;
  emptyMemory();
  // The new number makes every earlier load outdated; loadAccount compares its own number after
  // each of its waits.
  const std::uint64_t generation = ++loadGeneration_;
  Task<void> load = loadAccount(accountId, generation);
  loading_ = load;
  loadingGeneration_ = generation;
  co_await load;
  // A newer initialize may have put its own task into loading_, so only the load that still owns
  // the slot clears it.
  if (loadingGeneration_ == generation) loading_.reset();
}

Task<void> ContentProgressProvider::loadAccount(std::string accountId, std::uint64_t generation) {
  auto self = shared_from_this();
  try {
    std::vector<ContentProgressModel> loaded;
    // A time-out counts as an empty list and the load goes on; other errors end in the outer
    // handler. The flag takes the news out of the catch block.
    bool late = false;
    try {
      loaded = co_await core::withTimeout(store_->allProgress(accountId), kProgressLoadLimit, clock_);
    } catch (const core::TimeoutError&) {
      late = true;
    }
    if (late) Logger::warning("Timeout em getAllProgress (8s) — boot segue com lista vazia", kInitializeContext);
    if (generation != loadGeneration_) co_return;
    // One shared list serves both queries below, so the records are read from the store once.
    const ProgressRecords all = shareRecords(std::move(loaded));

    std::vector<ContinueWatchingItem> continueItems;
    late = false;
    try {
      continueItems = co_await core::withTimeout(store_->continueWatching(accountId, all), kProgressLoadLimit, clock_);
    } catch (const core::TimeoutError&) {
      late = true;
    }
    if (late)
      Logger::warning("Timeout em getContinueWatchingList (8s) — boot segue com lista vazia", kInitializeContext);
    if (generation != loadGeneration_) co_return;

    std::vector<ContinueWatchingItem> channels;
    try {
      channels = co_await core::withTimeout(store_->recentChannels(accountId, all), kRecentChannelsLoadLimit, clock_);
    } catch (const core::TimeoutError&) {
      channels.clear();
    }
    // Another initialize (or clearAll) ran meanwhile: its state stands.
    if (generation != loadGeneration_) co_return;

    // Memory takes the items before filterContinueWatching runs, so an episode the filter drops
    // from the row can still be answered by getProgress.
    for (const auto& item : continueItems) {
      progressById_.insert_or_assign(item.id, item.progress);
      touchRecent(item.id);
    }
    for (const auto& item : channels) {
      progressById_.insert_or_assign(item.id, item.progress);
      touchRecent(item.id);
    }
    continueWatching_ = filterContinueWatching(continueItems);
    recentChannels_ = std::move(channels);
    // Detached, so the screens do not wait for these deletions.
    core::detach(store_->purgeNonMeaningful(accountId), "ContentProgressStore.purgeNonMeaningful");
    // The callback holds the store by itself and needs nothing from the provider.
    std::shared_ptr<ContentProgressStore> store = store_;
    cleanupTimer_.start(kProgressCleanupDelay,
                        [store] { core::detach(store->runCleanup(), "ContentProgressStore.runCleanup"); });
    notifyUnlessDisposed();
  } catch (...) {
    Logger::error("Erro na inicializacao do provider", kInitializeContext, std::current_exception());
    // Listeners are told after a failure too, since initialize emptied the lists without
    // notifying.
    notifyUnlessDisposed();
  }
}

void ContentProgressProvider::updateUser(std::string accountId) {
  // Set at once, before any load: updateProgress falls back on it while userId_ is empty, and
  // watched reports carry it. An empty id changes only this field; userId_ and the memory stay as
  // they are.
  requestedUserId_ = accountId;
  if (!accountId.empty() && accountId != userId_) core::detach(initialize(std::move(accountId)), kInitializeContext);
}

// Recording.

void ContentProgressProvider::markWatchedIfFinished(const std::string& contentId, ContentType type,
                                                    std::int64_t durationSeconds, std::int64_t positionSeconds,
                                                    const std::optional<std::string>& seriesId) {
  if (!onWatched_ || requestedUserId_.empty() || type == ContentType::channel) return;
  if (durationSeconds <= 0 || positionSeconds < 0) return;
  // Just enough of a record to ask isWatched and watchedKeyFor, so the rules are not repeated
  // here.
  ContentProgressModel probe;
  probe.contentId = contentId;
  probe.contentType = type;
  probe.positionSeconds = positionSeconds;
  probe.durationSeconds = durationSeconds;
  probe.seriesId = seriesId;
  if (!probe.isWatched()) return;
  std::optional<std::string> key = watchedKeyFor(probe);
  if (!key) return;
  // insert answers false for a key already reported, so further positions near the end of a title
  // stay silent. The account is part of the entry: 7|movie_42 and 8|movie_42 are reported
  // separately. An episode's key names its series, so a second finished episode of that series is
  // not reported again.
  if (!reportedWatchedKeys_.insert(requestedUserId_ + "|" + *key).second) return;
  onWatched_(requestedUserId_, *key);
}

Task<void> ContentProgressProvider::updateProgress(ProgressUpdate update) {
  const std::string id = normalizeContentId(update.contentId);
  // A position can arrive before initialize has set userId_; taking over the requested account
  // keeps it from being lost.
  if (userId_.empty() && !requestedUserId_.empty()) userId_ = requestedUserId_;
  if (userId_.empty() || id.empty()) co_return;

  ContentProgressModel record;
  record.contentId = id;
  record.contentType = update.contentType;
  record.positionSeconds = update.positionSeconds;
  record.durationSeconds = update.durationSeconds;
  record.lastUpdated = clock_.wallNow();
  record.userId = userId_;
  record.contentTitle = update.contentTitle;
  record.contentThumbnail = update.contentThumbnail;
  record.seriesId = update.seriesId;
  record.seriesTitle = update.seriesTitle;
  record.seasonNumber = update.seasonNumber;
  record.episodeNumber = update.episodeNumber;
  // A position too early to count leaves no trace in memory, lists or store: 10 s of a 6000 s
  // movie is under both limits.
  if (!record.hasMeaningfulProgress()) co_return;

  markWatchedIfFinished(id, record.contentType, record.durationSeconds, record.positionSeconds, record.seriesId);
  cacheProgress(record);
  // Only the latest position of an id is kept. Its sequence number lets flushPendingUpdate see
  // that a newer one arrived while a write was running.
  pendingUpdates_.insert_or_assign(id, PendingProgressUpdate{record, nextSequence_++});

  const bool channel = record.contentType == ContentType::channel;
  auto timer = debounceTimers_.find(id);
  if (timer != debounceTimers_.end()) timer->second->cancel();
  // A channel is written at once. A movie or episode cancels and restarts its timer with each
  // update, so a burst of positions ends in one write of the last.
  if (channel) {
    core::detach(flushPendingUpdate(id), kFlushContext);
  } else {
    if (timer == debounceTimers_.end()) timer = debounceTimers_.emplace(id, std::make_unique<core::Timer>(clock_)).first;
    // A bare this is enough, because the timers are members and cancel when they are destroyed.
    timer->second->start(kProgressWriteDebounce, [this, id] { core::detach(flushPendingUpdate(id), kFlushContext); });
  }

  if (channel) {
    // Taken out before it is inserted at the front, so a channel watched again moves up instead of
    // standing there twice.
    eraseFirst(recentChannels_, id);
    ContinueWatchingItem item;
    item.id = id;
    item.contentType = ContentType::channel;
    item.title = update.contentTitle;
    item.progress = record;
    recentChannels_.insert(recentChannels_.begin(), std::move(item));
    if (recentChannels_.size() > kRecentChannelsLimit) recentChannels_.resize(kRecentChannelsLimit);
  }
  // Read before the list changes, because the throttle below compares who led the row before and
  // after.
  const bool wasFirst = !continueWatching_.empty() && continueWatching_.front().id == id;
  if (!channel) {
    eraseFirst(continueWatching_, id);
    ContinueWatchingItem item;
    item.id = id;
    item.contentType = record.contentType;
    item.title = update.contentTitle;
    item.progress = record;
    item.seriesId = update.seriesId;
    item.seriesTitle = update.seriesTitle;
    item.seasonNumber = update.seasonNumber;
    item.episodeNumber = update.episodeNumber;
    continueWatching_.insert(continueWatching_.begin(), std::move(item));
    // The new entry stands first, so of two episodes of one series the filter keeps the one just
    // played. It also brings the row back to its limit.
    continueWatching_ = filterContinueWatching(continueWatching_);
    const bool stillFirst = !continueWatching_.empty() && continueWatching_.front().id == id;
    const core::TimePoint now = clock_.now();
    // While the same title keeps leading the row, listeners are spared repeated calls; the lists
    // are already current, and the first update after the throttle time announces them. A title
    // that has just taken the lead is announced at once.
    if (wasFirst && stillFirst && lastNotifyAt_ && now - *lastNotifyAt_ < kProgressNotifyThrottle) co_return;
  }
  lastNotifyAt_ = clock_.now();
  notifyUnlessDisposed();
}

Task<void> ContentProgressProvider::flushPendingUpdate(std::string contentId) {
  auto self = shared_from_this();
  std::optional<std::uint64_t> written;
  if (!disposed_) {
    auto it = pendingUpdates_.find(contentId);
    if (it != pendingUpdates_.end()) {
      // Sequence and record are copied before the wait, because the entry may be replaced or
      // erased while the store writes.
      written = it->second.sequence;
      ContentProgressModel record = it->second.record;
      try {
        co_await store_->saveProgress(std::move(record));
      } catch (...) {
        Logger::error("Erro ao salvar progresso (flush)", kFlushContext, std::current_exception());
      }
    }
  }
  // A position recorded while this write ran is newer: it keeps its entry and its timer.
  auto it = pendingUpdates_.find(contentId);
  // The entry is looked up again after the wait. If sequence 5 was written and 6 arrived
  // meanwhile, 6 differs from 5, so the entry and its timer stay and 6 gets a write of its own.
  if (it != pendingUpdates_.end() && written && it->second.sequence != *written) co_return;
  if (it != pendingUpdates_.end()) pendingUpdates_.erase(it);
  debounceTimers_.erase(contentId);
}

Task<void> ContentProgressProvider::flushAllPending() {
  auto self = shared_from_this();
  // The timers stop first, so none of them starts a second write of an entry that is being flushed
  // here.
  cancelTimers();
  std::vector<std::string> ids;
  for (const auto& [id, update] : pendingUpdates_) ids.push_back(id);
  for (const auto& id : ids) co_await flushPendingUpdate(id);
}

// Reading.

std::optional<ContentProgressModel> ContentProgressProvider::getProgress(const std::string& contentId) {
  const std::string id = normalizeContentId(contentId);
  auto it = progressById_.find(id);
  // Looks in memory only; loadProgressFor is the way to the store for an id not held here.
  if (it == progressById_.end() || !it->second.hasMeaningfulProgress()) return std::nullopt;
  // A read counts as use, so titles being looked at are evicted later.
  touchRecent(id);
  return it->second;
}

Task<std::optional<ContentProgressModel>> ContentProgressProvider::loadProgressFor(std::string contentId) {
  auto self = shared_from_this();
  const std::string id = normalizeContentId(contentId);
  if (auto held = getProgress(id)) co_return held;
  if (userId_.empty() || id.empty()) co_return std::nullopt;
  // Copied because userId_ may change during the read; a result for the earlier account is then
  // discarded.
  const std::string account = userId_;
  std::optional<ContentProgressModel> stored = co_await store_->progressOf(account, id);
  if (userId_ != account) co_return std::nullopt;
  // A position recorded while the read ran is newer than the stored one.
  if (auto held = getProgress(id)) co_return held;
  if (!stored || !stored->hasMeaningfulProgress()) co_return std::nullopt;
  // Kept in memory, so the next getProgress for this id answers without the store.
  cacheProgress(*stored);
  co_return stored;
}

Task<void> ContentProgressProvider::loadSeriesProgress(std::string seriesId) {
  auto self = shared_from_this();
  if (userId_.empty() || seriesId.empty()) co_return;
  const std::string account = userId_;
  try {
    std::vector<ContentProgressModel> records = co_await store_->meaningfulProgress(account);
    if (userId_ != account) co_return;
    for (const auto& record : records) {
      // A record without a series id compares unequal here and is skipped as well.
      if (record.seriesId != seriesId) continue;
      // A position recorded in this run and not written yet is newer than the stored one.
      auto held = progressById_.find(record.contentId);
      if (held != progressById_.end() && held->second.lastUpdated > record.lastUpdated) continue;
      progressById_.insert_or_assign(record.contentId, record);
      // Only ids new to memory join the recency list; a bulk load does not count as use of the
      // episodes already held.
      if (!recencyIndex_.contains(record.contentId)) touchRecent(record.contentId);
    }
    notifyUnlessDisposed();
  } catch (...) {
    Logger::error("Erro ao carregar progresso da serie", "ContentProgressProvider.loadSeriesProgress",
                  std::current_exception());
  }
}

Task<std::vector<ContentProgressModel>> ContentProgressProvider::getWatchHistory() {
  auto self = shared_from_this();
  std::vector<ContentProgressModel> history;
  if (userId_.empty()) co_return history;
  try {
    // This asks the store, so a position still waiting in pendingUpdates_ has not been handed over
    // yet.
    history = co_await store_->meaningfulProgress(userId_);
  } catch (...) {
    Logger::error("Erro ao obter historico de assistidos", "ContentProgressProvider.getWatchHistory",
                  std::current_exception());
    history.clear();
  }
  co_return history;
}

Task<void> ContentProgressProvider::refreshContinueWatching() {
  auto self = shared_from_this();
  // A call during a running refresh returns at once and does not wait for it. refreshing_ has to
  // be reset on every way out, or no later refresh would run.
  if (refreshing_) co_return;
  refreshing_ = true;
  try {
    if (userId_.empty()) {
      continueWatching_.clear();
      recentChannels_.clear();
      refreshing_ = false;
      notifyUnlessDisposed();
      co_return;
    }
    const std::string account = userId_;
    std::vector<ContentProgressModel> records = co_await store_->allProgress(account);
    const ProgressRecords all = shareRecords(std::move(records));
    std::vector<ContinueWatchingItem> items = co_await store_->continueWatching(account, all);
    std::vector<ContinueWatchingItem> channels = co_await store_->recentChannels(account, all);
    // After an account change the lists belong to the other account and must not be overwritten.
    if (userId_ == account) {
      continueWatching_ = filterContinueWatching(items);
      recentChannels_ = std::move(channels);
      notifyUnlessDisposed();
    }
  } catch (...) {
    Logger::error("Erro ao atualizar Continue Watching", "ContentProgressProvider.refreshContinueWatching",
                  std::current_exception());
  }
  refreshing_ = false;
}

// Removal.

Task<void> ContentProgressProvider::removeStored(std::string contentId, bool awaitDeletion) {
  auto self = shared_from_this();
  if (userId_.empty() || contentId.empty()) co_return;
  // Memory, queue and timer go before the deletion, so no delayed write of this id starts while it
  // runs.
  dropContent(contentId);
  if (awaitDeletion) co_await store_->deleteProgress(userId_, contentId);
  else core::detach(store_->deleteProgress(userId_, contentId), "ContentProgressStore.deleteProgress");
  // Removing one episode can let another of its series into the row, so the lists are rebuilt from
  // the store and not merely shortened.
  co_await refreshContinueWatching();
  notifyUnlessDisposed();
}

// The id is used as it stands, so it must already be normalised to match the keys in memory.
// clearProgress normalises for its caller and does not wait for the deletion.
Task<void> ContentProgressProvider::removeProgress(std::string contentId) {
  co_await removeStored(std::move(contentId), true);
}

Task<void> ContentProgressProvider::clearProgress(std::string contentId) {
  co_await removeStored(normalizeContentId(contentId), false);
}

Task<void> ContentProgressProvider::clearCurrentUser() {
  if (userId_.empty()) co_return;
  cancelTimers();
  // Dropped and not flushed, as a write now would put records back into the account being cleared.
  pendingUpdates_.clear();
  emptyMemory();
  // A load still running would fill the memory again; the new number makes it give up.
  ++loadGeneration_;
  core::detach(store_->clearUser(userId_), "ContentProgressStore.clearUser");
  notifyUnlessDisposed();
}

// Forgets the account in memory but leaves its stored records alone, unlike clearCurrentUser.
// Pending positions are dropped, so a caller that wants them stored has to await flushAllPending
// first.
void ContentProgressProvider::clearAll() {
  cancelTimers();
  pendingUpdates_.clear();
  emptyMemory();
  reportedWatchedKeys_.clear();
  userId_.clear();
  requestedUserId_.clear();
  ++loadGeneration_;  // a load still running for the old account is dropped
  notifyUnlessDisposed();
}

// Passing self as an argument keeps the provider in the coroutine's frame until the write ends,
// even when its last outside owner has let go.
Task<void> ContentProgressProvider::flushOnDispose(std::shared_ptr<ContentProgressProvider> self, std::string contentId) {
  try {
    co_await self->flushPendingUpdate(contentId);
  } catch (...) {
    Logger::error("Erro no flush durante dispose", "ContentProgressProvider.dispose", std::current_exception());
  }
}

// Has to run while a shared_ptr still owns the provider, so not from its destructor:
// shared_from_this would throw there when a write is pending. A second call does nothing.
void ContentProgressProvider::dispose() {
  if (disposed_) return;
  cancelTimers();
  cleanupTimer_.cancel();
  std::vector<std::string> ids;
  for (const auto& [id, update] : pendingUpdates_) ids.push_back(id);
  // Each write reads its update before its first wait, so it proceeds after the flag is set.
  for (const auto& id : ids) core::detach(flushOnDispose(shared_from_this(), id), "ContentProgressProvider.dispose");
  // Set only after the flushes have started, because flushPendingUpdate skips the store once the
  // flag is set.
  disposed_ = true;
  ChangeNotifier::dispose();
}

}  // namespace narvo::library
