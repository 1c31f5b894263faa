#pragma once
// The application's persistent cache of downloaded pictures: one file per address in a cache
// folder, stale after 30 days, at most imageCacheObjectLimit files (the oldest go first).
// ImagemDoConteudo loads through it, so emptying it empties the screens' pictures too.
//
// Main thread only. File work runs on the worker pool; tasks complete on the main loop. The
// manager is shared: running operations keep it alive after resetImageCacheManager drops it.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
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

class ImageCacheManager : public std::enable_shared_from_this<ImageCacheManager> {
 public:
  explicit ImageCacheManager(ImageCacheOptions options);

  // The process's manager, created on first use with the object limit of the current capacity
  // profile (midRange while none is known).
  static std::shared_ptr<ImageCacheManager> instance();

  // The cached file of url while it is fresh. Does not download.
  core::Task<std::optional<std::filesystem::path>> getFileFromCache(std::string url);
  // Downloads url into the cache whatever is there. Fails as ImageFileService::get does.
  core::Task<std::filesystem::path> downloadFile(std::string url, core::HttpHeaders headers = {});
  // The fresh cached file, else a download. Concurrent calls for one address share one download.
  core::Task<std::filesystem::path> getSingleFile(std::string url);
  // Removes every cached file.
  core::Task<void> emptyCache();

  std::filesystem::path fileFor(const std::string& url) const;
  const ImageCacheOptions& options() const { return options_; }
  ImageFileService& fileService() { return service_; }

 private:
  core::Task<std::filesystem::path> download(std::string url, core::HttpHeaders headers);

  ImageCacheOptions options_;
  ImageFileService service_;
  std::map<std::string, core::Task<std::filesystem::path>> inFlight_;
};

// Drops the process's manager; the next instance() reads the capacity profile again.
void resetImageCacheManager();
// Options the next instance() starts from (the object limit still follows the profile); tests
// point the folder and the limits elsewhere with it.
void setImageCacheDefaults(ImageCacheOptions options);

}  // namespace narvo::ui_kit
