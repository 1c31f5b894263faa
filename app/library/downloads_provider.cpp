/*
 * Keeps one account's download list and drives the transfer engine from it. User operations change
 * an item and then, as a rule, save, notify and pump; the pump passes pending items to
 * dispatchToEngine, and the engine's events come back through handleEngineEvent. These steps share
 * items_ and activeIds_, the ids this list has handed to the engine or taken over from it.
 * Coroutines can interleave at a co_await, so items are looked up again afterwards. Loading a list
 * first matches it with the engine's snapshot and only then merges it into items_.
 */
#include "app/library/downloads_provider.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/reporting/analytics_service.hpp"
#include "app/library/disk_space_service.hpp"
#include "app/library/download_file_name.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/download_texts.hpp"

namespace narvo::library {

// Where the download queue would show system notifications; nothing on this platform.
class DownloadNotificationService {
 public:
  static DownloadNotificationService& instance();
  core::Task<bool> requestPermission() { return core::Task<bool>::fromValue(false); }
  void showProgress(const std::string& /*id*/, const std::string& /*title*/, int /*percent*/) {}
  void showCompleted(const std::string& /*id*/, const std::string& /*title*/) {}
  void cancel(const std::string& /*id*/) {}
};

namespace fs = std::filesystem;

namespace {

// Owns the provider. instance() answers null until setInstance() has stored one, and storing
// another destroys the previous one.
std::unique_ptr<DownloadsProvider>& slot() {
  static std::unique_ptr<DownloadsProvider> provider;
  return provider;
}

// A queued item counts as active too, so isDownloading() is true for it before its first byte
// arrives.
bool isActiveStatus(DownloadStatus s) { return s == DownloadStatus::downloading || s == DownloadStatus::pending; }

bool pathTaken(const fs::path& path) {
  // lstat looks at the link itself, so a dangling symbolic link also counts as taken. The partial
  // file's name is checked as well, because a paused or failed transfer may have left only that
  // one.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || ::lstat((path.string() + kPartialSuffix).c_str(), &st) == 0;
}

// A server id as a file-name prefix: [A-Za-z0-9_-] kept as it is, anything else a short hash.
std::string idPrefix(const std::string& id) {
  // "ep-17" is kept as it is; an empty id, one longer than 40 characters or one such as "a/b" gets
  // the hash, so no separator can enter the file name.
  bool plain = !id.empty() && id.size() <= 40 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  if (plain) return id;
  // FNV-1a: stable across runs, unlike std::hash.
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : id) h = (h ^ c) * 1099511628211ULL;
  static const char* hex = "0123456789abcdef";
  std::string out = "id";
  // Uses the low 32 bits, lowest four first, which makes the prefix ten characters long: "id" and
  // eight hex digits.
  for (int i = 0; i < 8; ++i) out += hex[(h >> (i * 4)) & 15];
  return out;
}

// Only codes of the engine's own form reach the analytics: never a free text.
std::string analyticsReason(const std::optional<std::string>& code) {
  // Codes such as "http:404" pass; one with a space, a capital letter or more than 40 characters
  // is reported as kNetwork.
  if (!code || code->empty() || code->size() > 40) return download_codes::kNetwork;
  bool fixed = std::all_of(code->begin(), code->end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':';
  });
  return fixed ? *code : download_codes::kNetwork;
}

}  // namespace

DownloadsProvider* DownloadsProvider::instance() { return slot().get(); }
void DownloadsProvider::setInstance(std::unique_ptr<DownloadsProvider> provider) { slot() = std::move(provider); }

DownloadsProvider::DownloadsProvider(DownloadsProviderOptions options)
    : options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : core::defaultClock()),
      speedTimer_(clock_) {}

DownloadsProvider::~DownloadsProvider() {
  // The engine's callback captures this, so it must be taken back before the object goes.
  if (engineSubscription_ && options_.engine) options_.engine->unsubscribe(*engineSubscription_);
}

// Queries.

DownloadItem* DownloadsProvider::find(const std::string& id) {
  for (auto& item : items_) {
    if (item.id == id) return &item;
  }
  return nullptr;
}
const DownloadItem* DownloadsProvider::find(const std::string& id) const {
  for (const auto& item : items_) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

std::vector<DownloadItem> DownloadsProvider::activeItems() const {
  std::vector<DownloadItem> out;
  for (const auto& item : items_) {
    if (isActiveStatus(item.status)) out.push_back(item);
  }
  return out;
}

std::optional<DownloadItem> DownloadsProvider::findById(const std::string& id) const {
  const DownloadItem* item = find(id);
  return item ? std::optional<DownloadItem>(*item) : std::nullopt;
}

bool DownloadsProvider::isDownloaded(const std::string& id) const {
  const DownloadItem* item = find(id);
  return item && item->status == DownloadStatus::completed;
}

bool DownloadsProvider::isDownloading(const std::string& id) const {
  const DownloadItem* item = find(id);
  return item && isActiveStatus(item->status);
}

std::optional<std::string> DownloadsProvider::completedFilePath(const std::string& id) const {
  const DownloadItem* item = find(id);
  if (!item || item->status != DownloadStatus::completed) return std::nullopt;
  return item->filePath;
}

std::optional<std::string> DownloadsProvider::offlineFileFor(const std::string& kind, const std::string& id) const {
  // Movies are stored under a prefixed id, so kind "movie" with id "42" looks for "movie_42"; for
  // another kind the id is the key itself.
  std::string key = kind == "movie" ? "movie_" + id : id;
  const DownloadItem* item = find(key);
  if (!item || item->status != DownloadStatus::completed || !item->fileExists()) return std::nullopt;
  return item->filePath;
}

std::vector<DownloadItem> DownloadsProvider::completedEpisodes() const {
  std::vector<DownloadItem> out;
  for (const auto& item : items_) {
    if (item.status == DownloadStatus::completed && item.contentType == "episode" && item.fileExists()) out.push_back(item);
  }
  // Newest first; entries created at the same moment keep their order in the list.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
  return out;
}

// Internal steps.

void DownloadsProvider::save() {
  // Without an account there is no key to write under, so the call does nothing and is not
  // counted.
  if (!options_.preferences || accountId_.empty()) return;
  ++saves_;
  (void)DownloadStorage::instance().saveItems(*options_.preferences, accountId_, items_);
}

void DownloadsProvider::throttledNotify() {
  auto now = clock_.now();
  // A notification inside the window is dropped, not postponed: the item already holds the new
  // numbers, and a later event shows them. Changes of status call notifyListeners() directly and
  // do not pass through here.
  if (lastNotifyAt_ && now - *lastNotifyAt_ <= kNotifyThrottle) return;
  lastNotifyAt_ = now;
  notifyListeners();
}

void DownloadsProvider::post(const std::string& text) {
  std::string masked = core::sanitizeForLog(text);
  // Iterates over a copy, so a listener may add or remove listeners during its call. One removed
  // in this round can still receive the current message.
  auto listeners = messageListeners_;
  for (auto& [id, listener] : listeners) {
    try {
      // A listener that throws must not keep the message from the others.
      listener(masked);
    } catch (...) {
    }
  }
}

std::uint64_t DownloadsProvider::listenToMessages(MessageListener listener) {
  // Ids only count upwards, so a stale id does not remove a newer listener.
  std::uint64_t id = nextMessageListener_++;
  messageListeners_.emplace(id, std::move(listener));
  return id;
}

void DownloadsProvider::stopListeningToMessages(std::uint64_t id) { messageListeners_.erase(id); }

core::Task<std::optional<std::int64_t>> DownloadsProvider::freeBytes() {
  // An answer of none means the free space is unknown; the comparisons in this class then let the
  // work go on.
  if (options_.freeBytes) co_return co_await options_.freeBytes();
  co_return co_await DiskSpaceService::instance().freeBytes();
}

core::Task<std::string> DownloadsProvider::failureText(std::string message) {
  std::optional<std::int64_t> free = co_await freeBytes();
  // When the disk is nearly full, that text replaces the original message whatever the error code
  // was.
  if (free && *free < kFailureFreeBytes) co_return download_texts::deviceFull(*free);
  co_return core::sanitizeForLog(message);
}

// Loading.

core::Task<void> DownloadsProvider::start() {
  // The flag is set before the first co_await, so a second call returns at once even while the
  // first is still loading.
  if (started_) co_return;
  started_ = true;
  if (accountId_.empty() && options_.lastAccountId) accountId_ = options_.lastAccountId().value_or("");
  if (!accountId_.empty()) {
    co_await loadCurrentList();
  } else {
    notifyListeners();
  }
}

core::Task<void> DownloadsProvider::loadCurrentList() {
  // A copy, because switchUser() can change accountId_ while this coroutine waits.
  const std::string account = accountId_;
  std::vector<DownloadItem> loaded;
  if (options_.preferences) {
    auto result = DownloadStorage::instance().loadItems(*options_.preferences, account);
    if (result.isSuccess()) loaded = std::move(result).valueOrThrow();
  }
  // One subscription serves every account this provider loads; it ends in the destructor.
  if (!engineSubscription_) {
    engineSubscription_ = options_.engine->subscribe([this](const DownloadProgressEvent& e) { handleEngineEvent(e); });
  }
  // From here until the merge, events for ids not yet in items_ are kept instead of dropped. The
  // snapshot may already be out of date when it arrives, and the held events make up the
  // difference.
  holdingEvents_ = true;
  co_await reconcile(loaded);
  // The account changed while the engine answered: this list is not the current one.
  if (account != accountId_) co_return;
  for (auto& item : loaded) {
    // An item queued during the wait is already in items_ and wins over the saved entry with the
    // same id.
    if (!find(item.id) && items_.size() < kMaxDownloadItems) items_.push_back(std::move(item));
  }
  // The replay has to follow the merge, since handleEngineEvent ignores an id it cannot find once
  // holding is off. The check for missing files comes after it, so it also covers downloads that a
  // replayed event has just completed.
  replayHeldEvents();
  dropMissingCompleted();
  save();
  notifyListeners();
  // Starts the items that are still pending and that the engine did not already hold.
  pump();
}

core::Task<void> DownloadsProvider::reconcile(std::vector<DownloadItem>& loaded) {
  std::map<std::string, DownloadProgressEvent> known;
  try {
    // If the snapshot fails, known stays empty and the saved items are handled as unknown to the
    // engine.
    std::vector<DownloadProgressEvent> events = co_await options_.engine->snapshot();
    for (auto& e : events) known[e.id] = e;
  } catch (...) {
  }
  bool taken = false;
  for (auto& item : loaded) {
    auto it = known.find(item.id);
    if (it == known.end()) {
      // The list says the item was queued or running, but the engine has no such transfer. It
      // becomes paused, keeping its path and byte count, so that resume() can continue it.
      if (isActiveStatus(item.status) && !activeIds_.contains(item.id)) {
        item.status = DownloadStatus::paused;
        item.errorMessage.reset();
        item.taskId.reset();
        item.speed.reset();
      }
      continue;
    }
    const DownloadProgressEvent& e = it->second;
    switch (e.phase) {
      case DownloadPhase::concluido:
        complete(item, e);
        core::AnalyticsService::instance().registrarDownloadConcluido(item.totalBytes, item.contentType);
        // The result is now in the item, so the engine is told to forget it; otherwise the next
        // snapshot could report and count the same download again.
        core::detach(options_.engine->forget(item.id), "DownloadsProvider.reconcile");
        break;
      case DownloadPhase::falhou:
        item.status = DownloadStatus::failed;
        item.speed.reset();
        item.errorMessage = downloadErrorText(e.errorCode, e.receivedBytes);
        core::AnalyticsService::instance().registrarFalhaDeDownload(analyticsReason(e.errorCode), item.contentType);
        core::detach(options_.engine->forget(item.id), "DownloadsProvider.reconcile");
        break;
      case DownloadPhase::baixando:
        item.status = DownloadStatus::downloading;
        if (e.filePath) item.filePath = e.filePath;
        applyProgress(item, e.receivedBytes, e.totalBytes);
        // Marks the transfer as already with the engine: its events are accepted and the pump does
        // not send it a second time.
        activeIds_.insert(item.id);
        taken = true;
        break;
      case DownloadPhase::fila:
        item.status = DownloadStatus::pending;
        if (e.filePath) item.filePath = e.filePath;
        activeIds_.insert(item.id);
        taken = true;
        break;
    }
  }
  // Called once after the loop, and only when at least one transfer was running or queued.
  if (taken) core::detach(options_.engine->kick(), "DownloadsProvider.reconcile");
}

void DownloadsProvider::replayHeldEvents() {
  // Holding must end first, or handleEngineEvent would put unknown ids back into the map. Only the
  // latest event of each id was kept, and those whose id is still not listed are dropped.
  holdingEvents_ = false;
  auto held = std::move(heldEvents_);
  heldEvents_.clear();
  for (auto& [id, event] : held) handleEngineEvent(event);
}

bool DownloadsProvider::dropMissingCompleted() {
  auto removed = std::erase_if(items_, [](const DownloadItem& item) {
    // A completed item without a path is kept, as there is no file to look for.
    return item.status == DownloadStatus::completed && item.filePath && !item.fileExists();
  });
  return removed > 0;
}

core::Task<void> DownloadsProvider::recheckFiles() {
  // Writes and notifies only when an entry was really removed.
  if (dropMissingCompleted()) {
    save();
    notifyListeners();
  }
  co_return;
}

core::Task<void> DownloadsProvider::switchUser(std::optional<std::string> accountId) {
  std::string id = accountId.value_or("");
  // Nothing to do for the current account, or when a switch to the same one is already under way.
  // A missing id is treated as the empty one, which means no account.
  if (id == accountId_ || (pendingAccountId_ && id == *pendingAccountId_)) co_return;
  pendingAccountId_ = id;
  try {
    // Pausing comes before accountId_ changes, because pause() saves and must write to the old
    // account's list.
    co_await pauseAll();
    accountId_ = id;
    // No save lies between changing the id and loading the new list, so this empty state never
    // overwrites a saved one.
    items_.clear();
    activeIds_.clear();
    speedSamples_.clear();
    lastNotifyAt_.reset();
    if (!id.empty()) {
      co_await loadCurrentList();
    } else {
      notifyListeners();
    }
  } catch (...) {
    // Cleared on failure too, otherwise a second attempt at the same account would return at once.
    pendingAccountId_.reset();
    throw;
  }
  pendingAccountId_.reset();
}

// User operations.

core::Task<std::optional<std::string>> DownloadsProvider::enqueue(DownloadItem item) {
  co_await DownloadNotificationService::instance().requestPermission();
  if (accountId_.empty() && options_.lastAccountId) accountId_ = options_.lastAccountId().value_or("");
  // engineUrl() later compares this with the current account before it asks for the real address.
  item.contaId = accountId_.empty() ? std::nullopt : std::optional<std::string>(accountId_);
  DownloadItem* existing = find(item.id);
  if (!existing) {
    if (items_.size() >= kMaxDownloadItems) co_return download_texts::queueFull();
    // The size check applies only when the size is known in advance; otherwise the check in
    // dispatchToEngine is the first one.
    if (item.totalBytes && *item.totalBytes > 0) {
      std::optional<std::int64_t> free = co_await freeBytes();
      if (auto refusal = DiskSpaceService::fitsText(*item.totalBytes, free)) co_return refusal;
      if (find(item.id)) co_return std::nullopt;  // queued meanwhile
    }
    // The caller's item may carry traces of an earlier attempt, so its transfer state is reset.
    item.status = DownloadStatus::pending;
    item.progress = 0;
    item.taskId.reset();
    item.downloadedBytes.reset();
    item.errorMessage.reset();
    item.speed.reset();
    // Copied first, because the item is moved from on the next line.
    std::string kind = item.contentType;
    items_.push_back(std::move(item));
    core::AnalyticsService::instance().registrarDownloadIniciado(kind);
    notifyListeners();
    save();
    pump();
    co_return std::nullopt;
  }
  // Already finished, queued or with the engine: asking again is not an error and changes nothing.
  if (existing->status == DownloadStatus::completed || existing->status == DownloadStatus::pending ||
      activeIds_.contains(existing->id)) {
    co_return std::nullopt;
  }
  // Paused and failed items go on with their partial file. A cancelled one starts from zero, in
  // line with cancel(), which has the partial file deleted.
  bool keep = existing->status == DownloadStatus::paused || existing->status == DownloadStatus::failed;
  co_await requeue(item.id, keep);
  save();
  notifyListeners();
  pump();
  co_return std::nullopt;
}

core::Task<void> DownloadsProvider::stopTransfer(std::string id, bool deletePartial) {
  // The id leaves activeIds_ only after the engine has answered, so the pump cannot send the item
  // again in the meantime. Once it is erased, late events of this transfer are ignored.
  co_await options_.engine->cancel(id, deletePartial);
  activeIds_.erase(id);
  speedSamples_.erase(id);
}

core::Task<void> DownloadsProvider::requeue(std::string id, bool keepPartial) {
  // Ends whatever the engine still has for this id, then makes the item pending. Saving, notifying
  // and pumping are left to the caller.
  co_await stopTransfer(id, !keepPartial);
  DownloadItem* item = find(id);
  if (!item) co_return;
  if (!keepPartial && item->filePath) {
    // Copied, since the item may be moved or removed while the deletion runs.
    std::optional<std::string> path = item->filePath;
    co_await DownloadStorage::instance().deleteFileAndPartial(path);
    item = find(id);
    if (!item) co_return;
  }
  item->taskId.reset();
  item->status = DownloadStatus::pending;
  item->errorMessage.reset();
  item->speed.reset();
  if (!keepPartial) {
    item->progress = 0;
    item->downloadedBytes.reset();
    // Without a path, dispatchToEngine picks a new one. When the partial file is kept the path
    // stays too, so the transfer goes on with the same file.
    item->filePath.reset();
  }
  speedSamples_.erase(id);
}

core::Task<std::optional<std::string>> DownloadsProvider::pause(std::string id) {
  // Returns the refusal text, or none on success.
  DownloadItem* item = find(id);
  if (!item) co_return download_texts::notFound();
  if (!isActiveStatus(item->status)) co_return download_texts::notInProgress();
  co_await stopTransfer(id, false);
  item = find(id);
  if (item) {
    item->taskId.reset();
    item->status = DownloadStatus::paused;
    item->speed.reset();
    item->errorMessage.reset();
  }
  speedSamples_.erase(id);
  save();
  notifyListeners();
  // Gives pending items a chance to start now that this transfer has stopped.
  pump();
  co_return std::nullopt;
}

core::Task<void> DownloadsProvider::pauseAll() {
  // Ids are collected first because items_ can change while pause() waits. An item that finished
  // in the meantime is merely refused by pause(), and that answer is ignored.
  std::vector<std::string> ids;
  for (const auto& item : items_) {
    if (isActiveStatus(item.status)) ids.push_back(item.id);
  }
  for (const auto& id : ids) co_await pause(id);
}

core::Task<std::optional<std::string>> DownloadsProvider::resume(std::string id) {
  DownloadItem* item = find(id);
  if (!item) co_return download_texts::notFound();
  if (item->status != DownloadStatus::paused) co_return download_texts::notPaused();
  auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& i) { return i.id == id; });
  // Moves the item to the front and keeps the order of the others: resuming c in a, b, c gives c,
  // a, b. The item pointer from above must not be used after this.
  std::rotate(items_.begin(), it, it + 1);
  co_await requeue(id, true);
  std::vector<std::string> resumed{id};
  // Sent directly with atFront instead of through the pump, so the resumed item is already with
  // the engine when the running ones are stopped.
  co_await dispatchToEngine(std::move(resumed), true);
  // Only items that are really downloading are paused; pending ones keep their status and their
  // place in the list.
  std::vector<std::string> others;
  for (const auto& i : items_) {
    if (i.id != id && i.status == DownloadStatus::downloading) others.push_back(i.id);
  }
  for (const auto& other : others) co_await pause(other);
  co_return std::nullopt;
}

core::Task<void> DownloadsProvider::cancel(std::string id) {
  if (!find(id)) co_return;
  // Deletes the partial file, but the entry stays in the list as cancelled, so enqueue() with the
  // same id can start it afresh.
  co_await stopTransfer(id, true);
  DownloadNotificationService::instance().cancel(id);
  if (DownloadItem* item = find(id)) {
    item->status = DownloadStatus::cancelled;
    item->progress = 0;
    item->speed.reset();
    item->taskId.reset();
  }
  save();
  notifyListeners();
  pump();
}

core::Task<void> DownloadsProvider::excluirArquivoDoItem(std::string id) {
  if (!find(id)) co_return;
  co_await stopTransfer(id, true);
  DownloadItem* item = find(id);
  if (!item) co_return;
  std::optional<std::string> path = item->filePath;
  // An item that never got a path has no file to delete, so its entry is simply removed.
  bool deleted = true;
  if (path) {
    core::Result<void> result = co_await DownloadStorage::instance().deleteFileAndPartial(path);
    deleted = result.isSuccess();
  }
  DownloadNotificationService::instance().cancel(id);
  item = find(id);
  if (item) {
    if (deleted) {
      std::erase_if(items_, [&](const auto& i) { return i.id == id; });
    } else {
      // The entry stays when the file could not be deleted; without it the user would have no way
      // to try again from the list.
      item->status = DownloadStatus::failed;
      item->errorMessage = download_texts::deleteFailed();
      post(download_texts::fileRemoveFailed(item->displayName()));
    }
  }
  save();
  notifyListeners();
  pump();
}

core::Task<int> DownloadsProvider::deleteAllFiles() {
  std::vector<std::string> ids;
  for (const auto& item : items_) ids.push_back(item.id);
  for (const auto& id : ids) co_await excluirArquivoDoItem(id);
  // Counts the entries handled, including those whose file could not be removed.
  co_return static_cast<int>(ids.size());
}

core::Task<int> DownloadsProvider::deleteCompletedFiles() {
  std::vector<std::string> ids;
  for (const auto& item : items_) {
    if (item.status == DownloadStatus::completed) ids.push_back(item.id);
  }
  for (const auto& id : ids) co_await excluirArquivoDoItem(id);
  co_return static_cast<int>(ids.size());
}

// The transfer side.

void DownloadsProvider::pump() { core::detach(runPump(), "DownloadsProvider.pump"); }

core::Task<void> DownloadsProvider::runPump() {
  // Only one run works at a time. A request that arrives during it sets pumpAgain_ and is served
  // by another pass of the loop.
  if (pumpRunning_) {
    pumpAgain_ = true;
    co_return;
  }
  pumpRunning_ = true;
  try {
    do {
      // Cleared before the list is read, so a request made during the co_await below is not lost.
      pumpAgain_ = false;
      std::vector<std::string> batch;
      for (const auto& item : items_) {
        // Pending items the engine already holds are skipped, as they keep that status until their
        // first progress event.
        if (item.status == DownloadStatus::pending && !activeIds_.contains(item.id)) batch.push_back(item.id);
      }
      co_await dispatchToEngine(std::move(batch), false);
    } while (pumpAgain_);
  } catch (...) {
    core::Logger::error("The download pump failed", "DownloadsProvider.pump", core::LoggedError(std::current_exception()));
    post(download_texts::internalError());
  }
  // Reached after a failure as well; a flag left set would stop every later pump.
  pumpRunning_ = false;
}

std::string DownloadsProvider::engineUrl(const DownloadItem& item) const {
  // The saved list holds the address masked: the real one comes from the item's account.
  if (!isMaskedStreamUrl(item.streamUrl)) return item.streamUrl;
  std::optional<std::string> url;
  // An address is built only for an item of the current account. In other cases the exception
  // below reaches dispatchToEngine, which fails the batch with it.
  if (options_.streamUrlFor && item.contaId && *item.contaId == accountId_) url = options_.streamUrlFor(item);
  if (!url || url->empty()) throw core::Exception("no stream address for the account of " + item.id);
  return *url;
}

std::string DownloadsProvider::targetPath(const fs::path& folder, const DownloadItem& item) const {
  const std::string name = downloadFileName(item.nameParts());
  auto usedByAnother = [&](const std::string& path) {
    // Covers paths already promised to other items whose files do not exist on disk yet.
    return std::any_of(items_.begin(), items_.end(),
                       [&](const auto& other) { return other.id != item.id && other.filePath == path; });
  };
  auto usable = [&](const fs::path& candidate) {
    // The name is one sanitised component: it stays in the folder.
    return candidate.parent_path() == folder && !usedByAnother(candidate.string()) && !pathTaken(candidate);
  };
  // For movie_42 with the name "A.mp4" the order is "A.mp4", "movie_42_A.mp4", "movie_42_A
  // (2).mp4", "movie_42_A (3).mp4" and so on.
  fs::path first = folder / name;
  if (usable(first)) return first.string();
  const std::string prefix = idPrefix(item.id) + "_";
  fs::path second = folder / (prefix + name);
  if (usable(second)) return second.string();
  fs::path stem = fs::path(name).stem(), extension = fs::path(name).extension();
  for (int n = 2;; ++n) {
    fs::path candidate = folder / (prefix + stem.string() + " (" + std::to_string(n) + ")" + extension.string());
    // The second condition bounds the search, which ends at n = 10000 at the latest.
    if (usable(candidate) || n > 9999) return candidate.string();
  }
}

core::Task<void> DownloadsProvider::dispatchToEngine(std::vector<std::string> ids, bool atFront) {
  if (ids.empty()) co_return;
  std::optional<std::string> reason;
  std::optional<std::int64_t> free = co_await freeBytes();
  // An unknown amount of free space does not hold the batch back.
  if (free && *free < kDispatchFreeBytes) reason = download_texts::noSpaceForBatch(*free);
  std::vector<DownloadRequest> requests;
  std::vector<std::string> batch;
  if (!reason) {
    try {
      // Asked for only when an item still lacks a path, and then once for the whole batch.
      std::optional<fs::path> folder;
      for (const auto& id : ids) {
        if (!find(id)) continue;
        if (!find(id)->filePath) {
          if (!folder) {
            std::optional<core::Result<fs::path>> dir;
            if (options_.downloadsDirectory) {
              dir.emplace(co_await options_.downloadsDirectory());
            } else {
              dir.emplace(co_await DownloadStorage::instance().downloadsDirectory());
            }
            folder = dir->valueOrThrow();
          }
          // Looked up again because getting the folder may have suspended, and the item may have
          // been removed meanwhile.
          DownloadItem* item = find(id);
          if (!item) continue;
          // Stored at once, so the next item of this batch sees the path as used and two equal
          // titles get different files.
          item->filePath = targetPath(*folder, *item);
        }
        DownloadItem* item = find(id);
        if (!item) continue;
        requests.push_back(DownloadRequest{item->id, engineUrl(*item), *item->filePath});
        batch.push_back(id);
      }
    } catch (const std::exception& e) {
      // One item that cannot be prepared fails the whole batch; requests collected before it are
      // not sent.
      reason = download_texts::dispatchError(e.what());
    }
  }
  if (!reason) {
    // Must come before the co_await: events can arrive while the engine takes the requests, and
    // handleEngineEvent ignores ids that are not in this set.
    for (const auto& id : batch) activeIds_.insert(id);
    co_await options_.engine->enqueue(std::move(requests), atFront);
  } else {
    // Goes through ids and not batch, which holds only the items prepared before the failure.
    for (const auto& id : ids) {
      DownloadItem* item = find(id);
      if (!item) continue;
      item->status = DownloadStatus::failed;
      item->errorMessage = *reason;
      item->speed.reset();
      core::AnalyticsService::instance().registrarFalhaDeDownload("nao_iniciou", item->contentType);
    }
    // One message for the batch, while each item keeps the reason as its own error text.
    post(*reason);
  }
  save();
  notifyListeners();
}

void DownloadsProvider::complete(DownloadItem& item, const DownloadProgressEvent& event) {
  item.status = DownloadStatus::completed;
  item.progress = 1;
  item.errorMessage.reset();
  item.speed.reset();
  if (event.filePath) item.filePath = event.filePath;
  // A total of 0 means the event brought no size, so the earlier numbers stay.
  if (event.totalBytes > 0) item.totalBytes = item.downloadedBytes = event.totalBytes;
}

void DownloadsProvider::applyProgress(DownloadItem& item, std::int64_t received, std::int64_t total) {
  item.downloadedBytes = received;
  // Without a known total only the byte count moves and progress keeps its last value. The clamp
  // holds the ratio at 1 if more arrives than was announced.
  if (total > 0) {
    item.totalBytes = total;
    item.progress = std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
  }
  // The timer runs only while something is downloading: it starts here on demand and speedTick()
  // stops it.
  if (!speedTimer_.isActive()) speedTimer_.start(kSpeedTimerPeriod, [this] { speedTick(); });
  auto now = clock_.now();
  auto sample = speedSamples_.find(item.id);
  if (sample != speedSamples_.end()) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - sample->second.second).count();
    // Events less than a second after the sample leave it in place, so the speed is an average
    // over at least one second. A sample of 1000000 bytes and 4000000 bytes 1500 ms later give
    // 3000000 / 1.5 = 2000000 bytes per second.
    if (elapsed < 1000) return;
    // A smaller count means the transfer began again; the old speed stays and the new sample below
    // starts the next measurement.
    if (received >= sample->second.first) {
      item.speed = static_cast<double>(received - sample->second.first) / (static_cast<double>(elapsed) / 1000.0);
    }
  }
  speedSamples_[item.id] = {received, now};
}

void DownloadsProvider::speedTick() {
  auto now = clock_.now();
  bool any = false, cleared = false;
  for (auto& item : items_) {
    if (item.status != DownloadStatus::downloading) continue;
    any = true;
    auto sample = speedSamples_.find(item.id);
    // Samples are renewed only by progress events, so an old one means the transfer has stalled
    // and its last speed no longer holds.
    if (item.speed && sample != speedSamples_.end() && now - sample->second.second >= kSpeedStale) {
      item.speed.reset();
      cleared = true;
    }
  }
  if (!any) speedTimer_.cancel();
  if (cleared) notifyListeners();
}

core::Task<void> DownloadsProvider::failFromEvent(DownloadProgressEvent event) {
  // The event is taken by value because this wait outlasts the handler that passed it. The item
  // already shows the plain text, which is replaced below if the disk turns out to be nearly full.
  std::string text = co_await failureText(downloadErrorText(event.errorCode, event.receivedBytes));
  DownloadItem* item = find(event.id);
  // A retry or removal may have come first: the failure is no longer this item's state.
  if (!item || item->status != DownloadStatus::failed || activeIds_.contains(event.id)) co_return;
  item->errorMessage = text;
  post(download_texts::aboutItem(item->displayName(), text));
  save();
  notifyListeners();
}

void DownloadsProvider::handleEngineEvent(const DownloadProgressEvent& event) {
  DownloadItem* item = find(event.id);
  if (!item && holdingEvents_) {
    // Overwrites an earlier event of the same id: only the latest state matters for the replay.
    heldEvents_[event.id] = event;
    return;
  }
  // Drops late events of a transfer that was paused, cancelled or removed, which would otherwise
  // bring its old status back.
  if (!item || !activeIds_.contains(event.id)) return;
  switch (event.phase) {
    case DownloadPhase::concluido:
      activeIds_.erase(event.id);
      speedSamples_.erase(event.id);
      complete(*item, event);
      core::AnalyticsService::instance().registrarDownloadConcluido(item->totalBytes, item->contentType);
      core::detach(options_.engine->forget(event.id), "DownloadsProvider.handleEngineEvent");
      save();
      notifyListeners();
      break;
    case DownloadPhase::falhou:
      activeIds_.erase(event.id);
      speedSamples_.erase(event.id);
      // Has to be set before failFromEvent starts, since that coroutine gives up on an item that
      // is not failed.
      item->status = DownloadStatus::failed;
      item->speed.reset();
      core::AnalyticsService::instance().registrarFalhaDeDownload(analyticsReason(event.errorCode), item->contentType);
      core::detach(options_.engine->forget(event.id), "DownloadsProvider.handleEngineEvent");
      // Shown at once without the free-space variant, which follows when the answer is in.
      item->errorMessage = downloadErrorText(event.errorCode, event.receivedBytes);
      save();
      notifyListeners();
      core::detach(failFromEvent(event), "DownloadsProvider.handleEngineEvent");
      break;
    case DownloadPhase::baixando: {
      bool was = item->status == DownloadStatus::downloading;
      item->status = DownloadStatus::downloading;
      applyProgress(*item, event.receivedBytes, event.totalBytes);
      // Only the change to downloading is saved and shown at once. Later progress is throttled and
      // not saved, so a running transfer does not rewrite the list with each event.
      if (was) {
        throttledNotify();
      } else {
        save();
        notifyListeners();
      }
      break;
    }
    case DownloadPhase::fila:
      // Repeated queue events change nothing, so listeners hear only of a real change.
      if (item->status != DownloadStatus::pending) {
        item->status = DownloadStatus::pending;
        notifyListeners();
      }
      break;
  }
}

DownloadNotificationService& DownloadNotificationService::instance() {
  static DownloadNotificationService service;
  return service;
}

}  // namespace narvo::library
