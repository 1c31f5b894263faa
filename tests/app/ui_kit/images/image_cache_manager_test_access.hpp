#pragma once
// What the tests read of ImageCacheManager: test support, outside the product class.
#include "app/ui_kit/images/image_cache_manager.hpp"

namespace narvo::ui_kit::test {

struct ImageCacheManagerTestAccess {
  static ImageFileService& fileService(ImageCacheManager& t) { return t.service_; }
};

}  // namespace narvo::ui_kit::test
