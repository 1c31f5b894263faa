#pragma once
// The application's persistent cache of downloaded pictures: one file per address in a cache
// folder, stale after 30 days, at most imageCacheObjectLimit files (the oldest go first).
// ImagemDoConteudo loads through it, so emptying it empties the screens' pictures too.
//
// Files are 0600 in a 0700 folder, each written through a private temporary file and flushed
// before it is renamed into place. The manager keeps a running count of its files: the folder
// is read once, and again only when the count passes the limit.
//
// Main thread only. File work runs on the I/O pool; tasks complete on the main loop. The
// manager is shared: running operations keep it alive after resetImageCacheManager drops it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/ui_kit/images/image_file_service.hpp"

namespace narvo::ui_kit {

// How many files the cache keeps on each capacity profile, and how long a file stays fresh.
inline constexpr std::size_t kImageCacheFilesUltraLow = 1500;
inline constexpr std::size_t kImageCacheFilesLowEnd = 2000;
inline constexpr std::size_t kImageCacheFilesMidRange = 3000;
inline constexpr std::size_t kImageCacheFilesHighEnd = 6000;  // highEnd and flagship
inline constexpr std::chrono::hours kImageCacheMaxAge{24 * 30};

std::size_t imageCacheObjectLimit(core::DeviceCapacityProfile profile);

struct ImageCacheOptions {
  std::filesystem::path directory;  // <cache folder>/image_cache when empty
  std::chrono::seconds maxAge{kImageCacheMaxAge};
  std::size_t objectLimit = kImageCacheFilesMidRange;
  ImageDownloadLimits downloads;
};

// The number of pictures in the folder, shared with the file jobs; unknown until first needed.
struct ImageCacheLedger {
  std::mutex mutex;
  std::optional<std::size_t> files;
};

namespace test {
struct ImageCacheManagerTestAccess;
}

class ImageCacheManager : public std::enable_shared_from_this<ImageCacheManager> {
  // The tests reach its state through it.
  friend struct test::ImageCacheManagerTestAccess;

 public:
  explicit ImageCacheManager(ImageCacheOptions options);

  // The process's manager, created on first use with the object limit of the current capacity
  // profile (midRange while none is known).
  static std::shared_ptr<ImageCacheManager> instance();

  // The cached file of url while it is fresh. Does not download.
  core::Task<std::optional<std::filesystem::path>> getFileFromCache(std::string url);
  // The fresh cached file, else a download through the service's queue. Concurrent calls for
  // one address share one download.
  core::Task<std::filesystem::path> getSingleFile(std::string url, core::CancellationToken cancel = {});
  // Removes every cached file.
  core::Task<void> emptyCache();

  std::filesystem::path fileFor(const std::string& url) const;
  const ImageCacheOptions& options() const { return options_; }

 private:
  // Downloads url into the cache whatever is there. Fails as ImageFileService::get does (with
  // core::OperationCancelled once `cancel` fires).
  core::Task<std::filesystem::path> download(std::string url, core::HttpHeaders headers,
                                             core::CancellationToken cancel);

  ImageCacheOptions options_;
  ImageFileService service_;
  struct Store {
    std::uint64_t id;
    core::Task<std::filesystem::path> task;
  };
  std::map<std::string, Store> storing_;
  std::uint64_t storeCount_ = 0;
  std::shared_ptr<ImageCacheLedger> ledger_ = std::make_shared<ImageCacheLedger>();
};

// Drops the process's manager; the next instance() reads the capacity profile again.
void resetImageCacheManager();
// Options the next instance() starts from (the object limit still follows the profile); tests
// point the folder and the limits elsewhere with it.
void setImageCacheDefaults(ImageCacheOptions options);

}  // namespace narvo::ui_kit
