#pragma once
// HTML written inside Markdown text: a text run with tags becomes a tree of styled spans; tags
// the renderer knows (strong, em, code, a, h1..h6, ...) take its look, any other tag only groups
// its text. Runs that hold a <table> are kept whole and laid out as a table block.
// Plain functions over libxml2's HTML parser; any thread.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui_kit/markdown/markdown_styles.hpp"

namespace narvo::ui_kit {

// One node of rendered inline text: an element groups children under a style, a text is a leaf.
struct SpanNode {
  enum class Tipo { elemento, texto };
  Tipo tipo = Tipo::elemento;
  std::string tag;  // "" for plain groups
  std::map<std::string, std::string> atributos;
  std::string texto;
  MarkdownTextStyle estilo;
  // A run holding a <table>: `texto` is the whole run, drawn as one block.
  bool ehTabela = false;
  std::vector<SpanNode> filhos;

  static SpanNode deTexto(std::string texto, MarkdownTextStyle estilo = {});
  static SpanNode deElemento(std::string tag, MarkdownTextStyle estilo = {});
  // The text of the node and of its descendants, in order.
  std::string textoPlano() const;
};

// Any "<" followed later by ">" (the "<[^>]*>" test, across lines).
bool contemTagHtml(std::string_view texto);
// "<table" followed later by ">".
bool contemTabelaHtml(std::string_view texto);

// Turns parsed HTML into span nodes: asks the configuration for each tag's look.
class VisitanteHtmlParaTrechos {
 public:
  VisitanteHtmlParaTrechos(const MarkdownConfig& configuracao, MarkdownTextStyle estiloDoPai = {});
  // The span node for an element (its children come later): the tag's look, a line break for
  // br, the alternative text of img, a box for a checkbox input; an empty group otherwise.
  SpanNode trechoDaTag(const std::string& tag, const std::map<std::string, std::string>& atributos) const;
  const MarkdownConfig& configuracao() const { return configuracao_; }
  const MarkdownTextStyle& estiloDoPai() const { return estiloDoPai_; }

 private:
  const MarkdownConfig& configuracao_;
  MarkdownTextStyle estiloDoPai_;
};

// The span nodes of one text run: line breaks dropped before parsing; without a tag, one text
// node with the run unchanged; HTML that cannot be walked gives the same plain text.
std::vector<SpanNode> parseInlineHtml(const std::string& texto, const MarkdownTextStyle& estiloDoPai,
                                        const VisitanteHtmlParaTrechos& visitante);

// The node that stands for one text run of the Markdown tree: the paragraph style under the
// parent's; plain text, a table run (ehTabela) or the spans of parseInlineHtml.
SpanNode noDeTextoComHtml(const std::string& texto, const MarkdownTextStyle& estiloDoPai,
                            const MarkdownConfig& configuracao);

// A table run laid out: the text around tables as spans, each table as rows of cells.
struct HtmlCell {
  bool cabecalho = false;
  int colunas = 1;
  std::vector<SpanNode> trechos;
};
struct HtmlTable {
  std::vector<std::vector<HtmlCell>> linhas;
};
struct HtmlPart {
  bool ehTabela = false;
  std::vector<SpanNode> trechos;  // when not a table
  HtmlTable tabela;                // when a table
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
