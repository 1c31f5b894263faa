#pragma once
// What the tests read of ImageCacheManager: test support, outside the product class.
#include "app/ui_kit/images/image_cache_manager.hpp"

namespace narvo::ui_kit::test {

struct ImageCacheManagerTestAccess {
  static ImageFileService& fileService(ImageCacheManager& t) { return t.service_; }
  // A download into the cache whatever is there (getSingleFile without the cache lookup).
  static core::Task<std::filesystem::path> downloadFile(ImageCacheManager& t, std::string url) {
    return t.download(std::move(url), {}, {});
  }
};

}  // namespace narvo::ui_kit::test
