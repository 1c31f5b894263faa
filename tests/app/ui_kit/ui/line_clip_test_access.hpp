#pragma once
// What the tests read of LineClip: test support, outside the product class.
#include "app/ui_kit/ui/line_clip.hpp"

namespace narvo::ui_kit::test {

struct LineClipTestAccess {
  // A height glide is running.
  static bool animating(const LineClip& t) { return t.ticker_.running(); }
  // Lines of the text at `width` px, and the height of the first `lines` of them.
  static int linesAtWidth(const LineClip& t, int width) { return t.linesAtWidth(width); }
};

}  // namespace narvo::ui_kit::test
