#pragma once
// What the tests read of VisaoDeMarkdown: test support, outside the product class.
#include "app/ui_kit/ui/visao_de_markdown.hpp"

namespace narvo::ui_kit::test {

struct VisaoDeMarkdownTestAccess {
  // The text labels in document order, and the tables (Markdown and HTML ones).
  static const std::vector<Gtk::Label*>& labels(const VisaoDeMarkdown& t) { return t.rotulos_; }
};

}  // namespace narvo::ui_kit::test
