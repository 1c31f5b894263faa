#pragma once
// What the tests read of ImageFileService: test support, outside the product class.
#include "app/ui_kit/images/image_file_service.hpp"

namespace narvo::ui_kit::test {

struct ImageFileServiceTestAccess {
  static std::size_t activeDownloads(const ImageFileService& t) { return t.activeDownloads(); }
  static std::size_t peakDownloads(const ImageFileService& t) { return t.peakDownloads(); }
  // The most downloads seen at once from one host.
  static std::size_t peakPerHost(const ImageFileService& t) { return t.peakPerHost(); }
  // Addresses waiting for a download slot.
  static std::size_t queuedTransfers(const ImageFileService& t) { return t.queuedTransfers(); }
  // Transfers started so far (joined requests do not start one).
  static std::size_t startedTransfers(const ImageFileService& t) { return t.startedTransfers(); }
};

}  // namespace narvo::ui_kit::test
