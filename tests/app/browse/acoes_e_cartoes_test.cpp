// ContentActions and the cards in a real window, with the real providers of the fixture
// catalogue (fake Xtream-style server, temporary preferences and vault, a completed download
// file), the real navigation state over the kit's navigator, the parental gate with a PIN, real
// pointer and keys through xdotool and the clipboard of the test display.
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>

#include <filesystem>

#include "app/browse/ui/channel_card.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/browse/ui/poster_card_badges.hpp"
#include "app/browse/ui/poster_card_hover_actions.hpp"
#include "app/browse/ui/search_screen.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/shell/ui/content_navigator_mount.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/dialogo_de_pin.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/app/browse/channel_card_test_access.hpp"
#include "tests/app/browse/poster_card_test_access.hpp"
#include "tests/app/browse/search_screen_test_access.hpp"
#include "tests/app/settings/parental_test_support.hpp"
#include "tests/app/shell/navegacao_desktop_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"

// Whether a poster card's hover actions show, and their fade, as the window tests read them:
// test support, outside the product class.
namespace narvo::browse::test {

struct PosterCardHoverActionsTestAccess {
  static bool visible(const PosterCardHoverActions& a) { return a.visivel_; }
  static double opacity(const PosterCardHoverActions& a) { return a.opacidade_; }
  static const Gtk::Label& title(const PosterCardHoverActions& a) { return a.titulo_; }
};

// Which of a poster card's badges show, as the window tests read them: test support, outside the
// product class.
struct PosterCardBadgesTestAccess {
  static bool showsWatched(const PosterCardBadges& b) { return b.assistido_ && b.assistido_->get_visible(); }
  static bool showsDownloaded(const PosterCardBadges& b) { return b.baixado_ && b.baixado_->get_visible(); }
};

}  // namespace narvo::browse::test

using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using NavigationAccess = narvo::shell::test::NavegacaoDesktopTestAccess;
using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;

namespace narvo::browse {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using catalogue::ContentItem;
using shell::SecaoDesktop;
using ChannelAccess = test::ChannelCardTestAccess;
using PosterAccess = test::PosterCardTestAccess;
using ActionsAccess = test::PosterCardHoverActionsTestAccess;
using BadgesAccess = test::PosterCardBadgesTestAccess;
using SearchAccess = test::SearchScreenTestAccess;
using ui_kit::test::achar;

class AcoesECartoes : public settings::test::ParentalFixture<ui_kit::test::KitGuiTest> {
 protected:
  void SetUp() override {
    ParentalFixture::SetUp();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    catalogo_ = std::make_unique<test::CatalogoDeExemplo>();
    navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
    preferencias_ = std::make_shared<shell::PreferenciasDesktop>(*catalogo_->prefs);
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.install(navegacao_);
    raiz.install(preferencias_);
    // The content navigator, under the root one, as the shell mounts it.
    conteudo_ = Gtk::manage(new ui_kit::DesktopNavigator());
    conteudo_->set_size_request(900, 560);
    linha_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 20));
    linha_->set_margin_start(30);
    linha_->set_margin_top(30);
    conteudo_->push("secao", std::unique_ptr<Gtk::Widget>(linha_), ui_kit::PageTransition::none);
    adicionar(*conteudo_);
    montagem_ = std::make_unique<shell::ContentNavigatorMount>(*navegacao_, *conteudo_);
    aberturaDoPlayer() = [this](shell::NavegacaoDesktop&, playback::PlaybackRequest pedido) {
      pedidos_.push_back(std::move(pedido));
      return core::Task<void>::fromValue();
    };
    telasDeDetalhes().serie = [this](Gtk::Widget&, ContentItem item, bool openToPlay) -> std::unique_ptr<Gtk::Widget> {
      detalhes_.push_back({std::string(item.id()), openToPlay});
      return std::make_unique<Gtk::Label>("serie");
    };
  }
  void TearDown() override {
    telasDeDetalhes() = {};
    aberturaDoPlayer() = AberturaDoPlayer();
    montagem_.reset();
    nav_.reset();  // the cards go before the providers they listen to
    janela_.reset();
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.remove<catalogue::CatalogIndex>();
    raiz.remove<core::SettingsProvider>();
    raiz.remove<shell::PreferenciasDesktop>();
    raiz.remove<shell::NavegacaoDesktop>();
    raiz.remove<settings::ParentalControlProvider>();
    catalogo_.reset();
    l10n::setCurrentLocalizations(nullptr);
    ParentalFixture::TearDown();
  }

  PosterCard& poster(const ContentItem& item) {
    auto* c = Gtk::manage(new PosterCard(item, 160));
    linha_->pack_start(*c, Gtk::PACK_SHRINK);
    c->show();
    esperar([&] { return c->get_mapped() && c->get_allocated_width() > 1; });
    narvo::test::runMainLoopFor(100ms);
    return *c;
  }
  // A click away from the overlay's buttons (the play button is in the middle).
  void clicarNoCanto(Gtk::Widget& w, int botao = 1) {
    apontar(w, 24, w.get_allocated_height() - 40);
    ASSERT_EQ(std::system(("xdotool click " + std::to_string(botao)).c_str()), 0);
    narvo::test::runMainLoopFor(120ms);
  }
  void agir(core::Task<void> acao) { wait(std::move(acao), 10s); }
  // Keeps a screenshot of the display when NARVO_CAPTURAS names a folder.
  void capturar(const std::string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    narvo::test::runMainLoopFor(250ms);
    narvo::test::saveScreenScreenshot(fs::path(pasta) / (nome + ".png"));
  }
  // A press and release of `botao` at the screen position of a point inside `w`.
  void clicarEm(Gtk::Widget& w, int x, int y, int botao = 1) {
    apontar(w, x, y);
    ASSERT_EQ(std::system(("xdotool click " + std::to_string(botao)).c_str()), 0);
    narvo::test::runMainLoopFor(150ms);
  }
  std::vector<std::string> chavesAbertas() const {
    std::vector<std::string> v;
    for (const auto& p : NavigationAccess::paginasAbertas(*navegacao_)) v.push_back(p->chave);
    return v;
  }
  // Blocks movie 102 and channel 1 for the account behind a PIN.
  void bloquear() {
    prefs_->setString("parental_control.blocked.a",
                      R"([{"id":"movie_102","type":"movie","name":"F","imageUrl":null,"accountId":"a"}])");
    controle_ = start(settings::kParentalPinIterations);
    ASSERT_TRUE(wait(controle_->createPin("2580")));
    wait(controle_->setEnabled(true));
    wait(controle_->reload());
    ui_kit::ProviderScope::root().install(controle_);
  }

  std::unique_ptr<test::CatalogoDeExemplo> catalogo_;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  std::shared_ptr<settings::ParentalControlProvider> controle_;
  ui_kit::DesktopNavigator* conteudo_ = nullptr;
  Gtk::Box* linha_ = nullptr;
  std::unique_ptr<shell::ContentNavigatorMount> montagem_;
  std::vector<playback::PlaybackRequest> pedidos_;
  std::vector<std::pair<std::string, bool>> detalhes_;
};

TEST_F(AcoesECartoes, OpenAndPlayPerKind) {
  auto& filme = poster(catalogo_->filme(1));
  // A channel goes to the live page through the navigation state, also when that section shows.
  for (int vez = 0; vez < 2; ++vez) {
    navegacao_->canalParaTocar.setValue(std::nullopt);
    agir(ContentActions::openContent(&filme, catalogo_->canal(0)));
    ASSERT_TRUE(navegacao_->canalParaTocar.value());
    EXPECT_EQ(navegacao_->canalParaTocar.value()->id(), catalogo_->canal(0).id());
    EXPECT_EQ(navegacao_->secao(), SecaoDesktop::aoVivo);
    EXPECT_TRUE(navegacao_->semPaginas());
  }
  // A movie pushes its details page once, however often it is opened.
  agir(ContentActions::openContent(&filme, catalogo_->filme(1)));
  agir(ContentActions::openContent(&filme, catalogo_->filme(1)));
  ASSERT_TRUE(esperar([&] { return NavigationAccess::paginasAbertas(*navegacao_).size() == 1; }));
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(chavesAbertas(), (std::vector<std::string>{"filme:102"}));
  EXPECT_EQ(NavigatorAccess::currentRoute(*conteudo_), "filme:102");

  // Playing a series opens its page set to play; it never starts the player.
  agir(ContentActions::playContent(&filme, catalogo_->serie(0)));
  ASSERT_TRUE(esperar([&] { return NavigationAccess::paginasAbertas(*navegacao_).size() == 2; }));
  EXPECT_EQ(chavesAbertas().back(), "serie:201");
  ASSERT_TRUE(esperar([&] { return !detalhes_.empty(); }));
  EXPECT_EQ(detalhes_.back(), (std::pair<std::string, bool>{"201", true}));
  // Playing a channel hands it over; playing a movie opens the player.
  navegacao_->canalParaTocar.setValue(std::nullopt);
  agir(ContentActions::playContent(&filme, catalogo_->canal(2)));
  EXPECT_EQ(navegacao_->canalParaTocar.value()->id(), "999");
  EXPECT_TRUE(pedidos_.empty());
  agir(ContentActions::playContent(&filme, catalogo_->filme(1)));
  ASSERT_EQ(pedidos_.size(), 1u);
  EXPECT_EQ(pedidos_[0].queue.at(0).id, "movie_102");
}

TEST_F(AcoesECartoes, PlayMovieSourceAndStart) {
  auto& cartao = poster(catalogo_->filme(0));
  const std::string servidor = catalogo_->servidor.baseUrl();
  // Saved progress only in the store (none in memory): still resumed.
  library::ContentProgressModel salvo;
  salvo.contentId = "101";
  salvo.positionSeconds = 1234;
  salvo.durationSeconds = 6000;
  salvo.userId = "a";
  salvo.lastUpdated = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  catalogo_->prefs->setString("progress_a_101", salvo.toJson());
  ASSERT_FALSE(catalogo_->progresso->getProgress("movie_101"));

  agir(ContentActions::playMovie(&cartao, catalogo_->filme(0)));
  ASSERT_EQ(pedidos_.size(), 1u);
  const auto& baixado = pedidos_[0].queue.at(0);
  EXPECT_TRUE(baixado.fromDownload);
  EXPECT_EQ(baixado.source, playback::fileUriFor(catalogo_->arquivoBaixado.string()));
  EXPECT_EQ(baixado.title, "A Chegada");
  EXPECT_EQ(pedidos_[0].kind, library::ContentType::movie);
  EXPECT_EQ(pedidos_[0].startPosition, std::optional<std::chrono::seconds>(1234s));
  // The replay from the beginning starts at 0, not at the saved position.
  agir(ContentActions::playMovie(&cartao, catalogo_->filme(0), 0ms));
  EXPECT_EQ(pedidos_.back().startPosition, std::optional<std::chrono::seconds>(0s));
  // It went to the recently watched list as a movie.
  auto recentes = catalogo_->prefs->getString("recently_watched_a");
  ASSERT_TRUE(esperar([&] { return (recentes = catalogo_->prefs->getString("recently_watched_a")).has_value(); }));
  EXPECT_NE(recentes->find(R"("type":"movie")"), std::string::npos) << *recentes;

  // The file deleted outside the program: the stream, still resumed.
  fs::remove(catalogo_->arquivoBaixado);
  agir(ContentActions::playMovie(&cartao, catalogo_->filme(0)));
  EXPECT_FALSE(pedidos_.back().queue.at(0).fromDownload);
  EXPECT_EQ(pedidos_.back().queue.at(0).source, servidor + "/movie/user/pass/101.mp4");
  EXPECT_EQ(pedidos_.back().startPosition, std::optional<std::chrono::seconds>(1234s));
  // No saved position, no container extension: from the beginning, as "mp4".
  agir(ContentActions::playMovie(&cartao, catalogo_->filme(4)));
  EXPECT_EQ(pedidos_.back().queue.at(0).source, servidor + "/movie/user/pass/105.mp4");
  EXPECT_EQ(pedidos_.back().startPosition, std::nullopt);
}

TEST_F(AcoesECartoes, ARefusedGateStopsEveryAction) {
  bloquear();
  auto& cartao = poster(catalogo_->filme(1));
  auto cancelar = [&](core::Task<void> acao) {
    auto saida = watch(std::move(acao));
    ASSERT_TRUE(esperar([&] { return achar<ui_kit::DialogoDePin>(nav_.get()) != nullptr; }, 5s));
    narvo::test::runMainLoopFor(250ms);
    tecla("Escape");
    ASSERT_TRUE(esperar([&] { return saida->done; }, 5s));
  };
  cancelar(ContentActions::openContent(&cartao, catalogo_->filme(1)));
  cancelar(ContentActions::playContent(&cartao, catalogo_->filme(1)));
  cancelar(ContentActions::playMovie(&cartao, catalogo_->filme(1)));
  narvo::test::runMainLoopFor(200ms);
  EXPECT_TRUE(navegacao_->semPaginas());
  EXPECT_TRUE(pedidos_.empty());
  // A free item of the same account passes without asking.
  agir(ContentActions::playMovie(&cartao, catalogo_->filme(0)));
  EXPECT_EQ(pedidos_.size(), 1u);
}

TEST_F(AcoesECartoes, FavouriteWatchedDownloadAndCopyFromTheMenu) {
  auto& cartao = poster(catalogo_->filme(2));  // 103: not a favourite, not watched, no download
  const int antes = PosterAccess::factChanges(cartao);
  agir(ContentActions::toggleFavorite(&cartao, catalogo_->filme(2)));
  EXPECT_TRUE(catalogo_->catalogo->isFavoriteContent("movie_103"));
  ASSERT_TRUE(ui_kit::chaveDoMensageiroGlobal().current);
  EXPECT_EQ(MessengerAccess::shownMessage(*ui_kit::chaveDoMensageiroGlobal().current), "Add to Favorites");
  EXPECT_TRUE(PosterAccess::facts(cartao).favorito);
  EXPECT_EQ(PosterAccess::factChanges(cartao), antes + 1);
  // Another item's change leaves this card alone.
  agir(ContentActions::toggleFavorite(&cartao, catalogo_->filme(3)));
  EXPECT_EQ(PosterAccess::factChanges(cartao), antes + 1);
  agir(ContentActions::toggleWatched(&cartao, catalogo_->filme(2)));
  EXPECT_TRUE(PosterAccess::facts(cartao).assistido);
  EXPECT_TRUE(BadgesAccess::showsWatched(PosterAccess::badges(cartao)));

  // The menu: copy the title to the clipboard.
  auto menu = [&](const ContentItem& item) {
    auto saida = watch(ContentActions::menuEntries(&cartao, item, ui_kit::Ponto{200, 200}));
    EXPECT_TRUE(esperar([&] { return achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()) != nullptr; }));
    narvo::test::runMainLoopFor(150ms);
    return saida;
  };
  menu(catalogo_->filme(2));
  achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get())->escolher(7);
  std::string copiado;
  ASSERT_TRUE(esperar([&] {
    copiado = Gtk::Clipboard::get()->wait_for_text();
    return !copiado.empty();
  }));
  EXPECT_EQ(copiado, "O Poderoso Chefão");
  // Download from the menu: queued for this account with the server's address.
  narvo::test::runMainLoopFor(300ms);
  menu(catalogo_->filme(2));
  achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get())->escolher(5);
  ASSERT_TRUE(esperar([&] { return catalogo_->fila->findById("movie_103").has_value(); }));
  auto item = *catalogo_->fila->findById("movie_103");
  EXPECT_EQ(item.fileExtension, "mp4");
  EXPECT_EQ(item.title, "O Poderoso Chefão");
  // Delete the completed download of movie 101 from its menu.
  narvo::test::runMainLoopFor(300ms);
  menu(catalogo_->filme(0));
  achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get())->escolher(5);
  ASSERT_TRUE(esperar([&] { return !fs::exists(catalogo_->arquivoBaixado); }));
  EXPECT_TRUE(esperar([&] { return !catalogo_->fila->isDownloaded("movie_101"); }));
}

TEST_F(AcoesECartoes, CardsRebindClickAndOpenTheMenu) {
  auto& cartao = poster(catalogo_->filme(0));
  EXPECT_TRUE(BadgesAccess::showsWatched(PosterAccess::badges(cartao)));
  EXPECT_TRUE(BadgesAccess::showsDownloaded(PosterAccess::badges(cartao)));
  EXPECT_EQ(PosterAccess::meta(cartao).get_text(), "2016  ·  ★ 7.0");
  // Re-pointed at another item: its title, meta line, facts and progress, the same widget.
  cartao.setItem(catalogo_->filme(3), 160, 0.5);
  EXPECT_EQ(PosterAccess::title(cartao).get_text(), "Um Filme Sem Ano Nem Nota Com Um Título Muito Comprido");
  EXPECT_EQ(PosterAccess::meta(cartao).get_text(), "Comédia");
  EXPECT_FALSE(BadgesAccess::showsWatched(PosterAccess::badges(cartao)));
  EXPECT_EQ(PosterAccess::barValue(cartao), std::optional<double>(0.5));
  cartao.setItem(catalogo_->serie(0), 160);
  EXPECT_FALSE(PosterAccess::barValue(cartao));
  EXPECT_TRUE(BadgesAccess::showsWatched(PosterAccess::badges(cartao)));
  EXPECT_FALSE(BadgesAccess::showsDownloaded(PosterAccess::badges(cartao)));

  // Click: the details page; with "desktop.clicar_reproduz" (read at the click) a movie plays
  // and a series still opens its page.
  cartao.setItem(catalogo_->filme(1), 160);
  clicarNoCanto(PosterAccess::poster(cartao));
  ASSERT_TRUE(esperar([&] { return NavigationAccess::paginasAbertas(*navegacao_).size() == 1; }))
      << pedidos_.size() << " " << PosterAccess::raised(cartao) << " "
      << ActionsAccess::visible(PosterAccess::actions(cartao));
  navegacao_->fecharPaginas();
  narvo::test::runMainLoopFor(400ms);
  wait(preferencias_->definirCliqueReproduz(true));
  narvo::test::runMainLoopFor(400ms);  // past the double-click window
  clicarNoCanto(PosterAccess::poster(cartao));
  ASSERT_TRUE(esperar([&] { return pedidos_.size() == 1; }));
  EXPECT_TRUE(navegacao_->semPaginas());

  // Hover shows the actions and raises the poster; the favourite button toggles.
  apontar(PosterAccess::poster(cartao), 30, 120);
  ASSERT_TRUE(esperar(
      [&] { return ActionsAccess::visible(PosterAccess::actions(cartao)) && PosterAccess::elevation(cartao) > 0.99; }));
  const bool eraFavorito = catalogo_->catalogo->isFavoriteContent("movie_102");
  clicarNoMeio(PosterAccess::actions(cartao).favouriteButton());
  ASSERT_TRUE(esperar([&] { return catalogo_->catalogo->isFavoriteContent("movie_102") != eraFavorito; }));
  EXPECT_TRUE(ActionsAccess::visible(PosterAccess::actions(cartao))) << "still over the card while over its button";

  // Right click, the menu key and Shift+F10 open the content menu.
  clicarNoCanto(PosterAccess::poster(cartao), 3);
  ASSERT_TRUE(esperar([&] { return achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()) != nullptr; }));
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()) == nullptr; }));
  for (const char* teclas : {"Menu", "shift+F10"}) {
    cartao.grab_focus();
    narvo::test::runMainLoopFor(300ms);
    EXPECT_TRUE(PosterAccess::raised(cartao));
    tecla(teclas);
    ASSERT_TRUE(esperar([&] { return achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()) != nullptr; })) << teclas;
    tecla("Escape");
    ASSERT_TRUE(esperar([&] { return achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()) == nullptr; }));
  }
}

TEST_F(AcoesECartoes, ChannelCardsLookUpTheirProgrammeWhenBoundAndWhenTheGuideNotifies) {
  auto* comGuia = Gtk::manage(new ChannelCard(catalogo_->canal(0), 260));
  auto* semGuia = Gtk::manage(new ChannelCard(catalogo_->canal(2), 260));
  linha_->pack_start(*comGuia, Gtk::PACK_SHRINK);
  linha_->pack_start(*semGuia, Gtk::PACK_SHRINK);
  linha_->show_all();
  ASSERT_TRUE(esperar([&] { return comGuia->get_mapped() && semGuia->get_mapped(); }));
  ASSERT_TRUE(ChannelAccess::programme(*comGuia));
  EXPECT_EQ(ChannelAccess::programmeLine(*comGuia).get_text(), ChannelAccess::programme(*comGuia)->titulo);
  EXPECT_NE(ChannelAccess::bar(*comGuia), nullptr);
  EXPECT_FALSE(ChannelAccess::programme(*semGuia));
  EXPECT_EQ(ChannelAccess::programmeLine(*semGuia).get_text(), "No guide information");
  EXPECT_EQ(ChannelAccess::bar(*semGuia), nullptr);
  EXPECT_EQ(ChannelAccess::number(*comGuia).get_text(), "#1");
  const int consultas = ChannelAccess::guideLookups(*comGuia);
  comGuia->queue_draw();
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(ChannelAccess::guideLookups(*comGuia), consultas) << "drawing never looks the guide up";
  catalogo_->guia->notifyListeners();
  EXPECT_EQ(ChannelAccess::guideLookups(*comGuia), consultas + 1);
  // Re-pointed at the channel without a guide entry.
  comGuia->setItem(catalogo_->canal(2), 260);
  EXPECT_FALSE(ChannelAccess::programme(*comGuia));
  EXPECT_EQ(ChannelAccess::bar(*comGuia), nullptr);
  // The favourite star follows the provider.
  EXPECT_FALSE(ChannelAccess::showsStar(*semGuia));
  agir(ContentActions::toggleFavorite(semGuia, catalogo_->canal(2)));
  EXPECT_TRUE(ChannelAccess::showsStar(*semGuia));
  // A click hands the channel to the live page.
  clicarNoMeio(*semGuia);
  ASSERT_TRUE(esperar([&] { return navegacao_->canalParaTocar.value().has_value(); }));
  EXPECT_EQ(navegacao_->secao(), SecaoDesktop::aoVivo);
}

// A wheel scroll moves other items under a resting pointer: the hovered card is re-pointed with
// its actions shown. Every tooltip set makes GTK query the tooltip under the pointer again (three
// X round trips, 8-13 ms on a busy display), so captions that stay the same are not set again;
// a caption that changes still is.
TEST_F(AcoesECartoes, ARePointedHoveredCardSetsOnlyTheButtonCaptionsThatChange) {
  auto& cartao = poster(catalogo_->filme(3));
  apontar(PosterAccess::poster(cartao), 30, 120);
  ASSERT_TRUE(esperar([&] { return ActionsAccess::visible(PosterAccess::actions(cartao)); }));
  Gtk::Widget& reproduzir = PosterAccess::actions(cartao).playButton();
  Gtk::Widget& favorito = PosterAccess::actions(cartao).favouriteButton();
  int definicoes = 0;
  auto contar = [&] { ++definicoes; };
  auto a = reproduzir.property_tooltip_text().signal_changed().connect(contar);
  auto b = favorito.property_tooltip_text().signal_changed().connect(contar);
  const std::string deReproduzir = reproduzir.get_tooltip_text(), deFavorito = favorito.get_tooltip_text();

  cartao.setItem(catalogo_->filme(2), 160);
  EXPECT_EQ(ActionsAccess::title(PosterAccess::actions(cartao)).get_text(), std::string(catalogo_->filme(2).displayName()));
  EXPECT_EQ(reproduzir.get_tooltip_text(), deReproduzir);
  EXPECT_EQ(favorito.get_tooltip_text(), deFavorito);
  EXPECT_EQ(definicoes, 0);

  agir(ContentActions::toggleFavorite(&cartao, catalogo_->filme(2)));
  EXPECT_TRUE(esperar([&] { return favorito.get_tooltip_text() != deFavorito; }));
  EXPECT_EQ(reproduzir.get_tooltip_text(), deReproduzir);
  EXPECT_EQ(definicoes, 1);
  a.disconnect();
  b.disconnect();
}

// A scroll re-points a card while its raise (and a poster's hover fade) is still running for the
// item it showed: that run ends where it was going, for poster and channel cards alike; bound
// again to the same item, it keeps running.
TEST_F(AcoesECartoes, ARePointedCardEndsTheRaiseOfItsPreviousItem) {
  auto& filme = poster(catalogo_->filme(0));
  auto* canal = Gtk::manage(new ChannelCard(catalogo_->canal(0), 260));
  linha_->pack_start(*canal, Gtk::PACK_SHRINK);
  canal->show();
  ASSERT_TRUE(esperar([&] { return canal->get_mapped(); }));
  narvo::test::runMainLoopFor(100ms);
  auto* fora = Gtk::manage(new Gtk::Button("x"));
  linha_->pack_start(*fora, Gtk::PACK_SHRINK);
  fora->show();
  ASSERT_TRUE(esperar([&] { return fora->get_mapped(); }));
  apontar(*fora, 2, 2);  // the pointer over neither card
  narvo::test::runMainLoopFor(300ms);
  ASSERT_EQ(PosterAccess::elevation(filme), 0.0);
  ASSERT_EQ(ChannelAccess::elevation(*canal), 0.0);

  struct Caso {
    const char* nome;
    Gtk::Widget* cartao;
    std::function<double()> elevacao;
    std::function<void(bool outro)> religar;
    std::function<bool()> fadeTerminada;  // the poster's hover actions
  };
  const std::vector<Caso> casos = {
      {"poster", &filme, [&] { return PosterAccess::elevation(filme); },
       [&](bool outro) { filme.setItem(catalogo_->filme(outro ? 1 : 0), 160); },
       [&] {
         const double o = ActionsAccess::opacity(PosterAccess::actions(filme));
         return o == 0.0 || o == 1.0;
       }},
      {"channel", canal, [&] { return ChannelAccess::elevation(*canal); },
       [&](bool outro) { canal->setItem(catalogo_->canal(outro ? 2 : 0), 260); }, [] { return true; }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Raising: the same item keeps the run going, another one ends it raised.
    c.cartao->grab_focus();
    ASSERT_TRUE(esperar([&] { return c.elevacao() > 0.02; }, 1s));
    ASSERT_LT(c.elevacao(), 0.9);
    c.religar(false);
    EXPECT_LT(c.elevacao(), 1.0);
    c.religar(true);
    EXPECT_EQ(c.elevacao(), 1.0);
    EXPECT_TRUE(c.fadeTerminada());
    narvo::test::runMainLoopFor(50ms);
    EXPECT_EQ(c.elevacao(), 1.0) << "no run left over";
    // Lowering: ends at rest.
    fora->grab_focus();
    ASSERT_TRUE(esperar([&] { return c.elevacao() < 0.98; }, 1s));
    ASSERT_GT(c.elevacao(), 0.1);
    c.religar(false);
    EXPECT_EQ(c.elevacao(), 0.0);
    EXPECT_TRUE(c.fadeTerminada());
  }
}

// The search as the shell opens it, on the root navigator over the page: a right click on a
// result opens the content menu over the search, the menu's entries act while the search stays,
// and only a press outside the card (or a result's click) closes the search.
TEST_F(AcoesECartoes, SearchResultsOpenTheContentMenuAndTheSearchStays) {
  auto indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  wait(indice->rebuildFrom(std::string(test::CatalogoDeExemplo::kConta), catalogo_->filmes, catalogo_->series,
                           catalogo_->canais, {}, {}, {}));
  ui_kit::ProviderScope::root().install(indice);
  ui_kit::ProviderScope::root().install(std::make_shared<core::SettingsProvider>(*catalogo_->prefs));
  bool fechou = false;
  auto dialogo = [](Gtk::Widget* contexto, bool* fim) -> core::Task<void> {
    co_await showSearchDialog(contexto, "");
    *fim = true;
  };
  const auto busca = [&] { return achar<SearchScreen>(nav_.get()); };
  const auto menuAberto = [&] { return achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()); };
  // Opens the search, types `consulta` and gives the widget of its first row under the caption.
  const auto procurar = [&](const std::string& consulta) -> Gtk::Widget* {
    fechou = false;
    core::detach(dialogo(pagina_, &fechou), "teste");
    EXPECT_TRUE(esperar([&] { return busca() && SearchAccess::entry(*busca()).has_focus(); }));
    if (!busca()) return nullptr;
    if (!consulta.empty()) EXPECT_EQ(std::system(("xdotool type --delay 20 '" + consulta + "'").c_str()), 0);
    Gtk::Widget* linha = nullptr;
    EXPECT_TRUE(esperar([&] {
      linha = SearchAccess::rowCount(*busca()) > 1 ? SearchAccess::row(*busca(), 1) : nullptr;
      return linha && linha->get_mapped() && linha->get_allocated_height() > 1;
    }));
    narvo::test::runMainLoopFor(250ms);  // past the route's fade-in
    return linha;
  };

  Gtk::Widget* resultado = procurar("poderoso");
  ASSERT_TRUE(resultado);
  ASSERT_FALSE(catalogo_->catalogo->isFavoriteContent("movie_103"));
  capturar("busca-com-resultado");
  clicarEm(*resultado, 120, resultado->get_allocated_height() / 2, 3);
  ASSERT_TRUE(esperar([&] { return menuAberto() != nullptr; })) << "the right click closed the search: " << fechou;
  EXPECT_FALSE(fechou);
  EXPECT_TRUE(busca());
  capturar("busca-menu-do-resultado");
  // The favourite entry, clicked: it acts, and the search is still there.
  std::vector<Gtk::Label*> rotulos;
  ui_kit::test::allOf(&menuAberto()->painel(), rotulos);
  auto favorito =
      std::find_if(rotulos.begin(), rotulos.end(), [](Gtk::Label* l) { return l->get_text() == "Add to Favorites"; });
  ASSERT_NE(favorito, rotulos.end());
  clicarEm(**favorito, 4, (*favorito)->get_allocated_height() / 2);
  ASSERT_TRUE(esperar([&] { return catalogo_->catalogo->isFavoriteContent("movie_103"); }));
  EXPECT_TRUE(esperar([&] { return menuAberto() == nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  EXPECT_FALSE(fechou);
  ASSERT_TRUE(busca());
  EXPECT_TRUE(SearchAccess::entry(*busca()).has_focus()) << "the focus is back in the search field";
  int inicio = 0, fim = 0;
  EXPECT_FALSE(SearchAccess::entry(*busca()).get_selection_bounds(inicio, fim)) << "typing goes on after the query";
  capturar("busca-depois-do-favorito");
  // A press outside the menu closes the menu only.
  clicarEm(*resultado, 120, resultado->get_allocated_height() / 2, 3);
  ASSERT_TRUE(esperar([&] { return menuAberto() != nullptr; }));
  narvo::test::runMainLoopFor(200ms);
  clicarEm(SearchAccess::entry(*busca()), 10, 10);
  ASSERT_TRUE(esperar([&] { return menuAberto() == nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  EXPECT_FALSE(fechou);
  ASSERT_TRUE(busca());
  // A click on the result opens it once the search has closed.
  clicarEm(*resultado, 120, resultado->get_allocated_height() / 2);
  ASSERT_TRUE(esperar([&] { return fechou; }));
  ASSERT_TRUE(esperar([&] { return NavigationAccess::paginasAbertas(*navegacao_).size() == 1; }));
  EXPECT_EQ(chavesAbertas(), (std::vector<std::string>{"filme:103"}));
  navegacao_->fecharPaginas();
  narvo::test::runMainLoopFor(400ms);
  // The query is a recent search now: a click on it searches again and the search stays.
  Gtk::Widget* recente = procurar("");
  ASSERT_TRUE(recente);
  ASSERT_EQ(SearchAccess::state(*busca()).linhas()[1].texto, "poderoso");
  clicarEm(*recente, 120, recente->get_allocated_height() / 2);
  ASSERT_TRUE(esperar([&] { return busca() && SearchAccess::state(*busca()).resultado().movies.size() == 1; }));
  EXPECT_EQ(SearchAccess::entry(*busca()).get_text(), "poderoso");
  EXPECT_FALSE(fechou);
  // A press on the barrier outside the card closes the search with nothing chosen.
  clicarEm(*nav_, 10, nav_->get_allocated_height() - 10);
  EXPECT_TRUE(esperar([&] { return fechou; }));
  EXPECT_TRUE(esperar([&] { return busca() == nullptr; }));
  EXPECT_TRUE(navegacao_->semPaginas());
}

}  // namespace
}  // namespace narvo::browse
