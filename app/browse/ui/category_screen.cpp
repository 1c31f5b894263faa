/*
 * Shows the items of one section, sorted as the sort menu says. The constructor puts the items in
 * a shared read-only list, builds the head and the grid, and then makes the first request through
 * atualizarItens, which the sort selector calls again on a change. Whether a list is ready at once
 * or delivered later, it reaches the grid and the count by the same lambda.
 */
#include "app/browse/ui/category_screen.hpp"

#include "app/browse/ui/catalogue_page_parts.hpp"
#include "app/browse/ui/estilo_do_catalogo.hpp"
#include "app/browse/ui/poster_grid.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::browse {

using catalogue::CategorySection;
using catalogue::ContentItem;
using detail::caption;
using detail::textosDoCatalogo;
using detail::TextosDoCatalogo;

CategoryScreen::CategoryScreen(CategorySection secao, std::shared_ptr<shell::NavegacaoDesktop> navegacao,
                               std::shared_ptr<shell::PreferenciasDesktop> preferencias)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), secao_(std::move(secao)), navegacao_(std::move(navegacao)),
      preferencias_(std::move(preferencias)) {
  instalarEstiloDoCatalogo();
  set_name("pagina-da-categoria");
  // Reads the member, since the parameter has already been moved from. The items are copied once
  // here; each request then shares this list.
  base_ = std::make_shared<const std::vector<ContentItem>>(secao_.items);
  const TextosDoCatalogo t = textosDoCatalogo();
  ui_kit::IconButtonOptions voltar;
  voltar.icon = "arrow_back";
  voltar.size = 40;
  voltar.iconSize = 22;
  voltar.tooltip = t.voltar + "   Esc";
  // Without a navigation object the button is still shown, but pressing it does nothing.
  voltar.onPressed = [this] {
    if (navegacao_) navegacao_->voltar();
  };
  topo_.set_spacing(0);
  topo_.pack_start(*Gtk::manage(new ui_kit::BotaoDeIconeDesktop(voltar)), Gtk::PACK_SHRINK);
  titulo_.set_text(caption(secao_.title));
  titulo_.get_style_context()->add_class("nv-titulo-da-pagina");
  titulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  titulo_.set_xalign(0);
  topo_.pack_start(titulo_, Gtk::PACK_SHRINK, core::scaledPx(16));
  contagem_.get_style_context()->add_class("nv-contagem-da-pagina");
  topo_.pack_start(contagem_, Gtk::PACK_SHRINK);
  botaoDeOrdem_ = &seletorDeOrdem_.botao();
  botaoDeOrdem_->set_valign(Gtk::ALIGN_CENTER);
  topo_.pack_end(*botaoDeOrdem_, Gtk::PACK_SHRINK);
  topo_.set_margin_start(core::scaledPx(32));
  topo_.set_margin_end(core::scaledPx(32));
  topo_.set_margin_top(core::scaledPx(20));
  topo_.set_margin_bottom(core::scaledPx(18));
  // The grid must exist before atualizarItens runs below, because showing a list dereferences
  // grade_.
  grade_ = detail::gradeDaPagina(topo_);
  pack_start(*grade_, Gtk::PACK_EXPAND_WIDGET);
  if (preferencias_) ui_kit::listenWhileAlive(*this, *preferencias_, [this] { grade_->reload(); });
  atualizarItens();
  show_all();
}

CategoryScreen::~CategoryScreen() = default;

void CategoryScreen::atualizarItens() {
  PedidoDaLista p;
  p.base = base_;
  // base_ is set once in the constructor, so a constant key is enough; the sort order is what
  // varies between requests.
  p.chaveDaBase = 1;
  p.ordem = seletorDeOrdem_.ordem();
  auto mostrar = [this](ListaDeItens l) {
    itens_ = std::move(l);
    grade_->setItems(itens_);
    contagem_.set_text(std::to_string(itens_->size()));
  };
  // mostrar is passed as a copy, so it remains usable here for a list that is returned
  // immediately.
  if (auto pronta = lista_.pedir(std::move(p), mostrar)) mostrar(std::move(*pronta));
}

std::unique_ptr<Gtk::Widget> construirPaginaDaCategoria(Gtk::Widget& contexto, CategorySection secao) {
  // Either lookup may give null, which the constructor accepts: no back navigation, or no reload
  // on a preference change.
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<CategoryScreen>(std::move(secao), e.findOrNull<shell::NavegacaoDesktop>(),
                                          e.findOrNull<shell::PreferenciasDesktop>());
}

}  // namespace narvo::browse
