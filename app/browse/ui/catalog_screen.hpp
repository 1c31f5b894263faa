#pragma once
// The movies and series pages. The catalogue page: a category sidebar from 880 px (240, or
// 280 from 1250 px) with its own search, counts and locks; a header with the title (or, narrow,
// the category button), the count, the filter field and the sort menu; and the poster grid with
// the header as its leading widget. Its items come from ListaDaPagina, so a keystroke or a sort
// change never copies or sorts the whole kind on the main loop. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/browse/lista_da_pagina.hpp"
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/ui/catalogue_page_parts.hpp"
#include "app/browse/ui/seletor_de_ordem.hpp"
#include "app/browse/teste_adulto_memorizado.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::settings {
class ParentalControlProvider;
}
namespace narvo::shell {
class NavegacaoDesktop;
class PreferenciasDesktop;
}
namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
class AreaInterativaDesktop;
class RolagemSuaveDesktop;
class VirtualGrid;
}

namespace narvo::browse {

class PosterGrid;
class TrendingRow;

// The sidebar width of a page width (logical px): none below 880, 240, or 280 from 1250.
double larguraDaLateral(double larguraDaPagina);

// The page's catalogue: the index and what the rules read, found in the page's provider scope
// when the page is made (tests pass their own).
struct FontesDoCatalogo {
  std::shared_ptr<catalogue::CatalogIndex> indice;
  std::shared_ptr<catalogue::XtreamProvider> provedor;             // favourites; none: no favourites
  std::shared_ptr<settings::ParentalControlProvider> parental;     // none: nothing hidden or locked
  std::shared_ptr<shell::NavegacaoDesktop> navegacao;              // filter requests
  std::shared_ptr<shell::PreferenciasDesktop> preferencias;        // the compact grid
  // The PIN prompt (askParentalPin); tests script it.
  std::function<core::Task<bool>(Gtk::Widget*)> pedirPin;
};
FontesDoCatalogo fontesDoCatalogoDe(Gtk::Widget& contexto);

namespace test {
struct CatalogScreenTestAccess;
}

class CatalogScreen : public Gtk::Box {
  // The tests reach the selection, the sidebar and the header through it.
  friend struct test::CatalogScreenTestAccess;

 public:
  CatalogScreen(catalogue::TipoDeItem kind, FontesDoCatalogo fontes);
  ~CatalogScreen() override;

  // Asks the PIN for a locked category; a refusal keeps the old selection. nome: the selection
  // without a category ("__todos__" or "__favoritos__").
  core::Task<void> selectCategory(std::optional<catalogue::CategorySection> secao, std::string nome = {});
  // Takes the navigation state's pending filter request when it names this page's section.
  void applyFilterRequest();

  // The items shown now (the last list delivered).
  const ListaDeItens& items() const { return itens_; }
  PosterGrid& grid() { return *grade_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;
  void on_map() override;

 private:
  std::string filtro() const;
  // The page's hidden-category rule over one item (what the trending row leaves out).
  bool itemOculto(const catalogue::ContentItem& item) const { return ocultos_.contains(item.categoryDisplayName()); }
  bool lateralVisivel() const;
  bool linhaBloqueada(const std::string& chave) const;
  // The entries of the narrow window's category menu.
  std::vector<std::string> rotulosDoMenuDeCategorias() const;
  Gtk::Entry& campoDoFiltro();
  Gtk::Entry& buscaDaLateral();
  void abrirMenuDeCategorias();
  core::Task<void> abrirListaDeCategorias();
  shell::NavegacaoDesktop* navegacao() const { return fontes_.navegacao.get(); }
  const std::vector<catalogue::CategorySection>& secoes() const;
  const catalogue::CategorySection* secaoPorChave(std::string_view chave) const;
  std::size_t favoritos() const;
  // The screen's regions, built once by the constructor.
  void criarLateral(const std::string& dicaDaBusca);
  void criarCabecalho(const std::string& rotuloDeTodos, const std::string& dicaDoFiltro);
  void criarGrade();
  void ouvirFontes();
  void atualizarParental();
  void aoMudarOIndice();
  void montarLateral();
  void marcarLateral();
  void atualizarCabecalho();
  void atualizarItens();
  void aplicarLargura();
  void mostrarItens(ListaDeItens itens);
  std::string tituloDaSelecao() const;

  catalogue::TipoDeItem kind_;
  FontesDoCatalogo fontes_;
  TrendingRow* tendencias_ = nullptr;  // in fileira_, over every item
  std::string selecao_{kSelecaoTodos};
  detail::SeletorDeOrdem seletorDeOrdem_{[this] { atualizarItens(); }};
  std::set<std::string, std::less<>> desbloqueadas_;
  TesteAdultoMemorizado adultos_;
  std::set<std::string, std::less<>> ocultos_;
  ListaDaPagina lista_;
  ListaDeItens itens_;
  std::uint64_t chaveDaBase_ = 0;
  std::string baseDe_;  // the selection the base key was made for
  std::uint64_t revisaoDaBase_ = 0;
  std::size_t favoritosDaBase_ = 0;
  double larguraLogica_ = 0;
  double larguraAplicada_ = -1;

  // Sidebar.
  Gtk::Box lateral_{Gtk::ORIENTATION_VERTICAL};
  Glib::RefPtr<Gtk::EntryBuffer> textoDaLateral_;
  ui_kit::CampoDeTextoDesktop* buscaDaLateral_ = nullptr;
  // The rows: all and favourites in a box that scrolls with the category rows, which are cells of
  // a virtualised list (a kind may have a thousand categories).
  struct LinhaDaLateral {
    std::string chave;  // the selection it stands for
    std::string rotulo;
    std::size_t contagem = 0;
    bool bloqueada = false;
  };
  std::vector<LinhaDaLateral> linhas_;  // every row, the first ones in the box
  std::size_t linhasFixas_ = 0;         // rows of linhas_ that are in the box
  Gtk::Box linhasDaLateral_{Gtk::ORIENTATION_VERTICAL};
  std::vector<ui_kit::AreaInterativaDesktop*> widgetsFixos_;
  ui_kit::VirtualGrid* listaDaLateral_ = nullptr;
  void escolherLinha(const std::string& chave);

  // Content.
  Gtk::Box cabecalho_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Grid linhaDoCabecalho_;
  Gtk::Label titulo_;
  ui_kit::BotaoDesktop* botaoDeCategoria_ = nullptr;
  Gtk::Label contagem_;
  Glib::RefPtr<Gtk::EntryBuffer> textoDoFiltro_;
  ui_kit::CampoDeTextoDesktop* filtro_ = nullptr;
  ui_kit::BotaoDesktop* botaoDeOrdem_ = nullptr;
  Gtk::Box topo_{Gtk::ORIENTATION_VERTICAL};   // header + trending row + empty text, the grid's leading widget
  Gtk::Box fileira_{Gtk::ORIENTATION_VERTICAL};  // the trending row's place
  Gtk::Label vazio_;
  PosterGrid* grade_ = nullptr;
  bool cabecalhoLargo_ = true;
  bool primeiroQuadro_ = false;
  ui_kit::NotifierConnection ligacaoDoIndice_, ligacaoDoProvedor_, ligacaoDoParental_, ligacaoDoFoco_, ligacaoDasPreferencias_;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::browse
