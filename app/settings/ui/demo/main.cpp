// narvo-settings-demo: the settings screen over the fixture catalogue (one server account) and a
// real parental provider on a temporary vault.
//   --zoom=F  --janela=WxH  --pt  --captura=FILE.png (saves the window after --espera ms, quits)
//   --aba=conta|listas|...|sobre  --pin (a PIN 1234 exists, control on)  --atalhos (opens the
//   keyboard help)  --espera=MS
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <iostream>

#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/settings/ui/settings_screen.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/shell/ui/dialogo_de_atalhos.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/browse/demo_parental.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/demo_program.hpp"

using namespace narvo;

// Runs in a fixed order: arguments, toolkit, shared objects in the root scope, window, main loop,
// and then the scope is emptied. The toolkit must be up before the first widget is made, and the
// shared objects must be installed before the screen that looks them up.
int main(int argc, char** argv) {
  narvo::test::DemoArgs args;
  // Set before the arguments are read, so that --janela can still replace them.
  args.janelaW = 1280;
  args.janelaH = 800;
  std::string aba;
  bool portugues = false, pin = false, atalhos = false;
  // The callback takes the flags that belong to this demo alone and returns false for one it does
  // not know. If reading fails, the program leaves with status 2 before GTK starts.
  const bool lidos = narvo::test::readDemoArgs(argc, argv, "narvo-settings-demo", args, [&](const std::string& a) {
    if (auto v = narvo::test::demoFlag(a, "--aba=")) aba = *v;
    else if (a == "--pt") portugues = true;
    else if (a == "--pin") pin = true;
    else if (a == "--atalhos") atalhos = true;
    else return false;
    return true;
  });
  if (!lidos) return 2;
  // English unless --pt.
  auto& [captura, espera, zoom, ingles, janelaW, janelaH] = args;
  narvo::test::startDemoToolkit(argv, zoom, portugues ? "pt" : "en");
  if (const char* recursos = std::getenv("NARVO_RECURSOS")) settings::ProfileAvatar::setAssetFolder(recursos);

  browse::test::CatalogoDeExemplo catalogo;
  auto& raiz = ui_kit::ProviderScope::root();
  auto preferencias = std::make_shared<shell::PreferenciasDesktop>(*catalogo.prefs);
  raiz.install(preferencias);
  auto navegacao = std::make_shared<shell::NavegacaoDesktop>();
  raiz.install(navegacao);
  auto acoes = std::make_shared<shell::AcoesDesktop>();
  acoes->definirTrocarLista([] { std::cout << "trocarLista\n"; });
  raiz.install(acoes);

  // Declared before the parental provider, so the local pointers are released first and the
  // directory goes after them.
  narvo::test::TempDir cofre;
  auto parental = narvo::test::demoParentalProvider(*catalogo.prefs, cofre.path(), {.pin = pin});
  raiz.install(parental);

  // The name is matched against the section's widget name: --aba=listas looks for secao_listas. A
  // name that matches nothing leaves the tab as it was.
  for (auto a : settings::kAbasDeConfiguracoes)
    if (settings::nomeDaSecao(a) == "secao_" + aba) navegacao->abaDeConfiguracoes.setValue(a);

  Gtk::Window janela;
  janela.set_default_size(janelaW, janelaH);
  janela.set_title("narvo-settings-demo");
  ui_kit::estiloProprio(janela, "background-color: #0B0B0D;");
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  auto pagina = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  // Taken before the page is moved into the navigator, because pagina is null after the push and
  // the screen still needs the box.
  Gtk::Box* caixa = pagina.get();
  nav.push("/configuracoes", std::move(pagina), ui_kit::PageTransition::none);
  auto* tela = Gtk::manage(new settings::SettingsScreen(*caixa));
  caixa->pack_start(*tela, true, true);
  // Can be set only now, because the handler needs the finished screen as the place to open the
  // help from.
  acoes->definirAbrirAtalhos([tela] { return shell::mostrarAjudaDeAtalhos(tela); });
  janela.show_all();

  // Waits 300 ms so that the main loop is running and the window is up before the help opens over
  // it.
  if (atalhos) Glib::signal_timeout().connect_once([&] { core::detach(acoes->abrirAtalhos(), "demo.atalhos"); }, 300);
  narvo::test::saveDemoWindowAfter(janela, captura, espera);
  narvo::test::runDemo(janela);
  // The root scope is not a local of main. It is emptied here, in the reverse order of
  // installation, while the catalogue and the temporary vault that these objects were built on
  // still exist.
  raiz.remove<settings::ParentalControlProvider>();
  raiz.remove<shell::AcoesDesktop>();
  raiz.remove<shell::NavegacaoDesktop>();
  raiz.remove<shell::PreferenciasDesktop>();
  return 0;
}
