/*
 * Builds text and element spans and flattens a tree to text.
 */
#include "app/ui_kit/markdown/span_node.hpp"

namespace narvo::ui_kit {

SpanNode SpanNode::fromText(std::string texto, MarkdownTextStyle estilo) {
  SpanNode n;
  n.kind = Kind::text;
  n.text = std::move(texto);
  n.style = std::move(estilo);
  return n;
}

SpanNode SpanNode::fromElement(std::string tag, MarkdownTextStyle estilo) {
  SpanNode n;
  n.tag = std::move(tag);
  n.style = std::move(estilo);
  return n;
}

std::string SpanNode::plainText() const {
  std::string r = text;
  // An element's own text counts only for a table run, which yields its HTML source, tags
  // included; other elements contribute just their children, in order.
  if (kind == Kind::element && !isTable) r.clear();
  for (const auto& f : children) r += f.plainText();
  return r;
}

}  // namespace narvo::ui_kit
