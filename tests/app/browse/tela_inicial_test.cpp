// The start page in a real window over the fixture catalogue: the real XtreamProvider on the
// fake Xtream-style server for the carousel's details (movie details slow, series details
// failing), the real progress provider on the temporary preferences, posters from the loopback
// image host, the wheel through xdotool, and FakeClock for the carousel's timer.
#include <gtkmm/adjustment.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/estado_do_carrossel.hpp"
#include "app/browse/ui/content_row.hpp"
#include "app/browse/ui/featured_carousel.hpp"
#include "app/browse/ui/home_screen.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/app/browse/content_row_test_access.hpp"
#include "tests/app/browse/home_screen_test_access.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"

// The carousel's slides, details requests and controls as the window tests reach them: test
// support, outside the product class.
namespace narvo::browse::test {

struct FeaturedCarouselTestAccess {
  using Carousel = FeaturedCarousel;
  static const std::vector<FeaturedSlide>& slides(const Carousel& c) { return c.slides_; }
  static const EstadoDoCarrossel& state(const Carousel& c) { return c.estado_; }
  // Details requests made so far, and open now (never more than one).
  static int requestsMade(const Carousel& c) { return c.pedidos_; }
  // A test has to sample this while requests run, because the count alone keeps no record of an
  // earlier peak.
  static int requestsOpen(const Carousel& c) { return c.abertos_; }
  static FeaturedSlideBackdrop* currentBackdrop(Carousel& c) { return c.fundo_; }
  static const std::string& backdropKey(const Carousel& c) { return c.chaveDoFundo_; }
  static const std::string& textKey(const Carousel& c) { return c.chaveDoTexto_; }
  static const std::optional<std::string>& preloaded(const Carousel& c) { return c.preCarregado_; }
  static Gtk::Widget* navigation(Carousel& c) { return c.navegacao_; }
  static Gtk::Widget* playButton(Carousel& c) { return c.reproduzir_; }
  static Gtk::Widget* moreInfoButton(Carousel& c) { return c.maisInfo_; }
  // The vector is a copy but its pointers still lead to the carousel's own widgets, so fetch it
  // again after anything that may rebuild the dots.
  static std::vector<Gtk::Widget*> dots(const Carousel& c) { return c.pontos_; }
  static ui_kit::BotaoDeIconeDesktop* previousButton(Carousel& c) { return c.botaoAnterior_; }
  static ui_kit::BotaoDeIconeDesktop* nextButton(Carousel& c) { return c.botaoProximo_; }
};

// Whether the carousel state is hovered and its timer runs, as the tests read them: test support, outside the product class.
struct EstadoDoCarrosselTestAccess {
  static bool hovered(const EstadoDoCarrossel& e) { return e.pairado_; }
  static bool running(const EstadoDoCarrossel& e) { return e.timer_.isActive(); }
};

}  // namespace narvo::browse::test

namespace narvo::browse {
namespace {

using namespace std::chrono_literals;
using Access = test::HomeScreenTestAccess;
using RowAccess = test::ContentRowTestAccess;
using CarouselAccess = test::FeaturedCarouselTestAccess;
using catalogue::ContentItem;
using catalogue::TipoDeItem;

// Each test gets a fresh example catalogue, index, navigation state and clock. A test calls
// construir to fill the index and abrir to show the page, in either order: opening first shows the
// loading state, building first shows the content at once.
class TelaInicial : public ui_kit::test::KitGuiTest {
 protected:
  // The example catalogue comes first because the desktop preferences and the settings are both
  // built on its preferences object.
  void SetUp() override {
    KitGuiTest::SetUp();
    ex_ = std::make_unique<test::CatalogoDeExemplo>();
    preferencias_ = std::make_shared<shell::PreferenciasDesktop>(*ex_->prefs);
    ajustes_ = std::make_shared<core::SettingsProvider>(*ex_->prefs);
  }
  // The window goes before ex_, because the page inside it uses the provider and progress that ex_
  // supplies. tela_ only points at a widget owned by its container, so it is cleared and not
  // deleted.
  void TearDown() override {
    tela_ = nullptr;
    nav_.reset();
    janela_.reset();
    ex_.reset();
    KitGuiTest::TearDown();
  }
  // Many category rows, so the page is far taller than its view. The best-rated one is a movie
  // the server has details for.
  catalogue::RowsPtr muitosFilmes() {
    // Film 0 borrows the id of the first movie the fake server lists, so a details request for it
    // finds an answer.
    auto doServidor = catalogue::decodeCatalogPayload(ex_->servidor.actionBody("get_vod_streams"), "filmes").rows;
    const std::string idDoServidor = std::to_string(*(*doServidor)[0].get("stream_id").asInt());
    std::string json = "[";
    // Film 0 gets the top rating of 9.9 and the others 5 to 8, so it leads by rating. Film 3, for
    // example, has id 5003, poster /capa3.png, rating 8 and category 3. With 240 films over 12
    // categories there are 20 in each, and the added time grows with i, so the last films are the
    // newest.
    for (int i = 0; i < 240; ++i) {
      if (i) json += ",";
      json += R"({"stream_id":)" + (i == 0 ? idDoServidor : std::to_string(5000 + i)) + R"(,"name":"Filme )" +
              std::to_string(i) + R"(","stream_icon":")" + ex_->imagens.url("/capa" + std::to_string(i % 6) + ".png") +
              R"(","rating":")" + (i == 0 ? std::string("9.9") : std::to_string(5 + i % 4)) + R"(","added":")" + std::to_string(1700000000 + i) +
              R"(","category_name":"Categoria )" + std::to_string(i % 12) + R"("})";
    }
    return catalogue::decodeCatalogPayload(json + "]", "filmes").rows;
  }
  // Returns a new struct on each call, but its pointers lead to the fixture's shared objects. A
  // test can therefore change one source, such as the provider, before opening a second page on
  // the same data.
  FontesDoInicio fontes() {
    FontesDoInicio f;
    f.indice = indice_;
    f.provedor = ex_->catalogo;
    f.preferencias = preferencias_;
    f.ajustes = ajustes_;
    f.progresso = ex_->progresso;
    f.navegacao = navegacao_;
    f.acoes = acoes_;
    f.clock = &relogio_;
    // No trending service here: the carousel falls back to the top-rated titles.
    FonteDeTendencias nenhuma;
    // An active account of nullopt leaves the trending source with nobody to ask for.
    nenhuma.contaAtiva = [] { return std::optional<std::string>(); };
    f.tendencias = nenhuma;
    return f;
  }
  HomeScreen& abrir(FontesDoInicio f) {
    // The managed widget belongs to the container it is added to, so tela_ and the returned
    // reference last only as long as the window keeps the page.
    tela_ = Gtk::manage(new HomeScreen(std::move(f)));
    tela_->set_size_request(920, 620);
    adicionar(*tela_);
    // Runs the main loop so the page is laid out and its first idle work is done before a test
    // reads sizes or rows.
    narvo::test::runMainLoopFor(200ms);
    return *tela_;
  }
  // Rebuilds the index for account "a" and waits for the result, then lets an open page react.
  // Null lists are accepted and stand for a catalogue with nothing in it.
  void construir(catalogue::RowsPtr filmes, catalogue::RowsPtr series, catalogue::RowsPtr canais) {
    wait(indice_->rebuildFrom(std::string("a"), filmes, series, canais, {}, {}, {}));
    narvo::test::runMainLoopFor(150ms);
  }

  std::unique_ptr<test::CatalogoDeExemplo> ex_;
  std::shared_ptr<catalogue::CatalogIndex> indice_ = std::make_shared<catalogue::CatalogIndex>(nullptr);
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  std::shared_ptr<core::SettingsProvider> ajustes_;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
  std::shared_ptr<shell::AcoesDesktop> acoes_ = std::make_shared<shell::AcoesDesktop>();
  // Time on this clock moves only when a test calls advance, so the carousel cannot change slide
  // during the real waits.
  core::FakeClock relogio_;
  HomeScreen* tela_ = nullptr;
};

TEST_F(TelaInicial, SpinnerFirstThenTheEmptyPagesWithAndWithoutAccounts) {
  int recargas = 0;
  // The counter is captured by reference, so it is declared in the test body, where it outlives
  // the click that runs this action.
  acoes_->definirRecarregarConteudo([&recargas]() -> core::Task<void> {
    ++recargas;
    co_return;
  });
  auto& tela = abrir(fontes());
  // The index has not been built yet, which is what separates loading from empty; the rebuild with
  // null lists below moves the page on.
  EXPECT_EQ(Access::showing(tela), "carregando");

  construir(nullptr, nullptr, nullptr);
  ASSERT_EQ(Access::showing(tela), "vazio");
  ASSERT_NE(Access::emptyState(tela), nullptr);
  EXPECT_NE(Access::emptyState(tela)->message().find("a"), std::string::npos) << "names the active account";
  clicarNoMeio(*Access::emptyState(tela)->button());
  EXPECT_EQ(recargas, 1) << "the reload goes through the shell's content sync";

  // Without any source: the add-list button and no message.
  auto f = fontes();
  // The index is the one already rebuilt with no content, so the null provider alone makes this
  // page differ from the first.
  f.provedor = nullptr;
  f.indice = indice_;
  auto* sem = Gtk::manage(new HomeScreen(std::move(f)));
  adicionar(*sem);
  ASSERT_EQ(Access::showing(*sem), "vazio");
  EXPECT_TRUE(Access::emptyState(*sem)->message().empty());
  // The cast both proves the kind of button shown and gives access to its options for the icon
  // check.
  auto* botao = dynamic_cast<ui_kit::BotaoDesktop*>(Access::emptyState(*sem)->button());
  ASSERT_NE(botao, nullptr);
  EXPECT_EQ(botao->opcoesDoBotao().icon, "add");
}

TEST_F(TelaInicial, RowsInOrderBuiltNearTheViewAndTheCarouselAsksOneSlideAtATime) {
  // Both faults are set before the page opens, since the details pass may start as soon as the
  // carousel exists. The slow movie reply keeps a request open long enough for an overlapping one
  // to be noticed, and the failing series reply covers the error path.
  ex_->servidor.setFault("get_vod_info", narvo::test::parseFakeFault("slow-head:250"));
  ex_->servidor.setFault("get_series_info", narvo::test::parseFakeFault("status:500"));
  construir(muitosFilmes(), ex_->series, ex_->canais);
  auto& tela = abrir(fontes());
  ASSERT_EQ(Access::showing(tela), "conteudo");
  const auto chaves = Access::keys(tela);
  // Stops here if the list is too short, which keeps the fixed indexes below in range.
  ASSERT_GE(chaves.size(), 6u);
  EXPECT_EQ(chaves[0], "carrossel");
  EXPECT_EQ(chaves[1], "recentes:filmes");
  EXPECT_EQ(chaves[2], "recentes:series");
  EXPECT_EQ(chaves[3], "melhores-notas:filmes");
  // The films alone span 12 categories, yet ten category rows are expected for films and series
  // together, so the page must limit how many it makes.
  EXPECT_EQ(std::count_if(chaves.begin(), chaves.end(), [](auto& c) { return c.starts_with("categoria:"); }), 8 + 2);

  // Only the rows near the view are built.
  EXPECT_TRUE(Access::built(tela, "carrossel"));
  EXPECT_TRUE(Access::built(tela, "recentes:filmes"));
  EXPECT_FALSE(Access::built(tela, chaves.back()));
  auto ajuste = tela.list().get_vadjustment();
  // An adjustment's largest reachable value is its upper bound less one page, so this scrolls to
  // the very bottom and brings the last row near the view.
  ajuste->set_value(ajuste->get_upper() - ajuste->get_page_size());
  narvo::test::runMainLoopFor(150ms);
  EXPECT_TRUE(Access::built(tela, chaves.back()));
  ajuste->set_value(0);
  narvo::test::runMainLoopFor(100ms);

  // The details pass: one request open at a time, in slide order; failures leave the slide as is.
  auto* carrossel = tela.carousel();
  ASSERT_NE(carrossel, nullptr);
  const std::size_t n = CarouselAccess::slides(*carrossel).size();
  ASSERT_GE(n, 2u);
  int maisAbertos = 0;
  ASSERT_TRUE(esperar(
      [&] {
        // The peak is recorded on each poll, before the finish check, so two requests open
        // together at a sampled moment would raise it to 2. A failed slide must be marked loaded
        // as well, or this wait would run out.
        maisAbertos = std::max(maisAbertos, CarouselAccess::requestsOpen(*carrossel));
        const auto& slides = CarouselAccess::slides(*carrossel);
        return std::all_of(slides.begin(), slides.end(), [](auto& s) { return s.loaded; });
      },
      15s));
  EXPECT_EQ(maisAbertos, 1);
  // One request for each slide means that a failure is not retried and a loaded slide is not asked
  // for again.
  EXPECT_EQ(CarouselAccess::requestsMade(*carrossel), int(n));
  for (const auto& s : CarouselAccess::slides(*carrossel))
    if (s.item.kind() == TipoDeItem::serie) EXPECT_FALSE(s.plot) << "failed details leave the catalogue's data";
  // Film 0 has the best rating and an id the server knows, so it comes first and its details
  // arrive despite the delay.
  EXPECT_TRUE(CarouselAccess::slides(*carrossel)[0].plot) << "the movie's details fill the first slide";

  // Dots and arrows; the timer on the fake clock.
  ASSERT_EQ(CarouselAccess::dots(*carrossel).size(), n);
  // The dot moves from slide 0 to 1 and the arrow back to 0, which gives the timer check below a
  // known start.
  clicarNoMeio(*CarouselAccess::dots(*carrossel)[1]);
  EXPECT_EQ(CarouselAccess::state(*carrossel).atual(), 1u);
  clicarNoMeio(*CarouselAccess::previousButton(*carrossel));
  EXPECT_EQ(CarouselAccess::state(*carrossel).atual(), 0u);
  // The click on the arrow left the pointer inside the carousel, where hovering would hold the
  // timer back.
  apontar(*Access::row(tela, "recentes:filmes"), 100, 100);  // pointer off the carousel
  relogio_.advance(9s);
  EXPECT_EQ(CarouselAccess::state(*carrossel).atual(), 1u);
  apontar(*carrossel, 300, 100);
  EXPECT_TRUE(test::EstadoDoCarrosselTestAccess::hovered(CarouselAccess::state(*carrossel)));
  // More than three times the 9 seconds that moved the slide a moment ago, so a timer that ignored
  // the hover would show.
  relogio_.advance(30s);
  EXPECT_EQ(CarouselAccess::state(*carrossel).atual(), 1u) << "hovered: it never moves by itself";
}

TEST_F(TelaInicial, AVerticalWheelOverARowScrollsThePage) {
  construir(muitosFilmes(), ex_->series, ex_->canais);
  auto& tela = abrir(fontes());
  auto* fileira = Access::row(tela, "recentes:filmes");
  ASSERT_NE(fileira, nullptr);
  auto pagina = tela.list().get_vadjustment();
  const double antes = pagina->get_value();
  apontar(fileira->strip(), 200, 60);
  // X11 reports a wheel step down as button 5, so this sends two steps to whatever lies under the
  // pointer, and a non-zero status means xdotool could not run or failed.
  ASSERT_EQ(std::system("xdotool click --repeat 2 --delay 60 5"), 0);
  narvo::test::runMainLoopFor(600ms);
  EXPECT_GT(pagina->get_value(), antes + 50) << "the page scrolled";
  EXPECT_EQ(fileira->strip().offset(), 0) << "the row stayed";

  // Shift+wheel moves the row, not the page.
  const double pagina1 = pagina->get_value();
  // The page has scrolled since the last aim, so the pointer is placed again from the strip's
  // present position. The new baseline above is taken for the same reason.
  apontar(fileira->strip(), 200, 60);
  // Shift is released in the same command so that it does not stay pressed for later input.
  ASSERT_EQ(std::system("xdotool keydown shift click --repeat 2 --delay 60 5 keyup shift"), 0);
  narvo::test::runMainLoopFor(600ms);
  EXPECT_NEAR(pagina->get_value(), pagina1, 1);
  EXPECT_GT(fileira->strip().offset(), 50);
}

TEST_F(TelaInicial, CompactGridHiddenCarouselAndProgressRebuildInPlace) {
  construir(muitosFilmes(), ex_->series, ex_->canais);
  auto& tela = abrir(fontes());
  auto* fileira = Access::row(tela, "recentes:filmes");
  ASSERT_NE(fileira, nullptr);
  // Read before the preference changes, because the same row object is updated in place and the
  // old width is then gone.
  const double largura = RowAccess::options(*fileira).itemWidth;

  wait(preferencias_->definirGradeCompacta(true));
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(Access::row(tela, "recentes:filmes"), fileira) << "the built row is updated, not rebuilt";
  EXPECT_LT(RowAccess::options(*fileira).itemWidth, largura);

  ASSERT_NE(tela.carousel(), nullptr);
  // The token is taken while the carousel exists and turns false once the widget is destroyed. The
  // widget pointer itself could not be tested after that.
  const core::LifetimeToken carrossel = ui_kit::widgetLifetime(*tela.carousel());
  ajustes_->setHideFeaturedCarousel(true);
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(Access::keys(tela).front(), "recentes:filmes");
  EXPECT_FALSE(carrossel) << "the hidden carousel is freed, its timer and details pass with it";

  // A movie watched part way and two channels: continue watching first, then the recent channels.
  library::ProgressUpdate filme;
  // This is film 3 of the generated list, stopped at 1800 of 6000 seconds, or 30 percent: far
  // enough to count as started and well short of the end.
  filme.contentId = "5003";
  filme.contentType = library::ContentType::movie;
  filme.positionSeconds = 30 * 60;
  filme.durationSeconds = 100 * 60;
  wait(ex_->progresso->updateProgress(filme));
  // Channels are recorded with only an id and a type, with no position or duration. Waiting for
  // each update in turn makes the catalogue's channel the later of the two.
  for (const std::string& canal : {std::string("999"), std::string(ex_->canal(0).id())}) {
    library::ProgressUpdate c;
    c.contentId = canal;
    c.contentType = library::ContentType::channel;
    wait(ex_->progresso->updateProgress(c));
  }
  // Polls because the page rebuilds some time after the progress updates have finished, and the
  // keys are read again only once the new first row is there.
  ASSERT_TRUE(esperar([&] { return Access::keys(tela).front() == "continuar-assistindo"; }, 5s));
  const auto chaves = Access::keys(tela);
  EXPECT_NE(std::find(chaves.begin(), chaves.end(), "canais-recentes"), chaves.end());
}

TEST_F(TelaInicial, AHiddenPageWaitsUntilShownToRebuild) {
  construir(muitosFilmes(), ex_->series, ex_->canais);
  auto& tela = abrir(fontes());
  ASSERT_EQ(Access::showing(tela), "conteudo");
  // Keeps a copy of the keys and the rebuild count from the visible page, the baselines for both
  // the hidden and the shown checks.
  const auto antes = Access::keys(tela);
  const int reconstrucoes = Access::rebuildCount(tela);

  // Another page shown, as the shell hides the ones not in view; then the lists change.
  tela.hide();
  narvo::test::runMainLoopFor(50ms);
  // The example's own films replace the generated ones, so a rebuild would have to produce
  // different row keys and could not pass unnoticed.
  construir(ex_->filmes, ex_->series, ex_->canais);
  // Gives a wrongly scheduled rebuild time to run, since checking at once would pass even if one
  // were still queued.
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(Access::rebuildCount(tela), reconstrucoes) << "a hidden page rebuilt on the main loop";
  EXPECT_EQ(Access::keys(tela), antes);

  tela.show();
  // Showing the page is the only change here, so a higher count proves that the update put off
  // while hidden was remembered.
  ASSERT_TRUE(esperar([&] { return Access::rebuildCount(tela) > reconstrucoes; }, 2s)) << "shown again, not rebuilt";
  EXPECT_NE(Access::keys(tela), antes) << "the rows follow the new lists";
  // New keys alone do not prove that widgets exist, so this also waits for the first row to be
  // built.
  EXPECT_TRUE(esperar([&] { return Access::built(tela, Access::keys(tela).front()); }, 2s));
}

}  // namespace
}  // namespace narvo::browse
