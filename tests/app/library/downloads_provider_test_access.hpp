#pragma once
// The download queue's transfer side and its state as the tests and the download benchmark
// reach them: test support, outside the product class.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/async/task.hpp"
#include "app/library/downloads_provider.hpp"

namespace narvo::library::test {

struct DownloadsProviderTestAccess {
  static core::Task<void> dispatchToEngine(DownloadsProvider& p, std::vector<std::string> ids, bool atFront = false) {
    return p.dispatchToEngine(std::move(ids), atFront);
  }
  static void handleEngineEvent(DownloadsProvider& p, const DownloadProgressEvent& event) {
    p.handleEngineEvent(event);
  }
  static std::string targetPath(const DownloadsProvider& p, const std::filesystem::path& folder,
                                const DownloadItem& item) {
    return p.targetPath(folder, item);
  }
  // Whether the pump is idle (tests wait for it).
  static bool pumpIdle(const DownloadsProvider& p) { return !p.pumpRunning_; }
  static bool speedTimerRunning(const DownloadsProvider& p) { return p.speedTimer_.isActive(); }
  // Saves of the list so far.
  static std::uint64_t saveCount(const DownloadsProvider& p) { return p.saves_; }
};

}  // namespace narvo::library::test
