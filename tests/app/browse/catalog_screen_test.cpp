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
#include "tests/app/browse/catalog_screen_test_access.hpp"
#include "tests/app/browse/estado_da_busca_test_access.hpp"
#include "tests/app/browse/search_screen_test_access.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "tests/app/settings/parental_test_support.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/app/ui_kit/ui/widgets_criados.hpp"

namespace narvo::browse {
namespace {

using catalogue::TipoDeItem;
using Access = test::CatalogScreenTestAccess;
using SearchAccess = test::SearchScreenTestAccess;
using SearchStateAccess = test::EstadoDaBuscaTestAccess;
using engine::EncodableList;
using engine::EncodableMap;
using namespace std::chrono_literals;
using ui_kit::test::finalizacaoDe;
using ui_kit::test::listar;
using ui_kit::test::WidgetsCriados;

// Deals n rows round-robin over the categories, so with n a multiple of categorias each gets n /
// categorias rows. The first category carries accents and the last is the adult one; since the
// last is tested first, a single category would be adult. With 6000 rows over 60, row 59 and then
// every sixtieth is adult, 100 in all.
catalogue::RowsPtr linhasDoTeste(int n, int categorias, const char* idKey, const char* nome) {
  EncodableList list;
  for (int i = 0; i < n; ++i) {
    const int c = i % categorias;
    std::string categoria = c == categorias - 1 ? "Adultos XXX" : c == 0 ? "Ação e Aventura" : "Categoria " + std::to_string(c);
    // Ids count from 1 while the names count from 0: "Noite 12" has id 13. The added time grows by
    // one second a row, so no two rows of a list tie on it.
    list.emplace_back(EncodableMap{{idKey, i + 1},
                                   {"name", std::string(nome) + " " + std::to_string(i)},
                                   {"category_name", categoria},
                                   {"added", std::to_string(1'600'000'000 + i)}});
  }
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

// Each test starts with the adult block on and an index of 6000 movies in 60 categories, 700
// series in 7 and 30 channels in 3, the last category of each kind being adult. The expected
// numbers in the tests (5900, 100, 44 menu entries) follow from these sizes, so changing one means
// recounting them.
class TelaDoCatalogoTest : public settings::test::ParentalFixture<ui_kit::test::KitGuiTest> {
 protected:
  void SetUp() override {
    ParentalFixture::SetUp();
    parental_ = start();
    // The PIN has to exist before the control and the adult block are switched on, and a failure
    // here ends the set-up, as the lock tests would mean nothing without it.
    ASSERT_TRUE(wait(parental_->createPin("0427")));
    wait(parental_->setEnabled(true));
    wait(parental_->setBlockAdult(true));
    indice_ = std::make_shared<catalogue::CatalogIndex>(nullptr);
    wait(indice_->rebuildFrom(std::string("acc"), linhasDoTeste(6000, 60, "stream_id", "Noite"),
                              linhasDoTeste(700, 7, "series_id", "Duna"), linhasDoTeste(30, 3, "stream_id", "Canal"), {}, {},
                              {}));
    navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
    settingsProvider_ = std::make_shared<core::SettingsProvider>(*prefs_);
    // The pages and the dialog look their providers up in the root scope, so all four are
    // installed before a test opens anything.
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.install(indice_);
    raiz.install(navegacao_);
    raiz.install(parental_);
    raiz.install(settingsProvider_);
  }
  void TearDown() override {
    // The page goes while its providers are still installed, and the loop runs briefly so that its
    // pending work ends before the scope is cleared. A test that closes the page itself sets tela_
    // to null, which skips this pop.
    if (tela_) nav_->popToFirst();
    runFor(50ms);
    ui_kit::ProviderScope::root().clear();
    ParentalFixture::TearDown();
  }
  static void runFor(std::chrono::milliseconds d) { narvo::test::runMainLoopFor(d); }
  // The search dialog holding the keyboard focus, if one does.
  SearchScreen* buscaComFoco() const {
    // Walks up from the focused widget, since the focus sits on a child such as the query field
    // and not on the dialog itself. Null means that the dialog is not open yet or has not taken
    // the focus.
    for (Gtk::Widget* w = janela_->get_focus(); w; w = w->get_parent())
      if (auto* b = dynamic_cast<SearchScreen*>(w)) return b;
    return nullptr;
  }
  CatalogScreen& abrir(TipoDeItem kind = TipoDeItem::filme) {
    FontesDoCatalogo f = fontesDoCatalogoDe(*pagina_);
    // Stands in for the PIN dialog: it counts the requests and answers at once with
    // respostaDoPin_, which is false until a test changes it, so by default every request is
    // refused.
    f.pedirPin = [this](Gtk::Widget*) {
      ++pinsPedidos_;
      return core::Task<bool>::fromValue(respostaDoPin_);
    };
    auto tela = std::make_unique<CatalogScreen>(kind, f);
    // The raw pointer is taken before the push moves the ownership to the navigator; it is valid
    // only while the page stays on the stack.
    tela_ = tela.get();
    nav_->push("/catalogo", std::move(tela), ui_kit::PageTransition::none);
    // An unmapped page has no width to test and its items may still be missing, so both are
    // awaited. The result is not asserted: a page that never fills shows up in the test's own
    // checks.
    esperar([&] { return tela_->get_mapped() && tela_->items() && !tela_->items()->empty(); }, 5s);
    return *tela_;
  }
  void largura(int w) {
    janela_->resize(w, 700);
    // The window manager applies the resize later, so this waits for the page's own logical width,
    // to within one pixel, and then lets the layout that follows from it settle. Needs a page
    // opened by abrir.
    esperar([&] { return std::abs(Access::logicalWidth(*tela_) - w) < 1; }, 3s);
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

// Tests both sides of the first breakpoint (879 and 880) and the second one itself (1250). The
// sidebar's width is read again at every poll, with one pixel of tolerance, because it may settle
// after the page's own width does.
TEST_F(TelaDoCatalogoTest, SidebarAppearsAt880AndWidensAt1250) {
  auto& t = abrir();
  largura(879);
  EXPECT_FALSE(Access::sidebarVisible(t));
  const auto lateral = [&] { return t.get_children()[0]->get_allocated_width(); };
  largura(880);
  EXPECT_TRUE(Access::sidebarVisible(t));
  EXPECT_TRUE(esperar([&] { return std::abs(lateral() - 240) <= 1; })) << lateral();
  largura(1250);
  EXPECT_TRUE(esperar([&] { return std::abs(lateral() - 280) <= 1; })) << lateral();
}

// Follows one locked category through a refused PIN, an accepted one and a second visit. The list
// of all items goes from 5900 to 6000 once the category is unlocked, and the request count stays
// at 2 afterwards.
TEST_F(TelaDoCatalogoTest, AdultCategoryIsLockedHiddenFromAllAndAsksThePinOnce) {
  auto& t = abrir();
  const std::string adulta = "filme:Adultos XXX";
  ASSERT_TRUE(Access::rowLocked(t, adulta));
  EXPECT_EQ(t.items()->size(), 6000u - 100u) << "its items are missing from all";
  // Points into the index's own section list, so the index must not be rebuilt while the test uses
  // it.
  const auto* secao = [&]() -> const catalogue::CategorySection* {
    for (const auto& s : indice_->movieSections())
      if (s.key == adulta) return &s;
    return nullptr;
  }();
  ASSERT_TRUE(secao);
  // Refused: the old selection stays.
  wait(t.selectCategory(*secao));
  EXPECT_EQ(pinsPedidos_, 1);
  EXPECT_EQ(Access::selection(t), kSelecaoTodos);
  respostaDoPin_ = true;
  wait(t.selectCategory(*secao));
  EXPECT_EQ(Access::selection(t), adulta);
  EXPECT_EQ(t.items()->size(), 100u);
  EXPECT_FALSE(Access::rowLocked(t, adulta));
  wait(t.selectCategory(std::nullopt, std::string(kSelecaoTodos)));
  EXPECT_EQ(t.items()->size(), 6000u) << "unlocked on this page: back in all";
  wait(t.selectCategory(*secao));
  EXPECT_EQ(pinsPedidos_, 2) << "asked once while the page lives";
}

// Real key presses go to the filter field, so it needs the focus first. The sort must reorder the
// filtered list without widening it, and Escape must bring back the 5900 items that are not adult.
TEST_F(TelaDoCatalogoTest, FilterTypedFastAndSortChangesKeepTheSelection) {
  auto& t = abrir();
  Access::filterField(t).grab_focus();
  ASSERT_EQ(std::system("xdotool type --delay 15 'noite 12'"), 0);
  // The text alone does not prove that the list was filtered, so the wait also asks for fewer than
  // 1000 items, against 5900 without a filter.
  ASSERT_TRUE(esperar([&] { return Access::filter(t) == "noite 12" && t.items()->size() < 1000; }));
  runFor(100ms);
  const std::size_t filtrados = t.items()->size();
  EXPECT_GT(filtrados, 0u);
  // The check reads the search name, which is what the filter is compared with here, and not the
  // displayed one.
  for (const auto& i : *t.items()) EXPECT_NE(std::string(i.searchName()).find("12"), std::string::npos);
  EXPECT_EQ(Access::count(t).get_text(), std::to_string(filtrados));
  Access::setOrder(t, OrdemDaGrade::nome);
  EXPECT_EQ(t.items()->size(), filtrados);
  EXPECT_LE((*t.items())[0].searchName(), (*t.items())[1].searchName());
  // The focus is taken again so that Escape reaches the filter field whatever the sort change did
  // to it.
  Access::filterField(t).grab_focus();
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return Access::filter(t).empty(); })) << Access::filter(t);
  EXPECT_EQ(t.items()->size(), 5900u);
}

// A pending request names a section, and only the page of that section may consume it. Taking it
// clears the shared value and puts its text in the filter, with the selection on all.
TEST_F(TelaDoCatalogoTest, FilterRequestOfThisSectionIsTakenAnotherIsLeft) {
  auto& t = abrir(TipoDeItem::serie);
  navegacao_->focoPendente.setValue(shell::PendingFocus{shell::SecaoDesktop::filmes, "noite"});
  runFor(50ms);
  EXPECT_TRUE(navegacao_->focoPendente.value()) << "the movies page's request stays";
  EXPECT_TRUE(Access::filter(t).empty());
  navegacao_->focoPendente.setValue(shell::PendingFocus{shell::SecaoDesktop::series, "duna 3"});
  runFor(50ms);
  EXPECT_FALSE(navegacao_->focoPendente.value());
  EXPECT_EQ(Access::filter(t), "duna 3");
  EXPECT_EQ(Access::selection(t), kSelecaoTodos);
}

// The index holds 60 movie categories and the menu stops at 40, which makes 44 entries with the
// two dividers. Index 2 is the first category, after the entry for all and a divider; its 100 is
// 6000 / 60.
TEST_F(TelaDoCatalogoTest, NarrowMenuListsFortyCategoriesAndAnEntryForAllOfThem) {
  auto& t = abrir();
  const auto rotulos = Access::categoryMenuLabels(t);
  // all, divider, 40 categories, divider, every category.
  ASSERT_EQ(rotulos.size(), 1 + 1 + 40 + 1 + 1u);
  EXPECT_EQ(rotulos[2], "Ação e Aventura (100)");
  EXPECT_EQ(rotulos.back(), "Todas as categorias…");
}

// Runs the dialog over the movies page, so the request for the series section that it leaves
// behind is not consumed and can be read after the close.
TEST_F(TelaDoCatalogoTest, SearchDialogKeysSeeAllAndRecentSearches) {
  abrir();
  bool fechou = false;
  // The flag is set only after the dialog's task has ended, so waiting for it covers the closing
  // too. Context and flag are passed as parameters, which the coroutine keeps in its own frame.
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
  ASSERT_TRUE(esperar([&] { return !SearchAccess::state(*busca).linhas().empty(); }));
  // Refers to the state of this dialog, so it is not read again once activateRow has closed it.
  const auto& l = SearchAccess::state(*busca).linhas();
  ASSERT_EQ(l[0].kind, TipoDeItem::serie);
  // 400 at most per kind, adult series left out (also of the total).
  EXPECT_LT(l[0].total, 400u);
  for (const auto& i : SearchAccess::state(*busca).resultado().series) EXPECT_NE(i.categoryName(), "Adultos XXX");
  EXPECT_TRUE(l[0].verTudo());
  // Up on a fresh result goes round to the last row instead of stopping at the top.
  tecla("Up");
  EXPECT_EQ(SearchAccess::state(*busca).linhaSelecionada(), l.size() - 1);
  EXPECT_FALSE(SearchAccess::scrollTarget(*busca)) << "every row fits: no scroll";
  // See all for series: the series section with the query as its filter.
  SearchAccess::activateRow(*busca, 0, false);
  ASSERT_TRUE(esperar([&] { return fechou; }));
  ASSERT_TRUE(navegacao_->focoPendente.value());
  EXPECT_EQ(navegacao_->focoPendente.value()->secao, shell::SecaoDesktop::series);
  EXPECT_EQ(navegacao_->focoPendente.value()->alvo, "duna");
  EXPECT_EQ(navegacao_->secao(), shell::SecaoDesktop::series);
  EXPECT_EQ(loadRecentSearches(*prefs_), std::vector<std::string>{"duna"});
  // Opened again: the recent search, and Escape closes.
  fechou = false;
  // A new dialog is a new widget: busca is looked up again, as the old pointer died with the first
  // one. With an empty query there are two rows, and the recent search is the second.
  core::detach(dialogo(tela_, &fechou), "teste");
  ASSERT_TRUE(esperar([&] {
    busca = buscaComFoco();
    return busca != nullptr;
  }));
  ASSERT_EQ(SearchAccess::state(*busca).linhas().size(), 2u);
  EXPECT_EQ(SearchAccess::state(*busca).linhas()[1].texto, "duna");
  tecla("Escape");
  EXPECT_TRUE(esperar([&] { return fechou; }));
}

// The page rebuilds its sidebar rows on every search of it, refills the recycled category rows,
// rebuilds its header when the width crosses a breakpoint; once closed, nothing it built is left.
TEST_F(TelaDoCatalogoTest, ClosedPageFreesEveryWidgetItBuilt) {
  // Created before the page, so that the widgets the page builds are counted from the first one.
  WidgetsCriados criados;
  auto& t = abrir();
  // The widths cross both breakpoints downwards and 880 again upwards, and end at 1000 so that the
  // sidebar is there for the searches that follow.
  for (int w : {1300, 879, 700, 879, 1000}) largura(w);
  for (const char* procura : {"categoria 1", "ação", "", "categoria"}) {
    Access::sidebarSearch(t).set_text(procura);
    runFor(30ms);
  }
  const catalogue::CategorySection& secao = indice_->movieSections().at(1);
  wait(t.selectCategory(secao));
  // The PIN answer is still false here, so this also shows that the section opened without needing
  // one.
  ASSERT_EQ(Access::selection(t), secao.key);
  wait(t.selectCategory(std::nullopt, std::string(kSelecaoTodos)));
  Access::setOrder(t, OrdemDaGrade::nome);
  runFor(100ms);
  // The finalization flag has to be attached while the page exists. Clearing tela_ before going
  // back keeps TearDown from popping it again.
  auto pagina = finalizacaoDe(G_OBJECT(tela_->gobj()));
  tela_ = nullptr;
  nav_->back();
  EXPECT_TRUE(esperar([&] { return *pagina; }, 5s)) << "the page is finalized";
  // A finalized page could still leave a detached child behind, so the widgets are checked apart
  // from it.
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
  // Opened over the base page and not a catalogue page, so the widgets counted here come from the
  // dialog, and tela_ stays null for TearDown.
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
    // Read before the text changes: the wait needs a higher count, the expected first kind and as
    // many row widgets as state rows, so an old answer or a half-built list does not pass.
    const std::size_t antes = SearchStateAccess::searchesMade(SearchAccess::state(*busca));
    campo->set_text(consulta);
    ASSERT_TRUE(esperar([&] {
      const auto& l = SearchAccess::state(*busca).linhas();
      return SearchStateAccess::searchesMade(SearchAccess::state(*busca)) > antes && !l.empty() && l[0].kind == tipo &&
             SearchAccess::rowCount(*busca) == l.size();
    }, 5s)) << consulta;
    runFor(30ms);
  }
  // Read before the close. The lower bound below keeps the leak check from passing merely because
  // few rows were ever built.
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
