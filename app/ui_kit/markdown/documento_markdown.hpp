#pragma once
// A Markdown text read into blocks whose inline content is already styled span nodes, ready for
// the view to turn into widgets. GitHub flavour (tables, strikethrough, task lists, autolinks);
// HTML is kept and handled by the inline HTML rules. Plain functions; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui_kit/markdown/markdown_config.hpp"
#include "app/ui_kit/markdown/span_node.hpp"

namespace narvo::ui_kit {

enum class MarkdownBlockKind {
  document, paragraph, heading, quote, bulletList, orderedList, listItem, code, rule, html, table, tableRow, cell
};
enum class CellAlignment { none, left, center, right };

struct MarkdownBlock {
  MarkdownBlockKind kind = MarkdownBlockKind::document;
  int level = 0;             // heading level
  int start = 1;             // first number of an ordered list
  std::optional<bool> task;  // a task item: checked or not
  bool header = false;       // a header cell
  CellAlignment alignment = CellAlignment::none;
  std::string code;             // a code block's text
  std::vector<SpanNode> spans;  // inline content of paragraphs, headings, cells and HTML
  std::vector<MarkdownBlock> children;
};

// The document's block tree; text that is not valid Markdown still gives paragraphs. Quotes
// and lists nest at most 32 deep, and so do spans; deeper ones add their content to the
// deepest kept.
MarkdownBlock lerMarkdown(std::string_view texto, const MarkdownConfig& configuracao);

// "&amp;" → "&", "&#233;" → "é"; an unknown entity stays as written.
std::string decodificarEntidade(std::string_view entidade);

}  // namespace narvo::ui_kit
