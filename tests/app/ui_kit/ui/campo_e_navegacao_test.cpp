// The text field, the wheel glide, the navigator's pages and shortcuts, and screen bindings.
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include <cstring>
#include <memory>
#include <new>

#include "app/core/async/change_notifier.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/app/ui_kit/posicao_de_rolagem_suave_test_access.hpp"
#include "tests/app/ui_kit/ui/campo_de_texto_desktop_test_access.hpp"

using TextFieldAccess = narvo::ui_kit::test::CampoDeTextoDesktopTestAccess;
using SmoothScrollAccess = narvo::ui_kit::test::PosicaoDeRolagemSuaveTestAccess;
using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;

namespace narvo::ui_kit::test {
namespace {

using Campo = KitGuiTest;
using Navegacao = KitGuiTest;

TEST_F(Campo, EnterSubmitsAndKeepsFocusEscapeRunsOnEscape) {
  std::vector<std::string> enviados, mudancas;
  int escapes = 0;
  FieldOptions o;
  o.controller = Gtk::EntryBuffer::create();
  o.onSubmitted = [&](const std::string& t) { enviados.push_back(t); };
  o.onChanged = [&](const std::string& t) { mudancas.push_back(t); };
  o.onEscape = [&] { ++escapes; };
  o.clearButton = true;
  auto* campo = Gtk::manage(new CampoDeTextoDesktop(o));
  campo->set_size_request(300, -1);
  adicionar(*campo);
  EXPECT_FALSE(campo->botaoDeLimparVisivel());  // empty
  campo->entrada().grab_focus();
  ASSERT_EQ(std::system("xdotool type --delay 30 abc"), 0);
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(o.controller->get_text(), "abc");
  EXPECT_EQ(mudancas.back(), "abc");
  EXPECT_TRUE(campo->botaoDeLimparVisivel());
  tecla("Return");
  EXPECT_EQ(enviados, (std::vector<std::string>{"abc"}));
  EXPECT_TRUE(campo->entrada().has_focus());
  tecla("Escape");
  EXPECT_EQ(escapes, 1);
  // The clear button empties the text, reports it and gives focus back to the field.
  clicarNoMeio(*TextFieldAccess::clearButton(*campo));
  EXPECT_EQ(o.controller->get_text(), "");
  EXPECT_EQ(mudancas.back(), "");
  EXPECT_TRUE(campo->entrada().has_focus());
  EXPECT_FALSE(campo->botaoDeLimparVisivel());
}

TEST_F(Campo, WithoutOnEscapeEscapeReachesTheDialog) {
  auto fechou = watch(mostrarDialogo(pagina_, [](DialogContextPtr c) {
    FieldOptions o;
    o.controller = Gtk::EntryBuffer::create("x");
    DialogOptions d;
    d.title = "Com campo";
    d.content = Gtk::manage(new CampoDeTextoDesktop(o));
    return new DialogoDesktop(c, d);
  }));
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
  // The dialog gives its field focus once it is mapped, which takes a while on a busy machine.
  ASSERT_TRUE(esperar([&] { return dynamic_cast<Gtk::Entry*>(janela_->get_focus()) != nullptr; }));
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return fechou->done; }));
}

TEST_F(Campo, PasswordRevealAndErrorRow) {
  FieldOptions o;
  o.controller = Gtk::EntryBuffer::create("segredo");
  o.password = true;
  o.errorText = "";
  auto* campo = Gtk::manage(new CampoDeTextoDesktop(o));
  adicionar(*campo);
  EXPECT_FALSE(TextFieldAccess::errorLineVisible(*campo));  // "" is no error
  EXPECT_FALSE(campo->entrada().get_visibility());
  clicarNoMeio(*TextFieldAccess::revealButton(*campo));
  EXPECT_TRUE(campo->entrada().get_visibility());
  narvo::test::runMainLoopFor(400ms);  // two separate clicks, not one double click
  clicarNoMeio(*TextFieldAccess::revealButton(*campo));
  EXPECT_FALSE(campo->entrada().get_visibility());
  campo->definirErro("Senha incorreta");
  narvo::test::runMainLoopFor(50ms);
  EXPECT_TRUE(TextFieldAccess::errorLineVisible(*campo));

  FieldOptions d;
  d.controller = Gtk::EntryBuffer::create("texto");
  d.clearButton = true;
  d.enabled = false;
  auto* desligado = Gtk::manage(new CampoDeTextoDesktop(d));
  adicionar(*desligado);
  EXPECT_FALSE(desligado->botaoDeLimparVisivel());
}

TEST_F(Navegacao, WheelStepsGlideAndAddUp) {
  auto* rolagem = Gtk::manage(new Gtk::ScrolledWindow());
  rolagem->set_size_request(300, 200);
  rolagem->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* alto = Gtk::manage(new Gtk::Box());
  alto->set_size_request(280, 3000);
  rolagem->add(*alto);
  adicionar(*rolagem);
  RolagemSuaveDesktop suave(*rolagem);
  apontar(*rolagem, 100, 100);
  ASSERT_EQ(std::system("xdotool click 5 click 5 click 5"), 0);
  auto adj = rolagem->get_vadjustment();
  ASSERT_TRUE(esperar([&] { return adj->get_value() >= 299.5; }));
  narvo::test::runMainLoopFor(350ms);
  EXPECT_NEAR(adj->get_value(), 300, 0.5);
  EXPECT_FALSE(SmoothScrollAccess::alvoPendente(suave.posicao()));
  // A move by someone else (the scroll bar) is where the next step starts.
  adj->set_value(1000);
  suave.rolar(100);
  ASSERT_TRUE(esperar([&] { return !suave.posicao().animando(); }));
  EXPECT_NEAR(adj->get_value(), 1100, 0.5);
}

TEST_F(Navegacao, PagesPushAndPopAndShortcutsFireOnlyForTheTopPageWithoutModals) {
  int globais = 0, daPrimeira = 0;
  nav_->addShortcut(GDK_KEY_k, GDK_CONTROL_MASK, [&] {
    ++globais;
    return true;
  });
  nav_->addShortcut(GDK_KEY_j, GdkModifierType(0), [&] {
    ++daPrimeira;
    return true;
  }, NavigatorAccess::currentPage(*nav_));
  tecla("ctrl+k");
  tecla("j");
  EXPECT_EQ(globais, 1);
  EXPECT_EQ(daPrimeira, 1);
  nav_->push("/detalhe", std::make_unique<Gtk::Label>("detalhe"));
  EXPECT_EQ(NavigatorAccess::currentRoute(*nav_), "/detalhe");
  tecla("j");  // the first page is not on top
  EXPECT_EQ(daPrimeira, 1);
  auto confirmacao = watch(mostrarConfirmacao(pagina_, "T", "M", "Ok"));
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
  tecla("ctrl+k");  // not while a dialog is open
  EXPECT_EQ(globais, 1);
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return confirmacao->done; }));
  tecla("alt+Left");
  EXPECT_EQ(NavigatorAccess::currentRoute(*nav_), "/");
  EXPECT_EQ(nav_->pageCount(), 1u);
  EXPECT_FALSE(nav_->back());  // the first page stays
}

TEST_F(Navegacao, AScreenStopsListeningWhenItIsDestroyed) {
  core::ChangeNotifier provedor;
  int vezes = 0;
  auto* tela = new Gtk::Label("tela");
  listenWhileAlive(*tela, provedor, [&] { ++vezes; });
  provedor.notifyListeners();
  EXPECT_EQ(vezes, 1);
  delete tela;
  provedor.notifyListeners();
  EXPECT_EQ(vezes, 1);
}

// A screen holding the last reference to its provider among its members: the members go before
// the widget's destroy notification, so the listener's removal must leave the freed one alone
// (a shell closing with its movies page cached crashed on it now and then).
TEST_F(Navegacao, AScreenWhoseMembersHeldTheLastReferenceToItsProviderGoesCleanly) {
  // The provider's memory is overwritten once it is destroyed, so a late removal fails loudly.
  alignas(core::ChangeNotifier) static unsigned char memoria[sizeof(core::ChangeNotifier)];
  struct Tela : Gtk::Label {
    std::shared_ptr<core::ChangeNotifier> provedor{new (memoria) core::ChangeNotifier(), [](core::ChangeNotifier* n) {
      n->~ChangeNotifier();
      std::memset(memoria, 0xA5, sizeof memoria);
    }};
  };
  auto* tela = new Tela();
  int vezes = 0;
  listenWhileAlive(*tela, *tela->provedor, [&] { ++vezes; });
  const auto vivo = tela->provedor->lifetime();
  tela->provedor->notifyListeners();
  EXPECT_EQ(vezes, 1);
  delete tela;
  EXPECT_FALSE(vivo);
}

TEST_F(Navegacao, ScopesAreFoundFromAWidgetUpTheTree) {
  struct Servico {
    int v;
  };
  ProviderScope::root().install(std::make_shared<Servico>(Servico{1}));
  ProviderScope local(&ProviderScope::root());
  local.install(std::make_shared<Servico>(Servico{2}));
  auto* sub = Gtk::manage(new Gtk::Box());
  auto* folha = Gtk::manage(new Gtk::Label("x"));
  sub->add(*folha);
  adicionar(*sub);
  EXPECT_EQ(scopeOf(folha).find<Servico>().v, 1);
  installScope(*sub, local);
  EXPECT_EQ(scopeOf(folha).find<Servico>().v, 2);
  ProviderScope::root().remove<Servico>();
}

}  // namespace
}  // namespace narvo::ui_kit::test
