#pragma once
// The four document styles of the Markdown view per theme (markdown_config.hpp holds the rest
// of the renderer's look). Plain values; any thread.
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/markdown/markdown_text_style.hpp"

namespace narvo::ui_kit {

enum class Brilho { escuro, claro };

struct MarkdownStyles {
  MarkdownTextStyle paragraph, heading1, heading2, heading3;
};

// The document styles of a theme; heading 2 takes the caller's accent colour in both.
MarkdownStyles estilosDoMarkdown(Brilho brilho, Cor corDeDestaque);

}  // namespace narvo::ui_kit
