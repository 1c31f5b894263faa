/*
 * Builds a GTK widget tree from Markdown text and generates the CSS for the classes it hangs on
 * those widgets. construir parses the text and passes each top-level block to bloco, which picks
 * the builder for its kind; quotes and list items come back into bloco for their own children, and
 * text ends up as a label made by rotulo. Sizes are baked into margins and markup at zoom_, so
 * another zoom means building the whole tree again. Builders mostly return unmanaged widgets that
 * their caller passes to Gtk::manage; celula and bloco return managed ones.
 */
#include "app/ui_kit/ui/visao_de_markdown.hpp"

#include <gtkmm/grid.h>
#include <gtkmm/separator.h>

#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/link_externo.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::ui_kit {

namespace {


// These names are CSS classes: the constructor puts one on the view and cssDeVisaoDeMarkdown
// writes its selectors with the same function, so the two stay in step.
const char* nomeDoBrilho(Brilho b) { return b == Brilho::escuro ? "escuro" : "claro"; }

}  // namespace

VisaoDeMarkdown::VisaoDeMarkdown(std::string texto, MarkdownSpacing espacamento, Cor corDeDestaque,
                                 Brilho brilho)
    : texto_(std::move(texto)),
      espacamento_(espacamento),
      configuracao_(configuracaoDoMarkdown(brilho, corDeDestaque)),
      coluna_(Gtk::ORIENTATION_VERTICAL) {
  addStyleClass(*this, "nv-md");
  addStyleClass(*this, nomeDoBrilho(brilho));
  // Without horizontal scrolling the column gets the view's width, which is what makes the labels
  // wrap.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  // A document shorter than the view keeps its own height at the top instead of being stretched.
  coluna_.set_valign(Gtk::ALIGN_START);
  add(coluna_);
  rolagem_ = std::make_unique<RolagemSuaveDesktop>(*this);
  construir();
}

// Defined here because the header only forward-declares RolagemSuaveDesktop, and unique_ptr needs
// the complete type to delete it. Being the last member, rolagem_ goes first, while the column
// still exists.
VisaoDeMarkdown::~VisaoDeMarkdown() = default;

void VisaoDeMarkdown::on_style_updated() {
  Gtk::ScrolledWindow::on_style_updated();
  // GTK also reports style changes that leave the zoom alone; rebuilding for those would throw the
  // widgets away for nothing.
  if (std::abs(core::currentUiScale() - zoom_) > 1e-9) construir();
}

void VisaoDeMarkdown::construir() {
  // Set before anything is built: the markup reads zoom_, and a style update arriving during the
  // build then finds no difference and does not start another one.
  zoom_ = core::currentUiScale();
  // get_children returns a separate list, so deleting a child, which also takes it out of the box,
  // does not disturb the loop. rotulos_ holds raw pointers to labels inside these children and has
  // to be emptied with them.
  for (auto* filho : coluna_.get_children()) delete filho;
  rotulos_.clear();
  tabelas_ = 0;
  coluna_.set_margin_top(core::scaledPx(espacamento_.top));
  coluna_.set_margin_end(core::scaledPx(espacamento_.right));
  coluna_.set_margin_bottom(core::scaledPx(espacamento_.bottom));
  coluna_.set_margin_start(core::scaledPx(espacamento_.left));
  MarkdownBlock doc = lerMarkdown(texto_, configuracao_);
  for (const auto& b : doc.children)
    if (auto* w = bloco(b)) coluna_.pack_start(*w, Gtk::PACK_SHRINK);
  coluna_.show_all();
}

Gtk::Widget* VisaoDeMarkdown::comMargens(Gtk::Widget* w) {
  w->set_margin_top(core::scaledPx(configuracao_.blockMargin));
  w->set_margin_bottom(core::scaledPx(configuracao_.blockMargin));
  return w;
}

// Takes finished Pango markup, so plain text must be escaped by the caller.
Gtk::Label* VisaoDeMarkdown::rotulo(const std::string& marcacao) {
  auto* l = new Gtk::Label();
  l->set_markup(marcacao);
  // The label fills its width and xalign places the text inside it; celula changes only xalign to
  // centre or right-align a column.
  l->set_xalign(0);
  l->set_halign(Gtk::ALIGN_FILL);
  l->set_line_wrap(true);
  // Breaks inside a word when the word alone is wider than the line, as a long address can be.
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_track_visited_links(false);
  // Connected ahead of GTK's default handler (the final false); returning true ends the emission,
  // so GTK does not open the link a second time.
  l->signal_activate_link().connect(
      [](const Glib::ustring& uri) {
        core::detach(abrirLinkExterno(uri), "link do documento");
        return true;
      },
      false);
  rotulos_.push_back(l);
  return l;
}

// Text spans as labels; a table run in between as its own block.
Gtk::Widget* VisaoDeMarkdown::textoDoBloco(const std::vector<SpanNode>& trechos) {
  auto* caixa = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
  std::vector<SpanNode> pendentes;
  // Turns the text gathered so far into one label, so neighbouring spans wrap together as a single
  // paragraph. Spans text, text, table, text give a label, the table and another label.
  auto descarregar = [&] {
    if (pendentes.empty()) return;
    caixa->pack_start(*Gtk::manage(rotulo(marcacaoPango(pendentes, zoom_))), Gtk::PACK_SHRINK);
    pendentes.clear();
  };
  for (const auto& t : trechos) {
    if (!t.isTable) {
      pendentes.push_back(t);
      continue;
    }
    // Text before the table has to be packed first, or it would appear below it.
    descarregar();
    // The span's HTML may hold text around its tables; the parts are packed in the order they
    // come.
    for (const auto& parte : partesDoHtmlComTabela(t.text, t.style, configuracao_)) {
      if (parte.isTable) {
        caixa->pack_start(*Gtk::manage(tabelaHtml(parte.table)), Gtk::PACK_SHRINK);
      } else {
        // The loose spans go under one node that carries the style of the span they were cut from.
        SpanNode grupo = SpanNode::fromElement("", t.style);
        grupo.children = parte.spans;
        caixa->pack_start(*Gtk::manage(rotulo(marcacaoPango(grupo, zoom_))), Gtk::PACK_SHRINK);
      }
    }
  }
  descarregar();
  return caixa;
}

// Returns null for a text block without spans and for a kind not handled here; callers skip it, so
// such a block leaves no empty margin.
Gtk::Widget* VisaoDeMarkdown::bloco(const MarkdownBlock& b) {
  switch (b.kind) {
    case MarkdownBlockKind::paragraph:
    case MarkdownBlockKind::heading:
    case MarkdownBlockKind::html:
      if (b.spans.empty()) return nullptr;
      return Gtk::manage(comMargens(textoDoBloco(b.spans)));
    case MarkdownBlockKind::bulletList:
    case MarkdownBlockKind::orderedList:
      return Gtk::manage(comMargens(lista(b)));
    case MarkdownBlockKind::quote: {
      auto* c = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
      addStyleClass(*c, "nv-md-citacao");
      for (const auto& f : b.children)
        if (auto* w = bloco(f)) c->pack_start(*w, Gtk::PACK_SHRINK);
      return Gtk::manage(comMargens(c));
    }
    case MarkdownBlockKind::code: {
      auto* caixa = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
      addStyleClass(*caixa, "nv-md-codigo");
      // Trailing newlines would show as blank lines at the bottom of the code box.
      std::string codigo = b.code;
      while (!codigo.empty() && codigo.back() == '\n') codigo.pop_back();
      // The configuration must have a "pre" style, since the result is dereferenced unchecked. Its
      // background is dropped because the nv-md-codigo rule paints the whole box, not just the
      // area behind the letters.
      MarkdownTextStyle estilo = *configuracao_.tagStyle("pre");
      estilo.background.reset();
      estilo = estilo.over(configuracao_.styles.paragraph);
      estilo.lineHeight = 1.4;
      auto* l = rotulo("<span" + atributosPango(estilo, zoom_) + ">" + escaparMarcacao(codigo) + "</span>");
      // Undoes the wrapping set by rotulo, so code lines keep their own breaks.
      l->set_line_wrap(false);
      l->set_selectable(true);
      caixa->pack_start(*Gtk::manage(l), Gtk::PACK_SHRINK);
      return Gtk::manage(comMargens(caixa));
    }
    case MarkdownBlockKind::rule: {
      auto* s = new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL);
      addStyleClass(*s, "nv-md-regra");
      return Gtk::manage(comMargens(s));
    }
    case MarkdownBlockKind::table:
      return Gtk::manage(comMargens(tabela(b)));
    default:
      return nullptr;
  }
}

Gtk::Widget* VisaoDeMarkdown::lista(const MarkdownBlock& b) {
  auto* caixa = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
  int numero = b.start;
  for (const auto& item : b.children) {
    auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)));
    // The number advances even when a task box replaces it below: starting at 3, a plain item, a
    // task and a plain item show "3.", a box and "5.".
    std::string marca = b.kind == MarkdownBlockKind::orderedList ? std::to_string(numero++) + "." : "\u2022";
    if (item.task) marca = *item.task ? "\u2611" : "\u2610";
    auto* m = Gtk::manage(rotulo("<span" + atributosPango(configuracao_.styles.paragraph, zoom_) + ">" +
                                 escaparMarcacao(marca) + "</span>"));
    m->set_line_wrap(false);
    m->set_valign(Gtk::ALIGN_START);
    // Matches the top margin comMargens gives the item's first block, so the marker lines up with
    // its first line.
    m->set_margin_top(core::scaledPx(configuracao_.blockMargin));
    // A minimum width, so texts start at the same x while markers fit in it; a wider number pushes
    // its own text right.
    m->set_size_request(core::scaledPx(b.kind == MarkdownBlockKind::orderedList ? 22 : 12), -1);
    linha->pack_start(*m, Gtk::PACK_SHRINK);
    auto* conteudo = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    for (const auto& f : item.children)
      if (auto* w = bloco(f)) conteudo->pack_start(*w, Gtk::PACK_SHRINK);
    linha->pack_start(*conteudo, true, true);
    caixa->pack_start(*linha, Gtk::PACK_SHRINK);
  }
  caixa->set_margin_start(core::scaledPx(4));
  return caixa;
}

Gtk::Widget* VisaoDeMarkdown::celula(const std::vector<SpanNode>& trechos, bool cabecalho,
                                     CellAlignment alinhamento) {
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  addStyleClass(*caixa, "nv-md-celula");
  if (cabecalho) addStyleClass(*caixa, "cabecalho");
  SpanNode grupo = SpanNode::fromElement("", configuracao_.styles.paragraph);
  if (cabecalho) grupo.style.weight = 700;
  grupo.children = trechos;
  auto* l = Gtk::manage(rotulo(marcacaoPango(grupo, zoom_)));
  switch (alinhamento) {
    // Both calls are needed: xalign moves the text as a whole, justify aligns its wrapped lines
    // with each other.
    case CellAlignment::center: l->set_xalign(0.5); l->set_justify(Gtk::JUSTIFY_CENTER); break;
    case CellAlignment::right: l->set_xalign(1); l->set_justify(Gtk::JUSTIFY_RIGHT); break;
    default: break;
  }
  caixa->pack_start(*l, true, true);
  caixa->set_hexpand(true);
  return caixa;
}

Gtk::Widget* VisaoDeMarkdown::tabela(const MarkdownBlock& b) {
  auto* grade = new Gtk::Grid();
  addStyleClass(*grade, "nv-md-tabela");
  grade->set_column_homogeneous(true);
  int y = 0;
  for (const auto& linha : b.children) {
    int x = 0;
    for (const auto& c : linha.children) grade->attach(*celula(c.spans, c.header, c.alignment), x++, y);
    ++y;
  }
  ++tabelas_;
  return grade;
}

Gtk::Widget* VisaoDeMarkdown::tabelaHtml(const HtmlTable& t) {
  auto* grade = new Gtk::Grid();
  addStyleClass(*grade, "nv-md-tabela");
  grade->set_column_homogeneous(true);
  int y = 0;
  for (const auto& linha : t.rows) {
    int x = 0;
    for (const auto& c : linha) {
      // x moves on by the columns spanned: cells spanning 2 and 1 land at x = 0 and x = 2.
      grade->attach(*celula(c.spans, c.header, CellAlignment::none), x, y, c.columns, 1);
      x += c.columns;
    }
    ++y;
  }
  ++tabelas_;
  grade->set_margin_top(core::scaledPx(4));
  grade->set_margin_bottom(core::scaledPx(4));
  return grade;
}

std::string cssDeVisaoDeMarkdown(double zoom) {
  auto p = [zoom](double v) { return cssPx(v, zoom); };
  std::string css;
  css += ".nv-md, .nv-md viewport { background-color: transparent; }\n";
  for (Brilho b : {Brilho::escuro, Brilho::claro}) {
    // The rules are generated without a view, so they use a fixed accent; a view's own accent
    // reaches its label markup through configuracao_ instead.
    MarkdownConfig c = configuracaoDoMarkdown(b, paleta::vermelhoDaMarca);
    // No space between the two classes, as both sit on the view itself; the trailing space makes
    // what follows match its descendants.
    std::string s = std::string(".nv-md.") + nomeDoBrilho(b) + " ";
    css += s + ".nv-md-citacao { border-left: " + p(3) + " solid " + c.quoteBorder.css() + "; padding-left: " +
           p(14) + "; }\n";
    css += s + ".nv-md-codigo { background-color: " + c.codeBackground.css() + "; border-radius: " + p(8) +
           "; padding: " + p(12) + " " + p(14) + "; }\n";
    css += s + ".nv-md-regra { background-color: " + c.ruleColor.css() + "; min-height: " + p(1) + "; }\n";
    css += s + ".nv-md-tabela { border: " + p(1) + " solid " + c.tableRule.css() + "; border-radius: " + p(6) +
           "; }\n";
    css += s + ".nv-md-celula { border-right: " + p(1) + " solid " + c.tableRule.css() + "; border-bottom: " +
           p(1) + " solid " + c.tableRule.css() + "; padding: " + p(6) + " " + p(10) + "; }\n";
    css += s + ".nv-md-celula.cabecalho { background-color: " + c.codeBackground.css() + "; }\n";
  }
  css += ".nv-documento-legal spinner { color: " + paleta::vermelhoDaMarca.css() + "; }\n";
  css += ".nv-documento-legal .erro-do-documento { color: " + paleta::textoSuave.css() + "; font-size: " +
         cssPxDeTexto(14, zoom) + "; }\n";
  return css;
}

}  // namespace narvo::ui_kit
