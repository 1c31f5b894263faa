/*
 * Finds the free space at a path, or at the downloads folder when none is given, and decides
 * whether a download fits. No text means that it fits or that the size or free space is unknown.
 */
#include "app/library/disk_space_service.hpp"

#include <cstdint>

#include "app/core/async/worker_pool.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/download_texts.hpp"

namespace narvo::library {

namespace fs = std::filesystem;

DiskSpaceService& DiskSpaceService::instance() {
  static DiskSpaceService service;
  return service;
}

std::optional<std::int64_t> DiskSpaceService::freeBytesAt(const fs::path& path) {
  try {
    auto bytes = core::freeBytes(path);
    // A count above INT64_MAX would turn negative in the cast and look like a full disk.
    if (!bytes || *bytes > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(*bytes);
  } catch (...) {
    return std::nullopt;
  }
}

core::Task<std::optional<std::int64_t>> DiskSpaceService::freeBytes(std::optional<std::string> path) {
  fs::path where;
  if (path && !path->empty()) {
    where = *path;
  } else {
    std::optional<fs::path> folder = DownloadStorage::instance().downloadsDirectoryPath();
    if (!folder) co_return std::nullopt;
    where = *folder;
  }
  // The query may block, so it runs on the worker pool while this coroutine waits.
  co_return co_await core::runBlockingIo(freeBytesAt, where);
}

std::optional<std::string> DiskSpaceService::fitsText(std::int64_t size, std::optional<std::int64_t> freeBytes) {
  if (size <= 0 || !freeBytes) return std::nullopt;
  // Keeps a 50 MiB reserve: a 100 MiB download passes with exactly 150 MiB free and fails with one
  // byte less.
  if (*freeBytes < size + 50 * kMiB) return download_texts::notEnoughSpace(size, *freeBytes);
  return std::nullopt;
}

core::Task<std::optional<std::string>> DiskSpaceService::checkFits(std::int64_t size) {
  if (size <= 0) co_return std::nullopt;
  std::optional<std::int64_t> free = co_await freeBytes();
  co_return fitsText(size, free);
}

}  // namespace narvo::library
