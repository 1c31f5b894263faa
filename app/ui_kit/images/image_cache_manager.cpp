#include "app/ui_kit/images/image_cache_manager.hpp"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "app/core/async/worker_pool.hpp"
#include "app/core/platform/standard_folders.hpp"

namespace narvo::ui_kit {
namespace fs = std::filesystem;
namespace {

std::shared_ptr<ImageCacheManager>& instanceSlot() {
  static std::shared_ptr<ImageCacheManager> slot;
  return slot;
}

std::optional<ImageCacheOptions>& defaultsSlot() {
  static std::optional<ImageCacheOptions> slot;
  return slot;
}

bool isFresh(const fs::path& file, std::chrono::seconds maxAge) {
  std::error_code ec;
  auto written = fs::last_write_time(file, ec);
  if (ec) return false;
  return fs::file_time_type::clock::now() - written < maxAge;
}

std::optional<fs::path> freshFile(fs::path file, std::chrono::seconds maxAge) {
  if (isFresh(file, maxAge)) return file;
  std::error_code ec;
  fs::remove(file, ec);  // stale or unreadable: gone before anyone reads it
  return std::nullopt;
}

// Writes through a temporary name so a reader never sees half a picture, then trims the folder
// to the object limit, oldest first.
fs::path storeFile(fs::path directory, fs::path file, std::string body, std::size_t objectLimit) {
  fs::create_directories(directory);
  fs::path partial = file;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    if (!out) throw std::runtime_error("falha ao gravar imagem no cache");
  }
  fs::rename(partial, file);

  std::vector<fs::path> paths;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() == ".part") continue;
    paths.push_back(entry.path());
  }
  // Ages are read only when something has to go: most downloads leave the folder under its limit.
  if (paths.size() > objectLimit) {
    std::vector<std::pair<fs::file_time_type, fs::path>> entries;
    entries.reserve(paths.size());
    for (auto& p : paths) entries.emplace_back(fs::last_write_time(p, ec), std::move(p));
    std::sort(entries.begin(), entries.end());
    std::size_t excess = entries.size() - objectLimit;
    for (std::size_t i = 0; i < entries.size() && excess > 0; ++i) {
      if (entries[i].second == file) continue;
      fs::remove(entries[i].second, ec);
      --excess;
    }
  }
  return file;
}

void removeAll(fs::path directory) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

std::size_t imageCacheObjectLimit(core::DeviceCapacityProfile profile) {
  switch (profile) {
    case core::DeviceCapacityProfile::ultraLow: return kImageCacheFilesUltraLow;
    case core::DeviceCapacityProfile::lowEnd: return kImageCacheFilesLowEnd;
    case core::DeviceCapacityProfile::midRange: return kImageCacheFilesMidRange;
    case core::DeviceCapacityProfile::highEnd:
    case core::DeviceCapacityProfile::flagship: return kImageCacheFilesHighEnd;
  }
  return kImageCacheFilesMidRange;
}

ImageCacheManager::ImageCacheManager(ImageCacheOptions options)
    : options_(std::move(options)), service_(options_.downloads) {
  if (options_.directory.empty()) options_.directory = core::cacheDirectory() / "image_cache";
}

std::shared_ptr<ImageCacheManager> ImageCacheManager::instance() {
  auto& slot = instanceSlot();
  if (!slot) {
    ImageCacheOptions options = defaultsSlot().value_or(ImageCacheOptions{});
    options.objectLimit = imageCacheObjectLimit(core::DeviceCapacityService::instance().profileOrDefault());
    slot = std::make_shared<ImageCacheManager>(std::move(options));
  }
  return slot;
}

void resetImageCacheManager() { instanceSlot().reset(); }
void setImageCacheDefaults(ImageCacheOptions options) { defaultsSlot() = std::move(options); }

fs::path ImageCacheManager::fileFor(const std::string& url) const {
  char* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, url.c_str(), static_cast<gssize>(url.size()));
  std::string name(digest);
  g_free(digest);
  return options_.directory / name;
}

core::Task<std::optional<fs::path>> ImageCacheManager::getFileFromCache(std::string url) {
  auto self = shared_from_this();
  co_return co_await core::runInBackground(freshFile, fileFor(url), options_.maxAge);
}

core::Task<fs::path> ImageCacheManager::downloadFile(std::string url, core::HttpHeaders headers) {
  auto self = shared_from_this();
  co_return co_await download(std::move(url), std::move(headers));
}

core::Task<fs::path> ImageCacheManager::download(std::string url, core::HttpHeaders headers) {
  auto self = shared_from_this();
  ImageDownloadResponse response = co_await service_.get(url, std::move(headers));
  co_return co_await core::runInBackground(storeFile, options_.directory, fileFor(url), std::move(response.body),
                                           options_.objectLimit);
}

core::Task<fs::path> ImageCacheManager::getSingleFile(std::string url) {
  auto self = shared_from_this();
  if (auto cached = co_await getFileFromCache(url)) co_return *cached;
  auto running = inFlight_.find(url);
  if (running == inFlight_.end()) {
    running = inFlight_.emplace(url, download(url, {})).first;
  }
  auto task = running->second;
  std::exception_ptr failure;
  std::optional<fs::path> file;
  try {
    file = co_await task;
  } catch (...) {
    failure = std::current_exception();
  }
  inFlight_.erase(url);
  if (failure) std::rethrow_exception(failure);
  co_return *file;
}

core::Task<void> ImageCacheManager::emptyCache() {
  auto self = shared_from_this();
  co_await core::runInBackground(removeAll, options_.directory);
}

}  // namespace narvo::ui_kit
