#pragma once
// The subtitle overlay's text as the window tests read it: test support, outside the product class.
#include <string>

#include "app/playback/ui/subtitle_overlay.hpp"

namespace narvo::playback::test {

struct SubtitleOverlayTestAccess {
  // The text now shown ("" when none).
  static std::string shownText(const SubtitleOverlay& overlay) { return overlay.shownText(); }
};

}  // namespace narvo::playback::test
