#pragma once
// The page of one category pushed from a home row's "see all": back button, title, count and sort
// menu over the poster grid of the category's items. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>

#include "app/browse/lista_da_pagina.hpp"
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/ui/catalogue_page_parts.hpp"
#include "app/browse/ui/seletor_de_ordem.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::shell {
class NavegacaoDesktop;
class PreferenciasDesktop;
}
namespace narvo::ui_kit {
class BotaoDesktop;
}

namespace narvo::browse {

class PosterGrid;

class CategoryScreen : public Gtk::Box {
 public:
  CategoryScreen(catalogue::CategorySection secao, std::shared_ptr<shell::NavegacaoDesktop> navegacao = {},
                 std::shared_ptr<shell::PreferenciasDesktop> preferencias = {});
  ~CategoryScreen() override;
  OrdemDaGrade order() const { return seletorDeOrdem_.ordem(); }
  const ListaDeItens& items() const { return itens_; }
  PosterGrid& grid() { return *grade_; }

 private:
  void atualizarItens();
  catalogue::CategorySection secao_;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  ListaDeItens base_;
  detail::SeletorDeOrdem seletorDeOrdem_{[this] { atualizarItens(); }};
  ListaDaPagina lista_;
  ListaDeItens itens_;
  Gtk::Box topo_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label titulo_, contagem_;
  ui_kit::BotaoDesktop* botaoDeOrdem_ = nullptr;
  PosterGrid* grade_ = nullptr;
  ui_kit::NotifierConnection ligacaoDasPreferencias_;
};

// The "categoria:" page of a section, as NavegacaoDesktop's pages take it.
std::unique_ptr<Gtk::Widget> construirPaginaDaCategoria(Gtk::Widget& contexto, catalogue::CategorySection secao);

}  // namespace narvo::browse
