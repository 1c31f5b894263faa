/*
 * Fills the paragraph and heading styles for a theme. Each gets a colour, size, weight and line
 * height; other fields stay unset, except heading 1's letter spacing. Line heights multiply the
 * size: paragraphs get 14.5 × 1.65 = 23.925 px.
 */
#include "app/ui_kit/markdown/markdown_styles.hpp"

namespace narvo::ui_kit {

MarkdownStyles estilosDoMarkdown(Brilho brilho, Cor corDeDestaque) {
  bool escuro = brilho == Brilho::escuro;
  Cor forte = escuro ? branco(1.0) : hex(0x0F172A);
  MarkdownStyles e;
  e.paragraph.color = escuro ? branco(0.82) : hex(0x334155);
  e.paragraph.size = 14.5;
  e.paragraph.weight = 400;
  e.paragraph.lineHeight = 1.65;
  e.heading1.color = forte;
  e.heading1.size = 22;
  e.heading1.weight = 800;
  e.heading1.lineHeight = 1.3;
  e.heading1.letterSpacing = -0.3;
  e.heading2.color = corDeDestaque;
  e.heading2.size = 16.5;
  e.heading2.weight = 700;
  e.heading2.lineHeight = 1.35;
  e.heading3.color = forte;
  e.heading3.size = 15;
  e.heading3.weight = 700;
  e.heading3.lineHeight = 1.4;
  return e;
}

}  // namespace narvo::ui_kit
