#pragma once

namespace narvo::ui_kit {

// Logical px around the rendered document.
struct MarkdownSpacing {
  double top = 0, right = 0, bottom = 0, left = 0;
  static MarkdownSpacing all(double v) { return {v, v, v, v}; }
};

}  // namespace narvo::ui_kit
