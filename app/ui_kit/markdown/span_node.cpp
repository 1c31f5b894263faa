#include "app/ui_kit/markdown/span_node.hpp"

namespace narvo::ui_kit {

SpanNode SpanNode::deTexto(std::string texto, MarkdownTextStyle estilo) {
  SpanNode n;
  n.tipo = Tipo::texto;
  n.texto = std::move(texto);
  n.estilo = std::move(estilo);
  return n;
}

SpanNode SpanNode::deElemento(std::string tag, MarkdownTextStyle estilo) {
  SpanNode n;
  n.tag = std::move(tag);
  n.estilo = std::move(estilo);
  return n;
}

std::string SpanNode::textoPlano() const {
  std::string r = texto;
  if (tipo == Tipo::elemento && !ehTabela) r.clear();
  for (const auto& f : filhos) r += f.textoPlano();
  return r;
}

}  // namespace narvo::ui_kit
