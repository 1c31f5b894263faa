/*
 * Turns one HTML tag into a SpanNode: br, hr, img and input return early as text leaves, while
 * other tags become an element that takes its style from the configuration.
 */
#include "app/ui_kit/markdown/visitante_html_para_trechos.hpp"

namespace narvo::ui_kit {

VisitanteHtmlParaTrechos::VisitanteHtmlParaTrechos(const MarkdownConfig& configuracao,
                                                   MarkdownTextStyle estiloDoPai)
    : configuracao_(configuracao), estiloDoPai_(std::move(estiloDoPai)) {}

SpanNode VisitanteHtmlParaTrechos::trechoDaTag(const std::string& tag,
                                                 const std::map<std::string, std::string>& atributos) const {
  if (tag == "br") return SpanNode::fromText("\n");
  if (tag == "hr") return SpanNode::fromText("\n");
  if (tag == "img") {
    auto alt = atributos.find("alt");
    return SpanNode::fromText(alt == atributos.end() ? "" : alt->second);
  }
  if (tag == "input") return SpanNode::fromText(atributos.count("checked") ? "\u2611 " : "\u2610 ");
  SpanNode no = SpanNode::fromElement(tag);
  no.attributes = atributos;
  // A null result means no configured look, and the node then keeps its default style.
  if (const MarkdownTextStyle* e = configuracao_.tagStyle(tag)) no.style = *e;
  // The bullet is the first child, so children appended later follow it.
  if (tag == "li") no.children.push_back(SpanNode::fromText("\u2022 "));
  return no;
}

}  // namespace narvo::ui_kit
