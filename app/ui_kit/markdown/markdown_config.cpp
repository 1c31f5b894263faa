/*
 * Builds the complete look for a theme and answers lookups by tag name. The document styles come
 * from estilosDoMarkdown and are reused for p and h1 to h3, while the remaining colours and tag
 * styles are set here.
 */
#include "app/ui_kit/markdown/markdown_config.hpp"

namespace narvo::ui_kit {

// Null means the tag has no entry, while a pointer to an empty style means a known tag without a
// look of its own. The pointer refers into byTag, so it must not outlive the configuration.
const MarkdownTextStyle* MarkdownConfig::tagStyle(const std::string& tag) const {
  auto it = byTag.find(tag);
  return it == byTag.end() ? nullptr : &it->second;
}

MarkdownConfig configuracaoDoMarkdown(Brilho brilho, Cor corDeDestaque) {
  bool escuro = brilho == Brilho::escuro;
  MarkdownConfig c;
  c.brightness = brilho;
  c.accentColor = corDeDestaque;
  c.styles = estilosDoMarkdown(brilho, corDeDestaque);
  c.linkColor = escuro ? hex(0x60A5FA) : hex(0x2563EB);
  c.codeBackground = escuro ? branco(0.08) : hex(0xF1F5F9);
  c.quoteBorder = escuro ? branco(0.22) : hex(0xCBD5E1);
  c.tableRule = escuro ? branco(0.14) : hex(0xE2E8F0);
  c.ruleColor = escuro ? branco(0.12) : hex(0xE2E8F0);

  Cor forte = escuro ? branco(1.0) : hex(0x0F172A);
  auto titulo = [&](double tamanho) {
    MarkdownTextStyle t;
    t.color = forte;
    t.size = tamanho;
    t.weight = 700;
    t.lineHeight = 1.4;
    return t;
  };
  c.byTag["p"] = c.styles.paragraph;
  c.byTag["h1"] = c.styles.heading1;
  c.byTag["h2"] = c.styles.heading2;
  c.byTag["h3"] = c.styles.heading3;
  c.byTag["h4"] = titulo(14.5);
  c.byTag["h5"] = titulo(13.5);
  c.byTag["h6"] = titulo(12.5);
  // The inline styles set only what they change, so strong inside a 22 px heading stays 22 px.
  MarkdownTextStyle forteTag;
  forteTag.weight = 700;
  c.byTag["strong"] = forteTag;
  c.byTag["th"] = forteTag;
  MarkdownTextStyle enfase;
  enfase.italic = true;
  c.byTag["em"] = enfase;
  MarkdownTextStyle riscado;
  riscado.strikethrough = true;
  c.byTag["del"] = riscado;
  MarkdownTextStyle codigo;
  codigo.monospace = true;
  codigo.size = 13;
  // codeBackground and linkColor must be assigned before the tag styles that copy them.
  codigo.background = c.codeBackground;
  c.byTag["code"] = codigo;
  c.byTag["pre"] = codigo;
  MarkdownTextStyle link;
  link.color = c.linkColor;
  link.underline = true;
  c.byTag["a"] = link;
  MarkdownTextStyle citacao;
  citacao.italic = true;
  citacao.color = escuro ? branco(0.66) : hex(0x475569);
  c.byTag["blockquote"] = citacao;
  // Structural tags keep the surrounding look; their text is laid out by the caller.
  for (const char* t : {"li", "ol", "ul", "hr", "table", "thead", "tbody", "tr", "td", "input", "br", "img"})
    c.byTag[t] = MarkdownTextStyle{};
  return c;
}

}  // namespace narvo::ui_kit
