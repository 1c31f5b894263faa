#pragma once

namespace narvo::ui_kit {

// Logical px around the rendered document.
struct MarkdownSpacing {
  double cima = 0, direita = 0, baixo = 0, esquerda = 0;
  static MarkdownSpacing todos(double v) { return {v, v, v, v}; }
};

}  // namespace narvo::ui_kit
