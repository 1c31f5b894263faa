#pragma once
// HTML written inside Markdown text: a text run with tags becomes a tree of styled spans; tags
// the renderer knows (strong, em, code, a, h1..h6, ...) take its look, any other tag only groups
// its text. Runs that hold a <table> are kept whole and laid out as a table block.
// Plain functions over libxml2's HTML parser; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "app/ui_kit/markdown/markdown_config.hpp"
#include "app/ui_kit/markdown/markdown_text_style.hpp"
#include "app/ui_kit/markdown/span_node.hpp"
#include "app/ui_kit/markdown/visitante_html_para_trechos.hpp"

namespace narvo::ui_kit {

// Any "<" followed later by ">" (the "<[^>]*>" test, across lines).
bool contemTagHtml(std::string_view texto);
// "<table" followed later by ">".
bool contemTabelaHtml(std::string_view texto);

// The span nodes of one text run: line breaks dropped before parsing; without a tag, one text
// node with the run unchanged; HTML that cannot be walked gives the same plain text.
std::vector<SpanNode> parseInlineHtml(const std::string& texto, const MarkdownTextStyle& estiloDoPai,
                                        const VisitanteHtmlParaTrechos& visitante);

// The node that stands for one text run of the Markdown tree: the paragraph style under the
// parent's; plain text, a table run (isTable) or the spans of parseInlineHtml.
SpanNode noDeTextoComHtml(const std::string& texto, const MarkdownTextStyle& estiloDoPai,
                            const MarkdownConfig& configuracao);

// A table run laid out: the text around tables as spans, each table as rows of cells.
struct HtmlCell {
  bool header = false;
  int columns = 1;
  std::vector<SpanNode> spans;
};
struct HtmlTable {
  std::vector<std::vector<HtmlCell>> rows;
};
struct HtmlPart {
  bool isTable = false;
  std::vector<SpanNode> spans;  // when not a table
  HtmlTable table;              // when a table
};
std::vector<HtmlPart> partesDoHtmlComTabela(const std::string& html, const MarkdownTextStyle& estiloDoPai,
                                               const MarkdownConfig& configuracao);

// Text safe inside Pango markup (& < > " ').
std::string escaparMarcacao(std::string_view texto);
// Pango markup for spans at an interface zoom; sizes go through the desktop text scale. Table
// runs nested in spans show as their plain text.
std::string marcacaoPango(const std::vector<SpanNode>& trechos, double zoom);
std::string marcacaoPango(const SpanNode& trecho, double zoom);
// The span attributes of a style ("" when empty), for tests and callers wrapping text.
std::string atributosPango(const MarkdownTextStyle& estilo, double zoom);

}  // namespace narvo::ui_kit
