/*
 * Merges partial styles and tests whether one sets anything.
 */
#include "app/ui_kit/markdown/markdown_text_style.hpp"

namespace narvo::ui_kit {

bool MarkdownTextStyle::empty() const { return *this == MarkdownTextStyle{}; }

MarkdownTextStyle MarkdownTextStyle::over(const MarkdownTextStyle& base) const {
  MarkdownTextStyle r = base;
  auto aplicar = [](auto& destino, const auto& origem) {
    // Presence decides, not value: italic set to false overrides a base of true. A new style field
    // needs its own line below, or over() would ignore it.
    if (origem) destino = origem;
  };
  aplicar(r.color, color);
  aplicar(r.size, size);
  aplicar(r.weight, weight);
  aplicar(r.lineHeight, lineHeight);
  aplicar(r.letterSpacing, letterSpacing);
  aplicar(r.italic, italic);
  aplicar(r.monospace, monospace);
  aplicar(r.strikethrough, strikethrough);
  aplicar(r.underline, underline);
  aplicar(r.background, background);
  return r;
}

}  // namespace narvo::ui_kit
