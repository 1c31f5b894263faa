#pragma once
#include <optional>

#include "app/ui_kit/cor.hpp"

namespace narvo::ui_kit {

// A partial text style: unset fields come from the enclosing text.
struct MarkdownTextStyle {
  std::optional<Cor> color;
  std::optional<double> size;           // logical px
  std::optional<int> weight;            // 100..900
  std::optional<double> lineHeight;     // multiple of the size
  std::optional<double> letterSpacing;  // logical px
  std::optional<bool> italic;
  std::optional<bool> monospace;
  std::optional<bool> strikethrough;
  std::optional<bool> underline;
  std::optional<Cor> background;

  bool empty() const;
  // This style over `base`: the fields set here win.
  MarkdownTextStyle over(const MarkdownTextStyle& base) const;
  bool operator==(const MarkdownTextStyle&) const = default;
};

}  // namespace narvo::ui_kit
