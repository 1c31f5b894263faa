// One dispatch table over both key maps in the real frame and the real main shell under
// openbox, with real key presses: the shell's map on its subtree (a text field of a section page
// included, the bare "/" left to it), the window's map on every page, and nothing of the shell's
// map while a dialog, a page above the shell (the player's place) or the first page (the sign-in
// screen's place) has the focus.
#include "app/frame/ui/shell_shortcuts.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <thread>

#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/frame/ui/casca_desktop.hpp"
#include "app/shell/ui/dialogo_de_atalhos.hpp"
#include "app/frame/ui/paginas_das_secoes.hpp"
#include "app/frame/ui/escopo_de_servicos.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/app/frame/ui/aplicativo_desktop_test_access.hpp"
#include "tests/app/frame/ui/escopo_de_servicos_test_access.hpp"

using ServiceScopeAccess = narvo::frame::test::EscopoDeServicosTestAccess;
using AppAccess = narvo::frame::test::AplicativoDesktopTestAccess;

using namespace narvo;
using namespace std::chrono_literals;
using narvo::test::runMainLoopFor;
using narvo::test::runMainLoopUntil;
using narvo::ui_kit::test::achar;
using frame::ShellEnvironment;
using shell::SecaoDesktop;

namespace {

class AtalhosDaCascaTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    core::ensureScaledBinding(core::globalUiZoomProvider());
    shell::instalarTemaBase();
    preferencias_ = wait(core::AppPreferences::open(dir_.path() / "preferences.json"));
    servicos_ = std::make_shared<bootstrap::AppServices>();
    servicos_->preferenciasDesktop = shell::PreferenciasDesktop::carregar(*preferencias_);
    servicos_->settingsProvider = core::SettingsProvider::loadFromPreferences(*preferencias_);
    servicos_->navegacaoDesktop = std::make_shared<shell::NavegacaoDesktop>();
    janela_ = std::make_unique<Gtk::Window>();
    janela_->set_default_size(1000, 640);
    janela_->move(0, 0);
    escopo_ = std::make_unique<frame::EscopoDeServicos>(servicos_);
    janela_->add(*escopo_);
    janela_->show_all();
    janela_->present();
    ASSERT_TRUE(runMainLoopUntil([&] { return janela_->has_toplevel_focus(); }, 5s));
    app_ = &ServiceScopeAccess::app(*escopo_);

    // The real shell; the home page holds a text field. Searches, refreshes and the help are
    // counted on their way to the real ones.
    ShellEnvironment ambiente = frame::ambientePadraoDaCasca();
    ambiente.showSearch = [this](Gtk::Widget*, std::optional<std::string>) -> core::Task<void> {
      intencoes_.push_back("buscar");
      co_return;
    };
    auto atalhos = ambiente.showShortcuts;
    ambiente.showShortcuts = [this, atalhos](Gtk::Widget* c) {
      intencoes_.push_back("atalhos");
      return atalhos(c);
    };
    auto sincronizar = ambiente.showSync;
    ambiente.showSync = [this, sincronizar](Gtk::Widget* c) {
      intencoes_.push_back("recarregar");
      return sincronizar(c);
    };
    auto construtor = [this](Gtk::Widget& contexto, shell::SecaoDesktop secao) -> std::unique_ptr<Gtk::Widget> {
      if (secao != shell::SecaoDesktop::inicio) return frame::construirPaginaDaSecao(contexto, secao);
      auto pagina = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
      campo_ = Gtk::manage(new Gtk::Entry());
      botao_ = Gtk::manage(new Gtk::Button("ver"));
      pagina->pack_start(*campo_, Gtk::PACK_SHRINK);
      pagina->pack_start(*botao_, Gtk::PACK_SHRINK);
      pagina->show_all();
      return pagina;
    };
    auto casca = std::make_unique<frame::CascaDesktop>(construtor, ambiente);
    casca_ = casca.get();
    casca->show_all();
    AppAccess::navigator(*app_).push("casca", std::move(casca), ui_kit::PageTransition::none);
    ASSERT_TRUE(runMainLoopUntil([&] { return botao_ != nullptr && botao_->get_mapped(); }, 5s));
    runMainLoopFor(200ms);
  }
  void TearDown() override {
    janela_->remove();
    escopo_.reset();
    janela_.reset();
    runMainLoopFor(50ms);
    core::setGlobalUiZoom(1.0);
    core::ScaledAppBinding::instanceOrNull()->setScaleProvider(core::globalUiZoomProvider());
    AsyncTest::TearDown();
  }
  void tecla(const std::string& nome) {
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    runMainLoopFor(150ms);
  }
  void focar(Gtk::Widget& w) {
    w.grab_focus();
    ASSERT_TRUE(runMainLoopUntil([&] { return w.has_focus(); }, 2s));
  }
  double zoom() { return servicos_->preferenciasDesktop->zoom(); }
  std::vector<std::string> tomar() { return std::exchange(intencoes_, {}); }

  narvo::test::TempDir dir_;
  std::shared_ptr<core::AppPreferences> preferencias_;
  std::shared_ptr<bootstrap::AppServices> servicos_;
  std::unique_ptr<Gtk::Window> janela_;
  std::unique_ptr<frame::EscopoDeServicos> escopo_;
  frame::AplicativoDesktop* app_ = nullptr;
  shell::NavegacaoDesktop& navegacao() { return casca_->navegacao(); }
  frame::CascaDesktop* casca_ = nullptr;
  Gtk::Entry* campo_ = nullptr;
  Gtk::Button* botao_ = nullptr;
  std::vector<std::string> intencoes_;
};

TEST_F(AtalhosDaCascaTest, EachKeyGoesToTheFirstMapThatBindsItWhereverTheFocusIs) {
  using V = std::vector<std::string>;
  // Focus on a control of the shell: every binding of the shell's map, exact modifiers only.
  focar(*botao_);
  tecla("ctrl+k");
  tecla("ctrl+f");
  EXPECT_EQ(tomar(), (V{"buscar", "buscar"}));
  struct Passo {
    const char* tecla;
    shell::SecaoDesktop secao;
  } passos[] = {
      {"ctrl+3", shell::SecaoDesktop::filmes},      {"ctrl+2", shell::SecaoDesktop::aoVivo},
      {"alt+Left", shell::SecaoDesktop::filmes},    {"XF86Back", shell::SecaoDesktop::inicio},
      {"alt+Right", shell::SecaoDesktop::filmes},   {"XF86Forward", shell::SecaoDesktop::aoVivo},
      {"ctrl+4", shell::SecaoDesktop::series},      {"ctrl+5", shell::SecaoDesktop::jogos},
      {"ctrl+6", shell::SecaoDesktop::minhaLista},  {"ctrl+7", shell::SecaoDesktop::downloads},
      {"ctrl+comma", shell::SecaoDesktop::configuracoes}, {"ctrl+1", shell::SecaoDesktop::inicio},
  };
  for (const auto& p : passos) {
    tecla(p.tecla);
    EXPECT_TRUE(runMainLoopUntil([&] { return navegacao().secao() == p.secao; }, 2s))
        << p.tecla << " left " << shell::name(navegacao().secao());
  }
  const bool lateral = servicos_->preferenciasDesktop->lateralAberta();
  tecla("ctrl+b");
  EXPECT_TRUE(runMainLoopUntil([&] { return servicos_->preferenciasDesktop->lateralAberta() != lateral; }));
  tecla("ctrl+b");
  EXPECT_TRUE(runMainLoopUntil([&] { return servicos_->preferenciasDesktop->lateralAberta() == lateral; }));
  for (const char* k : {"ctrl+shift+k", "alt+k", "ctrl+alt+1", "shift+F1", "ctrl+8", "ctrl+shift+r"}) tecla(k);
  EXPECT_EQ(tomar(), V{}) << "other modifiers do not fire";
  EXPECT_EQ(navegacao().secao(), shell::SecaoDesktop::inicio);
  // F5 twice quickly opens one content-sync dialog (without an account it closes at once).
  tecla("F5");
  tecla("ctrl+r");
  EXPECT_EQ(tomar(), (V{"recarregar", "recarregar"}));
  ASSERT_TRUE(runMainLoopUntil([&] { return AppAccess::navigator(*app_).modalCount() == 0; }, 5s));
  tecla("ctrl+equal");
  EXPECT_TRUE(runMainLoopUntil([&] { return zoom() == 1.1; })) << "the window's map under the shell's";
  tecla("ctrl+0");
  EXPECT_TRUE(runMainLoopUntil([&] { return zoom() == 1.0; }));

  // In a text field of a page: the map's keys reach the shell (Ctrl+/ is the field's select-all
  // otherwise), the bare "/" is typed, and editing keys stay the field's.
  focar(*campo_);
  tecla("slash");
  EXPECT_EQ(campo_->get_text(), "/");
  EXPECT_EQ(tomar(), V{}) << "the bare slash stays with the field";
  tecla("ctrl+a");
  int inicio = 0, fim = 0;
  EXPECT_TRUE(campo_->get_selection_bounds(inicio, fim)) << "Ctrl+A is the field's own";
  tecla("ctrl+k");
  EXPECT_EQ(tomar(), V{"buscar"});
  tecla("ctrl+4");
  EXPECT_TRUE(runMainLoopUntil([&] { return navegacao().secao() == shell::SecaoDesktop::series; }));
  tecla("ctrl+1");
  EXPECT_TRUE(runMainLoopUntil([&] { return navegacao().secao() == shell::SecaoDesktop::inicio; }));
  focar(*campo_);
  tecla("ctrl+slash");
  EXPECT_EQ(tomar(), V{"atalhos"});
  EXPECT_EQ(campo_->get_text(), "/");
  ASSERT_TRUE(runMainLoopUntil([&] { return achar<shell::DialogoDeAtalhos>(&AppAccess::navigator(*app_)) != nullptr; }));
  // The dialog takes the focus once it has faded in; a busy machine takes its time.
  auto* ajuda = achar<shell::DialogoDeAtalhos>(&AppAccess::navigator(*app_));
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        Gtk::Widget* foco = janela_->get_focus();
        return foco && (foco == ajuda || foco->is_ancestor(*ajuda));
      },
      5s));

  // A dialog over the shell: only the window's map.
  for (const char* k : {"ctrl+3", "alt+Left", "F5", "ctrl+k", "F1"}) tecla(k);
  EXPECT_EQ(tomar(), V{});
  EXPECT_EQ(navegacao().secao(), shell::SecaoDesktop::inicio);
  tecla("ctrl+minus");
  EXPECT_TRUE(runMainLoopUntil([&] { return zoom() == 0.9; })) << "zoom works over a dialog";
  tecla("Escape");
  ASSERT_TRUE(runMainLoopUntil([&] { return AppAccess::navigator(*app_).modalCount() == 0; }));
  tecla("ctrl+0");
  ASSERT_TRUE(runMainLoopUntil([&] { return zoom() == 1.0; }));

  // Holding Ctrl+= steps the zoom on every repeat, up to 2.0.
  focar(*botao_);
  ASSERT_EQ(std::system("xdotool keydown ctrl+equal; sleep 2.5; xdotool keyup ctrl+equal"), 0);
  EXPECT_TRUE(runMainLoopUntil([&] { return zoom() == 2.0; }, 5s)) << zoom();
  tecla("ctrl+0");
  ASSERT_TRUE(runMainLoopUntil([&] { return zoom() == 1.0; }));

  // A page above the shell (where the player goes): Ctrl with a digit does nothing there.
  auto player = std::make_unique<Gtk::Button>("player");
  Gtk::Button* vista = player.get();
  player->show_all();
  AppAccess::navigator(*app_).push("/player", std::move(player), ui_kit::PageTransition::none);
  runMainLoopFor(300ms);
  focar(*vista);
  for (const char* k : {"ctrl+1", "ctrl+3", "F5", "F1", "ctrl+k", "XF86Forward"}) tecla(k);
  EXPECT_EQ(tomar(), V{});
  EXPECT_EQ(navegacao().secao(), shell::SecaoDesktop::inicio);
  tecla("ctrl+equal");
  EXPECT_TRUE(runMainLoopUntil([&] { return zoom() == 1.1; }));
  tecla("ctrl+0");

  // The first page (the sign-in screen's place): the window's map only.
  AppAccess::navigator(*app_).popToFirst();
  runMainLoopFor(400ms);
  for (const char* k : {"ctrl+2", "F5", "ctrl+k"}) tecla(k);
  EXPECT_EQ(tomar(), V{});
  tecla("ctrl+equal");
  EXPECT_TRUE(runMainLoopUntil([&] { return zoom() == 1.1; }));
}

}  // namespace
