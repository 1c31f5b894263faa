#pragma once
// HTML written inside Markdown text: a text run with tags becomes a tree of styled spans; tags
// the renderer knows (strong, em, code, a, h1..h6, ...) take its look, any other tag only groups
// its text. Runs that hold a <table> are kept whole and laid out as a table block.
// Plain functions over libxml2's HTML parser; any thread.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui_kit/markdown/estilos_do_markdown.hpp"

namespace narvo::ui_kit {

// One node of rendered inline text: an element groups children under a style, a text is a leaf.
struct NoDeTrecho {
  enum class Tipo { elemento, texto };
  Tipo tipo = Tipo::elemento;
  std::string tag;  // "" for plain groups
  std::map<std::string, std::string> atributos;
  std::string texto;
  EstiloDeTexto estilo;
  // A run holding a <table>: `texto` is the whole run, drawn as one block.
  bool ehTabela = false;
  std::vector<NoDeTrecho> filhos;

  static NoDeTrecho deTexto(std::string texto, EstiloDeTexto estilo = {});
  static NoDeTrecho deElemento(std::string tag, EstiloDeTexto estilo = {});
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
  VisitanteHtmlParaTrechos(const ConfiguracaoDoMarkdown& configuracao, EstiloDeTexto estiloDoPai = {});
  // The span node for an element (its children come later): the tag's look, a line break for
  // br, the alternative text of img, a box for a checkbox input; an empty group otherwise.
  NoDeTrecho trechoDaTag(const std::string& tag, const std::map<std::string, std::string>& atributos) const;
  const ConfiguracaoDoMarkdown& configuracao() const { return configuracao_; }
  const EstiloDeTexto& estiloDoPai() const { return estiloDoPai_; }

 private:
  const ConfiguracaoDoMarkdown& configuracao_;
  EstiloDeTexto estiloDoPai_;
};

// The span nodes of one text run: line breaks dropped before parsing; without a tag, one text
// node with the run unchanged; HTML that cannot be walked gives the same plain text.
std::vector<NoDeTrecho> parseInlineHtml(const std::string& texto, const EstiloDeTexto& estiloDoPai,
                                        const VisitanteHtmlParaTrechos& visitante);

// The node that stands for one text run of the Markdown tree: the paragraph style under the
// parent's; plain text, a table run (ehTabela) or the spans of parseInlineHtml.
NoDeTrecho noDeTextoComHtml(const std::string& texto, const EstiloDeTexto& estiloDoPai,
                            const ConfiguracaoDoMarkdown& configuracao);

// A table run laid out: the text around tables as spans, each table as rows of cells.
struct CelulaHtml {
  bool cabecalho = false;
  int colunas = 1;
  std::vector<NoDeTrecho> trechos;
};
struct TabelaHtml {
  std::vector<std::vector<CelulaHtml>> linhas;
};
struct ParteDoHtml {
  bool ehTabela = false;
  std::vector<NoDeTrecho> trechos;  // when not a table
  TabelaHtml tabela;                // when a table
};
std::vector<ParteDoHtml> partesDoHtmlComTabela(const std::string& html, const EstiloDeTexto& estiloDoPai,
                                               const ConfiguracaoDoMarkdown& configuracao);

// Text safe inside Pango markup (& < > " ').
std::string escaparMarcacao(std::string_view texto);
// Pango markup for spans at an interface zoom; sizes go through the desktop text scale. Table
// runs nested in spans show as their plain text.
std::string marcacaoPango(const std::vector<NoDeTrecho>& trechos, double zoom);
std::string marcacaoPango(const NoDeTrecho& trecho, double zoom);
// The span attributes of a style ("" when empty), for tests and callers wrapping text.
std::string atributosPango(const EstiloDeTexto& estilo, double zoom);

}  // namespace narvo::ui_kit
