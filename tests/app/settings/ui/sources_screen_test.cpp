// The sources' screens in a real window under the window manager, over the real provider and
// the fake Xtream-style server, driven by real keys, clicks and the clipboard. Set
// NARVO_CAPTURAS to a folder to keep screenshots of the screens.
#include <gtkmm/clipboard.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/lists_section.hpp"
#include "app/settings/ui/server_login_screen.hpp"
#include "app/settings/ui/source_card.hpp"
#include "app/settings/ui/sources_screen.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/shell/page_navigator.hpp"
#include "app/shell/pagina_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/ui_kit/ui/janela_do_programa.hpp"
#include "tests/app/catalogue/xtream_provider_support.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/pointer_click.hpp"
#include "tests/app/settings/ui/sources_screen_test_access.hpp"
#include "tests/app/settings/ui/settings_row_test_access.hpp"
#include "tests/app/ui_kit/ui/area_interativa_desktop_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/app/ui_kit/ui/campo_de_texto_desktop_test_access.hpp"

// What the tests read of ListsSection, ProfileAvatar, ServerLoginScreen and SourceCard: test
// support, outside the product classes.
namespace narvo::settings::test {

// Hands back a copy of raw card pointers, a snapshot of that moment. The tests read it again after
// a resize or a provider change instead of holding on to an older vector.
struct ListsSectionTestAccess {
  static std::vector<SourceCard*> cards(const ListsSection& t) { return t.cartoes(); }
  static SettingsRow* addRow(const ListsSection& t) { return t.adicionar_; }
};

// Exposes what the avatar last resolved to, so the editor test can check its preview before
// anything is saved to the provider.
struct ProfileAvatarTestAccess {
  static std::int64_t index(const ProfileAvatar& t) { return t.index_; }
  // Turns the image holder into a plain yes or no: the tests care that a picture was loaded, not
  // which pixels it has.
  static bool hasImage(const ProfileAvatar& t) { return static_cast<bool>(t.image_); }
  static const std::optional<std::vector<std::uint32_t>>& gradient(const ProfileAvatar& t) { return t.gradient_; }
};

// The same type is defined in server_login_screen_test_access.hpp, so this file must not include
// that header as well: two definitions in one translation unit do not compile.
struct ServerLoginScreenTestAccess {
  static bool helpPanelVisible(const ServerLoginScreen& t) { return t.painelDeAjudaVisivel(); }
};

// Like the login access above, this repeats a type that has its own header,
// source_card_test_access.hpp. Use one or the other in a translation unit.
struct SourceCardTestAccess {
  static const catalogue::XtreamAccount& account(const SourceCard& t) { return t.account_; }
  // The details line: the address and kind, or the expired status.
  static const std::string& details(const SourceCard& t) { return t.details_; }
  static bool expired(const SourceCard& t) { return t.expired_; }
  // The switch button, absent on the active source's card.
  static ui_kit::AreaInterativaDesktop* switchButton(const SourceCard& t) { return t.switchButton_; }
};

}  // namespace narvo::settings::test

using TextFieldAccess = narvo::ui_kit::test::CampoDeTextoDesktopTestAccess;
using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using InteractiveAreaAccess = narvo::ui_kit::test::AreaInterativaDesktopTestAccess;
using SettingsRowAccess = narvo::settings::test::SettingsRowTestAccess;
using SourcesScreenAccess = narvo::settings::test::SourcesScreenTestAccess;
using SourceCardAccess = narvo::settings::test::SourceCardTestAccess;
using ServerLoginAccess = narvo::settings::test::ServerLoginScreenTestAccess;
using ListsSectionAccess = narvo::settings::test::ListsSectionTestAccess;
using AvatarAccess = narvo::settings::test::ProfileAvatarTestAccess;

namespace narvo::settings::test {
namespace {

using catalogue::XtreamAccount;
using catalogue::test::account;
using narvo::test::FakeAccount;
using narvo::test::FakeXtreamServer;
using ui_kit::ProviderScope;
using namespace std::chrono_literals;

// Looks a widget up by name below w, as type T. It gives null when nothing matches, which the
// tests use to prove that a button does not exist. Look up again after the screen changes, since
// some buttons are only created later.
template <class T = Gtk::Widget>
T* chamado(Gtk::Widget* w, const std::string& nome) {
  return ui_kit::test::widgetNamed<T>(w, nome);
}

// Gives each test one window and one navigator, on top of the provider and fake accounts of the
// base fixture. A test normally calls comProvedor, then mostrar, then drives the screen with
// tecla, digitar and clicar and waits with esperar.
class TelasDasFontes : public catalogue::test::XtreamProviderTest {
 protected:
  // The order matters: gtkmm, the scale binding, the theme and the strings are ready before the
  // first widget is built. The locale is fixed to English because several tests compare the texts
  // on screen.
  void SetUp() override {
    XtreamProviderTest::SetUp();
    // No Gtk::Main object is created here, so gtkmm's type tables are set up by hand; wrapping C
    // widgets relies on them.
    Gtk::Main::init_gtkmm_internals();
    core::ensureScaledBinding(core::globalUiZoomProvider());
    ui_kit::instalarTemaDoKit();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    settings::ProfileAvatar::setAssetFolder(std::filesystem::path(NARVO_TEST_ASSETS) / "..");
    // The program's top level: the engine's view in the window, focused as the runner does.
    programa_ = std::make_unique<ui_kit::test::JanelaDoPrograma>(1280, 800);
    janela_ = &programa_->janela();
    nav_ = std::make_unique<ui_kit::DesktopNavigator>(true);
    programa_->mostrar(*nav_);
  }
  // Undoes SetUp from the top down: open dialogs, navigator, window, then the process-wide state
  // (root provider, zoom, strings), which would otherwise carry over into the next test.
  void TearDown() override {
    narvo::test::runMainLoopFor(50ms);
    // A test that stops at a failed ASSERT can leave a dialog open. Each turn goes back once and
    // lets the loop run, so the dialogs close in the normal way before their navigator is
    // destroyed.
    while (nav_ && nav_->modalCount() > 0) {
      nav_->back();
      narvo::test::runMainLoopUntil([&] { return nav_->modalCount() == 0; }, 6s);
    }
    // The navigator goes before the window that shows it, and janela_ is cleared because it points
    // into programa_.
    nav_.reset();
    programa_.reset();
    janela_ = nullptr;
    ProviderScope::root().remove<catalogue::XtreamProvider>();
    core::setGlobalUiZoom(1.0);
    // The binding is given the scale provider again after the zoom is back at 1.0, the same pair
    // of steps that tamanho uses to apply a zoom.
    if (auto* b = core::ScaledAppBinding::instanceOrNull()) b->setScaleProvider(core::globalUiZoomProvider());
    l10n::setCurrentLocalizations(nullptr);
    narvo::test::runMainLoopFor(20ms);
    XtreamProviderTest::TearDown();
  }

  // Starts the provider with these accounts and installs it in the root scope. Call it before
  // building a screen: ServerLoginScreen gets no provider through its arguments. An empty list
  // stands for a user with no sources yet.
  void comProvedor(std::vector<XtreamAccount> contas) {
    start(std::move(contas));
    ProviderScope::root().install(provider);
  }
  template <class W>
  W* mostrar(W* tela) {
    // The navigator takes ownership of the screen here. The pointer returned to the test is only
    // borrowed and is valid while the page stays in the navigator. No transition is used, so the
    // screen is in place at once.
    nav_->push("/", std::unique_ptr<Gtk::Widget>(tela), ui_kit::PageTransition::none);
    tela->show();
    narvo::test::runMainLoopFor(300ms);
    return tela;
  }
  // Sets the zoom first and resizes second, so the new size is laid out at the new scale. Leaving
  // out the zoom puts it back to 1.0, so tamanho(1280, 800) also ends an earlier 1.5 case.
  void tamanho(int w, int h, double zoom = 1.0) {
    core::setGlobalUiZoom(zoom);
    // Used without a null check because SetUp has already created the binding.
    core::ScaledAppBinding::instanceOrNull()->setScaleProvider(core::globalUiZoomProvider());
    janela_->resize(w, h);
    // Waits for the width alone, and gives up after 3 s without failing, as the window manager has
    // the last word on the size. Tests that depend on the exact width read the allocated one.
    narvo::test::runMainLoopUntil([&] { return janela_->get_allocated_width() == w; }, 3s);
    narvo::test::runMainLoopFor(400ms);
  }
  // Does nothing, and costs no waiting time, unless NARVO_CAPTURAS is set. The name becomes the
  // file name, so it must be unique among the tests.
  void capturar(const std::string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    narvo::test::runMainLoopFor(250ms);
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(pasta) / (nome + ".png"));
  }
  // The key goes through the X server to whichever window has the focus, so the test window must
  // be the focused one. ASSERT in a helper leaves only the helper: the test is marked as failed
  // but carries on.
  void tecla(const std::string& nome) {
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    narvo::test::runMainLoopFor(150ms);
  }
  void digitar(const std::string& texto) {
    // The text reaches the shell between single quotes, so it must not contain one. The delay
    // between keys gives the window time to take each of them.
    ASSERT_EQ(std::system(("xdotool type --delay 15 '" + texto + "'").c_str()), 0);
    narvo::test::runMainLoopFor(150ms);
  }
  // Button 1 is the primary button; pass 3 for a right click.
  void clicar(Gtk::Widget& w, int botao = 1) { narvo::test::clickWidget(*janela_, w, botao); }
  template <class P>
  bool esperar(P p, std::chrono::milliseconds t = 8s) {
    // Keeps the main loop running while it polls, which is what lets timers, network replies and
    // redraws happen. The result is false if the condition never held in time, so wrap it in
    // ASSERT_TRUE when later lines depend on it.
    return narvo::test::runMainLoopUntil(p, t);
  }
  // Returns the whole navigator, not just the top dialog, so a search from here finds widgets in
  // dialogs as well as in the pages below them.
  Gtk::Widget* modal() { return nav_.get(); }

  // Declared before nav_ so that, with members destroyed in reverse order, the navigator still
  // goes first if TearDown did not get to reset them.
  std::unique_ptr<ui_kit::test::JanelaDoPrograma> programa_;
  Gtk::Window* janela_ = nullptr;
  std::unique_ptr<ui_kit::DesktopNavigator> nav_;
};

TEST_F(TelasDasFontes, TheHelpPanelShowsFrom1040LogicalPixels) {
  comProvedor({});
  // The panel depends on the logical width, the window's width divided by the zoom. 1920 at 1.5
  // gives 1280 and shows it; 1500 at 1.5 gives 1000 and hides it, although 1500 is above 1040 in
  // real pixels.
  struct Caso {
    int w, h;
    double zoom;
    bool ajuda;
    const char* nome;
  } casos[] = {{1920, 1080, 1.0, true, "login-1920"},
               {980, 620, 1.0, false, "login-980"},
               {1920, 1080, 1.5, true, "login-1920-zoom15"},
               {1500, 900, 1.5, false, "login-1500-zoom15"},
               {980, 620, 1.5, false, "login-980-zoom15"}};
  ServerLoginScreen* tela = nullptr;
  for (const auto& c : casos) {
    tamanho(c.w, c.h, c.zoom);
    // A screen built at this zoom, as the shell builds it.
    tela = mostrar(new ServerLoginScreen({.isFirstSource = true, .onSkip = [] {}}));
    narvo::test::runMainLoopFor(200ms);
    // First check: the panel is right for the size the screen was built at.
    EXPECT_EQ(ServerLoginAccess::helpPanelVisible(*tela), c.ajuda) << c.nome;
    capturar(c.nome);
    // The same screen follows a later change of the window's width.
    tamanho(c.ajuda ? 900 : 1920, c.ajuda ? 600 : 1080, c.zoom);
    // The resize crosses the limit the other way: a shown panel goes to 900, a hidden one to 1920.
    // The expectation is worked out from the width really allocated, so it holds even if the
    // window manager grants another size.
    EXPECT_EQ(ServerLoginAccess::helpPanelVisible(*tela), core::logicalWidthFor(janela_->get_allocated_width()) >= 1040) << c.nome;
  }
  // Here tela is the last case's screen. A first source has nothing to go back to, so the form
  // offers to skip and has no back button.
  EXPECT_TRUE(chamado(tela, "botao-pular"));
  EXPECT_FALSE(chamado(tela, "botao-voltar"));
}

TEST_F(TelasDasFontes, TheFormByKeyboardPasteAndAGoodAdd) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  comProvedor({});
  int adicionadas = 0;
  auto* tela = mostrar(new ServerLoginScreen({.onAdded = [&] { ++adicionadas; }, .onBack = [] {}}));
  tamanho(1280, 800);
  auto* perfil = chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-perfil");
  auto* usuario = chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-usuario");
  auto* senha = chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-senha");
  auto* servidor = chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-servidor");
  ASSERT_TRUE(perfil && usuario && senha && servidor);
  // Nothing in the test asks for this focus: the form puts it on its first field when it is shown.
  ASSERT_TRUE(esperar([&] { return perfil->entrada().has_focus(); }, 2s));
  // Enter moves down the fields; submitting empty marks only the server field.
  tecla("Return");
  // Four presses of Enter in all: profile to user, user to password, password to server, and the
  // fourth, in the last field, submits.
  EXPECT_TRUE(usuario->entrada().has_focus());
  tecla("Return");
  tecla("Return");
  EXPECT_TRUE(servidor->entrada().has_focus());
  // Checked just before the submit, so the mark seen afterwards is known to come from submitting
  // and not from moving through the fields.
  EXPECT_FALSE(TextFieldAccess::errorLineVisible(*servidor));
  tecla("Return");
  EXPECT_TRUE(TextFieldAccess::errorLineVisible(*servidor));
  // User and password may both stay empty, as for a plain playlist link; only one without the
  // other is an error.
  EXPECT_FALSE(TextFieldAccess::errorLineVisible(*usuario));
  EXPECT_FALSE(TextFieldAccess::errorLineVisible(*senha));
  capturar("login-vazio");

  // A user name alone asks for the password.
  usuario->entrada().grab_focus();
  digitar("someone");
  // The mark follows the text as it is typed, with no second submit.
  EXPECT_TRUE(TextFieldAccess::errorLineVisible(*senha));
  // Empties the user field so that the value awaited below can only come from the paste.
  usuario->entrada().set_text("");

  // A pasted server link fills the credentials; plain http gets its note.
  Gtk::Clipboard::get()->set_text(server.baseUrl() + "/get.php?username=user&password=pass&type=m3u_plus");
  narvo::test::runMainLoopFor(150ms);
  clicar(*chamado(tela, "botao-colar"));
  // The paste completes in the main loop, hence the wait. The link is split up: the query gives
  // user and pass, and the server field keeps only the base address, without /get.php and what
  // follows.
  ASSERT_TRUE(esperar([&] { return usuario->entrada().get_text() == "user"; }, 3s));
  EXPECT_EQ(senha->entrada().get_text(), "pass");
  EXPECT_EQ(servidor->entrada().get_text(), server.baseUrl());
  EXPECT_TRUE(chamado(tela, "aviso-de-http")->get_visible());
  capturar("login-colado");
  perfil->entrada().set_text("Living room");
  clicar(*chamado(tela, "botao-adicionar"));
  // The add makes a round trip to the fake server, so the test waits for the callback before it
  // reads the provider's list.
  ASSERT_TRUE(esperar([&] { return adicionadas == 1; }));
  ASSERT_EQ(provider->accounts().size(), 1u);
  EXPECT_EQ(provider->accounts()[0].profileName(), "Living room");
  EXPECT_EQ(provider->accounts()[0].username(), "user");
}

// As a user fills the form with the keyboard on the program's top level: typed, Tab, typed, Tab
// ... and Enter in the last field adds the list with every value typed.
TEST_F(TelasDasFontes, TypeTabTypeEnterAddsTheListWithEveryField) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  comProvedor({});
  int adicionadas = 0;
  auto* tela = mostrar(new ServerLoginScreen({.onAdded = [&] { ++adicionadas; }, .onBack = [] {}}));
  auto* perfil = chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-perfil");
  perfil->entrada().grab_focus();  // a screen pushed over another is not focused by its own map
  ASSERT_TRUE(esperar([&] { return perfil->entrada().has_focus(); }, 2s));
  digitar("Sala");
  tecla("Tab");
  // Each Tab is checked before typing on, since the keys go to whatever has the focus; a wrong
  // stop would put the text in another field.
  EXPECT_EQ(programa_->foco(), "campo-usuario");
  digitar("user");
  tecla("Tab");
  EXPECT_EQ(programa_->foco(), "campo-senha");
  digitar("pass");
  tecla("Tab");  // the reveal button
  tecla("Tab");
  EXPECT_EQ(programa_->foco(), "campo-servidor");
  digitar(server.baseUrl());
  // Read back before Enter to show that no keystroke was lost or landed in a neighbouring field.
  EXPECT_EQ(chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-usuario")->entrada().get_text(), "user");
  EXPECT_EQ(chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-senha")->entrada().get_text(), "pass");
  capturar("login-pelo-teclado");
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return adicionadas == 1; }));
  ASSERT_EQ(provider->accounts().size(), 1u);
  EXPECT_EQ(provider->accounts()[0].profileName(), "Sala");
  EXPECT_EQ(provider->accounts()[0].username(), "user");
  EXPECT_EQ(provider->accounts()[0].password(), "pass");
}

// Tab and Shift+Tab walk the add form's fields and buttons in reading order and round again;
// each stop shows the kit's focus mark (a field's focused box, a button's ring). The same form
// takes a playlist link, so this is the link form's order too.
TEST_F(TelasDasFontes, TabAndShiftTabWalkTheAddFormInReadingOrderWithTheRing) {
  // Both forms of the screen are walked; their stops differ only in the corner button, skip for a
  // first source and back for another.
  comProvedor({});
  for (const bool primeira : {false, true}) {
    SCOPED_TRACE(primeira ? "first source" : "another source");
    ServerLoginScreen* tela =
        primeira ? mostrar(new ServerLoginScreen({.isFirstSource = true, .onSkip = [] {}}))
                 : mostrar(new ServerLoginScreen({.onBack = [] {}}));
    tamanho(1280, 800);
    auto* perfil = chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-perfil");
    perfil->entrada().grab_focus();  // a screen pushed over another is not focused by its own map
    ASSERT_TRUE(esperar([&] { return perfil->entrada().has_focus(); }, 2s));
    // The focused widget, named by itself or by its nearest named ancestor, and whether it shows
    // its focus mark.
    auto foco = [&] {
      // Reads the focus from the window itself, so it reports where the keys really go and not
      // what a field believes.
      Gtk::Widget* focado = janela_->get_focus();
      bool marcado = false;
      if (auto* entrada = dynamic_cast<Gtk::Entry*>(focado))
        marcado = entrada->get_parent() && entrada->get_parent()->get_style_context()->has_class("foco");
      // A button's ring, as the screen shows it.
      for (Gtk::Widget* w = focado; w && !marcado; w = w->get_parent())
        if (auto* area = dynamic_cast<ui_kit::AreaInterativaDesktop*>(w)) {
          narvo::test::runMainLoopFor(120ms);  // past the fade-in
          // Asks for both: the control must say its ring is visible, and the ring must be found on
          // the screen around it. The margin is scaled and rounded up to whole pixels.
          marcado = InteractiveAreaAccess::ringVisible(*area) && programa_->anelEm(*area, int(std::ceil(core::scaled(3))));
          break;
        }
      for (Gtk::Widget* w = focado; w; w = w->get_parent()) {
        const std::string nome = w->get_name();
        // A widget without a name of its own reports its type name, which for gtkmm types starts
        // with "gtkmm". Skipping those climbs from the inner entry to its field, for example
        // campo-usuario.
        if (!nome.empty() && nome.rfind("gtkmm", 0) != 0) return std::make_pair(nome, marcado);
      }
      // Reached when nothing is focused or no ancestor is named; the word matches no expected
      // stop, so the comparison fails with a readable value.
      return std::make_pair(std::string("nada"), marcado);
    };
    const std::string canto = primeira ? "botao-pular" : "botao-voltar";
    // The password's reveal button sits inside its field.
    const std::vector<std::string> ordem = {"campo-usuario",  "campo-senha",      "campo-senha", "campo-servidor",
                                            "botao-colar",    "botao-adicionar",  canto,         "campo-perfil"};
    std::vector<std::string> vistos;
    // One Tab per expected stop. The walk starts on campo-perfil and its eighth stop is
    // campo-perfil again, which proves that the order wraps round.
    for (std::size_t i = 0; i < ordem.size(); ++i) {
      tecla("Tab");
      auto [nome, marcado] = foco();
      vistos.push_back(nome);
      EXPECT_TRUE(marcado) << nome << ": no focus mark";
      // Stops 4 and 6, counted from zero, are the paste button and the corner button; only these
      // two are captured.
      if (i == 4) capturar(std::string("login-tab-colar") + (primeira ? "-primeira" : ""));
      if (i == 6) capturar(std::string("login-tab-canto") + (primeira ? "-primeira" : ""));
    }
    // Whole lists are compared, so a failure prints the complete walk.
    EXPECT_EQ(vistos, ordem);
    std::vector<std::string> deVolta;
    for (std::size_t i = 0; i < ordem.size(); ++i) {
      tecla("shift+Tab");
      auto [nome, marcado] = foco();
      deVolta.push_back(nome);
      EXPECT_TRUE(marcado) << nome << ": no focus mark";
    }
    // The way back starts on campo-perfil, the last item of ordem, so the first stop is the one
    // before it: the corner button. The result is corner, add, paste, server, password twice,
    // user, and then campo-perfil, added at the end to close the round.
    std::vector<std::string> inversa(ordem.rbegin() + 1, ordem.rend());
    inversa.push_back(ordem.back());
    EXPECT_EQ(deVolta, inversa);
  }
}

TEST_F(TelasDasFontes, AnExpiredAddIsADoneAddWithAWayOn) {
  auto opcoes = catalogue::test::serverOptions();
  // The fake server knows this account and reports it as expired, so the login is accepted but the
  // subscription is over.
  opcoes.accounts.push_back(FakeAccount{"old", "pw", "Expired"});
  FakeXtreamServer server(opcoes);
  comProvedor({});
  int adicionadas = 0;
  auto* tela = mostrar(new ServerLoginScreen({.onAdded = [&] { ++adicionadas; }, .onBack = [] {}}));
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-usuario")->entrada().set_text("old");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-senha")->entrada().set_text("pw");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-servidor")->entrada().set_text(server.baseUrl());
  clicar(*chamado(tela, "botao-adicionar"));
  // The continue button does not exist until the answer arrives, so the lookup is repeated inside
  // the wait.
  ASSERT_TRUE(esperar([&] { return chamado(tela, "botao-continuar") != nullptr; }));
  // The expired account is already stored at this point, yet onAdded has not been called. It is
  // called once, by the continue button, so the user sees the notice before the screen moves on.
  EXPECT_EQ(provider->accounts().size(), 1u);
  EXPECT_FALSE(chamado(tela, "caixa-de-erro")->get_visible());
  EXPECT_FALSE(chamado(tela, "botao-adicionar")->get_visible());  // no second submit
  EXPECT_EQ(adicionadas, 0);
  capturar("login-vencida");
  clicar(*chamado(tela, "botao-continuar"));
  EXPECT_EQ(adicionadas, 1);
}

// A typo in the password: the server answers "auth" 0. The form says so and keeps the
// values; nothing is added. The corrected password is then what gets stored.
TEST_F(TelasDasFontes, AWrongPasswordIsRefusedAndTheCorrectedOneStored) {
  // Only the password is wrong: "pas" is sent where the server expects "pass".
  FakeXtreamServer server(catalogue::test::serverOptions());
  comProvedor({});
  int adicionadas = 0;
  auto* tela = mostrar(new ServerLoginScreen({.onAdded = [&] { ++adicionadas; }, .onBack = [] {}}));
  auto* senha = chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-senha");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-usuario")->entrada().set_text("user");
  senha->entrada().set_text("pas");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-servidor")->entrada().set_text(server.baseUrl());
  clicar(*chamado(tela, "botao-adicionar"));
  ASSERT_TRUE(esperar([&] { return chamado(tela, "caixa-de-erro")->get_visible(); }));
  const std::string erro = chamado<Gtk::Label>(tela, "texto-de-erro")->get_text();
  EXPECT_NE(erro.find("Incorrect username or password."), std::string::npos) << erro;
  // The refusal must not be worded like an expired account, which is stored and leads to a
  // continue button; here there is neither.
  EXPECT_EQ(erro.find("expired"), std::string::npos) << erro;
  EXPECT_EQ(chamado(tela, "botao-continuar"), nullptr);
  EXPECT_TRUE(chamado(tela, "botao-adicionar")->get_visible());
  EXPECT_EQ(senha->entrada().get_text(), "pas");
  EXPECT_TRUE(provider->accounts().empty());
  capturar("login-senha-errada");

  // The same screen is submitted again, which shows that a refusal leaves the form usable.
  senha->entrada().set_text("pass");
  clicar(*chamado(tela, "botao-adicionar"));
  ASSERT_TRUE(esperar([&] { return adicionadas == 1; }));
  ASSERT_EQ(provider->accounts().size(), 1u);
  EXPECT_EQ(provider->accounts()[0].password(), "pass");
  EXPECT_FALSE(provider->accounts()[0].isExpired());
}

// After an add that ended on an expired account, a corrected form is checked and stored on
// Continue; an unchanged one just goes on.
TEST_F(TelasDasFontes, ContinueAfterAnExpiredAddStoresTheCorrectedValues) {
  // The server holds two accounts for the user ana: velha is expired and nova is not. The password
  // alone therefore decides which answer comes back.
  auto opcoes = catalogue::test::serverOptions();
  opcoes.accounts.push_back(FakeAccount{"ana", "velha", "Expired"});
  opcoes.accounts.push_back(FakeAccount{"ana", "nova"});
  FakeXtreamServer server(opcoes);
  comProvedor({});
  int adicionadas = 0;
  auto* tela = mostrar(new ServerLoginScreen({.onAdded = [&] { ++adicionadas; }, .onBack = [] {}}));
  auto* senha = chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-senha");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-usuario")->entrada().set_text("ana");
  senha->entrada().set_text("velha");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-servidor")->entrada().set_text(server.baseUrl());
  clicar(*chamado(tela, "botao-adicionar"));
  ASSERT_TRUE(esperar([&] { return chamado(tela, "botao-continuar") != nullptr; }));
  ASSERT_EQ(provider->accounts().size(), 1u);
  // Kept to prove that Continue updates the stored account in place: one account afterwards, with
  // this same id, and not a second one next to it.
  const std::string id = provider->accounts()[0].id();

  senha->entrada().grab_focus();
  senha->entrada().set_text("");
  // Typed with real keys, so the form sees the correction as a user's edit.
  digitar("nova");
  // Forgets the requests of the first add, so those examined below were made by Continue.
  server.clearRequests();
  clicar(*chamado(tela, "botao-continuar"));
  ASSERT_TRUE(esperar([&] { return adicionadas == 1; }));
  ASSERT_EQ(provider->accounts().size(), 1u);
  EXPECT_EQ(provider->accounts()[0].id(), id);
  EXPECT_EQ(provider->accounts()[0].password(), "nova");
  EXPECT_FALSE(provider->accounts()[0].isExpired());
  // True once one request carries the new password, which shows that the correction went to the
  // server and was not merely saved.
  bool checada = false;
  for (const auto& r : server.requests()) checada = checada || r.target.find("password=nova") != std::string::npos;
  EXPECT_TRUE(checada);
}

TEST_F(TelasDasFontes, WrongCredentialsAndASixthSource) {
  narvo::test::LoopbackServer recusa;
  // This server refuses with plain text instead of a JSON reply. The form must still read that as
  // wrong credentials.
  recusa.on("GET", "/player_api.php", narvo::test::ScriptedReply{.body = "Invalid details", .contentType = "text/plain"});
  // Four sources leave room for a fifth, so the refusal below comes from the server's answer and
  // not from the limit on sources.
  comProvedor({account("a", "http://a.example.org", "u1", "p"), account("b", "http://b.example.org", "u2", "p"),
               account("c", "http://c.example.org", "u3", "p"), account("d", "http://d.example.org", "u4", "p")});
  auto* tela = mostrar(new ServerLoginScreen({.onBack = [] {}}));
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-usuario")->entrada().set_text("ana");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-senha")->entrada().set_text("errada");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-servidor")->entrada().set_text(recusa.baseUrl());
  clicar(*chamado(tela, "botao-adicionar"));
  auto* erro = chamado<Gtk::Label>(tela, "texto-de-erro");
  ASSERT_TRUE(esperar([&] { return chamado(tela, "caixa-de-erro")->get_visible(); }));
  EXPECT_NE(erro->get_text().raw().find("Incorrect username or password"), std::string::npos) << erro->get_text();
  EXPECT_EQ(chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-senha")->entrada().get_text(), "errada");
  capturar("login-recusado");

}

TEST_F(TelasDasFontes, ASixthSourceIsRefusedBeforeAnyRequest) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  // Five accounts fill the limit; the credentials typed below are good ones, so nothing but the
  // count can refuse them.
  comProvedor({account("a", "http://a.example.org", "u1", "p"), account("b", "http://b.example.org", "u2", "p"),
               account("c", "http://c.example.org", "u3", "p"), account("d", "http://d.example.org", "u4", "p"),
               account("e", "http://e.example.org", "u5", "p")});
  auto* tela = mostrar(new ServerLoginScreen({.onBack = [] {}}));
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-usuario")->entrada().set_text("user");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-senha")->entrada().set_text("pass");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-servidor")->entrada().set_text(server.baseUrl());
  clicar(*chamado(tela, "botao-adicionar"));
  ASSERT_TRUE(esperar([&] { return chamado(tela, "caixa-de-erro")->get_visible(); }));
  // The message names the limit. Together with the empty request list this shows that the count is
  // checked before the server is contacted.
  EXPECT_NE(chamado<Gtk::Label>(tela, "texto-de-erro")->get_text().raw().find("5"), std::string::npos);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(provider->accounts().size(), 5u);
  capturar("login-sexta");
}

TEST_F(TelasDasFontes, TheEditorSavesAPictureAndAColourThenDeletes) {
  comProvedor({account("a", "http://tv.example.org:8080", "ana", "pw", 1)});
  // The dialog needs a page below it to open from; an empty box is enough.
  auto* raiz = mostrar(new Gtk::Box());
  tamanho(1280, 800);
  // The dialog's call finishes only when the dialog closes. watch keeps its state, so the test can
  // go on clicking and later wait for done.
  auto editor = watch(showSourceEditorDialog(raiz, provider->accounts()[0]));
  ASSERT_TRUE(esperar([&] { return chamado(modal(), "editor-de-fonte") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  std::vector<ui_kit::AreaInterativaDesktop*> areas;
  ui_kit::test::allOf(chamado(modal(), "grade-de-avatares"), areas);
  ASSERT_EQ(areas.size(), static_cast<std::size_t>(catalogue::kAvatarCount));
  clicar(*chamado(modal(), "avatar-3"));
  std::vector<ui_kit::AreaInterativaDesktop*> chips;
  ui_kit::test::allOf(chamado(modal(), "linha-de-cores"), chips);
  // The row has one chip more than there are colours.
  ASSERT_EQ(chips.size(), static_cast<std::size_t>(kCoresDoAvatar + 1));
  clicar(*chamado(modal(), "cor-23"));
  auto* previa = chamado<settings::ProfileAvatar>(modal(), "previa");
  // The preview shows the new picture and colour before saving. Its gradient is the palette
  // derived from the chosen colour, so it is compared with paletaDoAvatar and not with the colour
  // itself.
  EXPECT_EQ(AvatarAccess::index(*previa), 3);
  EXPECT_EQ(AvatarAccess::gradient(*previa), paletaDoAvatar(0xFF66FF66));
  EXPECT_TRUE(AvatarAccess::hasImage(*previa));
  capturar("editor");
  clicar(*chamado(modal(), "editor-salvar"));
  ASSERT_TRUE(esperar([&] { return editor->done; }));
  // Read from the provider again, after the dialog has finished, to show that the choice was
  // stored.
  EXPECT_EQ(provider->accounts()[0].avatarIndex(), 3);
  EXPECT_EQ(provider->accounts()[0].profileColor(), 0xFF66FF66);

  auto outra = watch(showSourceEditorDialog(raiz, provider->accounts()[0]));
  ASSERT_TRUE(esperar([&] { return chamado(modal(), "editor-remover") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  clicar(*chamado(modal(), "editor-remover"));
  // Two open dialogs: the confirmation lies on top of the editor, so the remove button alone
  // deletes nothing.
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 2; }));
  narvo::test::runMainLoopFor(300ms);
  capturar("editor-remover");
  // One Tab reaches the button that confirms the removal, and Enter presses it.
  tecla("Tab");
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return outra->done; }));
  EXPECT_TRUE(provider->accounts().empty());
}

TEST_F(TelasDasFontes, ThePickerWithFiveSourcesManageModeAndMenus) {
  // The account helper takes no expiry date or colour, so the fields are taken out, changed and
  // made into an account again.
  auto vencida = account("e", "http://e.example.org", "velho", "p", 4).fields();
  vencida.expirationDate = "2020-01-01T00:00:00Z";
  vencida.profileName = "Old one";
  auto comCor = account("b", "http://b.example.org", "u2", "p", 1).fields();
  comCor.profileColor = 0xFF2979FF;
  comProvedor({account("a", "http://a.example.org", "u1", "p", 0), XtreamAccount(comCor),
               account("c", "http://c.example.org", "u3", "p", 2), account("d", "http://lista.example.org/tv.m3u", "", "", 3),
               XtreamAccount(vencida)});
  // Collects the id of each pick in order, so the test can also show that a click picked nothing.
  std::vector<std::string> escolhidas;
  int adicionar = 0;
  auto* tela = mostrar(new SourcesScreen(
      provider, {.onPick = [&](const XtreamAccount& c) { escolhidas.push_back(c.id()); }, .onAdd = [&] { ++adicionar; }}));
  tamanho(1920, 1080);
  // Five sources are the limit, so there is no tile for adding another.
  ASSERT_EQ(SourcesScreenAccess::tiles(*tela).size(), 5u);
  EXPECT_FALSE(SourcesScreenAccess::hasAddTile(*tela));
  EXPECT_TRUE(esperar([&] { return SourcesScreenAccess::tiles(*tela)[0]->has_focus(); }, 2s));
  capturar("perfis-1920");
  tamanho(980, 620);
  capturar("perfis-980");
  tamanho(1920, 1080, 1.5);
  {
    // Built while the zoom is 1.5, so the capture shows a screen made at that scale. It lies on
    // top of tela, which stays in the navigator and is used again after back().
    mostrar(new SourcesScreen(provider, {}));
    narvo::test::runMainLoopFor(200ms);
    capturar("perfis-1920-zoom15");
    nav_->back();
    narvo::test::runMainLoopFor(400ms);
  }
  tamanho(1280, 800);

  // An expired tile only says so.
  clicar(*SourcesScreenAccess::tiles(*tela)[4]);
  // Follows the click on tile 4, the source that expired in 2020.
  EXPECT_TRUE(escolhidas.empty());
  clicar(*SourcesScreenAccess::tiles(*tela)[1]);
  EXPECT_EQ(escolhidas, std::vector<std::string>{"b"});

  // The menu opens by right click, the menu key and Shift+F10.
  clicar(*SourcesScreenAccess::tiles(*tela)[2], 3);
  // The menu counts as a modal of the navigator. Waiting for 1 after opening and for 0 after
  // Escape keeps each of the three openings apart from the one before.
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }, 6s));
  capturar("perfis-menu");
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; }, 6s));
  // A menu opened from the keyboard belongs to the focused tile, so the focus is set first.
  SourcesScreenAccess::tiles(*tela)[0]->grab_focus();
  tecla("shift+F10");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }, 6s));
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; }, 6s));
  SourcesScreenAccess::tiles(*tela)[0]->grab_focus();
  tecla("Menu");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }, 6s));
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; }, 6s));

  // Manage mode: a click edits, even the expired tile.
  clicar(*chamado(tela, "botao-gerenciar"));
  ASSERT_TRUE(esperar([&] { return SourcesScreenAccess::manageMode(*tela); }, 2s));
  narvo::test::runMainLoopFor(200ms);
  capturar("perfis-gestao");
  clicar(*SourcesScreenAccess::tiles(*tela)[4]);
  // The same tile that refused a pick opens the editor here, so an expired source can still be
  // managed.
  ASSERT_TRUE(esperar([&] { return chamado(modal(), "editor-de-fonte") != nullptr; }));
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; }, 6s));

  // After a removal the add tile comes back.
  wait(provider->removeAccount("c"));
  // No screen is rebuilt by the test: the picker follows the provider by itself. The tiles are
  // fetched anew because the old pointers may belong to removed ones.
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(SourcesScreenAccess::tiles(*tela).size(), 4u);
  EXPECT_TRUE(SourcesScreenAccess::hasAddTile(*tela)) << provider->accounts().size();
  EXPECT_EQ(adicionar, 0);
}

// The shell's content navigator as the navigation state drives it, over the window's navigator:
// pages are built and shown there.
class NavegadorDaJanela : public shell::PageNavigator {
 public:
  // Registers itself as the current navigator, so calls made on the navigation state arrive here.
  // Both references are borrowed and must outlive this object.
  NavegadorDaJanela(ui_kit::DesktopNavigator& janela, shell::NavegacaoDesktop& navegacao)
      : janela_(janela), navegacao_(navegacao) {
    navegacao_.chaveDoNavegador.current = this;
  }
  // Clears the registration, so the navigation state, which lives on in the fixture, is not left
  // pointing at a destroyed navigator.
  ~NavegadorDaJanela() override { navegacao_.chaveDoNavegador.current = nullptr; }
  // Builds the page's widget with the page now on show as its context, tells the observer, and
  // only then opens it. The returned task is the window navigator's own, so the caller waits on
  // the real page.
  core::Task<std::any> pushPage(shell::PaginaPtr pagina) override {
    paginas.push_back(pagina);
    auto vista = pagina->construtor(*NavigatorAccess::currentPage(janela_));
    navegacao_.observador().routePushed(std::any(pagina));
    return janela_.openPage(pagina->chave, std::move(vista), {});
  }
  void pop() override {
    // The section opened by mostrar is not in this list, so an empty list means that only it is
    // showing, and it is never popped from here.
    if (paginas.empty()) return;
    // Holds the page past its removal from the list, so that it can still be given to the observer
    // after the window has popped it.
    auto p = paginas.back();
    paginas.pop_back();
    janela_.pop();
    navegacao_.observador().routePopped(std::any(p));
  }
  void popToFirst() override {
    while (!paginas.empty()) pop();
  }
  // Pages pushed through this class, oldest first. pop and popToFirst work from its end, so the
  // observer hears of each page that goes.
  std::vector<shell::PaginaPtr> paginas;

 private:
  ui_kit::DesktopNavigator& janela_;
  shell::NavegacaoDesktop& navegacao_;
};

// Adds the shell's navigation and actions to the fixture, which the lists section needs besides
// the provider.
class SecaoDasListas : public TelasDasFontes {
 protected:
  ListsSection* abrir() {
    // Takes the provider as it is now, so comProvedor must have run before.
    auto* secao = mostrar(new ListsSection({provider, navegacao_, acoes_}));
    narvo::test::runMainLoopFor(200ms);
    return secao;
  }
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
  std::shared_ptr<shell::AcoesDesktop> acoes_ = std::make_shared<shell::AcoesDesktop>();
};

TEST_F(SecaoDasListas, OneCardPerSourceTheActiveChipTheSwitchToThePickerAndTheEditor) {
  auto vencida = account("c", "http://old.example.org", "velho", "p", 4).fields();
  vencida.expirationDate = "2020-01-01T00:00:00Z";
  comProvedor({account("a", "http://tv.example.org:8080", "ana", "p", 0),
               account("b", "http://lists.example.org/tv.m3u", "", "", 1), XtreamAccount(vencida)});
  // Set before the section is built; the active source decides which card gets the chip and which
  // cards get a switch button.
  provider->setActiveAccount("a");
  int trocas = 0;
  acoes_->definirTrocarLista([&] { ++trocas; });
  auto* secao = abrir();
  tamanho(1280, 800);
  auto cartoes = ListsSectionAccess::cards(*secao);
  ASSERT_EQ(cartoes.size(), 3u);
  EXPECT_EQ(SourceCardAccess::account(*cartoes[0]).id(), "a");
  EXPECT_NE(chamado(cartoes[0], "chip_ativa"), nullptr);
  EXPECT_EQ(SourceCardAccess::switchButton(*cartoes[0]), nullptr) << "the active source has no switch button";
  EXPECT_EQ(chamado(cartoes[1], "chip_ativa"), nullptr);
  EXPECT_EQ(SourceCardAccess::details(*cartoes[1]), "lists.example.org  \u00B7  M3U");
  EXPECT_TRUE(SourceCardAccess::expired(*cartoes[2]));
  EXPECT_EQ(SourceCardAccess::details(*cartoes[2]), "old.example.org  \u00B7  Expired");
  capturar("listas-1280");
  tamanho(980, 620);
  capturar("listas-980");
  tamanho(1920, 1080, 1.5);
  {
    // A second section over the same provider, built at zoom 1.5 for the capture and then popped,
    // so the first one is on show again.
    mostrar(new ListsSection({provider, navegacao_, acoes_}));
    capturar("listas-1920-zoom15");
    nav_->back();
    narvo::test::runMainLoopFor(400ms);
  }
  tamanho(1280, 800);
  // Fetched again after the resizes, so the clicks below land on the cards now on show.
  cartoes = ListsSectionAccess::cards(*secao);

  // The switch button returns to the picker; it switches nothing itself.
  ASSERT_NE(SourceCardAccess::switchButton(*cartoes[1]), nullptr);
  clicar(*SourceCardAccess::switchButton(*cartoes[1]));
  // The button runs the registered action exactly once, and the active account is still a:
  // choosing the next source is left to the picker.
  EXPECT_EQ(trocas, 1);
  EXPECT_EQ(provider->activeAccount()->id(), "a");
  // A click on the card edits it.
  clicar(*cartoes[1]);
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
  capturar("listas-editor");
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; }));

  // The section follows the provider.
  wait(provider->removeAccount("c"));
  // Waits for the section to drop the removed card on its own; the test does not reopen it.
  ASSERT_TRUE(esperar([&] { return ListsSectionAccess::cards(*secao).size() == 2; }));
}

TEST_F(SecaoDasListas, TheAddRowPushesTheFormAndAnAddReturnsToThePicker) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  comProvedor({account("a", "http://tv.example.org", "ana", "p", 0)});
  provider->setActiveAccount("a");
  int trocas = 0;
  acoes_->definirTrocarLista([&] { ++trocas; });
  // Must exist before the add row is clicked, as the row's page is pushed through it. Being a
  // local, it is gone before TearDown destroys the navigator it refers to.
  NavegadorDaJanela navegador(*nav_, *navegacao_);
  auto* secao = abrir();
  ASSERT_NE(ListsSectionAccess::addRow(*secao), nullptr);
  EXPECT_EQ(SettingsRowAccess::titleLabel(*ListsSectionAccess::addRow(*secao)).get_text(), "Add a list");

  // Back from the form: nothing added, no switch.
  clicar(*ListsSectionAccess::addRow(*secao));
  ASSERT_EQ(navegador.paginas.size(), 1u);
  EXPECT_EQ(navegador.paginas[0]->chave, "adicionar-lista");
  // The cast doubles as the check that the page on top really is the add form.
  auto* tela = dynamic_cast<ServerLoginScreen*>(NavigatorAccess::currentPage(*nav_));
  ASSERT_NE(tela, nullptr);
  // Goes back through the navigation state, as the shell does, and so reaches pop() of the
  // navigator above.
  navegacao_->voltar();
  // One page left means the form is gone and only the section remains. The action count is still
  // 0, so leaving the form is not taken for an add.
  ASSERT_TRUE(esperar([&] { return nav_->pageCount() == 1; }));
  EXPECT_EQ(trocas, 0);

  // The second visit opens the row with Enter, so both the mouse and the keyboard are covered.
  ListsSectionAccess::addRow(*secao)->grab_focus();
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return dynamic_cast<ServerLoginScreen*>(NavigatorAccess::currentPage(*nav_)) != nullptr; }));
  // Fetched again: the earlier pointer belonged to the form that was popped.
  tela = dynamic_cast<ServerLoginScreen*>(NavigatorAccess::currentPage(*nav_));
  narvo::test::runMainLoopFor(300ms);
  capturar("listas-adicionar");
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-usuario")->entrada().set_text(std::string("user"));
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-senha")->entrada().set_text(std::string("pass"));
  chamado<ui_kit::CampoDeTextoDesktop>(tela, "campo-servidor")->entrada().set_text(server.baseUrl());
  clicar(*chamado(tela, "botao-adicionar"));
  // The longer limit leaves time for the add's whole exchange with the server.
  ASSERT_TRUE(esperar([&] { return trocas == 1; }, 15s));
  // The form closes by itself after a good add. The list then holds the first account and the new
  // one, and the section below shows both cards.
  ASSERT_TRUE(esperar([&] { return nav_->pageCount() == 1; }));
  EXPECT_EQ(provider->accounts().size(), 2u);
  ASSERT_TRUE(esperar([&] { return ListsSectionAccess::cards(*secao).size() == 2; }));
}

}  // namespace
}  // namespace narvo::settings::test
