#pragma once
#include <map>
#include <string>
#include <vector>

#include "app/ui_kit/markdown/markdown_text_style.hpp"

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

}  // namespace narvo::ui_kit
