#pragma once
// A scrolling view of a Markdown document drawn with the kit's text styles: labels with Pango
// markup for text blocks, boxes for lists and quotes, grids for tables. Links open in the
// desktop's browser or mail program. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/markdown/documento_markdown.hpp"
#include "app/ui_kit/markdown/html_em_linha.hpp"
#include "app/ui_kit/markdown/markdown_config.hpp"
#include "app/ui_kit/markdown/markdown_styles.hpp"
#include "app/ui_kit/markdown/span_node.hpp"
#include "app/ui_kit/ui/markdown_spacing.hpp"

namespace narvo::ui_kit {

class RolagemSuaveDesktop;

namespace test {
struct VisaoDeMarkdownTestAccess;
}

class VisaoDeMarkdown : public Gtk::ScrolledWindow {
  // The tests reach its state through it.
  friend struct test::VisaoDeMarkdownTestAccess;

 public:
  VisaoDeMarkdown(std::string texto, MarkdownSpacing espacamento, Cor corDeDestaque,
                  Brilho brilho = Brilho::escuro);
  ~VisaoDeMarkdown() override;

  const std::string& texto() const { return texto_; }
  int quantidadeDeTabelas() const { return tabelas_; }

 protected:
  // The stylesheet is regenerated when the zoom changes: the document is laid out again.
  void on_style_updated() override;

 private:
  void construir();
  Gtk::Widget* bloco(const MarkdownBlock& b);
  Gtk::Widget* textoDoBloco(const std::vector<SpanNode>& trechos);
  Gtk::Label* rotulo(const std::string& marcacao);
  Gtk::Widget* lista(const MarkdownBlock& b);
  Gtk::Widget* tabela(const MarkdownBlock& b);
  Gtk::Widget* tabelaHtml(const HtmlTable& t);
  Gtk::Widget* celula(const std::vector<SpanNode>& trechos, bool cabecalho, CellAlignment alinhamento);
  Gtk::Widget* comMargens(Gtk::Widget* w);

  std::string texto_;
  MarkdownSpacing espacamento_;
  MarkdownConfig configuracao_;
  double zoom_ = 1.0;
  Gtk::Box coluna_;
  std::vector<Gtk::Label*> rotulos_;
  int tabelas_ = 0;
  std::unique_ptr<RolagemSuaveDesktop> rolagem_;
};

// The view's and the legal dialog's stylesheet rules at a zoom.
std::string cssDeVisaoDeMarkdown(double zoom);

}  // namespace narvo::ui_kit
