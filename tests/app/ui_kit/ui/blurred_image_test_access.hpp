#pragma once
// What the tests read of BlurredImage: test support, outside the product class.
#include "app/ui_kit/ui/blurred_image.hpp"

namespace narvo::ui_kit::test {

struct BlurredImageTestAccess {
  // Empties the process-wide cache of blurred pictures.
  static void clearCache() { BlurredImage::clearCache(); }
  // True once the cached blurred picture is what is drawn.
  static bool drawsBlurred(const BlurredImage& t) { return t.drewCache_; }
};

}  // namespace narvo::ui_kit::test
