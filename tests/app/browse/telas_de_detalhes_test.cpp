// The movie and series pages in a real window over the fixture catalogue: the real providers,
// the fake Xtream-style server answering the movie and series info (and failing it), a
// completed episode download in a temporary folder, the navigation state over the kit's
// navigator; the player entry is replaced to record the requests.
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/episode_row.hpp"
#include "app/browse/ui/movie_details_screen.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/browse/ui/series_details_screen.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/shell/ui/content_navigator_mount.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/fundo_dos_detalhes.hpp"
#include "app/ui_kit/ui/item_de_metadado.hpp"
#include "tests/app/browse/detalhes_de_exemplo.hpp"
#include "tests/app/browse/poster_card_test_access.hpp"
#include "tests/app/library/content_progress_provider_test_access.hpp"
#include "tests/app/ui_kit/ui/fundo_dos_detalhes_test_access.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/app/ui_kit/ui/widgets_criados.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"

// The series page's state, buttons, season chips and episode rows as the window tests reach
// them: test support, outside the product class.
namespace narvo::browse::test {

struct SeriesDetailsScreenTestAccess {
  using Screen = SeriesDetailsScreen;
  static void selectSeason(Screen& s, int temporada) { s.selecionarTemporada(temporada); }
  static const catalogue::ContentItem& item(const Screen& s) { return s.item_; }
  static bool loading(const Screen& s) { return s.loading_; }
  static bool error(const Screen& s) { return s.error_; }
  static std::optional<int> selectedSeason(const Screen& s) { return s.selectedSeason_; }
  static bool downloadingSeason(const Screen& s) { return s.downloadingSeason_; }
  static const std::optional<engine::EncodableMap>& seriesInfo(const Screen& s) { return s.seriesInfo_; }
  static ui_kit::BotaoDesktop* mainButton(Screen& s) { return s.principal_; }
  static ui_kit::BotaoDesktop* seasonDownloadButton(Screen& s) { return s.baixarTemporada_; }
  static ui_kit::BotaoDesktop* retryButton(Screen& s) { return s.tentar_; }
  static const std::vector<EpisodeRow*>& rows(const Screen& s) { return s.linhas_; }
  static const std::vector<ui_kit::ChipDesktop*>& chips(const Screen& s) { return s.chips_; }
  static std::size_t similarCount(const Screen& s) { return s.semelhantes_; }
  // The confirmation's text of the last season download.
  static const std::string& lastConfirmation(const Screen& s) { return s.ultimaConfirmacao_; }
};

// The movie page's state and buttons as the window tests reach them: test support, outside the
// product class.
struct MovieDetailsScreenTestAccess {
  using Screen = MovieDetailsScreen;
  static const catalogue::ContentItem& item(const Screen& s) { return s.item_; }
  static bool loading(const Screen& s) { return s.loading_; }
  static const std::optional<engine::EncodableMap>& info(const Screen& s) { return s.info_; }
  static const ValoresDoCabecalho& headerValues(const Screen& s) { return s.valores_; }
  static bool resumable(const Screen& s) { return s.resumable_; }
  static std::size_t similarCount(const Screen& s) { return s.semelhantes_; }
  static ui_kit::BotaoDesktop* mainButton(Screen& s) { return s.principal_; }
  static ui_kit::BotaoDesktop* startOverButton(Screen& s) { return s.recomecar_; }
  static ui_kit::BotaoDesktop* favouriteButton(Screen& s) { return s.favorito_; }
  static ui_kit::BotaoDesktop* watchedButton(Screen& s) { return s.assistido_; }
  static ui_kit::BotaoDesktop* trailerButton(Screen& s) { return s.trailer_; }
  static const Gtk::Label* remainingLine(const Screen& s) { return s.restante_; }
};

// An episode row's watched state, progress and info line as the window tests reach them, and
// its play: test support, outside the product class.
struct EpisodeRowTestAccess {
  static bool watched(const EpisodeRow& r) { return r.assistido_; }
  static std::optional<double> fraction(const EpisodeRow& r) { return r.fracao_; }
  static const Gtk::Label& infoLine(const EpisodeRow& r) { return *r.info_; }
  static ui_kit::BotaoDeIconeDesktop& watchedButton(EpisodeRow& r) { return *r.alternar_; }
  static void play(EpisodeRow& r) { r.tocar(); }
};

}  // namespace narvo::browse::test

using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;

namespace narvo::browse {
namespace {

using namespace std::chrono_literals;
using catalogue::ContentItem;
using catalogue::TipoDeItem;
using ui_kit::test::finalizacaoDe;
using ui_kit::test::listar;
using ui_kit::test::WidgetsCriados;
using MovieAccess = test::MovieDetailsScreenTestAccess;
using SeriesAccess = test::SeriesDetailsScreenTestAccess;
using RowAccess = test::EpisodeRowTestAccess;
// The access of a page's type.
template <class Tela>
using Access = std::conditional_t<std::is_same_v<Tela, MovieDetailsScreen>, MovieAccess, SeriesAccess>;

class TelasDeDetalhes : public ui_kit::test::KitGuiTest {
 protected:
  void SetUp() override {
    KitGuiTest::SetUp();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    catalogo_ = std::make_unique<test::CatalogoDeExemplo>();
    indice_ = test::prepararDetalhes(*catalogo_);
    navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.install(navegacao_);
    conteudo_ = Gtk::manage(new ui_kit::DesktopNavigator());
    conteudo_->set_size_request(960, 640);
    conteudo_->push("secao", std::make_unique<Gtk::Label>("secao"), ui_kit::PageTransition::none);
    adicionar(*conteudo_);
    montagem_ = std::make_unique<shell::ContentNavigatorMount>(*navegacao_, *conteudo_);
    instalarTelasDeDetalhes();
    aberturaDoPlayer() = [this](shell::NavegacaoDesktop&, playback::PlaybackRequest pedido) {
      pedidos_.push_back(std::move(pedido));
      return core::Task<void>::fromValue();
    };
  }
  void TearDown() override {
    telasDeDetalhes() = {};
    aberturaDoPlayer() = AberturaDoPlayer();
    montagem_.reset();
    nav_.reset();
    janela_.reset();
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.remove<shell::NavegacaoDesktop>();
    raiz.remove<catalogue::CatalogIndex>();
    catalogo_.reset();
    l10n::setCurrentLocalizations(nullptr);
    core::setGlobalUiZoom(1.0);
    if (auto* b = core::ScaledAppBinding::instanceOrNull()) b->setScaleProvider(core::globalUiZoomProvider());
    KitGuiTest::TearDown();
  }

  template <class Tela>
  Tela* abrir(TipoDeItem tipo, const std::string& id, bool openToPlay = false) {
    auto item = indice_->itemById(tipo, id);
    EXPECT_TRUE(item);
    wait(ContentActions::openContent(conteudo_, *item, openToPlay), 5s);
    Tela* tela = nullptr;
    esperar([&] { return (tela = ui_kit::test::achar<Tela>(conteudo_)) != nullptr && tela->get_mapped(); }, 5s);
    EXPECT_TRUE(tela);
    if (tela) esperar([&] { return !Access<Tela>::loading(*tela); }, 10s);
    narvo::test::runMainLoopFor(150ms);
    return tela;
  }

  std::unique_ptr<test::CatalogoDeExemplo> catalogo_;
  std::shared_ptr<catalogue::CatalogIndex> indice_;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;
  ui_kit::DesktopNavigator* conteudo_ = nullptr;
  std::unique_ptr<shell::ContentNavigatorMount> montagem_;
  std::vector<playback::PlaybackRequest> pedidos_;
};

TEST_F(TelasDeDetalhes, MoviePageResumesStartsOverAndGoesBack) {
  auto* tela = abrir<MovieDetailsScreen>(TipoDeItem::filme, "200001");
  ASSERT_TRUE(tela);
  ASSERT_TRUE(MovieAccess::info(*tela)) << "the server's info was read";
  EXPECT_EQ(MovieAccess::headerValues(*tela).director, "Mário Ribeiro");
  EXPECT_EQ(MovieAccess::headerValues(*tela).year, "2019") << "releasedate of the info";
  ASSERT_TRUE(MovieAccess::headerValues(*tela).duration);
  EXPECT_EQ(MovieAccess::headerValues(*tela).duration->count(), 5400);
  EXPECT_TRUE(MovieAccess::resumable(*tela)) << "the progress was read from the store";
  EXPECT_EQ(MovieAccess::mainButton(*tela)->opcoesDoBotao().label, "Resume");
  EXPECT_TRUE(MovieAccess::startOverButton(*tela)->get_visible());
  EXPECT_TRUE(MovieAccess::remainingLine(*tela)->get_visible());
  EXPECT_EQ(MovieAccess::remainingLine(*tela)->get_text(), "1h left");
  EXPECT_EQ(MovieAccess::similarCount(*tela), 10u) << "the other titles of its category";
  EXPECT_EQ(MovieAccess::trailerButton(*tela), nullptr) << "an empty trailer gives no button";
  EXPECT_TRUE(MovieAccess::mainButton(*tela)->has_focus());

  // Play resumes at the saved position; start over clears it and plays from 0.
  MovieAccess::mainButton(*tela)->opcoesDoBotao().onPressed();
  ASSERT_TRUE(esperar([&] { return pedidos_.size() == 1; }, 5s));
  EXPECT_EQ(pedidos_[0].startPosition, std::chrono::seconds(1800));
  wait(tela->startOver(), 5s);
  ASSERT_EQ(pedidos_.size(), 2u);
  EXPECT_EQ(pedidos_[1].startPosition, std::chrono::seconds(0));
  EXPECT_FALSE(catalogo_->progresso->getProgress("movie_200001"));
  narvo::test::runMainLoopFor(100ms);
  EXPECT_FALSE(MovieAccess::resumable(*tela));
  EXPECT_EQ(MovieAccess::mainButton(*tela)->opcoesDoBotao().label, "Play");
  EXPECT_FALSE(MovieAccess::startOverButton(*tela)->get_visible());

  // Favourite follows the provider.
  wait(ContentActions::toggleFavorite(tela, MovieAccess::item(*tela)), 5s);
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(MovieAccess::favouriteButton(*tela)->opcoesDoBotao().label, "Remove from Favorites");

  // Escape is not taken by the page: the navigation's back closes it.
  EXPECT_FALSE(navegacao_->semPaginas());
  navegacao_->voltar();
  EXPECT_TRUE(esperar([&] { return navegacao_->semPaginas(); }, 3s));
}

TEST_F(TelasDeDetalhes, MovieOpenedToPlayPlaysOnce) {
  auto* tela = abrir<MovieDetailsScreen>(TipoDeItem::filme, "200002", true);
  ASSERT_TRUE(tela);
  ASSERT_TRUE(esperar([&] { return !pedidos_.empty(); }, 5s));
  narvo::test::runMainLoopFor(300ms);
  EXPECT_EQ(pedidos_.size(), 1u);
  EXPECT_EQ(pedidos_[0].startPosition, std::nullopt) << "nothing saved: from the beginning";
}

TEST_F(TelasDeDetalhes, SeriesPagePlaysQueuesAndMarksEpisodes) {
  auto* tela = abrir<SeriesDetailsScreen>(TipoDeItem::serie, "30001");
  ASSERT_TRUE(tela);
  ASSERT_FALSE(SeriesAccess::error(*tela));
  EXPECT_EQ(SeriesAccess::selectedSeason(*tela), 1);
  ASSERT_EQ(SeriesAccess::chips(*tela).size(), 2u);
  ASSERT_EQ(SeriesAccess::rows(*tela).size(), 3u);
  EXPECT_EQ(SeriesAccess::mainButton(*tela)->opcoesDoBotao().label, "Resume  ·  S1 · E3") << "the unfinished episode";
  EXPECT_TRUE(RowAccess::watched(*SeriesAccess::rows(*tela)[0]));
  EXPECT_EQ(RowAccess::infoLine(*SeriesAccess::rows(*tela)[2]).get_text(), "45min  ·  Stopped at 10:00");

  // A row's play: the season and the next one, the downloaded file first, from 0 when watched.
  RowAccess::play(*SeriesAccess::rows(*tela)[0]);
  ASSERT_TRUE(esperar([&] { return pedidos_.size() == 1; }, 5s));
  const auto& p = pedidos_[0];
  ASSERT_EQ(p.queue.size(), 6u);
  EXPECT_EQ(p.startIndex, 0u);
  EXPECT_EQ(p.startPosition, std::nullopt) << "a watched episode starts at the beginning";
  EXPECT_TRUE(p.queue[1].fromDownload);
  EXPECT_EQ(p.queue[1].source.rfind("file://", 0), 0u);
  EXPECT_FALSE(p.queue[2].fromDownload);
  EXPECT_EQ(p.queue[3].seasonNumber, 2);
  EXPECT_EQ(p.seriesId, "30001");

  // The watched toggle writes a finished record and flushes it; a second toggle removes it.
  const engine::EncodableMap segundo = SeriesAccess::rows(*tela)[1]->episode();
  wait(tela->toggleEpisodeWatched(segundo), 5s);
  auto r = catalogo_->progresso->getProgress("600002");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->positionSeconds, 2700);
  EXPECT_EQ(r->durationSeconds, 2700);
  EXPECT_EQ(r->seriesId, "30001");
  EXPECT_EQ(library::test::ContentProgressProviderTestAccess::pendingWrites(*catalogo_->progresso), 0u) << "flushed";
  ASSERT_EQ(SeriesAccess::rows(*tela).size(), 3u);
  EXPECT_TRUE(RowAccess::watched(*SeriesAccess::rows(*tela)[1]));
  wait(tela->toggleEpisodeWatched(segundo), 5s);
  EXPECT_FALSE(catalogo_->progresso->getProgress("600002"));

  // Choosing season 2 shows its episodes.
  SeriesAccess::selectSeason(*tela, 2);
  ASSERT_EQ(SeriesAccess::rows(*tela).size(), 3u);
  EXPECT_EQ(*episodeId(SeriesAccess::rows(*tela)[0]->episode()), "600004");
}

// A click on an episode's thumbnail (its play circle) plays it, as a click on its title does.
TEST_F(TelasDeDetalhes, AClickOnAnEpisodesThumbnailOrTitlePlaysIt) {
  auto* tela = abrir<SeriesDetailsScreen>(TipoDeItem::serie, "30001");
  ASSERT_TRUE(tela);
  ASSERT_EQ(SeriesAccess::rows(*tela).size(), 3u);
  EpisodeRow& linha = *SeriesAccess::rows(*tela)[2];
  auto* miniatura = ui_kit::test::widgetNamed(&linha, "miniatura_do_episodio");
  ASSERT_TRUE(miniatura);
  // The row on screen: the page scrolls down to it.
  auto mostrar = [&](Gtk::Widget& linha) {
    Gtk::ScrolledWindow* rolagem = nullptr;
    for (Gtk::Widget* w = linha.get_parent(); w && !rolagem; w = w->get_parent()) rolagem = dynamic_cast<Gtk::ScrolledWindow*>(w);
    ASSERT_TRUE(rolagem);
    int x = 0, y = 0;
    ASSERT_TRUE(linha.translate_coordinates(*rolagem, 0, 0, x, y));
    auto ajuste = rolagem->get_vadjustment();
    ajuste->set_value(ajuste->get_value() + y - 40);
    narvo::test::runMainLoopFor(300ms);
  };
  mostrar(linha);
  auto* titulo = ui_kit::test::widgetNamed<Gtk::Label>(&linha, "titulo_do_episodio");
  ASSERT_TRUE(titulo);
  clicarNoMeio(*titulo);
  ASSERT_TRUE(esperar([&] { return pedidos_.size() == 1; }, 5s)) << "the title's click";
  EXPECT_EQ(pedidos_[0].queue[pedidos_[0].startIndex].id, "600003");
  EXPECT_EQ(pedidos_[0].startPosition, std::chrono::seconds(600)) << "from where it stopped";
  narvo::test::runMainLoopFor(1s);  // past the double-click time
  // Playing rebuilt the page's rows: the thumbnail of the new one.
  miniatura = ui_kit::test::widgetNamed(SeriesAccess::rows(*tela)[2], "miniatura_do_episodio");
  ASSERT_TRUE(miniatura);
  mostrar(*SeriesAccess::rows(*tela)[2]);
  clicarNoMeio(*miniatura);
  ASSERT_TRUE(esperar([&] { return pedidos_.size() == 2; }, 5s)) << "the thumbnail's click played nothing";
  EXPECT_EQ(pedidos_[1].queue[pedidos_[1].startIndex].id, "600003");
  EXPECT_EQ(pedidos_[1].startPosition, std::chrono::seconds(600));
}

TEST_F(TelasDeDetalhes, SeriesErrorBoxRetries) {
  narvo::test::FakeFault falha;
  falha.status = 500;
  catalogo_->servidor.setFault("get_series_info", falha);
  auto* tela = abrir<SeriesDetailsScreen>(TipoDeItem::serie, "30002");
  ASSERT_TRUE(tela);
  EXPECT_TRUE(SeriesAccess::error(*tela));
  ASSERT_NE(SeriesAccess::retryButton(*tela), nullptr);
  EXPECT_TRUE(SeriesAccess::rows(*tela).empty());
  catalogo_->servidor.clearFaults();
  wait(tela->loadSeries(true), 10s);
  EXPECT_FALSE(SeriesAccess::error(*tela));
  EXPECT_EQ(SeriesAccess::rows(*tela).size(), 3u);
}

// The pages' error toasts go through the one mapping from an error to its text: one failure of
// each kind as the series page meets them (an episode or a season download that cannot start)
// shows a message of the catalogue, never a type name, a code or the bytes of a reply.
TEST_F(TelasDeDetalhes, ErrorToastsShowTheUserTextOfEachKindOfFailure) {
  ASSERT_NE(ui_kit::chaveDoMensageiroGlobal().current, nullptr);
  // As the program does: the error texts come from the message set in force.
  l10n::installErrorMessageLookup();
  const std::string conexao = "Check your connection and try again";
  const struct {
    const char* nome;
    std::exception_ptr falha;
    std::string texto;
  } casos[] = {
      {"time-out", std::make_exception_ptr(core::TimeoutError("Timeout")), conexao},
      {"broken transfer",
       std::make_exception_ptr(core::HttpError(core::HttpErrorKind::connectionError, "Transferred a partial file")), conexao},
      {"HTML reply", std::make_exception_ptr(core::FormatError("resposta de login sem JSON: <!DOCTYPE html>")),
       "An unexpected error occurred. Please try again."},
      {"standard error", std::make_exception_ptr(std::runtime_error("A lista não existe mais")),
       "An unexpected error occurred. Please try again."},
      {"server status", std::make_exception_ptr(core::HttpError(core::HttpErrorKind::badResponse, "bad", 503)),
       "Server temporarily unavailable. Please try again."},
      {"a literal text", std::make_exception_ptr(core::Exception("HTTP Error: 503")), "HTTP Error: 503"},
  };
  for (const auto& c : casos) {
    avisarFalha(c.falha, "teste");
    EXPECT_TRUE(esperar([&] { return MessengerAccess::shownMessage(*ui_kit::chaveDoMensageiroGlobal().current) == c.texto; }, 5s))
        << c.nome << ": " << MessengerAccess::shownMessage(*ui_kit::chaveDoMensageiroGlobal().current);
  }
  core::setMessageLookup({});
}

// An open movie or series page at 100 %, 150 % and back: its texts and its back button grow by
// the zoom and come back, it keeps its state, and the window keeps its size.
TEST_F(TelasDeDetalhes, DetailPagesFollowTheZoomBothWaysAndTheWindowKeepsItsSize) {
  core::ensureScaledBinding(core::globalUiZoomProvider());
  ui_kit::instalarTemaDoKit();  // the stylesheet follows the binding, as in the program
  auto zoom = [&](double z) {
    core::setGlobalUiZoom(z);
    // As the program's view does: the binding knows the window, so a new zoom is announced.
    auto* binding = core::ScaledAppBinding::instanceOrNull();
    binding->handleMetricsChanged(janela_->get_allocated_width(), janela_->get_allocated_height(), 1.0);
    binding->setScaleProvider(core::globalUiZoomProvider());
    ASSERT_TRUE(esperar([&] { return std::abs(core::currentUiScale() - z) < 1e-9; }, 3s));
    narvo::test::runMainLoopFor(600ms);
  };
  // The window of the reported fault: 1360 x 820.
  janela_->resize(1360, 820);
  ASSERT_TRUE(esperar([&] { return janela_->get_allocated_width() == 1360; }, 3s));
  narvo::test::runMainLoopFor(200ms);
  int largura = 0, altura = 0;
  janela_->get_size(largura, altura);
  for (const TipoDeItem tipo : {TipoDeItem::filme, TipoDeItem::serie}) {
    SCOPED_TRACE(tipo == TipoDeItem::filme ? "movie" : "series");
    MolduraDosDetalhes* tela = tipo == TipoDeItem::filme
                                   ? static_cast<MolduraDosDetalhes*>(abrir<MovieDetailsScreen>(tipo, "200001"))
                                   : static_cast<MolduraDosDetalhes*>(abrir<SeriesDetailsScreen>(tipo, "30001"));
    ASSERT_TRUE(tela);
    auto medir = [&] {
      auto textos = ui_kit::test::alturasDosTextos(*tela);
      textos["<voltar>"] = tela->botaoDeVoltar().get_allocated_height();
      return textos;
    };
    const auto antes = medir();
    zoom(1.5);
    const auto ampliado = medir();
    int w = 0, h = 0;
    janela_->get_size(w, h);
    EXPECT_EQ(w, largura) << "the window widened at 150 %";
    EXPECT_EQ(h, altura);
    zoom(1.0);
    const auto depois = medir();
    janela_->get_size(w, h);
    EXPECT_EQ(w, largura);
    EXPECT_EQ(h, altura);
    int comparados = 0;
    for (const auto& [texto, px] : antes) {
      auto a = ampliado.find(texto);
      if (a != ampliado.end() && px > 0) {
        ++comparados;
        const double razao = double(a->second) / px;
        EXPECT_GE(razao, 1.3) << "\"" << texto << "\" " << px << " -> " << a->second << " px at 150 %";
        EXPECT_LE(razao, 1.9) << "\"" << texto << "\"";  // small texts round up
      }
      auto d = depois.find(texto);
      if (d != depois.end()) EXPECT_NEAR(d->second, px, 1) << "\"" << texto << "\" back at 100 %";
    }
    EXPECT_GT(comparados, 5);
    if (tipo == TipoDeItem::serie) {
      auto* serie = static_cast<SeriesDetailsScreen*>(tela);
      EXPECT_EQ(SeriesAccess::rows(*serie).size(), 3u) << "the episodes are built again";
      EXPECT_EQ(SeriesAccess::selectedSeason(*serie), 1);
    }
    navegacao_->voltar();
    ASSERT_TRUE(esperar([&] { return navegacao_->semPaginas(); }, 3s));
  }
}

// The movie page builds itself twice (the catalogue row, then the server's info) and swaps its
// meta row on a watched change; the series page rebuilds its episodes per season. Once closed,
// nothing any of them built is left: not the page, not a card of the similar row, not the
// parts replaced while it was open.
TEST_F(TelasDeDetalhes, ClosedPagesFreeEveryWidgetTheyBuilt) {
  struct Caso {
    TipoDeItem tipo;
    const char* id;
    bool comSemelhantes;
  };
  for (const Caso& caso : {Caso{TipoDeItem::filme, "200001", true}, Caso{TipoDeItem::filme, "200002", false},
                           Caso{TipoDeItem::serie, "30001", false}}) {
    SCOPED_TRACE(caso.id);
    WidgetsCriados criados;
    Gtk::Widget* tela = nullptr;
    if (caso.tipo == TipoDeItem::filme) {
      auto* filme = abrir<MovieDetailsScreen>(caso.tipo, caso.id);
      ASSERT_TRUE(filme);
      EXPECT_EQ(MovieAccess::similarCount(*filme) > 0, caso.comSemelhantes);
      wait(ContentActions::toggleWatched(filme, MovieAccess::item(*filme)), 5s);
      tela = filme;
    } else {
      auto* serie = abrir<SeriesDetailsScreen>(caso.tipo, caso.id);
      ASSERT_TRUE(serie);
      SeriesAccess::selectSeason(*serie, 2);
      tela = serie;
    }
    narvo::test::runMainLoopFor(100ms);
    auto raiz = finalizacaoDe(G_OBJECT(tela->gobj()));
    std::shared_ptr<bool> cartao;
    if (caso.comSemelhantes) {
      auto* fileira = ui_kit::test::widgetNamed(tela, std::string("fileira:semelhantes:filme:") + caso.id);
      auto* c = fileira ? ui_kit::test::achar<PosterCard>(fileira) : nullptr;
      ASSERT_TRUE(c) << "a card of the similar row";
      cartao = finalizacaoDe(G_OBJECT(c->gobj()));
    }

    navegacao_->voltar();
    EXPECT_TRUE(esperar([&] { return navegacao_->semPaginas() && *raiz; }, 5s)) << "the page is finalized";
    if (cartao) EXPECT_TRUE(esperar([&] { return *cartao; }, 5s)) << "the similar row's card is finalized";
    EXPECT_TRUE(esperar([&] { return criados.vivos().empty(); }, 5s)) << "still alive:" << listar(criados.vivos());
  }
}

// The stored special names show as their captions in the interface language: on the header's
// meta row and on the cards of the similar row (no year, no rating: the card shows the category).
TEST_F(TelasDeDetalhes, SpecialCategoryNamesShowTheirCaptionsOnTheHeaderAndTheCards) {
  using nlohmann::json;
  auto capa = [&](int i) { return catalogo_->imagens.url("/capa" + std::to_string(i) + ".png"); };
  json f = json::array({{{"stream_id", 200101}, {"name", "Primeiro"}, {"stream_icon", capa(1)}},
                        {{"stream_id", 200102}, {"name", "Segundo"}, {"stream_icon", capa(2)}}});
  json s = json::array({{{"series_id", 30101}, {"name", "Lista"}, {"cover", capa(3)}, {"category_name", "Top 10 Hoje"}}});
  wait(indice_->rebuildFrom(std::string("a"), catalogue::decodeCatalogPayload(f.dump(), "filmes").rows,
                            catalogue::decodeCatalogPayload(s.dump(), "series").rows, catalogue::emptyCatalogueRows(),
                            {}, {}, {}),
       5s);
  const auto en = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  auto textosDoMeta = [](Gtk::Widget* tela) {
    std::vector<ui_kit::ItemDeMetadado*> itens;
    ui_kit::test::allOf(tela, itens);
    std::vector<std::string> out;
    for (auto* i : itens)
      if (auto* r = ui_kit::test::achar<Gtk::Label>(i)) out.push_back(r->get_text());
    return out;
  };
  auto contem = [](const std::vector<std::string>& v, const std::string& t) { return std::find(v.begin(), v.end(), t) != v.end(); };

  auto* filme = abrir<MovieDetailsScreen>(TipoDeItem::filme, "200101");
  ASSERT_TRUE(filme);
  auto meta = textosDoMeta(filme);
  EXPECT_TRUE(contem(meta, en->uncategorizedCaption())) << testing::PrintToString(meta);
  EXPECT_FALSE(contem(meta, "Sem Categoria"));
  auto* fileira = ui_kit::test::widgetNamed(filme, "fileira:semelhantes:filme:200101");
  auto* cartao = fileira ? ui_kit::test::achar<PosterCard>(fileira) : nullptr;
  ASSERT_TRUE(cartao) << "the other uncategorized movie";
  EXPECT_EQ(test::PosterCardTestAccess::meta(*cartao).get_text(), en->uncategorizedCaption());
  navegacao_->voltar();
  ASSERT_TRUE(esperar([&] { return navegacao_->semPaginas(); }, 3s));

  auto* serie = abrir<SeriesDetailsScreen>(TipoDeItem::serie, "30101");
  ASSERT_TRUE(serie);
  meta = textosDoMeta(serie);
  EXPECT_TRUE(contem(meta, en->topTenTodayCaption())) << testing::PrintToString(meta);
  EXPECT_FALSE(contem(meta, "Top 10 Hoje"));
}

// A page whose backdrop cannot be shown shows what a page without one does: the poster, blurred
// and dimmed across the width. An address that cannot be loaded counts as none at once; a
// backdrop the server does not have gives way once its load has failed.
TEST_F(TelasDeDetalhes, ABackdropThatCannotBeShownGivesWayToTheBlurredPoster) {
  using nlohmann::json;
  auto capa = [&](int i) { return catalogo_->imagens.url("/capa" + std::to_string(i) + ".png"); };
  json f = json::array({{{"stream_id", 200201}, {"name", "Fundo Relativo"}, {"stream_icon", capa(1)},
                         {"backdrop_path", json::array({"/t/p/w1280/relativo.jpg"})}},
                        {{"stream_id", 200202}, {"name", "Fundo Ausente"}, {"stream_icon", capa(2)},
                         {"backdrop_path", catalogo_->imagens.url("/nao-ha-este-fundo.jpg")}}});
  wait(indice_->rebuildFrom(std::string("a"), catalogue::decodeCatalogPayload(f.dump(), "filmes").rows,
                            catalogue::emptyCatalogueRows(), catalogue::emptyCatalogueRows(), {}, {}, {}),
       5s);
  for (const char* id : {"200201", "200202"}) {
    SCOPED_TRACE(id);
    auto* filme = abrir<MovieDetailsScreen>(TipoDeItem::filme, id);
    ASSERT_TRUE(filme);
    auto* fundo = ui_kit::test::achar<ui_kit::FundoDosDetalhes>(filme);
    ASSERT_TRUE(fundo);
    ASSERT_TRUE(esperar([&] { return ui_kit::test::FundoDosDetalhesTestAccess::blurred(*fundo) != nullptr; }, 5s))
        << "the backdrop's placeholder stays";
    EXPECT_EQ(fundo->escolha().url, capa(id[5] == '1' ? 1 : 2));
    EXPECT_EQ(ui_kit::test::achar<ui_kit::FundoDosDetalhes>(filme), fundo);
    if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR")) {
      narvo::test::runMainLoopFor(600ms);
      narvo::test::saveWidgetScreenshot(GTK_WIDGET(filme->get_toplevel()->gobj()),
                                        std::filesystem::path(dir) / (std::string("fundo_") + id + ".png"));
    }
    navegacao_->voltar();
    ASSERT_TRUE(esperar([&] { return navegacao_->semPaginas(); }, 3s));
  }
}

}  // namespace
}  // namespace narvo::browse
