#pragma once
// The per-account loader of M3U link accounts: one shared load per account (forced and
// unforced calls share by the reuse rules below), the download through the shared HTTP client
// as raw bytes under a byte cap and time limits, the 24 h disk copy, parsing off the main loop
// for big lists, and the stream addresses and guide address of every account, kept in memory
// and in the persistent cache ("m3u_urls_<account>") so they are known before a reparse.
//
// Reuse rules of load(account, force):
//  - a running load is shared by unforced calls, and by forced calls when it was forced;
//  - a finished load is shared by unforced calls, and by forced calls within 15 s of its start
//    when it came from the network (one download for a refresh of the three lists);
//  - a failed load leaves nothing behind, so the next call tries again.
//
// Threads: main thread only. Lifetime: the owner (the provider) keeps it for its whole life;
// the HTTP client and the persistent cache outlive it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/sources/cache_da_lista_m3u.hpp"
#include "app/sources/catalogo_m3u.hpp"
#include "app/sources/erro_da_lista_m3u.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/sources/stream_url_table.hpp"

namespace narvo::core {
class HttpClient;
class PersistentCacheService;
}  // namespace narvo::core

namespace narvo::sources {

namespace test {
struct CarregadorDaListaM3uTestAccess;
}

using CatalogoM3uPtr = std::shared_ptr<const CatalogoM3u>;
// The playlist address of an account of the owner's current list, or nullopt.
using AccountUrlLookup = std::function<std::optional<std::string>(const std::string& accountId)>;

inline constexpr std::size_t kMaxPlaylistBytes = 157'286'400;  // 150 MiB as received
inline constexpr std::chrono::seconds kPlaylistHeadLimit{60};
inline constexpr std::chrono::seconds kPlaylistBodyLimit{180};
inline constexpr std::chrono::seconds kNetworkLoadReuse{15};
inline constexpr std::chrono::hours kStreamUrlRecordMaxAge{24 * 3650};

struct CarregadorDaListaM3uOptions {
  core::HttpClient* client = nullptr;  // shared, never closed here; required
  AccountUrlLookup accountUrlOf;       // required
  core::PersistentCacheService* persistentCache = nullptr;  // PersistentCacheService::instance() when null
  std::filesystem::path supportFolder;  // where "narvo_m3u" goes; the application support folder when empty
  core::Clock* clock = nullptr;         // defaultClock() when null
  // The limits; tests make them small.
  std::size_t maxBodyBytes = kMaxPlaylistBytes;
  core::Duration headLimit = kPlaylistHeadLimit;
  core::Duration bodyLimit = kPlaylistBodyLimit;
};

class CarregadorDaListaM3u {
 public:
  explicit CarregadorDaListaM3u(CarregadorDaListaM3uOptions options);
  CarregadorDaListaM3u(const CarregadorDaListaM3u&) = delete;
  CarregadorDaListaM3u& operator=(const CarregadorDaListaM3u&) = delete;

  // Fails with ErroDaListaM3u (or whatever else parsing throws).
  core::Task<CatalogoM3uPtr> load(std::string accountId, bool force = false);
  // The disk copy when preferCache and it parses, else a download (onDownloaded is called once
  // the bytes are in), parsed; a parsed download replaces the disk copy.
  core::Task<CatalogoM3uPtr> fetchAndParse(std::string url, bool preferCache = false,
                                           std::function<void()> onDownloaded = {});
  // The body of a 200 reply. Any body stops at maxBodyBytes (grandeDemais); the head must come
  // within headLimit on the loader's clock, the whole exchange within headLimit + bodyLimit.
  core::Task<std::shared_ptr<const std::string>> download(std::string url);
  core::Task<CatalogoM3uPtr> parseBytes(std::shared_ptr<const std::string> bytes, std::string url);

  void rememberResult(const std::string& accountId, const CatalogoM3uPtr& catalogue);
  std::optional<std::string> streamUrlFor(const std::string& accountId, std::string_view streamId) const;
  std::optional<std::string> guideUrlFor(const std::string& accountId) const;
  // Reads the persisted addresses of an account not yet known. Never fails.
  core::Task<void> restoreStreamUrls(std::string accountId);
  // Makes an already parsed catalogue the account's finished network load.
  void adoptResult(std::string accountId, CatalogoM3uPtr catalogue);

  void forgetAccount(const std::string& accountId);
  void forgetFinished();
  core::Task<void> clearAll();
  core::Task<void> deleteCachedPlaylist(std::string url);
  core::Task<void> pruneDiskCache(std::set<std::string> urls);

  CacheDaListaM3u& cache() { return cache_; }
  bool knowsStreamUrls(const std::string& accountId) const { return streamUrls_.count(accountId) != 0; }

 private:
  friend struct test::CarregadorDaListaM3uTestAccess;

  struct EntradaDaListaM3u {
    core::Task<CatalogoM3uPtr> result;
    core::TimePoint startedAt;
    std::shared_ptr<bool> fromNetwork;
    bool forced = false;
    bool done = false;
    std::uint64_t serial = 0;
  };

  core::Clock& clock() const;
  core::PersistentCacheService& persistentCache() const;
  core::Task<CatalogoM3uPtr> runLoad(std::string accountId, std::string url, bool force,
                                     std::shared_ptr<bool> fromNetwork, std::uint64_t serial);
  core::Task<void> saveStreamUrls(std::string accountId, std::shared_ptr<const StreamUrlTable> urls,
                                  std::optional<std::string> guide);

  CarregadorDaListaM3uOptions options_;
  CacheDaListaM3u cache_;
  std::map<std::string, EntradaDaListaM3u> entries_;
  std::map<std::string, std::shared_ptr<const StreamUrlTable>> streamUrls_;
  std::map<std::string, std::optional<std::string>> guideUrls_;
  std::uint64_t nextSerial_ = 0;
  // Detached saves that resume after the loader is gone touch none of its members.
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::sources
