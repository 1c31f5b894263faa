#pragma once
#include <map>
#include <string>

#include "app/ui_kit/markdown/markdown_config.hpp"
#include "app/ui_kit/markdown/markdown_text_style.hpp"
#include "app/ui_kit/markdown/span_node.hpp"

namespace narvo::ui_kit {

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

}  // namespace narvo::ui_kit
