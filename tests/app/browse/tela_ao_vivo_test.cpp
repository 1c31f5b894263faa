// The live TV page in a real window under the test display's window manager, with the real
// navigation state, parental control with a PIN (an adult folder), desktop preferences, the
// watch progress over real preferences, and a scripted live engine behind the inline video:
// requests before and after the first frame, the pre-selected channel, folders by mouse and
// keyboard, the PIN once per page, the keys (zap, mute, full screen, Escape; none in the filter
// field), the watching and back rules as the section changes, and a window made narrower again.
#include <gtest/gtest.h>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include <optional>
#include <string>
#include <vector>

#include "app/browse/live_watch_tracker.hpp"
#include "app/browse/ui/barra_do_player_ao_vivo.hpp"
#include "app/browse/ui/cabecalho_da_pasta.hpp"
#include "app/browse/ui/linhas_ao_vivo.hpp"
#include "app/browse/ui/tela_ao_vivo.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/content_progress_store.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"
#include "tests/app/browse/barra_do_player_ao_vivo_test_access.hpp"
#include "tests/app/browse/cabecalho_da_pasta_test_access.hpp"
#include "tests/app/browse/live_watch_tracker_test_access.hpp"
#include "tests/app/playback/scripted_live_engine.hpp"
#include "tests/app/playback/ui/player_video_view_test_access.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/temp_home.hpp"

// The live TV page's state and parts as the window tests reach them: test support, outside the
// product class.
namespace narvo::browse::test {

struct TelaAoVivoTestAccess {
  using Screen = TelaAoVivo;
  static const std::string& currentFolder(const Screen& s) { return s.pastaAtual_; }
  static std::string filter(const Screen& s) { return s.filtro(); }
  static const std::optional<catalogue::ContentItem>& selectedChannel(const Screen& s) { return s.canalSelecionado_; }
  static bool playing(const Screen& s) { return s.tocando_; }
  static bool watching(const Screen& s) { return s.assistindo_; }
  static bool interceptingBack(const Screen& s) { return s.interceptandoVoltar_; }
  static const PastasDesbloqueadas& unlockedFolders(const Screen& s) { return s.pastasDesbloqueadas_; }
  static bool showsFolders(const Screen& s) { return s.mostraPastas(); }
  static const std::vector<EntradaDaPasta>& entries(const Screen& s) { return s.entradas_; }
  static ui_kit::VirtualGrid& folderList(Screen& s) { return *s.pastas_; }
  static ui_kit::VirtualGrid& channelList(Screen& s) { return *s.canais_; }
  static Gtk::Entry& filterField(Screen& s) { return s.campoDoFiltro(); }
  static CabecalhoDaPasta& header(Screen& s) { return *s.cabecalho_; }
  static playback::PlayerVideoView& video(Screen& s) { return *s.video_; }
  static BarraDoPlayerAoVivo& bar(Screen& s) { return *s.barra_; }
  static bool barVisible(const Screen& s) { return s.barraVisivel(); }
  static Gtk::Widget& videoArea(Screen& s) { return s.areaDoVideo_; }
  static Gtk::Widget* guideCard(const Screen& s) { return s.cartao_; }
  static ui_kit::BotaoDesktop* favouriteButton(const Screen& s) { return s.favorito_; }
  static ui_kit::BotaoDesktop* fullscreenButton(const Screen& s) { return s.telaCheiaBotao_; }
  static const Gtk::Label& channelName(const Screen& s) { return s.nome_; }
  static const Gtk::Label& channelDetails(const Screen& s) { return s.detalhes_; }
  static LiveWatchTracker& tracker(Screen& s) { return *s.rastreador_; }
};

}  // namespace narvo::browse::test

namespace narvo::browse {
namespace {

using catalogue::ContentItem;
using engine::EncodableList;
using engine::EncodableMap;
using namespace std::chrono_literals;
using Access = test::TelaAoVivoTestAccess;
using TrackerAccess = test::LiveWatchTrackerTestAccess;
using VideoAccess = playback::test::PlayerVideoViewTestAccess;

catalogue::RowsPtr linhas(const std::vector<EncodableMap>& maps) {
  EncodableList list(maps.begin(), maps.end());
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

// 5 folders of 40 channels (folder 3 adult, which the index puts last); names repeat every 8.
std::vector<EncodableMap> canais() {
  static const char* nomes[] = {"Notícias", "Esporte", "Filmes", "Música", "Novela", "Desenho", "Noite", "Série"};
  std::vector<EncodableMap> out;
  for (int i = 0; i < 200; ++i) {
    const int p = i / 40;
    out.push_back(EncodableMap{{"stream_id", i + 1},
                               {"num", i + 1},
                               {"name", std::string(nomes[i % 8]) + " " + std::to_string(i)},
                               {"category_name", p == 3 ? std::string("Adultos XXX") : "Pasta " + std::to_string(p)}});
  }
  return out;
}

class TelaAoVivoTest : public ui_kit::test::KitGuiTest {
 protected:
  void SetUp() override {
    KitGuiTest::SetUp();
    prefs_ = wait(core::AppPreferences::open(home_.configHome() / "preferences.json"));
    store_ = std::make_unique<core::LinuxSecureStorage>(
        std::make_unique<core::KeyringSecureStorage>(),
        core::Cofre(home_.dataHome() / "cofre.dat", {},
                    [] { return std::optional<std::string>("0123456789abcdef0123456789abcdef"); }));
    settings::ParentalControlDependencies deps;
    deps.openPreferences = [p = prefs_.get()] { return core::Task<core::AppPreferences*>::fromValue(p); };
    deps.storage = [this]() -> core::SecureStorage& { return *store_; };
    deps.iterations = 2000;
    parental_ = wait(settings::ParentalControlProvider::create(deps));
    ASSERT_TRUE(wait(parental_->createPin("0427")));
    wait(parental_->setEnabled(true));
    wait(parental_->setBlockAdult(true));
    preferencias_ = std::make_shared<shell::PreferenciasDesktop>(*prefs_);
    auto p = prefs_;
    cache_ = std::make_unique<library::ContentProgressCache>(
        [p] { return core::Task<core::AppPreferences*>::fromValue(p.get()); });
    progresso_ = library::ContentProgressProvider::create(std::make_shared<library::ContentProgressStore>(*cache_));
    wait(progresso_->initialize("a"));
    wait(indice_->rebuildFrom(std::string("a"), nullptr, nullptr, linhas(canais()), {}, {}, {}));
    navegacao_->selecionarSecao(shell::SecaoDesktop::aoVivo);
    pagina_->set_margin_start(0);
    pagina_->set_margin_top(0);
  }
  void TearDown() override {
    if (tela_) pagina_->remove(*tela_);
    tela_.reset();
    narvo::test::runMainLoopFor(50ms);
    progresso_->dispose();
    KitGuiTest::TearDown();
  }

  void abrir() {
    FontesDoAoVivo f;
    f.indice = indice_;
    f.parental = parental_;
    f.navegacao = navegacao_;
    f.preferencias = preferencias_;
    f.progresso = progresso_;
    f.pedirPin = [this](Gtk::Widget*) {
      ++pins_;
      return core::Task<bool>::fromValue(aceitarPin_);
    };
    f.portao = [](Gtk::Widget*, ContentItem) { return core::Task<bool>::fromValue(true); };
    f.telaCheia = [this](std::vector<ContentItem> lista, int inicio) {
      telaCheia_.emplace_back(std::move(lista), inicio);
      playersDuranteATela_ = navegacao_->playersAbertos();
      return core::Task<std::optional<ContentItem>>::fromValue(volta_);
    };
    f.enderecoDoCanal = [](const ContentItem& c) {
      return std::optional<std::string>("http://127.0.0.1:9/live/u/p/" + std::string(c.id()) + ".ts");
    };
    f.video.engineFactory = [] { return std::make_unique<::narvo::test::ScriptedLiveEngine>(); };
    f.telaAcesa = [this](bool manter) { acesa_.push_back(manter); };
    tela_ = std::make_unique<TelaAoVivo>(f);
    pagina_->pack_start(*tela_, Gtk::PACK_EXPAND_WIDGET);
    tela_->show();
    ASSERT_TRUE(esperar([&] { return tela_->get_mapped() && tela_->get_allocated_width() > 100; }));
    narvo::test::runMainLoopFor(150ms);
  }
  bool focoNaTela() {
    Gtk::Widget* f = janela_->get_focus();
    return f && (f == tela_.get() || f->is_ancestor(*tela_));
  }
  ContentItem canal(std::size_t i) const { return indice_->channels().at(i); }
  std::string chaveDa(std::size_t pasta) const {
    return indice_->channelSections().at(pasta).key;
  }

  narvo::test::TempHome home_;
  std::shared_ptr<core::AppPreferences> prefs_;
  std::unique_ptr<core::LinuxSecureStorage> store_;
  std::shared_ptr<settings::ParentalControlProvider> parental_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  std::unique_ptr<library::ContentProgressCache> cache_;
  std::shared_ptr<library::ContentProgressProvider> progresso_;
  std::shared_ptr<catalogue::CatalogIndex> indice_ = std::make_shared<catalogue::CatalogIndex>(nullptr);
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
  std::unique_ptr<TelaAoVivo> tela_;
  int pins_ = 0;
  bool aceitarPin_ = false;
  std::vector<std::pair<std::vector<ContentItem>, int>> telaCheia_;
  std::optional<ContentItem> volta_;
  int playersDuranteATela_ = -1;
  std::vector<bool> acesa_;
};

TEST_F(TelaAoVivoTest, ChannelRequestedBeforeTheFirstFrameIsPlayedInItsFolderScrolledIntoView) {
  const ContentItem pedido = canal(2 * 40 + 35);  // deep in folder 2
  navegacao_->canalParaTocar.setValue(pedido);
  abrir();
  ASSERT_TRUE(esperar([&] { return Access::selectedChannel(*tela_).has_value(); }));
  EXPECT_EQ(Access::selectedChannel(*tela_)->id(), pedido.id());
  EXPECT_TRUE(Access::playing(*tela_));
  EXPECT_FALSE(navegacao_->canalParaTocar.value());
  EXPECT_EQ(Access::currentFolder(*tela_), chaveDa(2));
  EXPECT_EQ(tela_->canaisVisiveis().size(), 40u);
  ASSERT_TRUE(esperar([&] { return Access::channelList(*tela_).offset() > 0; }));
  auto& lista = Access::channelList(*tela_);
  EXPECT_NEAR(lista.offset(), std::min(35 * 66 - lista.visibleExtent() / 3, lista.maxOffset()), 1.0);
  // Watching: the page is visible and the channel plays.
  ASSERT_TRUE(esperar([&] { return TrackerAccess::watching(Access::tracker(*tela_)); }));
  EXPECT_EQ(acesa_, std::vector<bool>{true});
  EXPECT_TRUE(VideoAccess::player(Access::video(*tela_)) != nullptr);

  // A locked folder's channel opens the root.
  navegacao_->canalParaTocar.setValue(canal(3 * 40 + 1));  // adult, locked
  ASSERT_TRUE(esperar([&] { return Access::selectedChannel(*tela_)->id() == canal(121).id(); }));
  EXPECT_EQ(Access::currentFolder(*tela_), "__raiz__");
}

TEST_F(TelaAoVivoTest, FilterRequestOpensTheRootWithMatchesOfAllUnlockedFoldersAndPreselectsTheRecentChannel) {
  {
    LiveWatchTracker t(progresso_);
    t.start(canal(7));
    t.end();
  }
  abrir();
  ASSERT_TRUE(esperar([&] { return Access::selectedChannel(*tela_).has_value(); }));
  EXPECT_EQ(Access::selectedChannel(*tela_)->id(), canal(7).id());
  EXPECT_TRUE(Access::playing(*tela_)) << "the channel shown plays";
  EXPECT_TRUE(esperar([&] { return Access::watching(*tela_); }));
  EXPECT_TRUE(VideoAccess::player(Access::video(*tela_)));
  EXPECT_TRUE(Access::showsFolders(*tela_));
  EXPECT_NE(std::string(test::CabecalhoDaPastaTestAccess::count(Access::header(*tela_)).get_text()).find("200"), std::string::npos)
      << "the root counts every channel, not the folders";
  ASSERT_EQ(Access::entries(*tela_).size(), 5u);
  // The adult folder comes last, locked.
  EXPECT_EQ(Access::entries(*tela_)[4].nome, "Adultos XXX");
  EXPECT_TRUE(Access::entries(*tela_)[4].bloqueada);
  EXPECT_FALSE(Access::entries(*tela_)[3].bloqueada);
  EXPECT_TRUE(Access::entries(*tela_)[0].tocandoAqui);

  navegacao_->focoPendente.setValue(shell::PendingFocus{shell::SecaoDesktop::aoVivo, "noticias"});
  ASSERT_TRUE(esperar([&] { return Access::filter(*tela_) == "noticias"; }));
  EXPECT_FALSE(navegacao_->focoPendente.value());
  EXPECT_EQ(Access::currentFolder(*tela_), "__raiz__");
  EXPECT_FALSE(Access::showsFolders(*tela_));
  // Every "Notícias" channel (one in 8) of the four unlocked folders.
  EXPECT_EQ(tela_->canaisVisiveis().size(), 20u);
  std::set<std::string> pastas;
  for (const auto& c : tela_->canaisVisiveis()) pastas.emplace(c.categoryDisplayName());
  EXPECT_EQ(pastas, (std::set<std::string>{"Pasta 0", "Pasta 1", "Pasta 2", "Pasta 4"}));
  // A request for another section is not taken.
  navegacao_->focoPendente.setValue(shell::PendingFocus{shell::SecaoDesktop::filmes, "x"});
  narvo::test::runMainLoopFor(100ms);
  EXPECT_TRUE(navegacao_->focoPendente.value());
}

TEST_F(TelaAoVivoTest, FoldersOpenByMouseAndKeyboardAndTheLockedOneAsksThePinOncePerPage) {
  abrir();
  auto& pastas = Access::folderList(*tela_);
  ASSERT_TRUE(esperar([&] { return pastas.cellAt(1) != nullptr; }));
  clicarNoMeio(*pastas.cellAt(1));
  ASSERT_TRUE(esperar([&] { return Access::currentFolder(*tela_) == chaveDa(1); }));
  EXPECT_EQ(tela_->canaisVisiveis().size(), 40u);
  EXPECT_TRUE(focoNaTela()) << "opening a folder focuses the page";
  EXPECT_TRUE(Access::interceptingBack(*tela_));
  ASSERT_TRUE(esperar([&] { return navegacao_->temInterceptador(); }));
  tecla("Escape");
  EXPECT_EQ(Access::currentFolder(*tela_), "__raiz__");
  ASSERT_TRUE(esperar([&] { return !navegacao_->temInterceptador(); }));

  // By keyboard: focus the folder row and press Enter.
  ASSERT_TRUE(esperar([&] { return pastas.cellAt(2) != nullptr; }));
  pastas.focusIndex(2);
  narvo::test::runMainLoopFor(80ms);
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return Access::currentFolder(*tela_) == chaveDa(2); }));
  // The back step of the shell returns to the root first.
  ASSERT_TRUE(esperar([&] { return navegacao_->temInterceptador(); }));
  navegacao_->voltar();
  EXPECT_EQ(Access::currentFolder(*tela_), "__raiz__");

  // The adult folder: refused, then accepted, then open without asking again.
  const catalogue::CategorySection adulta = indice_->channelSections().back();
  ASSERT_EQ(adulta.title, "Adultos XXX");
  aceitarPin_ = false;
  wait(tela_->abrirPastaProtegida(adulta));
  EXPECT_EQ(pins_, 1);
  EXPECT_EQ(Access::currentFolder(*tela_), "__raiz__");
  EXPECT_TRUE(Access::unlockedFolders(*tela_).empty());
  aceitarPin_ = true;
  wait(tela_->abrirPastaProtegida(adulta));
  EXPECT_EQ(pins_, 2);
  EXPECT_EQ(Access::currentFolder(*tela_), adulta.key);
  EXPECT_EQ(tela_->canaisVisiveis().size(), 40u);
  tela_->voltarParaRaiz();
  wait(tela_->abrirPastaProtegida(adulta));
  EXPECT_EQ(pins_, 2);
  // Unlocked: its channels are found by the root filter too.
  tela_->voltarParaRaiz();
  tela_->definirFiltro("noticias");
  EXPECT_EQ(tela_->canaisVisiveis().size(), 25u);
}

TEST_F(TelaAoVivoTest, KeysZapMuteAndOpenTheFullScreenViewButNotFromTheFilterField) {
  abrir();
  tela_->abrirPasta(chaveDa(0));
  narvo::test::runMainLoopFor(100ms);
  ASSERT_TRUE(focoNaTela());
  // No selection: Page Down lands on the second-to-last channel, Page Up then steps forward.
  tecla("Next");
  ASSERT_TRUE(esperar([&] { return Access::selectedChannel(*tela_).has_value(); }));
  EXPECT_EQ(Access::selectedChannel(*tela_)->id(), canal(38).id());
  tecla("Prior");
  ASSERT_TRUE(esperar([&] { return Access::selectedChannel(*tela_)->id() == canal(39).id(); }));
  tecla("Prior");
  ASSERT_TRUE(esperar([&] { return Access::selectedChannel(*tela_)->id() == canal(0).id(); }));
  EXPECT_EQ(Access::currentFolder(*tela_), chaveDa(0)) << "zapping keeps the folder";

  const bool mudo = preferencias_->mudo();
  tecla("m");
  ASSERT_TRUE(esperar([&] { return preferencias_->mudo() != mudo; }));

  // F: the full-screen view over the visible list from the selected channel; it ends on another
  // one, which becomes the selection; the open player was counted while it showed.
  volta_ = canal(5);
  tecla("f");
  ASSERT_TRUE(esperar([&] { return !telaCheia_.empty(); }));
  EXPECT_EQ(telaCheia_[0].first.size(), 40u);
  EXPECT_EQ(telaCheia_[0].second, 0);
  EXPECT_EQ(playersDuranteATela_, 1);
  ASSERT_TRUE(esperar([&] { return Access::selectedChannel(*tela_)->id() == canal(5).id(); }));
  EXPECT_EQ(navegacao_->playersAbertos(), 0);

  // In the filter field the page handles nothing.
  Access::filterField(*tela_).grab_focus();
  narvo::test::runMainLoopFor(60ms);
  tecla("Prior");
  tecla("m");
  tecla("f");
  EXPECT_EQ(Access::selectedChannel(*tela_)->id(), canal(5).id());
  EXPECT_EQ(preferencias_->mudo(), !mudo);
  EXPECT_EQ(telaCheia_.size(), 1u);
  EXPECT_EQ(Access::filter(*tela_), "mf") << "the letters went into the field";
  // Escape in the field clears it; outside, at the root with a filter, it does nothing.
  tecla("Escape");
  EXPECT_EQ(Access::filter(*tela_), "");
}

// The columns take their widths from the page's width: a wide window (full screen) must not keep
// the window wide once it is made narrower again.
TEST_F(TelaAoVivoTest, TheWindowGetsNarrowerAgainAfterAWideSpell) {
  abrir();
  janela_->resize(1800, 800);
  ASSERT_TRUE(esperar([&] { return janela_->get_allocated_width() >= 1800; }, 10s));
  narvo::test::runMainLoopFor(200ms);
  janela_->resize(1100, 800);
  ASSERT_TRUE(esperar([&] { return janela_->get_allocated_width() <= 1100; }, 10s))
      << "the window stays " << janela_->get_allocated_width() << " px wide";
  ASSERT_TRUE(esperar([&] { return Access::videoArea(*tela_).get_allocated_width() < 1100; }, 10s));
}

TEST_F(TelaAoVivoTest, WatchPeriodEndsWhenAnotherSectionShowsAndStartsAgainOnReturn) {
  abrir();
  wait(tela_->tocarCanal(canal(3)));
  ASSERT_TRUE(esperar([&] { return TrackerAccess::watching(Access::tracker(*tela_)); }));
  EXPECT_TRUE(Access::watching(*tela_));
  navegacao_->selecionarSecao(shell::SecaoDesktop::filmes);
  ASSERT_TRUE(esperar([&] { return !TrackerAccess::watching(Access::tracker(*tela_)); }));
  EXPECT_FALSE(Access::watching(*tela_));
  navegacao_->selecionarSecao(shell::SecaoDesktop::aoVivo);
  ASSERT_TRUE(esperar([&] { return TrackerAccess::watching(Access::tracker(*tela_)); }));
  EXPECT_EQ(acesa_, (std::vector<bool>{true, false, true}));
  // Pause: the stream goes and so does the period; the recent list holds the channel.
  test::BarraDoPlayerAoVivoTestAccess::playButton(Access::bar(*tela_)).opcoes().onTap();
  narvo::test::runMainLoopFor(100ms);
  EXPECT_FALSE(Access::playing(*tela_));
  ASSERT_TRUE(esperar([&] { return !TrackerAccess::watching(Access::tracker(*tela_)); }));
  ASSERT_FALSE(progresso_->recentChannels().empty());
  EXPECT_EQ(progresso_->recentChannels().front().id, canal(3).id());
}

// The page is built again (a language change, a new profile, a restart) after a channel was
// watched: back on it, the channel it shows with its guide plays, not a picture that asks the
// user to pick a channel.
TEST_F(TelaAoVivoTest, BackOnARebuiltPageTheChannelItShowsPlays) {
  abrir();
  wait(tela_->tocarCanal(canal(3)));
  ASSERT_TRUE(esperar([&] { return TrackerAccess::watching(Access::tracker(*tela_)); }));
  navegacao_->selecionarSecao(shell::SecaoDesktop::filmes);
  ASSERT_TRUE(esperar([&] { return !TrackerAccess::watching(Access::tracker(*tela_)); }));
  pagina_->remove(*tela_);
  tela_.reset();
  navegacao_->selecionarSecao(shell::SecaoDesktop::aoVivo);
  abrir();
  ASSERT_TRUE(esperar([&] { return Access::selectedChannel(*tela_).has_value(); }));
  EXPECT_EQ(Access::selectedChannel(*tela_)->id(), canal(3).id());
  ASSERT_TRUE(esperar([&] { return VideoAccess::player(Access::video(*tela_)) != nullptr; })) << "no stream was asked for";
  EXPECT_TRUE(Access::playing(*tela_));
  EXPECT_EQ(VideoAccess::inputs(Access::video(*tela_)).address,
            std::optional<std::string>("http://127.0.0.1:9/live/u/p/" + std::string(canal(3).id()) + ".ts"));
  EXPECT_FALSE(ui_kit::test::widgetNamed(tela_.get(), "dica_escolha_um_canal")) << "the pick-a-channel picture";
  EXPECT_TRUE(esperar([&] { return TrackerAccess::watching(Access::tracker(*tela_)); })) << "a watch period runs";
}

}  // namespace
}  // namespace narvo::browse
