#pragma once
// The download queue of the active server account: its items, the user's operations on them,
// the saved list, the hand-over of queued items to the download engine and the engine's events
// turned into item state, progress, speed and failure texts.
//
// Threads: main loop only. One instance for the run; it outlives every task it hands out.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "app/core/async/task.hpp"
#include "app/core/errors/result.hpp"
#include "app/library/download_item.hpp"
#include "app/library/ranged_downloader.hpp"

namespace narvo::core {
class AppPreferences;
}

namespace narvo::library {

namespace test {
struct DownloadsProviderTestAccess;
}

inline constexpr std::int64_t kDispatchFreeBytes = 200LL << 20;
inline constexpr std::int64_t kFailureFreeBytes = 100LL << 20;
inline constexpr auto kNotifyThrottle = std::chrono::milliseconds(500);
inline constexpr auto kSpeedTimerPeriod = std::chrono::seconds(2);
inline constexpr auto kSpeedStale = std::chrono::seconds(5);

struct DownloadsProviderOptions {
  RangedDownloader* engine = nullptr;         // required
  core::AppPreferences* preferences = nullptr;  // none: nothing is loaded or saved
  // The account the watch progress was last recorded for, already checked for staleness
  // (ContentProgressCache.lastAccountId); none when unknown.
  std::function<std::optional<std::string>()> lastAccountId;
  // The real stream address of an item of the active account (XtreamProvider.buildStreamUrl
  // with the item's stream id, kind and extension); none when that account is not active.
  std::function<std::optional<std::string>(const DownloadItem&)> streamUrlFor;
  // Free bytes of the download folder (DiskSpaceService.freeBytes when empty).
  std::function<core::Task<std::optional<std::int64_t>>()> freeBytes;
  // The download folder (DownloadStorage.downloadsDirectory when empty).
  std::function<core::Task<core::Result<std::filesystem::path>>()> downloadsDirectory;
  core::Clock* clock = nullptr;  // defaultClock() when null
};

class DownloadsProvider : public core::ChangeNotifier {
 public:
  explicit DownloadsProvider(DownloadsProviderOptions options);
  ~DownloadsProvider() override;

  // The process's queue, installed by the start-up; null before.
  static DownloadsProvider* instance();
  static void setInstance(std::unique_ptr<DownloadsProvider> provider);

  // Queries.
  const std::vector<DownloadItem>& items() const { return items_; }
  std::vector<DownloadItem> activeItems() const;
  std::optional<DownloadItem> findById(const std::string& id) const;
  bool isDownloaded(const std::string& id) const;
  bool isDownloading(const std::string& id) const;
  std::optional<std::string> completedFilePath(const std::string& id) const;
  std::optional<std::string> offlineFileFor(const std::string& kind, const std::string& id) const;
  std::vector<DownloadItem> completedEpisodes() const;
  const std::string& accountId() const { return accountId_; }

  // Operations; the texts returned say why nothing happened.
  core::Task<void> start();
  core::Task<void> switchUser(std::optional<std::string> accountId);
  core::Task<std::optional<std::string>> enqueue(DownloadItem item);
  core::Task<std::optional<std::string>> pause(std::string id);
  core::Task<void> pauseAll();
  core::Task<std::optional<std::string>> resume(std::string id);
  core::Task<void> cancel(std::string id);
  core::Task<void> excluirArquivoDoItem(std::string id);
  core::Task<int> deleteAllFiles();
  core::Task<int> deleteCompletedFiles();
  core::Task<void> recheckFiles();

  // The message stream: user-facing failure texts, as they are posted.
  using MessageListener = std::function<void(const std::string&)>;
  std::uint64_t listenToMessages(MessageListener listener);
  void stopListeningToMessages(std::uint64_t id);

 private:
  friend struct test::DownloadsProviderTestAccess;

  // The transfer side.
  core::Task<void> dispatchToEngine(std::vector<std::string> ids, bool atFront = false);
  void handleEngineEvent(const DownloadProgressEvent& event);
  // Target file of an item in folder: its file name, with a sanitised id prefix and then a
  // counter when that path is another item's or holds a file already.
  std::string targetPath(const std::filesystem::path& folder, const DownloadItem& item) const;
  core::Task<std::string> failureText(std::string message);

  DownloadItem* find(const std::string& id);
  const DownloadItem* find(const std::string& id) const;
  void save();
  void throttledNotify();
  void post(const std::string& text);
  void pump();
  core::Task<void> runPump();
  core::Task<void> loadCurrentList();
  core::Task<void> reconcile(std::vector<DownloadItem>& loaded);
  void replayHeldEvents();
  bool dropMissingCompleted();
  core::Task<void> requeue(std::string id, bool keepPartial);
  core::Task<void> stopTransfer(std::string id, bool deletePartial);
  void complete(DownloadItem& item, const DownloadProgressEvent& event);
  void applyProgress(DownloadItem& item, std::int64_t received, std::int64_t total);
  void speedTick();
  core::Task<void> failFromEvent(DownloadProgressEvent event);
  core::Task<std::optional<std::int64_t>> freeBytes();
  std::string engineUrl(const DownloadItem& item) const;

  DownloadsProviderOptions options_;
  core::Clock& clock_;
  std::string accountId_;
  std::optional<std::string> pendingAccountId_;
  std::vector<DownloadItem> items_;
  std::set<std::string> activeIds_;
  std::map<std::string, std::pair<std::int64_t, core::TimePoint>> speedSamples_;
  std::optional<core::TimePoint> lastNotifyAt_;
  core::PeriodicTimer speedTimer_;
  std::optional<RangedDownloader::SubscriptionId> engineSubscription_;
  bool started_ = false;
  bool pumpRunning_ = false;
  bool pumpAgain_ = false;
  bool holdingEvents_ = false;
  std::map<std::string, DownloadProgressEvent> heldEvents_;
  std::map<std::uint64_t, MessageListener> messageListeners_;
  std::uint64_t nextMessageListener_ = 1;
  std::uint64_t saves_ = 0;
};

}  // namespace narvo::library
