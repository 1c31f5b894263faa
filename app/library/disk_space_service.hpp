#pragma once
// Free space for downloads. Main thread; the disk work runs on the I/O pool.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"

namespace narvo::library {

class DiskSpaceService {
 public:
  static DiskSpaceService& instance();

  // Free bytes for an unprivileged user on the file system that holds path (the download
  // folder without one); none when unknown.
  core::Task<std::optional<std::int64_t>> freeBytes(std::optional<std::string> path = std::nullopt);
  // The same, synchronous: statvfs of the path's nearest existing folder. Any thread.
  static std::optional<std::int64_t> freeBytesAt(const std::filesystem::path& path);
  // None, or the text saying that size bytes (plus a 50 MiB margin) do not fit in the download
  // folder; a size of 0 or less and unknown free space give none (download_texts.cpp).
  core::Task<std::optional<std::string>> checkFits(std::int64_t size);
  // The verdict of checkFits for a known answer of freeBytes.
  static std::optional<std::string> fitsText(std::int64_t size, std::optional<std::int64_t> freeBytes);
};

}  // namespace narvo::library
