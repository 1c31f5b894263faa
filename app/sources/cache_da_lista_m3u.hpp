#pragma once
// The disk copy of downloaded playlists: "<application support>/narvo_m3u" (0700), one file per
// playlist address, named by the SHA-256 of the address, holding the bytes as received
// (possibly gzip) followed by a trailer line with their length. Copies carry the credentials of
// their addresses, so files are 0600 and written through the safe writer. A copy whose trailer
// is missing or wrong was cut short: it is deleted and not served. A failed write is logged.
// Temporary files a crash left are removed the first time the folder is used in a run.
//
// Threads: main thread; the file work runs on a worker. No operation fails: every error gives
// nothing (no bytes, no effect). A folder that cannot be made disables the cache for the run.
// Lifetime: outlives the tasks it returned (the loader owns it for the provider's lifetime).
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"

namespace narvo::sources {

inline constexpr std::chrono::hours kPlaylistCopyMaxAge{24};

class CacheDaListaM3u {
 public:
  // supportFolder: the folder "narvo_m3u" goes in (the application support folder when empty).
  // clock: present wall time for ages (defaultClock() when null).
  explicit CacheDaListaM3u(std::filesystem::path supportFolder = {}, core::Clock* clock = nullptr);

  // The folder, created when missing; nullopt once disabled.
  core::Task<std::optional<std::filesystem::path>> directory();
  // Lower-case hex SHA-256 of the address as stored, plus ".m3u".
  static std::string fileNameFor(std::string_view url);

  // The copy's bytes when it is at most 24 h old.
  core::Task<std::optional<std::string>> read(std::string url);
  core::Task<void> write(std::string url, std::shared_ptr<const std::string> bytes);
  core::Task<void> del(std::string url);
  // Deletes every plain file of the folder that is not the copy of one of urls.
  core::Task<void> prune(std::set<std::string> urls);
  // Deletes the folder with its contents; the next use creates it again.
  core::Task<void> clear();

  bool disabled() const noexcept { return disabled_; }

 private:
  core::Clock& clock() const;

  std::filesystem::path supportFolder_;
  core::Clock* clock_;
  std::optional<std::filesystem::path> folder_;
  // Coroutines that resume after the cache is gone touch none of its members.
  core::LifetimeGuard vivo_;
  bool disabled_ = false;
  bool sweptLeftovers_ = false;
};

}  // namespace narvo::sources
