#include "app/ui_kit/images/image_cache_manager.hpp"

#include <glib.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "app/core/async/worker_pool.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/platform/glib_handles.hpp"
#include "app/core/platform/replacement_file.hpp"
#include "app/core/platform/safe_file.hpp"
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

bool isPicture(const fs::directory_entry& entry) {
  std::error_code ec;
  // Temporary files of stores under way end in ".tmp"; ".part" is what older versions left.
  const auto extension = entry.path().extension();
  return entry.is_regular_file(ec) && extension != ".tmp" && extension != ".part";
}

std::size_t countPictures(const fs::path& directory) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) n += isPicture(entry) ? 1 : 0;
  return n;
}

std::size_t knownCount(ImageCacheLedger& ledger, const fs::path& directory) {
  std::lock_guard lock(ledger.mutex);
  if (!ledger.files) {
    // The first store of a run also removes the temporary files a crash left.
    core::removeStaleTemporaryFiles(directory);
    ledger.files = countPictures(directory);
  }
  return *ledger.files;
}

std::optional<fs::path> freshFile(fs::path file, std::chrono::seconds maxAge, std::shared_ptr<ImageCacheLedger> ledger) {
  if (isFresh(file, maxAge)) return file;
  std::error_code ec;
  // Stale or unreadable: gone before anyone reads it.
  if (fs::remove(file, ec)) {
    std::lock_guard lock(ledger->mutex);
    if (ledger->files && *ledger->files > 0) --*ledger->files;
  }
  return std::nullopt;
}

// Removes the oldest pictures, never `keep`, until at most `limit` remain; returns how many remain.
std::size_t trim(const fs::path& directory, const fs::path& keep, std::size_t limit) {
  std::vector<std::pair<fs::file_time_type, fs::path>> entries;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    if (isPicture(entry)) entries.emplace_back(fs::last_write_time(entry.path(), ec), entry.path());
  }
  std::sort(entries.begin(), entries.end());
  std::size_t remaining = entries.size();
  for (std::size_t i = 0; i < entries.size() && remaining > limit; ++i) {
    if (entries[i].second == keep) continue;
    if (fs::remove(entries[i].second, ec)) --remaining;
  }
  return remaining;
}

// Puts the picture in place through a private temporary file of its own (two stores of one
// address never share one), flushed before the rename: a failed write leaves the old file. The
// folder is read only when the count is not known yet or passes the limit.
fs::path storeFile(fs::path directory, fs::path file, std::string body, std::size_t objectLimit,
                   std::shared_ptr<ImageCacheLedger> ledger) {
  core::ensureOwnPrivateFolder(directory);
  knownCount(*ledger, directory);
  std::error_code ec;
  const bool replacing = fs::exists(file, ec);
  {
    core::ReplacementFile out(file, 0600);
    out.write(body);
    // A lost rename after a crash only loses a cached copy; the flushed data is what matters.
    out.renameIntoPlace();
  }
  bool over = false;
  {
    std::lock_guard lock(ledger->mutex);
    if (!replacing) ++*ledger->files;
    over = *ledger->files > objectLimit;
  }
  if (over) {
    std::size_t remaining = trim(directory, file, objectLimit);
    std::lock_guard lock(ledger->mutex);
    ledger->files = remaining;
  }
  return file;
}

void removeAll(fs::path directory, std::shared_ptr<ImageCacheLedger> ledger) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) fs::remove_all(entry.path(), ec);
  std::lock_guard lock(ledger->mutex);
  ledger->files = countPictures(directory);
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
  const core::GlibText digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, url.c_str(), static_cast<gssize>(url.size())));
  return options_.directory / std::string(digest.get());
}

core::Task<std::optional<fs::path>> ImageCacheManager::getFileFromCache(std::string url) {
  auto self = shared_from_this();
  co_return co_await core::runBlockingIo(freshFile, fileFor(url), options_.maxAge, ledger_);
}

core::Task<fs::path> ImageCacheManager::download(std::string url, core::HttpHeaders headers,
                                                 core::CancellationToken cancel) {
  auto self = shared_from_this();
  // Everyone asking for url shares the service's one transfer, and all resume in one turn:
  // the first stores the file and the others wait for that store.
  ImageDownloadResponse response = co_await service_.get(url, std::move(headers), cancel);
  auto storing = storing_.find(url);
  if (storing == storing_.end()) {
    auto job = core::runBlockingIo(storeFile, options_.directory, fileFor(url), std::move(response.body),
                                   options_.objectLimit, ledger_);
    storing = storing_.emplace(url, Store{++storeCount_, std::move(job)}).first;
  }
  const Store store = storing->second;
  std::exception_ptr failure;
  std::optional<fs::path> file;
  try {
    file = co_await store.task;
  } catch (...) {
    failure = std::current_exception();
  }
  if (auto it = storing_.find(url); it != storing_.end() && it->second.id == store.id) storing_.erase(it);
  if (failure) std::rethrow_exception(failure);
  cancel.throwIfCancelled();
  co_return *file;
}

core::Task<fs::path> ImageCacheManager::getSingleFile(std::string url, core::CancellationToken cancel) {
  auto self = shared_from_this();
  auto cached = co_await getFileFromCache(url);
  if (cached) co_return *cached;
  cancel.throwIfCancelled();
  co_return co_await download(std::move(url), {}, std::move(cancel));
}

core::Task<void> ImageCacheManager::emptyCache() {
  auto self = shared_from_this();
  co_await core::runBlockingIo(removeAll, options_.directory, ledger_);
}

}  // namespace narvo::ui_kit
