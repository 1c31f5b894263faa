#pragma once
// What the tests read of LineClip: test support, outside the product class.
#include "app/ui_kit/ui/line_clip.hpp"

namespace narvo::ui_kit::test {

struct LineClipTestAccess {
  // Lines of the text at `largura` px, and the height of the first `linhas` of them.
  static int linesAtWidth(const LineClip& t, int largura) { return t.linesAtWidth(largura); }
};

}  // namespace narvo::ui_kit::test
