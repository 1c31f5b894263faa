#pragma once
// EpgService: the one programme guide of the application (XMLTV). It turns a source link into
// a guide URL, keeps the downloaded guide in a private cache file, parses it on the worker pool
// (app/sources/epg_guide.hpp) and answers the screens' "now" and "next" questions with memos.
// It notifies when a load starts, when it ends and when onAccountSwitch clears it.
//
// Files: "<cache folder>/epg_cache_<16 hex of SHA-256(url)>.xml", 0600, in the per-user cache
// folder (0700). A download goes to a private temporary file beside it and replaces it only once
// complete, so a failed or cancelled download keeps the previous guide.
//
// Threads: main thread only. Lifetime: instance() lives for the whole run; a test's own service
// must outlive the loads it started.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/sources/epg_guide.hpp"
#include "app/core/async/cancellation.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/net/http_client.hpp"

namespace narvo::sources {

namespace test {
struct EpgServiceTestAccess;
}

class NetworkTypeMonitor;

inline constexpr std::chrono::hours kGuideReloadAfter{6};
inline constexpr std::chrono::hours kGuideCacheFreshFor{48};
inline constexpr std::uintmax_t kMinGuideFileBytes = 100;
// Past this much on disk the download stops with GuideTooLarge.
inline constexpr std::uint64_t kMaxGuideDownloadBytes = 2ull << 30;
inline constexpr std::size_t kLookupMemoLimit = 200;
inline constexpr std::size_t kLookupMemoTrim = 40;
inline constexpr std::chrono::minutes kProgrammeMemoLife{5};

// What the guide needs of a saved account (the catalogue's account, adapted by the caller).
struct GuideAccount {
  std::string url;  // the stored server address, or the playlist link
  std::string username;
  std::string password;
  bool isLinkAccount = false;
  // Link accounts: the guide URL the playlist header names (CarregadorDaListaM3u::guideUrlFor).
  std::optional<std::string> playlistGuideUrl;
};

// base trimmed, every trailing "/" removed, "/xmltv.php?" and the form-encoded credentials.
std::string buildXmltvUrl(std::string_view serverBase, std::string_view username, std::string_view password);
// A server account's guide on its stored address (scheme kept), a link account's playlist guide;
// nullopt when there is none.
std::optional<std::string> guideUrlFor(const GuideAccount& account);

struct EpgServiceOptions {
  core::HttpTransport* transport = nullptr;  // HttpTransport::shared() when null
  core::Clock* clock = nullptr;              // defaultClock() when null
  NetworkTypeMonitor* network = nullptr;     // NetworkTypeMonitor::instance() when null
  std::filesystem::path cacheFolder;         // the per-user cache folder when empty
  std::string caFile;                        // tests: the authority to trust
  std::uint64_t maxDownloadBytes = kMaxGuideDownloadBytes;
  std::uint64_t maxXmlBytes = kMaxGuideXmlBytes;
};

class EpgService : public core::ChangeNotifier {
 public:
  static EpgService& instance();
  explicit EpgService(EpgServiceOptions options = {});
  ~EpgService() override;

  // Loads the guide of a source link or guide URL; never fails (errors are logged and leave
  // isLoaded false with the previous channels kept).
  core::Task<void> loadEpg(std::string url, bool force = false);
  // source := url, then a forced load of it.
  core::Task<void> reload(std::string url);
  // Starts an unforced load of source when channels are loaded and the last load is 6 h old.
  void refreshIfStale();
  // Cancels the running download, clears the guide, the lookups and the load state; notifies.
  // A parse still running for the old source installs nothing.
  void onAccountSwitch();
  // The local data wipe: onAccountSwitch, then every guide kept in the cache folder is deleted
  // (a previous user's guide is tens of megabytes). Throws std::system_error when one stays.
  core::Task<void> forgetCachedGuides();

  // A get.php playlist link becomes its xmltv.php guide with only username and password;
  // anything else is the guide URL itself.
  static std::string buildEpgUrl(std::string_view url);
  std::filesystem::path guideCacheFileFor(std::string_view url) const;
  static std::string guideCacheFileName(std::string_view url);

  const std::optional<std::string>& source() const { return source_; }
  const std::vector<EpgChannelPtr>& channels() const;
  const std::unordered_map<std::string, EpgChannelPtr>& channelsById() const;
  bool isLoading() const { return isLoading_; }
  bool isLoaded() const { return isLoaded_; }
  const std::optional<core::WallTime>& lastLoadTime() const { return lastLoadTime_; }

  // Lookups of a catalogue channel (its name and its "epg_channel_id" hint). Never throw.
  std::vector<EpgProgramme> programmesFor(std::string_view channelName, const std::optional<std::string>& hint,
                                          std::size_t count);
  std::optional<EpgProgramme> currentProgrammeFor(std::string_view channelName, const std::optional<std::string>& hint);
  // The matched guide channel, or null (memoised).
  const EpgChannel* findGuideChannel(std::string_view channelName, const std::optional<std::string>& hint);
  static std::string lookupMemoKey(const std::string& normalizedName, const std::optional<std::string>& hint);
  void expireLookupMemos();
  void trimLookupMemos();
  void clearLookupState();

  // The download alone: GET url into file (private temporary file, renamed on success). Throws
  // OperationCancelled when cancelled, HttpFailure for a transport failure or a status outside
  // 2xx, GuideTooLarge past the cap, std::runtime_error for a 2xx other than 200.
  core::Task<void> downloadGuide(std::string url, std::filesystem::path file, core::CancellationToken cancel);

 private:
  friend struct test::EpgServiceTestAccess;

  // Insertion-ordered memo: the oldest entries go first when it is trimmed.
  template <class V>
  struct Memo {
    std::unordered_map<std::string, V> values;
    std::deque<std::string> order;
    const V* find(const std::string& key) const {
      auto it = values.find(key);
      return it == values.end() ? nullptr : &it->second;
    }
    void put(std::string key, V value) {
      if (values.insert_or_assign(key, std::move(value)).second) order.push_back(std::move(key));
    }
    void trim() {
      if (values.size() <= kLookupMemoLimit) return;
      for (std::size_t i = 0; i < kLookupMemoTrim && !order.empty(); ++i) {
        values.erase(order.front());
        order.pop_front();
      }
    }
    void clear() {
      values.clear();
      order.clear();
    }
    std::size_t size() const { return values.size(); }
  };

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  // The normalised form of a catalogue name, remembered: the screens ask with the same names
  // on every rebuild.
  const std::string& normalizedName(std::string_view channelName);
  const EpgChannel* findNormalized(const std::string& q, const std::optional<std::string>& hint);
  core::Clock& clock() const;
  NetworkTypeMonitor& network() const;
  core::Task<void> runLoad(std::string guideUrl, bool force, std::uint64_t serial, std::uint64_t generation,
                           core::CancellationToken cancel);
  // True when a parse gave channels and was installed.
  core::Task<bool> parseEpgFile(std::filesystem::path file, std::uint64_t generation);
  void install(EpgGuidePtr guide);
  bool isCurrent(std::uint64_t serial) const { return serial == serial_; }

  EpgServiceOptions options_;
  std::unique_ptr<core::HttpClient> client_;
  std::optional<std::string> source_;
  EpgGuidePtr guide_;
  bool isLoading_ = false;
  bool sweptLeftovers_ = false;
  bool isLoaded_ = false;
  std::optional<core::WallTime> lastLoadTime_;
  std::optional<core::CancellationSource> cancel_;
  std::uint64_t serial_ = 0;      // the current load
  std::uint64_t generation_ = 0;  // bumped by onAccountSwitch

  Memo<const EpgChannel*> matchMemo_;
  Memo<std::optional<EpgProgramme>> currentMemo_;
  Memo<std::vector<EpgProgramme>> upcomingMemo_;
  std::optional<core::WallTime> memoTime_;
  std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> normalizedNames_;
  core::LifetimeGuard lifetime_;
};

// Loads the account's guide into the service (nothing when it has none); never fails.
core::Task<void> loadAccountGuide(GuideAccount account, EpgService* service = nullptr);

}  // namespace narvo::sources
