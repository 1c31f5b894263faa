// The movies page and the search dialog in a real window: a catalogue built in memory (adult and
// accented categories), the real parental provider with a PIN in a temporary secure store, real
// preferences for the recent searches, the navigation state, keys through xdotool.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "app/browse/buscas_recentes.hpp"
#include "app/browse/ui/search_screen.hpp"
#include "app/browse/ui/catalog_screen.hpp"
#include "app/browse/ui/category_screen.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "tests/app/settings/parental_test_support.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/app/ui_kit/ui/widgets_criados.hpp"

namespace narvo::browse {
namespace {

using catalogue::TipoDeItem;
using engine::EncodableList;
using engine::EncodableMap;
using namespace std::chrono_literals;
using ui_kit::test::finalizacaoDe;
using ui_kit::test::listar;
using ui_kit::test::WidgetsCriados;

catalogue::RowsPtr linhasDoTeste(int n, int categorias, const char* idKey, const char* nome) {
  EncodableList list;
  for (int i = 0; i < n; ++i) {
    const int c = i % categorias;
    std::string categoria = c == categorias - 1 ? "Adultos XXX" : c == 0 ? "Ação e Aventura" : "Categoria " + std::to_string(c);
    list.emplace_back(EncodableMap{{idKey, i + 1},
                                   {"name", std::string(nome) + " " + std::to_string(i)},
                                   {"category_name", categoria},
                                   {"added", std::to_string(1'600'000'000 + i)}});
  }
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

class TelaDoCatalogoTest : public settings::test::ParentalFixture<ui_kit::test::KitGuiTest> {
 protected:
  void SetUp() override {
    ParentalFixture::SetUp();
    parental_ = start();
    ASSERT_TRUE(wait(parental_->createPin("0427")));
    wait(parental_->setEnabled(true));
    wait(parental_->setBlockAdult(true));
    indice_ = std::make_shared<catalogue::CatalogIndex>(nullptr);
    wait(indice_->rebuildFrom(std::string("acc"), linhasDoTeste(6000, 60, "stream_id", "Noite"),
                              linhasDoTeste(700, 7, "series_id", "Duna"), linhasDoTeste(30, 3, "stream_id", "Canal"), {}, {},
                              {}));
    navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
    settingsProvider_ = std::make_shared<core::SettingsProvider>(*prefs_);
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.install(indice_);
    raiz.install(navegacao_);
    raiz.install(parental_);
    raiz.install(settingsProvider_);
  }
  void TearDown() override {
    if (tela_) nav_->voltarAtePrimeira();
    runFor(50ms);
    ui_kit::ProviderScope::root().clear();
    ParentalFixture::TearDown();
  }
  static void runFor(std::chrono::milliseconds d) { narvo::test::runMainLoopFor(d); }
  // The search dialog holding the keyboard focus, if one does.
  SearchScreen* buscaComFoco() const {
    for (Gtk::Widget* w = janela_->get_focus(); w; w = w->get_parent())
      if (auto* b = dynamic_cast<SearchScreen*>(w)) return b;
    return nullptr;
  }
  CatalogScreen& abrir(TipoDeItem kind = TipoDeItem::filme) {
    FontesDoCatalogo f = fontesDoCatalogoDe(*pagina_);
    f.pedirPin = [this](Gtk::Widget*) {
      ++pinsPedidos_;
      return core::Task<bool>::fromValue(respostaDoPin_);
    };
    auto tela = std::make_unique<CatalogScreen>(kind, f);
    tela_ = tela.get();
    nav_->empurrar("/catalogo", std::move(tela), ui_kit::PageTransition::nenhuma);
    esperar([&] { return tela_->get_mapped() && tela_->itens() && !tela_->itens()->empty(); }, 5s);
    return *tela_;
  }
  void largura(int w) {
    janela_->resize(w, 700);
    esperar([&] { return std::abs(tela_->larguraLogica() - w) < 1; }, 3s);
    runFor(150ms);
  }

  std::shared_ptr<settings::ParentalControlProvider> parental_;
  std::shared_ptr<catalogue::CatalogIndex> indice_;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;
  std::shared_ptr<core::SettingsProvider> settingsProvider_;
  CatalogScreen* tela_ = nullptr;
  int pinsPedidos_ = 0;
  bool respostaDoPin_ = false;
};

TEST_F(TelaDoCatalogoTest, SidebarAppearsAt880AndWidensAt1250) {
  auto& t = abrir();
  largura(879);
  EXPECT_FALSE(t.lateralVisivel());
  const auto lateral = [&] { return t.get_children()[0]->get_allocated_width(); };
  largura(880);
  EXPECT_TRUE(t.lateralVisivel());
  EXPECT_TRUE(esperar([&] { return std::abs(lateral() - 240) <= 1; })) << lateral();
  largura(1250);
  EXPECT_TRUE(esperar([&] { return std::abs(lateral() - 280) <= 1; })) << lateral();
}

TEST_F(TelaDoCatalogoTest, AdultCategoryIsLockedHiddenFromAllAndAsksThePinOnce) {
  auto& t = abrir();
  const std::string adulta = "filme:Adultos XXX";
  ASSERT_TRUE(t.linhaBloqueada(adulta));
  EXPECT_EQ(t.itens()->size(), 6000u - 100u) << "its items are missing from all";
  const auto* secao = [&]() -> const catalogue::CategorySection* {
    for (const auto& s : indice_->movieSections())
      if (s.key == adulta) return &s;
    return nullptr;
  }();
  ASSERT_TRUE(secao);
  // Refused: the old selection stays.
  wait(t.selectCategory(*secao));
  EXPECT_EQ(pinsPedidos_, 1);
  EXPECT_EQ(t.selecao(), kSelecaoTodos);
  respostaDoPin_ = true;
  wait(t.selectCategory(*secao));
  EXPECT_EQ(t.selecao(), adulta);
  EXPECT_EQ(t.itens()->size(), 100u);
  EXPECT_FALSE(t.linhaBloqueada(adulta));
  wait(t.selectCategory(std::nullopt, std::string(kSelecaoTodos)));
  EXPECT_EQ(t.itens()->size(), 6000u) << "unlocked on this page: back in all";
  wait(t.selectCategory(*secao));
  EXPECT_EQ(pinsPedidos_, 2) << "asked once while the page lives";
}

TEST_F(TelaDoCatalogoTest, FilterTypedFastAndSortChangesKeepTheSelection) {
  auto& t = abrir();
  t.campoDoFiltro().grab_focus();
  ASSERT_EQ(std::system("xdotool type --delay 15 'noite 12'"), 0);
  ASSERT_TRUE(esperar([&] { return t.filtro() == "noite 12" && t.itens()->size() < 1000; }));
  runFor(100ms);
  const std::size_t filtrados = t.itens()->size();
  EXPECT_GT(filtrados, 0u);
  for (const auto& i : *t.itens()) EXPECT_NE(std::string(i.searchName()).find("12"), std::string::npos);
  EXPECT_EQ(t.contagem().get_text(), std::to_string(filtrados));
  t.definirOrdem(OrdemDaGrade::nome);
  EXPECT_EQ(t.itens()->size(), filtrados);
  EXPECT_LE((*t.itens())[0].searchName(), (*t.itens())[1].searchName());
  t.campoDoFiltro().grab_focus();
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return t.filtro().empty(); })) << t.filtro();
  EXPECT_EQ(t.itens()->size(), 5900u);
}

TEST_F(TelaDoCatalogoTest, FilterRequestOfThisSectionIsTakenAnotherIsLeft) {
  auto& t = abrir(TipoDeItem::serie);
  navegacao_->focoPendente.setValue(shell::PendingFocus{shell::SecaoDesktop::filmes, "noite"});
  runFor(50ms);
  EXPECT_TRUE(navegacao_->focoPendente.value()) << "the movies page's request stays";
  EXPECT_TRUE(t.filtro().empty());
  navegacao_->focoPendente.setValue(shell::PendingFocus{shell::SecaoDesktop::series, "duna 3"});
  runFor(50ms);
  EXPECT_FALSE(navegacao_->focoPendente.value());
  EXPECT_EQ(t.filtro(), "duna 3");
  EXPECT_EQ(t.selecao(), kSelecaoTodos);
}

TEST_F(TelaDoCatalogoTest, NarrowMenuListsFortyCategoriesAndAnEntryForAllOfThem) {
  auto& t = abrir();
  const auto rotulos = t.rotulosDoMenuDeCategorias();
  // all, divider, 40 categories, divider, every category.
  ASSERT_EQ(rotulos.size(), 1 + 1 + 40 + 1 + 1u);
  EXPECT_EQ(rotulos[2], "Ação e Aventura (100)");
  EXPECT_EQ(rotulos.back(), "Todas as categorias…");
}

TEST_F(TelaDoCatalogoTest, SearchDialogKeysSeeAllAndRecentSearches) {
  abrir();
  bool fechou = false;
  auto dialogo = [](Gtk::Widget* contexto, bool* fim) -> core::Task<void> {
    co_await showSearchDialog(contexto, "");
    *fim = true;
  };
  core::detach(dialogo(tela_, &fechou), "teste");
  SearchScreen* busca = nullptr;
  ASSERT_TRUE(esperar([&] {
    busca = buscaComFoco();
    return busca != nullptr;
  }));
  ASSERT_EQ(std::system("xdotool type --delay 20 'duna'"), 0);
  ASSERT_TRUE(esperar([&] { return !busca->estado().linhas().empty(); }));
  const auto& l = busca->estado().linhas();
  ASSERT_EQ(l[0].kind, TipoDeItem::serie);
  // 400 at most per kind, adult series left out (also of the total).
  EXPECT_LT(l[0].total, 400u);
  for (const auto& i : busca->estado().resultado().series) EXPECT_NE(i.categoryName(), "Adultos XXX");
  EXPECT_TRUE(l[0].verTudo());
  tecla("Up");
  EXPECT_EQ(busca->estado().linhaSelecionada(), l.size() - 1);
  EXPECT_FALSE(busca->alvoDaRolagemAtual()) << "every row fits: no scroll";
  // See all for series: the series section with the query as its filter.
  busca->ativarLinha(0, false);
  ASSERT_TRUE(esperar([&] { return fechou; }));
  ASSERT_TRUE(navegacao_->focoPendente.value());
  EXPECT_EQ(navegacao_->focoPendente.value()->secao, shell::SecaoDesktop::series);
  EXPECT_EQ(navegacao_->focoPendente.value()->alvo, "duna");
  EXPECT_EQ(navegacao_->secao(), shell::SecaoDesktop::series);
  EXPECT_EQ(loadRecentSearches(*prefs_), std::vector<std::string>{"duna"});
  // Opened again: the recent search, and Escape closes.
  fechou = false;
  core::detach(dialogo(tela_, &fechou), "teste");
  ASSERT_TRUE(esperar([&] {
    busca = buscaComFoco();
    return busca != nullptr;
  }));
  ASSERT_EQ(busca->estado().linhas().size(), 2u);
  EXPECT_EQ(busca->estado().linhas()[1].texto, "duna");
  tecla("Escape");
  EXPECT_TRUE(esperar([&] { return fechou; }));
}

// The page rebuilds its sidebar rows on every search of it, refills the recycled category rows,
// rebuilds its header when the width crosses a breakpoint; once closed, nothing it built is left.
TEST_F(TelaDoCatalogoTest, ClosedPageFreesEveryWidgetItBuilt) {
  WidgetsCriados criados;
  auto& t = abrir();
  for (int w : {1300, 879, 700, 879, 1000}) largura(w);
  for (const char* procura : {"categoria 1", "ação", "", "categoria"}) {
    t.buscaDaLateral().set_text(procura);
    runFor(30ms);
  }
  const catalogue::CategorySection& secao = indice_->movieSections().at(1);
  wait(t.selectCategory(secao));
  ASSERT_EQ(t.selecao(), secao.key);
  wait(t.selectCategory(std::nullopt, std::string(kSelecaoTodos)));
  t.definirOrdem(OrdemDaGrade::nome);
  runFor(100ms);
  auto pagina = finalizacaoDe(G_OBJECT(tela_->gobj()));
  tela_ = nullptr;
  nav_->voltar();
  EXPECT_TRUE(esperar([&] { return *pagina; }, 5s)) << "the page is finalized";
  EXPECT_TRUE(esperar([&] { return criados.vivos().empty(); }, 5s)) << "still alive:" << listar(criados.vivos());
}

// The search dialog builds its rows again for every query; once closed, none of them is left.
TEST_F(TelaDoCatalogoTest, ClosedSearchDialogFreesEveryRowItBuilt) {
  WidgetsCriados criados;
  bool fechou = false;
  auto dialogo = [](Gtk::Widget* contexto, bool* fim) -> core::Task<void> {
    co_await showSearchDialog(contexto, "");
    *fim = true;
  };
  core::detach(dialogo(pagina_, &fechou), "teste");
  SearchScreen* busca = nullptr;
  ASSERT_TRUE(esperar([&] {
    busca = buscaComFoco();
    return busca != nullptr;
  }));
  auto* campo = ui_kit::test::achar<Gtk::Entry>(busca);
  ASSERT_TRUE(campo);
  // Each answer is of another kind than the one before, so its first header tells it arrived.
  for (auto [consulta, tipo] : {std::pair{"duna", TipoDeItem::serie}, std::pair{"noite 1", TipoDeItem::filme},
                                std::pair{"canal", TipoDeItem::canal}, std::pair{"duna 3", TipoDeItem::serie}}) {
    const std::size_t antes = busca->estado().buscasFeitas();
    campo->set_text(consulta);
    ASSERT_TRUE(esperar([&] {
      const auto& l = busca->estado().linhas();
      return busca->estado().buscasFeitas() > antes && !l.empty() && l[0].kind == tipo && busca->quantasLinhas() == l.size();
    }, 5s)) << consulta;
    runFor(30ms);
  }
  const int construidas = criados.criados();
  auto dialogoFinalizado = finalizacaoDe(G_OBJECT(busca->gobj()));
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return fechou; }));
  EXPECT_GT(construidas, 100) << "the rows of four result lists were built";
  EXPECT_TRUE(esperar([&] { return *dialogoFinalizado; }, 5s)) << "the dialog is finalized";
  EXPECT_TRUE(esperar([&] { return criados.vivos().empty(); }, 5s)) << "still alive:" << listar(criados.vivos());
}

}  // namespace
}  // namespace narvo::browse
