#pragma once
// The catalogue page's selection, sidebar and header as the window tests reach them: test
// support, outside the product class.
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "app/browse/ui/catalog_screen.hpp"

namespace narvo::browse::test {

struct CatalogScreenTestAccess {
  static const std::string& selection(const CatalogScreen& s) { return s.selecao_; }
  static void setOrder(CatalogScreen& s, OrdemDaGrade ordem) { s.seletorDeOrdem_.definirOrdem(ordem); }
  static std::string filter(const CatalogScreen& s) { return s.filtro(); }
  static bool sidebarVisible(const CatalogScreen& s) { return s.lateralVisivel(); }
  static double logicalWidth(const CatalogScreen& s) { return s.larguraLogica_; }
  static bool rowLocked(const CatalogScreen& s, const std::string& chave) { return s.linhaBloqueada(chave); }
  // The entries of the narrow window's category menu.
  static std::vector<std::string> categoryMenuLabels(const CatalogScreen& s) { return s.rotulosDoMenuDeCategorias(); }
  static Gtk::Label& count(CatalogScreen& s) { return s.contagem_; }
  static Gtk::Entry& filterField(CatalogScreen& s) { return s.campoDoFiltro(); }
  static Gtk::Entry& sidebarSearch(CatalogScreen& s) { return s.buscaDaLateral(); }
};

}  // namespace narvo::browse::test
