// The forced-update screen in a real window over the real update service and a loopback update
// host: an offered update opens the dialog at once, none shows the notice after "/version" was
// asked, a failed check shows its failure kind.
#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>

#include "app/core/async/completer.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/async/system_clock.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/update/atualizacao_do_app.hpp"
#include "app/core/update/cliente_de_atualizacao.hpp"
#include "app/core/update/update_configuration.hpp"
#include "app/core/version/versao_exigida.hpp"
#include "app/frame/ui/escopo_de_servicos.hpp"
#include "app/frame/ui/tela_de_atualizacao_obrigatoria.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/update_host.hpp"
#include "tests/app/frame/ui/escopo_de_servicos_test_access.hpp"
#include "tests/app/frame/ui/tela_de_atualizacao_obrigatoria_test_access.hpp"
#include "tests/app/frame/ui/aplicativo_desktop_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"

using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using AppAccess = narvo::frame::test::AplicativoDesktopTestAccess;
using UpdateScreenAccess = narvo::frame::test::TelaDeAtualizacaoObrigatoriaTestAccess;
using ServiceScopeAccess = narvo::frame::test::EscopoDeServicosTestAccess;

using namespace narvo;
using namespace std::chrono_literals;
using narvo::test::runMainLoopFor;
using narvo::test::runMainLoopUntil;
using narvo::test::ScriptedReply;

namespace {

// Builds the frame over an update client whose installed build is fixed at 41, with two counters
// standing in for the backend check and the update dialog. A test first decides what the host
// answers and then calls mostrar(), because the screen starts its check as soon as it is shown.
// mostrar() demands build 50 and returns the screen once that check has ended, so the test can
// read the phase, the notice and the counters. Each test's last step is TearDownWindow(), which
// takes the frame down before TearDown() clears the demanded build and discards the service.
class TelaDeAtualizacaoRealTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    core::ensureScaledBinding(core::globalUiZoomProvider());
    shell::instalarTemaBase();
    core::UpdateConfiguration config;
    // The host writes into config here, so this has to come before the client is built from it.
    host_.configure(config);
    core::UpdateCollaborators deps;
    // The build that published ones are measured against: 42 is an offer, 41 is up to date.
    deps.readBuild = [] { return std::int64_t{41}; };
    deps.folder = [this] { return pasta_.path(); };
    deps.inAppImage = [] { return true; };
    deps.deviceId = []() -> core::Task<std::optional<std::string>> { co_return std::nullopt; };
    servicos_ = std::make_shared<bootstrap::AppServices>();
    // The client gets a plain pointer to transport_, which is declared above servicos_ and so is
    // destroyed after it.
    servicos_->atualizacaoDoApp = std::make_shared<core::AtualizacaoDoApp>(
        std::make_shared<core::ClienteDeAtualizacao>(config, deps, &transport_), core::systemClock(),
        []() -> core::Task<void> { co_return; });
    // Counts the "/version" calls and answers false.
    ambiente_.checkOnline = [this]() -> core::Task<bool> {
      ++versoes_;
      co_return false;
    };
    // The returned task stays pending until a test completes fechar_, so the screen sees its
    // dialog as still open until then.
    ambiente_.mostrarDialogoDeAtualizacao = [this] {
      ++dialogos_;
      return fechar_.task();
    };
  }
  void TearDown() override {
    // The demanded build lives in a process-wide instance; left at 50, it would carry over into
    // the next test.
    core::VersaoExigida::instance().exigida().setValue(std::nullopt);
    servicos_->atualizacaoDoApp->descartar();
    // Turning the loop after the discard gives work already queued a chance to run while the
    // fixture still exists.
    runMainLoopFor(50ms);
    AsyncTest::TearDown();
  }

  // Publishes a signed-off manifest for the given build. The hash is merely 64 characters long and
  // matches no file, which is enough because these tests stop at the offer and download nothing.
  void publicar(std::int64_t build) {
    manifesto_ = "{\"canal\":\"linux\",\"version_code\":" + std::to_string(build) +
                         ",\"version_name\":\"2.0\",\"url\":\"https://github.test/Narvo-Player-" + std::to_string(build) +
                         ".AppImage\",\"sha256\":\"" + std::string(64, 'a') + "\",\"tamanho_bytes\":6000000}";
    host_.publishEnvelope(host_.envelope(manifesto_));
  }

  // Shows the frame with a demanded build and waits for the screen's first check to end.
  frame::TelaDeAtualizacaoObrigatoria* mostrar(const char* foto) {
    escopo_ = std::make_unique<frame::EscopoDeServicos>(servicos_, ambiente_);
    janela_.set_default_size(1000, 640);
    janela_.add(*escopo_);
    // 50 is above the installed 41. It is set before the window is shown, and the gate is expected
    // to have its screen up right after show_all(), with no wait.
    core::VersaoExigida::instance().exigida().setValue(50);
    janela_.show_all();
    auto& portao = AppAccess::updateGate(ServiceScopeAccess::app(*escopo_));
    EXPECT_TRUE(portao.mostrandoTela());
    auto* tela = dynamic_cast<frame::TelaDeAtualizacaoObrigatoria*>(NavigatorAccess::currentPage(*portao.navegadorDaTela()));
    // EXPECT and an early return, since GoogleTest's ASSERT macros work only in functions
    // returning void. Callers must check for null themselves.
    EXPECT_NE(tela, nullptr);
    if (!tela) return nullptr;
    // Waiting for busy first matters: a screen that had not started its check yet would pass the
    // next wait at once, and the test would read the state from before the check.
    EXPECT_TRUE(runMainLoopUntil([&] { return UpdateScreenAccess::busy(*tela); }, 5s)) << "the screen checks at once";
    EXPECT_TRUE(runMainLoopUntil([&] { return !UpdateScreenAccess::busy(*tela); }, 20s));
    runMainLoopFor(300ms);
    // Pictures are taken only when the variable names a folder; the test's result does not depend
    // on them.
    if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
      narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_.gobj()), std::filesystem::path(dir) / foto);
    return tela;
  }
  // An ordinary method that GoogleTest does not call by itself. The scope is taken out of the
  // window before it is destroyed, so the window holds no child that is gone.
  void TearDownWindow() {
    janela_.remove();
    escopo_.reset();
  }

  narvo::test::TempHome home_;
  narvo::test::TempDir certs_, pasta_;
  // Initialised from certs_, which therefore has to stay declared above it.
  narvo::test::UpdateHost host_{certs_.path()};
  core::HttpTransport transport_{core::HttpTransport::Options{.reuseConnections = false}};
  std::shared_ptr<bootstrap::AppServices> servicos_;
  frame::AppEnvironment ambiente_;
  core::Completer<void> fechar_;
  std::string manifesto_;
  int versoes_ = 0;
  int dialogos_ = 0;
  Gtk::Window janela_;
  std::unique_ptr<frame::EscopoDeServicos> escopo_;
};

TEST_F(TelaDeAtualizacaoRealTest, AnOfferedUpdateOpensTheDialogWithoutAPress) {
  publicar(42);
  auto* tela = mostrar("forced_update_offered.png");
  ASSERT_NE(tela, nullptr);
  EXPECT_EQ(servicos_->atualizacaoDoApp->fase(), core::FaseDaAtualizacao::disponivel);
  EXPECT_FALSE(UpdateScreenAccess::showsNotice(*tela));
  EXPECT_EQ(versoes_, 0) << "no \"/version\" call with an update on offer";
  // The counter is waited for, as the dialog may open a little after the screen stops being busy.
  ASSERT_TRUE(runMainLoopUntil([&] { return dialogos_ == 1; }));
  tela->verificar();  // the dialog is open: a second check does not open another
  ASSERT_TRUE(runMainLoopUntil([&] { return !UpdateScreenAccess::busy(*tela); }, 20s));
  // Leaves time for a wrongly opened second dialog to be counted before the check below.
  runMainLoopFor(200ms);
  EXPECT_EQ(dialogos_, 1);
  // Ends the pending dialog task while the screen still exists, so nothing is left waiting on it
  // when the frame goes.
  fechar_.complete();
  TearDownWindow();
}

// The host offers 41, the same build as the installed one, so the phase is emDia although 50 is
// demanded. The backend is then asked exactly once, and its false leaves the notice on screen.
TEST_F(TelaDeAtualizacaoRealTest, NoUpdateShowsTheNoticeAfterAskingTheBackend) {
  publicar(41);
  auto* tela = mostrar("forced_update_none.png");
  ASSERT_NE(tela, nullptr);
  EXPECT_EQ(servicos_->atualizacaoDoApp->fase(), core::FaseDaAtualizacao::emDia);
  EXPECT_TRUE(UpdateScreenAccess::showsNotice(*tela));
  // The catalogue's text, kept as it is: it speaks of a failed download.
  EXPECT_EQ(UpdateScreenAccess::notice(*tela).get_text(), "Couldn't download the update. Try again.");
  EXPECT_EQ(versoes_, 1);
  EXPECT_EQ(dialogos_, 0);
  TearDownWindow();
}

TEST_F(TelaDeAtualizacaoRealTest, AFailedCheckShowsItsFailureKind) {
  // Nothing has been published, so the first check meets this status 500; the screen words it as a
  // connection problem.
  host_.server().on("GET", "/download/linux/versao-linux.json", ScriptedReply{.status = 500, .body = ""});
  auto* tela = mostrar("forced_update_failed.png");
  ASSERT_NE(tela, nullptr);
  EXPECT_EQ(servicos_->atualizacaoDoApp->fase(), core::FaseDaAtualizacao::falhou);
  EXPECT_TRUE(UpdateScreenAccess::showsNotice(*tela));
  EXPECT_EQ(UpdateScreenAccess::notice(*tela).get_text(), "No connection. Check your internet and try again.");
  publicar(42);
  tela->verificar();  // the button's press: the update is offered now
  // This wait covers the whole second check as well as the dialog, hence the long limit.
  ASSERT_TRUE(runMainLoopUntil([&] { return dialogos_ == 1; }, 20s));
  EXPECT_FALSE(UpdateScreenAccess::showsNotice(*tela));
  fechar_.complete();
  TearDownWindow();
}

}  // namespace
