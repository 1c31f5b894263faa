// Markdown and the HTML inside it: any text gives a block tree, and every span of it can be
// turned into Pango markup, table runs laid out as tables.
#include <cstdint>
#include <string>

#include "app/ui_kit/markdown/documento_markdown.hpp"
#include "app/ui_kit/markdown/html_em_linha.hpp"
#include "app/ui_kit/markdown/markdown_config.hpp"
#include "app/ui_kit/markdown/span_node.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using namespace narvo::ui_kit;

namespace {

const MarkdownConfig& config() {
  static const MarkdownConfig c = configuracaoDoMarkdown(Brilho::escuro, hex(0x38BDF8));
  return c;
}

void visit(const SpanNode& no) {
  if (no.isTable) partesDoHtmlComTabela(no.text, no.style, config());
  for (const auto& filho : no.children) visit(filho);
}

void visit(const MarkdownBlock& bloco) {
  marcacaoPango(bloco.spans, 1.25);
  for (const auto& trecho : bloco.spans) visit(trecho);
  for (const auto& filho : bloco.children) visit(filho);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(narvo::fuzz::text(data, size));
  visit(lerMarkdown(text, config()));
  // The inline rules straight on the text too, as a run of a paragraph would be.
  SpanNode run = noDeTextoComHtml(text, {}, config());
  visit(run);
  marcacaoPango(run, 1.0);
  return 0;
}
