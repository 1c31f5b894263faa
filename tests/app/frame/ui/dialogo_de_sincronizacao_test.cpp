// The content-sync dialog in a real window under openbox: over the real refresh against the fake
// Xtream-style server (success with the close delay on the fake clock, a failing movie list, no
// account), one dialog at a time, and over a scripted state for the error, retry and progress
// figures; rows and bar repaint only when their state changes.
#include "app/frame/ui/dialogo_de_sincronizacao.hpp"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>

#include "app/catalogue_data/atualizacao_de_conteudo.hpp"
#include "app/catalogue_data/estado_da_atualizacao_de_conteudo.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "tests/app/catalogue_data/local_catalogue_support.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/app/frame/ui/dialogo_de_atualizacao_desktop_test_access.hpp"

using SyncDialogAccess = narvo::frame::test::DialogoDeAtualizacaoDesktopTestAccess;
using CatalogueRowAccess = narvo::frame::test::LinhaDoCatalogoTestAccess;

using namespace narvo;
using namespace std::chrono_literals;
using catalogue_data::EstadoDoCatalogo;
using catalogue_data::ResultadoDaAtualizacao;
using catalogue_data::TipoDeCatalogo;
using narvo::test::FakeFault;
using narvo::test::FakeXtreamServer;
using narvo::test::runMainLoopFor;
using narvo::test::runMainLoopUntil;
using narvo::ui_kit::test::achar;
using Estado = catalogue_data::EstadoDaAtualizacaoDeConteudo;

namespace {

// The base fixture supplies the fake clock, database, cache and provider; this one adds a focused
// window with a root navigator. Three tests run the real refresh through fazerAtualizacao and
// opcoes, while the last builds the dialog by hand over a state it sets itself.
class DialogoDeSincronizacaoTest : public catalogue_data::test::LocalCatalogueTest {
 protected:
  void SetUp() override {
    LocalCatalogueTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    core::ensureScaledBinding(core::globalUiZoomProvider());
    shell::instalarTemaBase();
    // The row counts are compared as grouped text such as 3,000, which needs this formatter
    // together with the English locale set below.
    ui_kit::definirFormatadorDeNumero(shell::formatarNumero);
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    janela_ = std::make_unique<Gtk::Window>();
    janela_->set_default_size(980, 620);
    janela_->move(0, 0);
    nav_ = std::make_unique<ui_kit::DesktopNavigator>(true);
    nav_->push("/", std::make_unique<Gtk::Box>(), ui_kit::PageTransition::none);
    janela_->add(*nav_);
    janela_->show_all();
    janela_->present();
    // Keys from xdotool go to the focused window, so no test may start before this one has the
    // focus.
    ASSERT_TRUE(runMainLoopUntil([&] { return janela_->has_toplevel_focus(); }, 5s));
  }
  void TearDown() override {
    // The root scope is shared by the whole process, so a provider left there would still be found
    // by the next test.
    ui_kit::ProviderScope::root().remove<catalogue::XtreamProvider>();
    // The navigator and its dialogs go before the window and before the base fixture is torn down,
    // since a dialog holds the address of the fake clock.
    nav_.reset();
    janela_.reset();
    runMainLoopFor(50ms);
    l10n::setCurrentLocalizations(nullptr);
    LocalCatalogueTest::TearDown();
  }
  // The tests call this after start or startOnServer and before opcoes, which reads the pointer
  // set here.
  void fazerAtualizacao() {
    makeLocalParts();
    catalogue_data::AtualizacaoDeConteudoOptions o;
    o.database = database.get();
    o.preloader = preloader.get();
    o.persistentCache = &cache;
    // The preferences are already open, so the task is handed over complete and the refresh does
    // not wait for them.
    o.openPreferences = [this] { return core::Task<core::AppPreferences*>::fromValue(prefs_.get()); };
    o.resetTrending = [](bool, bool) {};
    atualizacao_ = std::make_unique<catalogue_data::AtualizacaoDeConteudo>(std::move(o));
    ui_kit::ProviderScope::root().install(provider);
  }
  // Passing the fake clock puts the closing delay under the test's control. Both pointers are
  // borrowed, so the fixture has to outlive the dialog.
  frame::SyncDialogOptions opcoes() {
    frame::SyncDialogOptions o;
    o.clock = &clock;
    o.refresh = atualizacao_.get();
    return o;
  }
  // Searches the navigator afresh on each call and gives null while no dialog is there, so wait
  // for it before dereferencing.
  frame::DialogoDeAtualizacaoDesktop* dialogo() { return achar<frame::DialogoDeAtualizacaoDesktop>(nav_.get()); }
  void tecla(const std::string& nome) {
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    runMainLoopFor(150ms);
  }
  // xdotool wants screen coordinates, so the window's origin is added: with the origin at 0,20 the
  // click goes to 8,320. Eight pixels from the left edge lies beside the dialog, on the barrier.
  void clicarNaBarreira() {
    int ox = 0, oy = 0;
    janela_->get_window()->get_origin(ox, oy);
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(ox + 8) + " " + std::to_string(oy + 300) + " click 1").c_str()), 0);
    runMainLoopFor(150ms);
  }
  // The 250 ms are real time and leave the fake clock alone, so a picture taken after a success
  // does not use up the closing delay.
  void foto(const char* nome) {
    runMainLoopFor(250ms);
    if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
      narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(dir) / nome);
  }

  // Declared above nav_, so it is destroyed after it and a dialog still open never outlasts the
  // refresh it points to.
  std::unique_ptr<catalogue_data::AtualizacaoDeConteudo> atualizacao_;
  std::unique_ptr<Gtk::Window> janela_;
  std::unique_ptr<ui_kit::DesktopNavigator> nav_;
};

// Runs a whole successful refresh of 3,000 movies and 30 series, with the movie list slowed down
// so that the test can look at the dialog halfway.
TEST_F(DialogoDeSincronizacaoTest, ASuccessShowsTheCheckAndClosesAfterTheDelayAndOnlyOneOpens) {
  FakeXtreamServer server(catalogue::test::serverOptions(3000, 30));
  // Slow enough to see the running look, and to press the keys while it runs.
  server.setFault("get_vod_streams", FakeFault{.chunkSize = 16 * 1024, .chunkDelay = 120ms});
  startOnServer(server);
  fazerAtualizacao();
  auto en = l10n::lookupAppLocalizations(l10n::AppLocale("en"));

  // Both requests are made before the loop is waited on, so the second has to be turned away by
  // the open flag alone, without relying on a dialog already being visible.
  auto primeiro = watch(frame::mostrarDialogoDeSincronizacao(nav_.get(), opcoes()));
  auto segundo = watch(frame::mostrarDialogoDeSincronizacao(nav_.get(), opcoes()));
  EXPECT_TRUE(runMainLoopUntil([&] { return segundo->done; }, 1s)) << "a second request while one is open returns at once";
  EXPECT_TRUE(frame::dialogoDeSincronizacaoAberto());
  ASSERT_TRUE(runMainLoopUntil([&] { return dialogo() != nullptr; }));
  EXPECT_EQ(nav_->modalCount(), 1u);
  auto& d = *dialogo();
  // Series ready with movies still arriving is a steady point to check: one row has its count, the
  // other its spinner, and the subtitle names the movies.
  ASSERT_TRUE(runMainLoopUntil([&] { return d.linha(TipoDeCatalogo::series).estado() == EstadoDoCatalogo::pronto; }, 20s));
  EXPECT_EQ(d.linha(TipoDeCatalogo::filmes).marca(), "spinner");
  EXPECT_EQ(d.titulo(), en->contentRefreshInProgress());
  EXPECT_EQ(d.subtitulo(), en->loadingMovies());
  EXPECT_EQ(d.icone(), "sync");
  EXPECT_TRUE(SyncDialogAccess::showsHint(d));
  EXPECT_EQ(SyncDialogAccess::primaryButton(d), nullptr);
  EXPECT_EQ(CatalogueRowAccess::countText(d.linha(TipoDeCatalogo::series)), "30");
  foto("sync_running.png");
  tecla("Escape");
  clicarNaBarreira();
  // The return value says the request was taken, so it is not passed on; the dialog itself stays.
  EXPECT_TRUE(nav_->back());
  runMainLoopFor(100ms);
  EXPECT_EQ(nav_->modalCount(), 1u) << "nothing closes it while the refresh runs";

  ASSERT_TRUE(runMainLoopUntil([&] { return d.resultado().has_value(); }, 60s));
  EXPECT_EQ(*d.resultado(), ResultadoDaAtualizacao::sucesso);
  EXPECT_EQ(d.titulo(), en->contentRefreshSucceeded());
  EXPECT_EQ(d.subtitulo(), "");
  EXPECT_EQ(d.icone(), "check_circle_outline");
  EXPECT_EQ(d.corDoIcone(), ui_kit::paleta::verdeDeSucesso);
  EXPECT_EQ(CatalogueRowAccess::countText(d.linha(TipoDeCatalogo::filmes)), "3,000") << "the locale's grouping";
  EXPECT_DOUBLE_EQ(SyncDialogAccess::shownProgress(d), 1.0);
  foto("sync_success.png");
  // Together with the 1 ms below this makes 900 ms, the exact closing delay. The loop runs in
  // between so that a dialog closing too early would be noticed.
  clock.advance(899ms);
  runMainLoopFor(100ms);
  EXPECT_EQ(nav_->modalCount(), 1u);
  clock.advance(1ms);
  ASSERT_TRUE(runMainLoopUntil([&] { return primeiro->done; }, 5s));
  EXPECT_FALSE(frame::dialogoDeSincronizacaoAberto());
  // Waited for separately, because the modal may leave the navigator a little after the task has
  // ended.
  ASSERT_TRUE(runMainLoopUntil([&] { return nav_->modalCount() == 0; }));
}

// Only the movie list fails, with status 500, so the other lists still load and the result is
// partial instead of failed.
TEST_F(DialogoDeSincronizacaoTest, AFailingMovieListEndsPartialWithOneButtonAndEscapeCloses) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  server.setFault("get_vod_streams", FakeFault{.status = 500});
  startOnServer(server);
  fazerAtualizacao();
  auto en = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  auto fim = watch(frame::mostrarDialogoDeSincronizacao(nav_.get(), opcoes()));
  // The provider's retry of the failing list waits on the fake clock.
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        // Each poll moves the fake clock by 250 ms. Without this the retry's wait would never end
        // and the test would run into the 60-second limit.
        clock.advance(250ms);
        return dialogo() && dialogo()->resultado().has_value();
      },
      60s));
  auto& d = *dialogo();
  EXPECT_EQ(*d.resultado(), ResultadoDaAtualizacao::parcial);
  EXPECT_EQ(d.titulo(), en->contentUpdatePartialTitle());
  EXPECT_EQ(d.subtitulo(), en->contentUpdatePartialNotice());
  EXPECT_EQ(d.icone(), "error_outline");
  EXPECT_EQ(d.linha(TipoDeCatalogo::filmes).estado(), EstadoDoCatalogo::falhou);
  EXPECT_EQ(CatalogueRowAccess::countText(d.linha(TipoDeCatalogo::filmes)), "") << "a failed list shows no count";
  EXPECT_EQ(CatalogueRowAccess::countText(d.linha(TipoDeCatalogo::canais)), "40");
  ASSERT_NE(SyncDialogAccess::primaryButton(d), nullptr);
  EXPECT_EQ(d.botaoSecundario(), nullptr);
  EXPECT_EQ(SyncDialogAccess::primaryButton(d)->opcoesDoBotao().label, en->gotItAction());
  EXPECT_FALSE(SyncDialogAccess::showsHint(d));
  // Focus is waited for, since it may arrive only after the buttons have been swapped in.
  EXPECT_TRUE(runMainLoopUntil([&] { return SyncDialogAccess::primaryButton(d)->has_focus(); }));
  foto("sync_partial.png");
  // Far beyond the 900 ms that close a success, which shows that no timed close is set for a
  // partial result.
  clock.advance(5s);
  runMainLoopFor(100ms);
  EXPECT_FALSE(fim->done) << "a partial result waits for the user";
  // The same key that was ignored during the run closes the dialog now that there is a result.
  tecla("Escape");
  ASSERT_TRUE(runMainLoopUntil([&] { return fim->done; }, 5s));
  EXPECT_FALSE(frame::dialogoDeSincronizacaoAberto());
}

// The clock is not advanced anywhere here, so the dialog has to end without waiting for the
// success delay.
TEST_F(DialogoDeSincronizacaoTest, WithoutAnActiveAccountItClosesAtOnce) {
  start({});
  fazerAtualizacao();
  auto fim = watch(frame::mostrarDialogoDeSincronizacao(nav_.get(), opcoes()));
  ASSERT_TRUE(runMainLoopUntil([&] { return fim->done; }, 10s));
  EXPECT_FALSE(frame::dialogoDeSincronizacaoAberto());
  ASSERT_TRUE(runMainLoopUntil([&] { return nav_->modalCount() == 0; }));
}

// No server is involved: the test sets the state and decides when each run ends, which allows
// exact progress figures and repaint counts.
TEST_F(DialogoDeSincronizacaoTest, AnErrorOffersCloseAndRetryAndTheBarFollowsTheState) {
  frame::EstadoDaSincronizacao estado;
  int execucoes = 0;
  // Holds the completer of the current run. Each call to recarga replaces it, so corrida always
  // means the latest run, and the old one has to be finished before a retry.
  std::optional<core::Completer<ResultadoDaAtualizacao>> corrida;
  frame::RecargaDoConteudo recarga = [&]() -> core::Task<ResultadoDaAtualizacao> {
    ++execucoes;
    corrida.emplace();
    return corrida->task();
  };
  frame::SyncDialogOptions o;
  o.clock = &clock;
  auto construtor = [&](ui_kit::DialogContextPtr c) -> Gtk::Widget* {
    return new frame::DialogoDeAtualizacaoDesktop(std::move(c), estado, recarga, o);
  };
  ui_kit::ShowDialogOptions mostrar;
  // The test opens the dialog through the general function, so it has to switch off closing by the
  // barrier itself.
  mostrar.barrierDismissible = false;
  auto fim = watch(ui_kit::mostrarDialogoEm(nav_.get(), construtor, mostrar));
  ASSERT_TRUE(runMainLoopUntil([&] { return dialogo() != nullptr; }));
  auto& d = *dialogo();
  auto en = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  EXPECT_EQ(execucoes, 1) << "the refresh starts with the dialog";
  EXPECT_EQ(d.subtitulo(), en->contentSyncPreparing());
  // The bar starts at 0.04 instead of empty, and stays there below while three lists are loading
  // but none is ready.
  EXPECT_DOUBLE_EQ(SyncDialogAccess::shownProgress(d), 0.04);

  const Estado baixando = Estado{}
                              .comCatalogo(TipoDeCatalogo::series, EstadoDoCatalogo::baixando, std::nullopt)
                              .comCatalogo(TipoDeCatalogo::filmes, EstadoDoCatalogo::baixando, std::nullopt)
                              .comCatalogo(TipoDeCatalogo::canais, EstadoDoCatalogo::baixando, std::nullopt);
  estado.setValue(baixando);
  EXPECT_DOUBLE_EQ(SyncDialogAccess::shownProgress(d), 0.04);
  // The counters only have meaning as differences, so their values are kept here and compared
  // after the next notifications.
  const int linhas = CatalogueRowAccess::repaints(d.linha(TipoDeCatalogo::canais));
  const int barra = SyncDialogAccess::barRepaints(d);
  estado.setValue(baixando);  // a notification that changes nothing repaints nothing
  EXPECT_EQ(CatalogueRowAccess::repaints(d.linha(TipoDeCatalogo::canais)), linhas);
  EXPECT_EQ(SyncDialogAccess::barRepaints(d), barra);
  // comCatalogo returns a changed copy, so baixando keeps its value and the channels entry is
  // carried over as it was. That is why the channels row must not repaint.
  const Estado duas = baixando.comCatalogo(TipoDeCatalogo::series, EstadoDoCatalogo::pronto, 250000)
                          .comCatalogo(TipoDeCatalogo::filmes, EstadoDoCatalogo::pronto, 12);
  estado.setValue(duas);
  EXPECT_DOUBLE_EQ(SyncDialogAccess::shownProgress(d), 0.56);
  EXPECT_EQ(d.subtitulo(), en->loadingChannels());
  EXPECT_EQ(CatalogueRowAccess::countText(d.linha(TipoDeCatalogo::series)), "250,000");
  EXPECT_EQ(CatalogueRowAccess::repaints(d.linha(TipoDeCatalogo::canais)), linhas) << "an unchanged row is left alone";
  // All three lists are ready and 300 of 1200 are saved, yet the bar stands at 0.875; the full 1.0
  // is seen in the success test once there is a result.
  estado.setValue(duas.comCatalogo(TipoDeCatalogo::canais, EstadoDoCatalogo::pronto, 3).copiar(true, 300, 1200));
  EXPECT_DOUBLE_EQ(SyncDialogAccess::shownProgress(d), 0.875);
  EXPECT_EQ(d.subtitulo(), en->contentSyncSaving());

  // An exception thrown by the refresh must not escape the dialog; it has to become the failed
  // result, with close and retry offered.
  corrida->fail(std::make_exception_ptr(std::runtime_error("disk gone")));
  ASSERT_TRUE(runMainLoopUntil([&] { return d.resultado().has_value(); }));
  EXPECT_EQ(*d.resultado(), ResultadoDaAtualizacao::falhou);
  EXPECT_EQ(d.titulo(), en->contentUpdateFailedTitle());
  EXPECT_EQ(d.subtitulo(), en->contentSyncFailedNotice());
  ASSERT_NE(d.botaoSecundario(), nullptr);
  EXPECT_EQ(d.botaoSecundario()->opcoesDoBotao().label, en->closeAction());
  EXPECT_EQ(SyncDialogAccess::primaryButton(d)->opcoesDoBotao().label, en->retryAction());
  EXPECT_TRUE(runMainLoopUntil([&] { return SyncDialogAccess::primaryButton(d)->has_focus(); }));
  EXPECT_TRUE(catalogue::test::LogCapture::instance().records().size() > 0);
  foto("sync_failed.png");

  // Return reaches the retry button because the focus was checked above. The loop turns inside
  // tecla are enough for the second run to start.
  tecla("Return");  // retry: the running look again, and a second run
  EXPECT_EQ(execucoes, 2);
  EXPECT_FALSE(d.resultado().has_value());
  EXPECT_EQ(d.titulo(), en->contentRefreshInProgress());
  EXPECT_EQ(SyncDialogAccess::primaryButton(d), nullptr);
  EXPECT_TRUE(SyncDialogAccess::showsHint(d));
  // This is the second run's completer, put in place when the retry called recarga.
  corrida->fail(std::make_exception_ptr(std::runtime_error("again")));
  ASSERT_TRUE(runMainLoopUntil([&] { return d.resultado().has_value(); }));
  ASSERT_TRUE(runMainLoopUntil([&] { return d.botaoSecundario() != nullptr; }));
  d.fechar();
  d.fechar();  // safe more than once
  // The dialog was given estado, recarga and lambdas that refer to locals of this test, so the
  // test must not return before the dialog has ended.
  ASSERT_TRUE(runMainLoopUntil([&] { return fim->done; }, 5s));
}

}  // namespace
