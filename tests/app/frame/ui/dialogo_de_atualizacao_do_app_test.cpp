// The app-update dialog over the real self-update service and a loopback update host, in a real
// window under openbox with real key presses and clicks: each phase's content and buttons, the
// notes' language fallback, cancel through the service's token, the failure, and that nothing
// but its own buttons ends it. Through the frame: the automatic showing opens this dialog and
// its exit goes through the window's close guard.
#include "app/frame/ui/dialogo_de_atualizacao_do_app.hpp"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>
#include <cstdlib>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/system_clock.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/update/cliente_de_atualizacao.hpp"
#include "app/core/update/update_configuration.hpp"
#include "app/l10n/app_locale.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/frame/ui/escopo_de_servicos.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/update_host.hpp"
#include "tests/support/pointer_click.hpp"
#include "tests/app/frame/ui/escopo_de_servicos_test_access.hpp"
#include "tests/app/frame/ui/aplicativo_desktop_test_access.hpp"

// What the tests read of DialogoDeAtualizacaoDoApp: test support, outside the product class.
namespace narvo::frame::test {

// Each accessor reads the live dialog, so a value is good only for the phase it was read in. The
// tests see both button pointers change to null and back as the phase moves on, so fetch a button
// again after each phase change instead of keeping the pointer.
struct DialogoDeAtualizacaoDoAppTestAccess {
  static ui_kit::BotaoDesktop* primaryButton(const DialogoDeAtualizacaoDoApp& t) { return t.primario_; }
  static ui_kit::BotaoDesktop* secondaryButton(const DialogoDeAtualizacaoDoApp& t) { return t.secundario_; }
  static shell::UpdateButtons buttons(const DialogoDeAtualizacaoDoApp& t) { return t.botoes_; }
  // get_visible reports the widget's own flag, not whether its parents are on screen;
  // showsDownload, showsInstall and showsFailure work the same way.
  static bool showsNotes(const DialogoDeAtualizacaoDoApp& t) { return t.c_->caixa.get_visible(); }
  static const CaixaDeNotas& notesBox(const DialogoDeAtualizacaoDoApp& t) { return t.c_->caixa; }
  static bool showsDownload(const DialogoDeAtualizacaoDoApp& t) { return t.c_->download.get_visible(); }
  static bool showsInstall(const DialogoDeAtualizacaoDoApp& t) { return t.c_->instalacao.get_visible(); }
  static std::string progressText(const DialogoDeAtualizacaoDoApp& t) { return t.c_->progresso.get_text(); }
  // Optional, so a test may dereference it only in a phase where the bar has a figure, as the
  // download test does.
  static std::optional<double> barValue(const DialogoDeAtualizacaoDoApp& t) { return t.valorDaBarra_; }
  static bool showsFailure(const DialogoDeAtualizacaoDoApp& t) { return t.c_->falha.get_visible(); }
  static std::string failureText(const DialogoDeAtualizacaoDoApp& t) { return t.c_->falha.get_text(); }
};

}  // namespace narvo::frame::test

using AppAccess = narvo::frame::test::AplicativoDesktopTestAccess;
using UpdateDialogAccess = narvo::frame::test::DialogoDeAtualizacaoDoAppTestAccess;
using ServiceScopeAccess = narvo::frame::test::EscopoDeServicosTestAccess;

using namespace narvo;
using namespace std::chrono_literals;
using narvo::test::runMainLoopFor;
using narvo::test::runMainLoopUntil;
using narvo::test::ScriptedReply;
using narvo::test::UpdateHost;
using narvo::ui_kit::test::achar;
using F = narvo::core::FaseDaAtualizacao;

namespace {

// One path for three uses: the manifest's url, the scripted reply and the request count. They must
// agree, or the download would ask for a file the host does not serve.
constexpr const char* kCaminho = "/releases/Narvo-Player-42.AppImage";

// Runs the real update service against the loopback host, with the machine-dependent parts (build
// number, folder, free space, device id, installer) replaced by lambdas. A test calls publicar to
// bring the service to an offer and mostrar to open the dialog over it. The frame test opens its
// window first and publishes afterwards.
class DialogoDeAtualizacaoTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    core::ensureScaledBinding(core::globalUiZoomProvider());
    shell::instalarTemaBase();
    // French is chosen because the first test publishes notes in Portuguese and English only,
    // which forces the fallback.
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("fr")));
    core::UpdateConfiguration config;
    host_.configure(config);
    core::UpdateCollaborators deps;
    // One below the version_code 42 that publicar announces, which makes the published version an
    // update to offer.
    deps.readBuild = [] { return std::int64_t{41}; };
    deps.folder = [this] { return pasta_.path(); };
    deps.inAppImage = [] { return true; };
    // An empty optional gives no figure, so the disk of the machine running the tests does not
    // decide the outcome.
    deps.freeSpace = [](const std::filesystem::path&) { return std::optional<std::uint64_t>(); };
    deps.deviceId = []() -> core::Task<std::optional<std::string>> { co_return std::nullopt; };
    // Blocks on the I/O pool until the test lets the installation end.
    deps.installer = [this](const std::filesystem::path&, std::uint64_t, const std::string&) {
      // The two flags cross threads in opposite directions, hence the atomics: the installer sets
      // this one for the test to poll, and the test sets liberarInstalacao_ for the installer to
      // poll.
      instalando_ = true;
      while (!liberarInstalacao_) std::this_thread::sleep_for(5ms);
    };
    servico_ = std::make_shared<core::AtualizacaoDoApp>(
        std::make_shared<core::ClienteDeAtualizacao>(config, deps, &transport_), core::systemClock(),
        [this]() -> core::Task<void> {
          // The service calls this when the installed update has to close the app. Counting the
          // call keeps the test process alive and lets the test tell it from the dialog's own
          // exit, counted in saidas_.
          ++fechamentos_;
          co_return;
        });
  }
  void TearDown() override {
    // Comes first because a test that stopped early may have left the installer looping on its
    // pool thread, and that loop ends only through this flag.
    liberarInstalacao_ = true;
    servico_->descartar();
    janela_.reset();
    // Lets work already queued on the main loop finish while the French localizations are still
    // set; they are cleared only afterwards.
    runMainLoopFor(50ms);
    l10n::setCurrentLocalizations(nullptr);
    AsyncTest::TearDown();
  }

  // Publishes version 42 and checks that the service now offers it. The hash is a parameter so
  // that a test can pass one that does not match conteudo_ and make the download fail. The size
  // comes from the served bytes, so it matches in both cases.
  void publicar(std::string sha, std::map<std::string, std::string> notas) {
    nlohmann::json m = {{"canal", "linux"},
                        {"version_code", 42},
                        {"version_name", "2.0"},
                        {"url", std::string("https://github.test") + kCaminho},
                        {"sha256", sha},
                        {"tamanho_bytes", conteudo_.size()},
                        {"notas", notas}};
    host_.publishEnvelope(host_.envelope(m.dump()));
    // The body is 5,242,880 bytes in chunks of 65,536, so 80 chunks; at 25 ms each the download
    // takes about two seconds. That leaves time to see the downloading phase, take a picture and
    // press cancel before it ends.
    host_.server().on("GET", kCaminho, ScriptedReply{.body = conteudo_, .chunkSize = 64 * 1024, .chunkDelay = 25ms, .ranged = true});
    wait(servico_->procurarAtualizacao(true), 20s);
    // A failed ASSERT_ leaves only this helper, not the calling test, which goes on with its next
    // line.
    ASSERT_EQ(servico_->fase(), F::disponivel);
  }
  // The position and size are fixed because the first test clicks the barrier at a fixed screen
  // point.
  void abrirJanela() {
    janela_ = std::make_unique<Gtk::Window>();
    janela_->set_default_size(980, 620);
    janela_->move(0, 0);
  }
  // The dialog on a root navigator of its own.
  frame::DialogoDeAtualizacaoDoApp& mostrar() {
    abrirJanela();
    nav_ = std::make_unique<ui_kit::DesktopNavigator>(true);
    nav_->push("/", std::make_unique<Gtk::Box>(), ui_kit::PageTransition::none);
    janela_->add(*nav_);
    janela_->show_all();
    janela_->present();
    // xdotool sends its keys to whatever holds the input focus, so the window must have it before
    // a test types. EXPECT_ is used here because ASSERT_ needs a function returning void.
    EXPECT_TRUE(runMainLoopUntil([&] { return janela_->has_toplevel_focus(); }, 5s));
    frame::UpdateDialogOptions opcoes;
    // Takes the place of the real exit and only counts, so the dialog stays open after an exit
    // press and the test can go on using it.
    opcoes.exit = [this]() -> core::Task<void> {
      ++saidas_;
      co_return;
    };
    fim_ = watch(frame::mostrarDialogoDeAtualizacaoEm(nav_.get(), servico_, opcoes));
    EXPECT_TRUE(runMainLoopUntil([&] { return achar<frame::DialogoDeAtualizacaoDoApp>(nav_.get()) != nullptr; }));
    // Lets the opening settle before a test clicks at widget positions.
    runMainLoopFor(300ms);
    return *achar<frame::DialogoDeAtualizacaoDoApp>(nav_.get());
  }
  // Sends a real key press through the X server. The loop has to run afterwards, since the event
  // reaches the widgets only when the main loop handles it.
  void tecla(const std::string& nome) {
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    runMainLoopFor(150ms);
  }
  void clicar(Gtk::Widget& w) { narvo::test::clickWidget(*janela_, w, 1, 150ms); }
  // The loop runs for 300 ms even when no picture is wanted, so timing is the same with and
  // without NARVO_SCREENSHOT_DIR. During a download this uses up part of its two seconds.
  void foto(const char* nome) {
    runMainLoopFor(300ms);
    if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
      narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(dir) / nome);
  }
  // A missing button gives a readable text, so a failed comparison prints it instead of crashing
  // on a null pointer.
  std::string textoDoBotao(ui_kit::BotaoDesktop* b) { return b ? b->opcoesDoBotao().label : "(none)"; }

  narvo::test::TempHome home_;
  // Must stay above host_, whose initializer reads certs_.path(); members are built in declaration
  // order.
  narvo::test::TempDir certs_, pasta_;
  UpdateHost host_{certs_.path()};
  // Declared before servico_ because the client inside the service is given its address; members
  // are destroyed in reverse, so the fixture lets go of the service first.
  core::HttpTransport transport_{core::HttpTransport::Options{.reuseConnections = false}};
  // The same bytes give the reply body, the manifest's size and, in the tests that expect a good
  // file, its hash.
  std::string conteudo_ = UpdateHost::fileContent(5'242'880, 3);
  std::shared_ptr<core::AtualizacaoDoApp> servico_;
  std::atomic<bool> instalando_{false}, liberarInstalacao_{false};
  int fechamentos_ = 0;
  int saidas_ = 0;
  std::unique_ptr<Gtk::Window> janela_;
  std::unique_ptr<ui_kit::DesktopNavigator> nav_;
  // Its done flag tells whether the dialog's task has ended; it has to stay false while the dialog
  // refuses to close.
  std::shared_ptr<core::test::Outcome<void>> fim_;
};

// Follows one dialog through the whole run: offer, download, cancel back to the offer, second
// download, installation. At each phase it compares the dialog with the service, so a phase change
// that left old buttons or parts showing would be caught.
TEST_F(DialogoDeAtualizacaoTest, WalksTheOfferDownloadCancelAndInstallWithTheirButtons) {
  publicar(UpdateHost::sha256Hex(conteudo_), {{"pt", "Novidades desta versão"}, {"en", "What changed"}});
  auto& d = mostrar();
  auto fr = l10n::lookupAppLocalizations(l10n::AppLocale("fr"));
  EXPECT_EQ(d.titulo(), fr->updateAvailableTitle());
  EXPECT_EQ(d.subtitulo(), fr->updateVersionAvailable("2.0"));
  EXPECT_EQ(d.icone(), "system_update_alt");
  // French has no notes: the Portuguese ones come before the English.
  ASSERT_TRUE(UpdateDialogAccess::showsNotes(d));
  EXPECT_EQ(UpdateDialogAccess::notesBox(d).notas(), "Novidades desta versão");
  EXPECT_EQ(UpdateDialogAccess::buttons(d), shell::UpdateButtons::sairEAtualizar);
  EXPECT_EQ(textoDoBotao(UpdateDialogAccess::secondaryButton(d)), fr->quitAction());
  EXPECT_EQ(textoDoBotao(UpdateDialogAccess::primaryButton(d)), fr->updateNowAction());
  ASSERT_TRUE(runMainLoopUntil([&] { return UpdateDialogAccess::primaryButton(d)->has_focus(); })) << "update now has the focus";
  foto("update_available.png");

  // Nothing but its buttons ends it: Escape, the barrier, the navigator's back.
  tecla("Escape");
  // Screen coordinates: 5 pixels from the left edge is inside the window placed at 0,0 but beside
  // the dialog, so the click lands on the barrier.
  ASSERT_EQ(std::system("xdotool mousemove 5 300 click 1"), 0);
  runMainLoopFor(200ms);
  // True means the navigator handled the request, not that something closed; the modal count below
  // shows the dialog is still there.
  EXPECT_TRUE(nav_->back()) << "the back request is taken";
  runMainLoopFor(200ms);
  EXPECT_EQ(nav_->modalCount(), 1u);
  EXPECT_FALSE(fim_->done);
  EXPECT_EQ(servico_->fase(), F::disponivel);

  // Return presses the focused button, which is why the focus on the primary button was checked
  // above.
  tecla("Return");  // update now
  ASSERT_TRUE(runMainLoopUntil([&] { return servico_->fase() == F::baixando; }, 10s));
  ASSERT_TRUE(runMainLoopUntil([&] { return servico_->progresso() > 0.05; }, 20s));
  EXPECT_FALSE(UpdateDialogAccess::showsNotes(d));
  EXPECT_TRUE(UpdateDialogAccess::showsDownload(d));
  EXPECT_EQ(UpdateDialogAccess::buttons(d), shell::UpdateButtons::cancelar);
  EXPECT_EQ(UpdateDialogAccess::primaryButton(d), nullptr);
  EXPECT_EQ(textoDoBotao(UpdateDialogAccess::secondaryButton(d)), fr->cancelAction());
  EXPECT_NE(UpdateDialogAccess::progressText(d).find("5"), std::string::npos) << UpdateDialogAccess::progressText(d);
  EXPECT_NEAR(*UpdateDialogAccess::barValue(d), servico_->progresso(), 1e-9);
  foto("update_downloading.png");

  // With no primary button in this phase, cancel sits in the secondary place, where the offer had
  // its exit button.
  clicar(*UpdateDialogAccess::secondaryButton(d));  // cancel
  ASSERT_TRUE(runMainLoopUntil([&] { return servico_->fase() == F::disponivel; }, 10s));
  EXPECT_FALSE(servico_->baixando()) << "the run's token is gone";
  EXPECT_EQ(UpdateDialogAccess::buttons(d), shell::UpdateButtons::sairEAtualizar);
  EXPECT_TRUE(UpdateDialogAccess::showsNotes(d));

  // The next attempt starts at 0 and this time runs through to the installation.
  clicar(*UpdateDialogAccess::primaryButton(d));
  ASSERT_TRUE(runMainLoopUntil([&] { return servico_->fase() == F::baixando; }, 10s));
  // The bound is loose because some chunks may have arrived before this read; it only has to rule
  // out a run that continued from far along.
  EXPECT_LT(servico_->progresso(), 0.5);
  // The installer raises this flag on its own thread, and the phase is waited for separately
  // because the main loop may learn of it a little later.
  ASSERT_TRUE(runMainLoopUntil([&] { return instalando_.load(); }, 30s));
  ASSERT_TRUE(runMainLoopUntil([&] { return servico_->fase() == F::instalando; }, 5s));
  EXPECT_TRUE(UpdateDialogAccess::showsInstall(d));
  EXPECT_FALSE(UpdateDialogAccess::showsDownload(d));
  EXPECT_EQ(UpdateDialogAccess::buttons(d), shell::UpdateButtons::nenhum);
  EXPECT_EQ(UpdateDialogAccess::primaryButton(d), nullptr);
  EXPECT_EQ(UpdateDialogAccess::secondaryButton(d), nullptr);
  foto("update_installing.png");
  liberarInstalacao_ = true;
  // Only the service's close callback may run here. The zero in saidas_ shows that the dialog's
  // exit was not used for it.
  ASSERT_TRUE(runMainLoopUntil([&] { return fechamentos_ == 1; }, 10s)) << "the installed update closes the app";
  EXPECT_EQ(saidas_, 0);
}

// The announced hash is 64 times the letter b, which the served content does not have, so the file
// downloads in full and is then refused.
TEST_F(DialogoDeAtualizacaoTest, AFailureShowsItsReasonInRedAndRetryDownloadsAgain) {
  publicar(std::string(64, 'b'), {{"fr", ""}, {"en", "What changed"}});
  auto& d = mostrar();
  EXPECT_FALSE(UpdateDialogAccess::showsNotes(d)) << "an empty entry in the interface language counts: no notes";
  clicar(*UpdateDialogAccess::primaryButton(d));
  ASSERT_TRUE(runMainLoopUntil([&] { return servico_->fase() == F::falhou; }, 30s));
  auto fr = l10n::lookupAppLocalizations(l10n::AppLocale("fr"));
  EXPECT_EQ(d.icone(), "error_outline");
  EXPECT_EQ(d.corDoIcone(), ui_kit::paleta::vermelhoDePerigo);
  ASSERT_TRUE(UpdateDialogAccess::showsFailure(d));
  EXPECT_EQ(UpdateDialogAccess::failureText(d), fr->updateFailedFile());
  EXPECT_EQ(UpdateDialogAccess::buttons(d), shell::UpdateButtons::sairETentarDeNovo);
  EXPECT_EQ(textoDoBotao(UpdateDialogAccess::primaryButton(d)), fr->retryAction());
  EXPECT_EQ(UpdateDialogAccess::primaryButton(d)->opcoesDoBotao().icon, "refresh");
  foto("update_failed.png");

  // The exit only counts in this fixture, so the failed dialog is still open and its retry button
  // can be pressed next.
  clicar(*UpdateDialogAccess::secondaryButton(d));  // exit
  EXPECT_EQ(saidas_, 1);
  clicar(*UpdateDialogAccess::primaryButton(d));  // retry
  // Either phase is accepted, because the second run fails on the same hash and may already be
  // over when the loop looks. The request count below is what proves that the file was asked for
  // again.
  ASSERT_TRUE(runMainLoopUntil([&] { return servico_->fase() == F::baixando || servico_->fase() == F::falhou; }, 10s));
  EXPECT_TRUE(runMainLoopUntil([&] { return host_.server().requestCount(kCaminho) >= 2; }, 10s));
}

// Here the whole frame is built around the fixture's service, without mostrar, so both the opening
// and the exit go through the frame's own wiring.
TEST_F(DialogoDeAtualizacaoTest, TheFrameOpensThisDialogAndItsExitAsksTheCloseGuard) {
  // Declared before the scope that receives its address through ambiente. It is separate from
  // janela_, the GTK window that shows the frame; this one carries the close guard.
  shell::JanelaDesktop janela;
  auto servicos = std::make_shared<bootstrap::AppServices>();
  servicos->atualizacaoDoApp = servico_;
  frame::AppEnvironment ambiente;
  ambiente.window = &janela;
  abrirJanela();
  auto escopo = std::make_unique<frame::EscopoDeServicos>(servicos, ambiente);
  janela_->add(*escopo);
  janela_->show_all();
  janela_->present();
  ASSERT_TRUE(runMainLoopUntil([&] { return janela_->has_toplevel_focus(); }, 5s));
  auto& app = ServiceScopeAccess::app(*escopo);
  runMainLoopFor(200ms);
  // An update found while the first page shows opens the real dialog without a press.
  publicar(UpdateHost::sha256Hex(conteudo_), {{"en", "What changed"}});
  ASSERT_TRUE(runMainLoopUntil([&] { return achar<frame::DialogoDeAtualizacaoDoApp>(&AppAccess::navigator(app)) != nullptr; }, 10s));
  EXPECT_TRUE(AppAccess::updateDialogOpen(app));
  auto& d = *achar<frame::DialogoDeAtualizacaoDoApp>(&AppAccess::navigator(app));
  runMainLoopFor(300ms);
  int perguntas = 0;
  // Answers no, so the app must stay open, and counts the questions to show that one press asks
  // exactly once.
  janela.definirGuardaDeFechamento([&]() -> core::Task<bool> {
    ++perguntas;
    co_return false;
  });
  clicar(*UpdateDialogAccess::secondaryButton(d));
  EXPECT_EQ(perguntas, 1) << "the exit asks the close guard (running downloads ask before quitting)";
  EXPECT_EQ(AppAccess::navigator(app).modalCount(), 1u) << "kept open when the guard says no";
  // The scope is taken out of the window and destroyed here, while janela, whose address it was
  // given, still exists.
  janela_->remove();
  escopo.reset();
}

}  // namespace
