// The favourites and history page and the sports agenda page in a real window: the fixture
// catalogue's real providers (favourites in the account's preferences, history records planted
// in the same preferences), the real navigation state, the agenda through a real ApiClient and
// AgendaDeJogos against a scripted "/games" on 127.0.0.1, the pointer through xdotool.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/ui/agenda_de_jogos_screen.hpp"
#include "app/browse/ui/favorites_history_screen.hpp"
#include "app/browse/ui/poster_grid.hpp"
#include "app/catalogue_data/jogo.hpp"
#include "app/core/api/api_client.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/version/versao_exigida.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/app/browse/favorites_history_screen_test_access.hpp"
#include "tests/app/browse/jogos_de_exemplo.hpp"
#include "tests/app/core/api/api_test_support.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/app/ui_kit/ui/widgets_criados.hpp"
#include "tests/app/browse/poster_grid_test_access.hpp"
#include "tests/app/ui_kit/ui/virtual_grid_test_access.hpp"

// The games agenda's chips, sections and cards as the window tests reach them: test support,
// outside the product class.
namespace narvo::browse::test {

// Calls go straight to the page's own handlers, so a test can choose a group or competition
// without finding its chip on screen. What is read back is the page's live state at that moment,
// not a snapshot kept here.
struct AgendaDeJogosScreenTestAccess {
  using Screen = AgendaDeJogosScreen;
  static void selectGroup(Screen& s, GrupoDeJogos grupo) { s.selecionarGrupo(grupo); }
  static void tapCompetition(Screen& s, std::int64_t leagueId) { s.tocarCompeticao(leagueId); }
  static void retry(Screen& s) { s.tentarDeNovo(); }
  static const AgendaState& state(const Screen& s) { return s.carga_.state(); }
  // What the games area shows: "carregando", "vazio", "sem-filtro" or "jogos".
  static std::string shownArea(const Screen& s) { return s.area_.get_visible_child_name(); }
  static std::vector<GrupoDeJogos> chipGroups(const Screen& s) { return s.gruposDosChips_; }
  static std::vector<std::int64_t> chipCompetitions(const Screen& s) { return s.competicoesDosChips(); }
  static bool competitionChipsVisible(const Screen& s) { return s.rolagemDasCompeticoes_.get_visible(); }
  static std::vector<std::string> sectionTitles(const Screen& s) { return s.titulosDasSecoes_; }
  // The vector is a copy but the cards belong to the page, which frees them when it builds its
  // sections again. Fetch the list anew after a choice of group or competition instead of keeping
  // a pointer across it.
  static std::vector<GameCard*> cards(const Screen& s) { return s.cartoes_; }
  static const Gtk::Label& emptyText(const Screen& s) { return s.textoDoVazio_; }
  static bool retryButtonVisible(const Screen& s) { return s.botaoDeTentarDeNovoVisivel(); }
};

// A history tile's entry, texts, play button and bar as the window tests reach them: test
// support, outside the product class.
struct HistoryTileTestAccess {
  // The reference lives inside the tile, so it is good only while the tile is; removing the entry
  // or clearing the history can end it.
  static const library::ContentProgressModel& entry(const HistoryTile& t) { return t.entrada_; }
  static const std::optional<catalogue::ContentItem>& item(const HistoryTile& t) { return t.item_; }
  static const Gtk::Label& title(const HistoryTile& t) { return t.titulo_; }
  static const Gtk::Label& subtitle(const HistoryTile& t) { return t.subtitulo_; }
  static bool hasPlayButton(const HistoryTile& t) { return t.temBotaoDeTocar(); }
  static std::string playButtonLabel(const HistoryTile& t) { return t.rotuloDoBotaoDeTocar(); }
  // A fraction of the duration, not seconds: a record at 3000 of 6000 seconds reads 0.5.
  static double barValue(const HistoryTile& t) { return t.valor_; }
  static bool barComplete(const HistoryTile& t) { return t.completa_; }
};

// A game card's game, team emphasis and score as the window tests reach them: test support,
// outside the product class.
struct GameCardTestAccess {
  static const Jogo& game(const GameCard& c) { return c.jogo_; }
  // Whether the home (mandante) or away team's name is emphasised.
  static bool emphasised(const GameCard& c, bool mandante) { return mandante ? c.enfaseDaCasa_ : c.enfaseDeFora_; }
  static std::string score(const GameCard& c, bool mandante) { return c.placar(mandante); }
};

}  // namespace narvo::browse::test

using VirtualGridAccess = narvo::ui_kit::test::VirtualGridTestAccess;
using GridAccess = narvo::browse::test::PosterGridTestAccess;

namespace narvo::browse {
namespace {

using namespace std::chrono_literals;

// Noon on the UTC-3 clock: the games of the last three hours fall on the agenda's today at any
// hour the suite runs.
core::WallTime meioDiaEmBrasilia() { return core::FakeClock::defaultWallStart() + 15h; }

using catalogue::TipoDeItem;
using Access = test::FavoritesHistoryScreenTestAccess;
using AgendaAccess = test::AgendaDeJogosScreenTestAccess;
using CardAccess = test::GameCardTestAccess;
using TileAccess = test::HistoryTileTestAccess;
using library::ContentProgressModel;
using library::ContentType;
using ui_kit::test::listar;
using ui_kit::test::WidgetsCriados;

// Shared setup for both pages. SetUp() builds what they have in common, the catalogue, index and
// navigation; a test then plants its records and calls lista() or agenda(), which build the page
// and put it in the window. Since the page reads providers and raw pointers held here, TearDown()
// takes the window down before them.
class PaginasDaLista : public ui_kit::test::KitGuiTest {
 protected:
  void SetUp() override {
    KitGuiTest::SetUp();
    // The tests compare Portuguese texts such as "Continuar" and "AO VIVO", so the language is
    // fixed here and does not depend on the machine's locale.
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR")));
    catalogo_ = std::make_unique<test::CatalogoDeExemplo>();
    indice_ = std::make_shared<catalogue::CatalogIndex>(nullptr);
    // Waiting here means the index is complete before a page asks it for an item. It is built for
    // the same account that plantar() writes records for.
    wait(indice_->rebuildFrom(std::string(test::CatalogoDeExemplo::kConta), catalogo_->filmes, catalogo_->series,
                              catalogo_->canais, {}, {}, {}));
    navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
    // Stands in for the search page: it notes the requested text and clears the request, as a host
    // that has taken it would. A call with no pending text is noted as "?", so it shows up in
    // buscas_ as a mismatch instead of passing unseen.
    navegacao_->hospedeDaBusca = [this] {
      buscas_.push_back(navegacao_->buscaPendente.value().value_or("?"));
      navegacao_->buscaPendente.setValue(std::nullopt);
      return core::Task<void>::fromValue();
    };
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.install(indice_);
    raiz.install(navegacao_);
  }
  // The order matters: widgets go first because they use the providers, then the root scope lets
  // go of what SetUp() installed. agenda_ reaches through api_, and api_ holds raw pointers to
  // versao_ and to the catalogue's transport, so each is released before what it depends on.
  void TearDown() override {
    nav_.reset();
    janela_.reset();
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.remove<shell::NavegacaoDesktop>();
    raiz.remove<catalogue::CatalogIndex>();
    agenda_.reset();
    api_.reset();
    versao_.reset();
    catalogo_.reset();
    l10n::setCurrentLocalizations(nullptr);
    KitGuiTest::TearDown();
  }

  // Takes the record by value because it stamps the fixture's account on it. That has to happen
  // before the key is made, since the key is derived from both the account and the content id.
  void plantar(ContentProgressModel r) {
    r.userId = test::CatalogoDeExemplo::kConta;
    catalogo_->prefs->setString(library::progressKey(r.userId, r.contentId), r.toJson());
  }
  // idade is how long ago the item was watched, counted back from the real system clock and not
  // from relogio_, which serves the agenda.
  static ContentProgressModel registro(std::string id, ContentType tipo, std::int64_t pos, std::int64_t dur,
                                       std::chrono::minutes idade) {
    ContentProgressModel r;
    r.contentId = std::move(id);
    r.contentType = tipo;
    r.positionSeconds = pos;
    r.durationSeconds = dur;
    // Different ages give the records distinct times, so no two entries of a test tie on when they
    // were last watched.
    r.lastUpdated = std::chrono::system_clock::now() - idade;
    return r;
  }
  // Hands the page to the window's container through Gtk::manage, so the returned reference does
  // not own it. A test may still delete the page itself to check what it frees, and must not touch
  // the reference afterwards.
  template <class T>
  T& mostrar(std::unique_ptr<T> tela) {
    // Taken before release(), which leaves the unique_ptr empty.
    T* t = tela.get();
    t->set_size_request(960, 620);
    adicionar(*Gtk::manage(tela.release()));
    return *t;
  }
  FavoritesHistoryScreen& lista() {
    FontesDaMinhaLista f = fontesDaMinhaListaDe(*pagina_);
    // Replaces the confirmation dialog, so clearing the history needs no click. confirmar_ is read
    // when the question is asked, so a test can change the answer while the page is open.
    f.confirmarLimpeza = [this](Gtk::Widget*) {
      ++confirmacoes_;
      return core::Task<bool>::fromValue(confirmar_);
    };
    return mostrar(std::make_unique<FavoritesHistoryScreen>(f));
  }
  // resposta is scripted before the page exists, so its first load already finds an answer. The
  // parts are then built from the bottom up, version check, client, agenda and page, because each
  // takes the one before it.
  AgendaDeJogosScreen& agenda(narvo::test::ScriptedReply resposta) {
    backend_.on("GET", "/games", resposta);
    auto p = catalogo_->prefs;
    versao_ = std::make_unique<core::VersaoExigida>(core::VersaoExigida::Dependencies{
        [p] { return core::Task<core::AppPreferences*>::fromValue(p.get()); }, [] { return std::int64_t(1); },
        [] { return std::optional<std::string>("narvo-canal-linux"); }});
    // The transport is the example catalogue's, but baseUrl points at the loopback server, which
    // is where the scripted "/games" answers and its requests are counted.
    api_ = std::make_unique<core::ApiClient>(core::ApiClient::Dependencies{
        .baseUrl = backend_.baseUrl(),
        .transport = &catalogo_->transporte,
        .storage = [this]() -> core::SecureStorage& { return segredos_; },
        .stableDeviceId = [] { return core::Task<std::optional<std::string>>::fromValue(std::string("d")); },
        .channelTag = [] { return std::optional<std::string>("narvo-canal-linux"); },
        .requiredVersion = versao_.get(),
    });
    agenda_ = std::make_shared<catalogue_data::AgendaDeJogos>(catalogue_data::AgendaDeJogos::Dependencies{
        .api = [this]() -> core::ApiClient& { return *api_; },
        .preferences = [p] { return core::Task<core::AppPreferences*>::fromValue(p.get()); },
        .clock = &relogio_,
    });
    FontesDaAgenda f;
    f.clock = &relogio_;
    f.agenda = agenda_;
    f.navegacao = navegacao_;
    // The games section is made the current one before the page is shown, so the page starts as
    // the section the user is on.
    navegacao_->selecionarSecao(shell::SecaoDesktop::jogos);
    return mostrar(std::make_unique<AgendaDeJogosScreen>(f));
  }

  // The first allocation gives the agenda its columns, and it builds its cards again for them
  // (the old ones are freed): a card is taken only once the same ones stay on screen.
  bool cartoesAssentados(AgendaDeJogosScreen& t) {
    // At most 50 rounds of 100 ms, about five seconds. An agenda without cards uses them up and
    // gives false, so call this only when games are expected.
    for (int i = 0; i < 50; ++i) {
      const std::vector<GameCard*> antes = AgendaAccess::cards(t);
      narvo::test::runMainLoopFor(100ms);
      // The comparison has to come before front() is used: antes may hold cards freed during the
      // 100 ms, and only a list equal to the current one is dereferenced.
      if (!antes.empty() && antes == AgendaAccess::cards(t) && antes.front()->get_mapped()) return true;
    }
    return false;
  }

  // The agenda source and the page share this clock, so they agree on which day is today.
  // jogosDeHoje() counts its kick-off times from the same instant; moving one without the other
  // can push games out of the list.
  core::FakeClock relogio_{meioDiaEmBrasilia()};
  std::unique_ptr<test::CatalogoDeExemplo> catalogo_;
  std::shared_ptr<catalogue::CatalogIndex> indice_;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;
  std::vector<std::string> buscas_;
  int confirmacoes_ = 0;
  // Declines by default, so a test has to opt in before clearHistory() removes anything.
  bool confirmar_ = false;
  narvo::test::LoopbackServer backend_;
  core::test::MemorySecureStorage segredos_;
  std::unique_ptr<core::VersaoExigida> versao_;
  std::unique_ptr<core::ApiClient> api_;
  std::shared_ptr<catalogue_data::AgendaDeJogos> agenda_;
};

// With no favourites the page shows its empty state, no kinds and an empty badge instead of "0".
// After one series and one channel are added, films are skipped and series, the first kind that
// has any, is selected.
TEST_F(PaginasDaLista, FavouritesOpenOnTheFirstKindWithFavouritesAndSwitchKinds) {
  // The fixture favours movie 102; take it away, favour a series and a channel.
  wait(catalogo_->catalogo->toggleFavorite(engine::EncodableValue(std::string("movie_102"))));
  auto& t = lista();
  EXPECT_EQ(Access::shownPage(t), "favoritos-vazio");
  EXPECT_TRUE(Access::shownKinds(t).empty());
  EXPECT_EQ(Access::tabBadge(t, FavoritesHistoryScreen::Tab::favorites), "");

  wait(catalogo_->catalogo->toggleFavorite(engine::EncodableValue(std::string("series_201"))));
  // Channels have their own toggle, which takes the bare id, while films and series go through
  // toggleFavorite() with a prefixed one such as "series_201".
  wait(catalogo_->catalogo->toggleFavoriteChannel(std::string(catalogo_->canal(0).id())));
  ASSERT_TRUE(esperar([&] { return Access::favouriteCounts(t).total() == 2; }));
  EXPECT_EQ(Access::currentKind(t), TipoDeItem::serie);
  EXPECT_EQ(Access::shownKinds(t), (std::vector<TipoDeItem>{TipoDeItem::serie, TipoDeItem::canal}));
  EXPECT_EQ(Access::tabBadge(t, FavoritesHistoryScreen::Tab::favorites), "2");
  ASSERT_TRUE(esperar([&] { return VirtualGridAccess::count(Access::currentGrid(t)) == 1; }));
  // The favourite was stored as "series_201", but the item in the grid carries the catalogue's own
  // id, "201".
  EXPECT_EQ(GridAccess::items(Access::currentGrid(t))->front().id(), "201");
  const std::string antes = Access::shownPage(t);
  Access::selectKind(t, TipoDeItem::canal);
  EXPECT_NE(Access::shownPage(t), antes);  // the other grid fades in
  EXPECT_TRUE(GridAccess::channelLayout(Access::currentGrid(t)));
}

// Plants four records and expects three tiles: the channel's is left out of the history. 101 is
// nearly finished (6950 of 7000 s, about 99%), 102 is half way, and 9003 is not in the catalogue,
// which makes it the entry that can be removed but not played.
TEST_F(PaginasDaLista, HistoryTilesPlayOnlyKnownItemsAndRemoveOneByOne) {
  auto visto = registro("101", ContentType::movie, 6950, 7000, 10min);
  plantar(visto);
  plantar(registro("102", ContentType::movie, 3000, 6000, 20min));
  auto sumida = registro("9003", ContentType::episode, 900, 2400, 30min);
  // With no catalogue item to ask, the tile has to take its title and its "T3 · E7" line from the
  // record itself, so these fields must be filled in.
  sumida.seriesTitle = "Uma Série Que Saiu";
  sumida.seasonNumber = 3;
  sumida.episodeNumber = 7;
  plantar(sumida);
  plantar(registro(std::string(catalogo_->canal(1).id()), ContentType::channel, 0, 0, 1min));
  auto& t = lista();
  t.selectTab(FavoritesHistoryScreen::Tab::history);
  ASSERT_TRUE(esperar([&] { return Access::history(t).history().size() == 3; }, 5s));
  EXPECT_EQ(Access::shownPage(t), "historico");
  EXPECT_EQ(Access::tabBadge(t, FavoritesHistoryScreen::Tab::history), "3");
  EXPECT_TRUE(Access::clearButtonVisible(t));
  // The history can be loaded before its tiles are built, so the tiles are waited for separately.
  ASSERT_TRUE(esperar([&] { return Access::tileOf(t, "9003") && Access::tileOf(t, "101"); }));
  HistoryTile* perdido = Access::tileOf(t, "9003");
  EXPECT_FALSE(TileAccess::hasPlayButton(*perdido));
  EXPECT_FALSE(perdido->opcoes().enabled);
  EXPECT_EQ(std::string(TileAccess::title(*perdido).get_text()), "Uma Série Que Saiu");
  EXPECT_EQ(std::string(TileAccess::subtitle(*perdido).get_text()), "T3 · E7");
  // A complete bar goes with "Reproduzir", since there is nothing left to resume; the half-watched
  // 102 offers "Continuar".
  EXPECT_TRUE(TileAccess::barComplete(*Access::tileOf(t, "101")));
  EXPECT_EQ(TileAccess::playButtonLabel(*Access::tileOf(t, "101")), "Reproduzir");
  EXPECT_EQ(TileAccess::playButtonLabel(*Access::tileOf(t, "102")), "Continuar");
  EXPECT_DOUBLE_EQ(TileAccess::barValue(*Access::tileOf(t, "102")), 0.5);

  // The pointer on the unknown entry's remove button.
  std::vector<ui_kit::BotaoDeIconeDesktop*> botoes;
  ui_kit::test::allOf(perdido, botoes);
  // Exactly one icon button is expected in this tile, which makes botoes[0] surely the remove
  // button and not some other action.
  ASSERT_EQ(botoes.size(), 1u);
  narvo::test::runMainLoopFor(400ms);  // the 200 ms cross-fade to the list is over
  clicarNoMeio(*botoes[0]);
  ASSERT_TRUE(esperar([&] { return Access::history(t).history().size() == 2; }, 5s));
  // Checks that the removal reached the stored preferences and not just the list on screen.
  // perdido is not used after the click, as its tile may be gone.
  EXPECT_FALSE(catalogo_->prefs->containsKey(library::progressKey("a", "9003")));

  // Declined the first time: the question is asked once and both remaining entries stay. Only the
  // second call, with confirmar_ set, empties the list.
  wait(t.clearHistory());
  EXPECT_EQ(confirmacoes_, 1);
  EXPECT_EQ(Access::history(t).history().size(), 2u);
  confirmar_ = true;
  wait(t.clearHistory());
  EXPECT_TRUE(Access::history(t).history().empty());
  EXPECT_EQ(Access::shownPage(t), "historico-vazio");
  EXPECT_FALSE(Access::clearButtonVisible(t));
  EXPECT_EQ(Access::tabBadge(t, FavoritesHistoryScreen::Tab::history), "");
}

// The chips are built again for every tab, kind and count change; once the page is gone,
// nothing it built is left.
TEST_F(PaginasDaLista, ClosedFavouritesPageFreesEveryWidgetItBuilt) {
  plantar(registro("101", ContentType::movie, 6950, 7000, 10min));
  // Created before the page, so that the widgets the page builds are among those it follows.
  WidgetsCriados criados;
  auto& t = lista();
  wait(catalogo_->catalogo->toggleFavorite(engine::EncodableValue(std::string("series_201"))));
  wait(catalogo_->catalogo->toggleFavoriteChannel(std::string(catalogo_->canal(0).id())));
  // Three favourites: the fixture's film 102, which this test leaves in place, plus the series and
  // the channel just added.
  ASSERT_TRUE(esperar([&] { return Access::favouriteCounts(t).total() == 3; }));
  Access::selectKind(t, TipoDeItem::canal);
  Access::selectKind(t, TipoDeItem::serie);
  t.selectTab(FavoritesHistoryScreen::Tab::history);
  ASSERT_TRUE(esperar([&] { return Access::tileOf(t, "101") != nullptr; }, 5s));
  t.selectTab(FavoritesHistoryScreen::Tab::favorites);
  narvo::test::runMainLoopFor(400ms);
  // From here t dangles, so what follows reads only criados. Going back to favourites first means
  // that both tabs have been built and left at least once.
  delete &t;
  // Polls for up to five seconds, because some widgets may be let go only when the main loop runs
  // again.
  EXPECT_TRUE(esperar([&] { return criados.vivos().empty(); }, 5s)) << "still alive:" << listar(criados.vivos());
}

// Four games around noon in UTC-3: Flamengo 11:30 and Santos 11:50, both live, Bahia finished with
// a 09:01 kick-off, and Arsenal live since 11:55. Leagues 71 and 72 are Brazilian and 39 is
// English, which gives two groups, the first with two competitions and the second with one.
std::string jogosDeHoje() {
  const auto agora = meioDiaEmBrasilia();
  // placar is a piece of raw JSON that starts with its own comma; left empty, as for Arsenal, the
  // score fields are absent altogether. Names are inserted without escaping, so they must not
  // contain quotes or backslashes.
  auto jogo = [&](int id, int liga, const char* pais, const char* casa, const char* status, core::DateTime quando,
                  const char* placar) {
    return "{\"fixture_id\":" + std::to_string(id) + ",\"league_id\":" + std::to_string(liga) +
           ",\"league_name\":\"Liga " + std::to_string(liga) + "\",\"league_country\":\"" + pais +
           "\",\"kickoff_at\":\"" + test::isoUtc(quando) + "\",\"status\":\"" + status + "\",\"home_team_name\":\"" + casa +
           "\",\"away_team_name\":\"Visitante\"" + placar + "}";
  };
  return "{\"games\":[" + jogo(1, 71, "Brazil", "Flamengo", "live", agora - 30min, ",\"home_score\":1,\"away_score\":1") +
         "," + jogo(2, 72, "Brazil", "Santos", "live", agora - 10min, ",\"home_score\":0,\"away_score\":0") + "," +
         jogo(3, 71, "Brazil", "Bahia", "finished", agora - 3h + 1min, ",\"home_score\":2,\"away_score\":1") + "," +
         jogo(4, 39, "England", "Arsenal", "live", agora - 5min, "") + "]}";
}

// Starts in the Brazil group, whose two leagues bring up the competition chips. A click on a card
// must send the home team's name through the navigation to the search host set in SetUp().
TEST_F(PaginasDaLista, AgendaCardsChipsAndTheSearchWithTheHomeTeam) {
  auto& t = agenda(narvo::test::ScriptedReply{.body = jogosDeHoje()});
  ASSERT_TRUE(esperar([&] { return AgendaAccess::shownArea(t) == "jogos"; }, 8s)) << AgendaAccess::shownArea(t);
  ASSERT_TRUE(cartoesAssentados(t)) << "the cards are built again until the columns are known";
  EXPECT_EQ(AgendaAccess::chipGroups(t), (std::vector<GrupoDeJogos>{GrupoDeJogos::brasil, GrupoDeJogos::internacional}));
  EXPECT_TRUE(AgendaAccess::competitionChipsVisible(t));
  EXPECT_EQ(AgendaAccess::chipCompetitions(t), (std::vector<std::int64_t>{71, 72}));
  ASSERT_EQ(AgendaAccess::sectionTitles(t).front(), "AO VIVO");
  ASSERT_FALSE(AgendaAccess::cards(t).empty());
  GameCard* flamengo = nullptr;
  // Looked up by fixture id, so the test does not depend on where the card falls among the
  // sections.
  for (GameCard* c : AgendaAccess::cards(t))
    if (CardAccess::game(*c).fixtureId == 1) flamengo = c;
  ASSERT_TRUE(flamengo);
  EXPECT_TRUE(CardAccess::emphasised(*flamengo, true));
  EXPECT_TRUE(CardAccess::emphasised(*flamengo, false));  // live 1-1: both
  EXPECT_EQ(CardAccess::score(*flamengo, true), "1");
  // Under load the cards may still be waiting for their first layout.
  ASSERT_TRUE(esperar([&] { return flamengo->get_mapped() && flamengo->get_allocated_width() > 1; }, 5s));
  clicarNoMeio(*flamengo);
  EXPECT_EQ(buscas_, (std::vector<std::string>{"Flamengo"}));

  // League 72 has just the Santos game, so one card is left. The cards are built again here, and
  // flamengo must not be used beyond this point.
  AgendaAccess::tapCompetition(t, 72);
  EXPECT_EQ(AgendaAccess::cards(t).size(), 1u);
  AgendaAccess::selectGroup(t, GrupoDeJogos::internacional);
  // The choice of league 72 must not survive the change of group: no international game belongs to
  // it, and the Arsenal card would be filtered out.
  EXPECT_FALSE(AgendaAccess::state(t).selectedCompetition());
  EXPECT_FALSE(AgendaAccess::competitionChipsVisible(t));  // one competition only
  EXPECT_EQ(AgendaAccess::cards(t).size(), 1u);
}

// A failed load and an empty day both use the "vazio" area; the retry button and the text are what
// tell them apart.
TEST_F(PaginasDaLista, AgendaErrorWithRetryAndTheEmptyList) {
  auto& t = agenda(narvo::test::ScriptedReply{.status = 500, .body = "{}"});
  ASSERT_TRUE(esperar([&] { return AgendaAccess::shownArea(t) == "vazio"; }, 8s)) << AgendaAccess::shownArea(t);
  EXPECT_TRUE(AgendaAccess::retryButtonVisible(t));
  EXPECT_EQ(std::string(AgendaAccess::emptyText(t).get_text()), "Não foi possível carregar a agenda de jogos.");
  // Scripted before the retry, so that the second request gets a successful answer with no games.
  backend_.on("GET", "/games", narvo::test::ScriptedReply{.body = "{\"games\":[]}"});
  AgendaAccess::retry(t);
  // Waits on the button and not on the area, whose name "vazio" already held before the retry and
  // would prove nothing.
  ASSERT_TRUE(esperar([&] { return !AgendaAccess::retryButtonVisible(t); }, 8s));
  EXPECT_EQ(std::string(AgendaAccess::emptyText(t).get_text()), "Nenhum jogo encontrado para hoje e amanhã.");
  // One request for the first load and one for the retry: the 500 must not be repeated by itself.
  EXPECT_EQ(backend_.requestCount("/games"), 2u);
}

// The chips and the sections are built again for every choice and every minute; once the page
// is gone, nothing it built is left.
TEST_F(PaginasDaLista, ClosedAgendaFreesEveryWidgetItBuilt) {
  WidgetsCriados criados;
  auto& t = agenda(narvo::test::ScriptedReply{.body = jogosDeHoje()});
  ASSERT_TRUE(esperar([&] { return AgendaAccess::shownArea(t) == "jogos"; }, 8s)) << AgendaAccess::shownArea(t);
  // Each of these choices replaces chips or cards, so anything the page fails to free while
  // rebuilding would still be in criados at the end.
  AgendaAccess::tapCompetition(t, 72);
  ASSERT_EQ(AgendaAccess::cards(t).size(), 1u);
  AgendaAccess::tapCompetition(t, 72);
  AgendaAccess::selectGroup(t, GrupoDeJogos::internacional);
  AgendaAccess::selectGroup(t, GrupoDeJogos::brasil);
  // Back in the Brazil group with no competition chosen there are three games, so more than one
  // card shows that the earlier filter is gone.
  ASSERT_GT(AgendaAccess::cards(t).size(), 1u);
  narvo::test::runMainLoopFor(200ms);
  delete &t;
  EXPECT_TRUE(esperar([&] { return criados.vivos().empty(); }, 5s)) << "still alive:" << listar(criados.vivos());
}

}  // namespace
}  // namespace narvo::browse
