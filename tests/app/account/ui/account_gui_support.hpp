#pragma once
// The account dialogs under the test display: the program's top level (the engine's view in a
// window, as the runner builds it) with the root navigator, the real
// AuthProvider over the scripted backend (AuthTest) installed in the root scope, real keyboard
// and mouse input through xdotool, and screenshots into $NARVO_CAPTURAS when it is set.
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/account/auth_test_support.hpp"
#include "tests/app/ui_kit/ui/janela_do_programa.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/pointer_click.hpp"

namespace narvo::account::test {

using namespace std::chrono_literals;

using ui_kit::test::allOf;
using ui_kit::test::widgetNamed;

class AccountGuiTest : public AuthTest {
 protected:
  void SetUp() override {
    AuthTest::SetUp();
    Gtk::Main::init_gtkmm_internals();
    core::ensureScaledBinding(core::globalUiZoomProvider());
    ui_kit::instalarTemaDoKit();
    ui_kit::ProviderScope::root().install(std::shared_ptr<AuthProvider>(&auth(), [](AuthProvider*) {}));
    abrirJanela(1000, 700);
  }
  void TearDown() override {
    narvo::test::runMainLoopFor(50ms);
    while (nav_ && nav_->modalCount() > 0) {
      nav_->back();
      narvo::test::runMainLoopUntil([&] { return nav_->modalCount() == 0; }, 2s);
    }
    nav_.reset();
    programa_.reset();
    janela_ = nullptr;
    ui_kit::ProviderScope::root().remove<AuthProvider>();
    narvo::test::runMainLoopFor(20ms);
    AuthTest::TearDown();
  }

  void abrirJanela(int largura, int altura) {
    nav_.reset();
    programa_.reset();
    programa_ = std::make_unique<ui_kit::test::JanelaDoPrograma>(largura, altura);
    janela_ = &programa_->janela();
    nav_ = std::make_unique<ui_kit::DesktopNavigator>(true);
    pagina_ = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 20);
    nav_->push("/", std::unique_ptr<Gtk::Widget>(pagina_), ui_kit::PageTransition::none);
    programa_->mostrar(*nav_);
  }

  void tecla(const std::string& nome) {
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    narvo::test::runMainLoopFor(120ms);
  }
  void digitar(const std::string& texto) {
    ASSERT_EQ(std::system(("xdotool type --delay 25 '" + texto + "'").c_str()), 0);
    narvo::test::runMainLoopFor(150ms);
  }
  void clicar(Gtk::Widget& w) { narvo::test::clickWidget(*janela_, w, 1, 150ms); }
  // Runs the loop (and the fake clock while nothing is on the wire) until p holds.
  bool ate(const std::function<bool()>& p) {
    drive(p);
    return p();
  }
  template <class T = Gtk::Widget>
  T* achar(const std::string& nome) {
    return widgetNamed<T>(nav_.get(), nome);
  }
  void captura(const std::string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    narvo::test::runMainLoopFor(300ms);
    std::filesystem::create_directories(pasta);
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(pasta) / (nome + ".png"));
  }

  std::unique_ptr<ui_kit::test::JanelaDoPrograma> programa_;
  Gtk::Window* janela_ = nullptr;
  std::unique_ptr<ui_kit::DesktopNavigator> nav_;
  Gtk::Box* pagina_ = nullptr;
};

}  // namespace narvo::account::test
