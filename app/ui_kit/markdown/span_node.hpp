#pragma once
#include <map>
#include <string>
#include <vector>

#include "app/ui_kit/markdown/markdown_text_style.hpp"

namespace narvo::ui_kit {

// One node of rendered inline text: an element groups children under a style, a text is a leaf.
struct SpanNode {
  enum class Kind { element, text };
  Kind kind = Kind::element;
  std::string tag;  // "" for plain groups
  std::map<std::string, std::string> attributes;
  std::string text;
  MarkdownTextStyle style;
  // A run holding a <table>: `text` is the whole run, drawn as one block.
  bool isTable = false;
  std::vector<SpanNode> children;

  static SpanNode fromText(std::string texto, MarkdownTextStyle estilo = {});
  static SpanNode fromElement(std::string tag, MarkdownTextStyle estilo = {});
  // The text of the node and of its descendants, in order.
  std::string plainText() const;
};

}  // namespace narvo::ui_kit
