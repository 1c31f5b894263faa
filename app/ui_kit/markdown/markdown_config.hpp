#pragma once
// The Markdown renderer's whole look: the document styles and the looks of emphasis, code,
// links, quotes and the tags inline HTML may use. Plain values; any thread.
#include <map>
#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/markdown/markdown_styles.hpp"
#include "app/ui_kit/markdown/markdown_text_style.hpp"

namespace narvo::ui_kit {

// Everything the renderer draws with: the document styles, the defaults of the other
// elements and the per-tag looks that inline HTML borrows ("strong", "h4", "code", ...).
struct MarkdownConfig {
  Brilho brightness = Brilho::escuro;
  Cor accentColor = paleta::vermelhoDaMarca;
  MarkdownStyles styles;
  std::map<std::string, MarkdownTextStyle> byTag;  // tags with a look of their own
  Cor linkColor;
  Cor codeBackground;
  Cor quoteBorder;
  Cor tableRule;
  Cor ruleColor;
  double blockMargin = 8;  // logical px above and below every block

  // The look of a tag, or nullptr when the tag only groups its text.
  const MarkdownTextStyle* tagStyle(const std::string& tag) const;
};

MarkdownConfig configuracaoDoMarkdown(Brilho brilho, Cor corDeDestaque);

}  // namespace narvo::ui_kit
