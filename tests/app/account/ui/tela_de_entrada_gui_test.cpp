// The account gate and the sign-in screen on a real root navigator under the window manager,
// against the scripted backend, typed into with xdotool: the gate's views as the session moves,
// empty Submit, Enter through the fields, the e-mail formatting, create account with the
// checklist and the way back to sign in, a second factor cancelled, forgot password, the terms,
// the QR panel across its breakpoint, the blocked banner, zoom 1.5. Screenshots into
// $NARVO_CAPTURAS when it is set.
#include <gtkmm/label.h>

#include <cmath>

#include "app/account/ui/painel_de_login_por_qr.hpp"
#include "app/account/ui/medidor_de_forca_da_senha.hpp"
#include "app/account/ui/pagina_da_conta.hpp"
#include "app/account/ui/portao_de_conta.hpp"
#include "app/account/ui/tela_de_entrada.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/aviso_em_linha.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/documento_legal_tela.hpp"
#include "tests/app/account/ui/account_gui_support.hpp"
#include "tests/app/account/ui/medidor_de_forca_da_senha_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/app/ui_kit/ui/campo_de_texto_desktop_test_access.hpp"

// What the tests read of TelaDeEntrada: test support, outside the product class.
namespace narvo::account::test {

// The accessors hand out live references into the screen, not copies, so a test types into and
// focuses the real widgets. They hold only while the page itself stands.
struct TelaDeEntradaTestAccess {
  static ui_kit::CampoDeTextoDesktop& emailField(TelaDeEntrada& t) { return *t.email_; }
  static ui_kit::CampoDeTextoDesktop& passwordField(TelaDeEntrada& t) { return *t.senha_; }
  static ui_kit::CampoDeTextoDesktop& confirmationField(TelaDeEntrada& t) { return *t.confirmacao_; }
  static PainelDeLoginPorQr& qrPanel(TelaDeEntrada& t) { return *t.qr_; }
  // The QR panel is on screen (wide window, sign-in mode).
  static bool qrPanelVisible(const TelaDeEntrada& t) { return t.painelDeQrVisivel(); }
};

// What the tests read of PortaoDeConta: test support, outside the product class.
struct PortaoDeContaTestAccess {
  // The optional is compared directly with a view value. An empty one equals no value, so such a
  // check also proves that the gate has chosen a view.
  static std::optional<VistaDoPortao> currentView(const PortaoDeConta& t) { return t.vista_; }
  // Holds the incoming view during a fade and the settled one afterwards, so it is the view to
  // inspect in both cases.
  static Gtk::Widget* view(const PortaoDeConta& t) { return t.entrando_.get(); }
  // Null outside a fade. During one it is the previous view, still alive beside the new one.
  static Gtk::Widget* leavingView(const PortaoDeConta& t) { return t.saindo_.get(); }
  static bool switching(const PortaoDeConta& t) { return t.tique_.running(); }
  // How many views were built: a notification that keeps the pair builds none.
  static int builds(const PortaoDeConta& t) { return t.construcoes_; }
};

}  // namespace narvo::account::test

using TextFieldAccess = narvo::ui_kit::test::CampoDeTextoDesktopTestAccess;
using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using StrengthMeterAccess = narvo::account::test::MedidorDeForcaDaSenhaTestAccess;
using SignInScreenAccess = narvo::account::test::TelaDeEntradaTestAccess;
using AccountGateAccess = narvo::account::test::PortaoDeContaTestAccess;

namespace narvo::account::test {
namespace {

using narvo::test::ScriptedReply;
using std::string;
using ui_kit::BotaoDesktop;
using ui_kit::CampoDeTextoDesktop;

// Has to stand above kSignedIn: constants of one file are initialised from top to bottom, and the
// sign-in answer splices this token in. The id claim matches the user id in that answer.
const string kToken = core::test::makeJwt(R"({"id":"u1","exp":1893456000})");
const string kSignedIn = R"({"token":")" + kToken + R"(","refreshToken":"r1","user":{"id":"u1","email":"ana@example.org"}})";

// Reads the busy flag from the options the button currently holds, so it tells what the widget
// shows and not what the screen's state believes.
bool ocupado(BotaoDesktop& b) { return b.opcoesDoBotao().busy; }

// The second argument decides first: while it is false the result is the opening view whatever the
// user, so (true, false) gives abertura. Only once it is true does the first argument choose
// between entrada and conta.
TEST(VistaDoPortao, FirstMatchWins) {
  EXPECT_EQ(vistaDoPortao(false, false), VistaDoPortao::abertura);
  EXPECT_EQ(vistaDoPortao(true, false), VistaDoPortao::abertura) << "a restored user waits for the start-up";
  EXPECT_EQ(vistaDoPortao(false, true), VistaDoPortao::entrada);
  EXPECT_EQ(vistaDoPortao(true, true), VistaDoPortao::conta);
  // The keys are C strings, so STREQ compares their characters; EXPECT_EQ would compare the
  // pointers.
  EXPECT_STREQ(chaveDaVista(VistaDoPortao::abertura), "abertura");
  EXPECT_STREQ(chaveDaVista(VistaDoPortao::entrada), "entrada");
  EXPECT_STREQ(chaveDaVista(VistaDoPortao::conta), "conta");
}

class TelaDeEntradaGui : public AccountGuiTest {
 protected:
  // The Portuguese texts are fixed before a screen is built, so what the tests see does not depend
  // on the machine's language.
  void SetUp() override {
    AccountGuiTest::SetUp();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt")));
    // The QR panel's session, so the wide layout shows a code.
    server.on("POST", "/auth/qr/generate",
              ScriptedReply{.body = R"({"success":true,"sessionId":"s1","pollSecret":"ps-1","qrData":"narvo://qr?s=1","codigo":"482913"})"});
    // The session stays "waiting" for good, so polling by the QR panel neither signs anyone in nor
    // ends the session while a test works on the form.
    server.on("GET", "/auth/qr/status/s1", ScriptedReply{.body = R"({"status":"waiting"})"});
  }
  // The base teardown runs while the localizations are still set. The null afterwards takes the
  // global choice back, so that it does not leak into the next test.
  void TearDown() override {
    AccountGuiTest::TearDown();
    l10n::setCurrentLocalizations(nullptr);
  }
  // Opens a window of the given size and pushes the screen without a transition, then runs the
  // main loop so that layout and initial focus have settled. The returned pointer does not own the
  // screen.
  TelaDeEntrada* montar(int largura, int altura, OpcoesDaTelaDeEntrada opcoes = {}) {
    abrirJanela(largura, altura);
    auto tela = std::make_unique<TelaDeEntrada>(std::move(opcoes));
    // Taken before the move, since the unique_ptr is empty once the navigator has the screen.
    TelaDeEntrada* t = tela.get();
    nav_->push("entrada", std::move(tela), ui_kit::PageTransition::none);
    narvo::test::runMainLoopFor(400ms);
    return t;
  }
  // The window manager applies a resize later, so the main loop runs until the allocation reports
  // the new width. The extra 300 ms let the page react to it before a test looks at the layout.
  void redimensionar(int largura, int altura) {
    janela_->resize(largura, altura);
    narvo::test::runMainLoopUntil([&] { return janela_->get_allocated_width() == largura; }, 3s);
    narvo::test::runMainLoopFor(300ms);
  }
  // Asks the inner entry, which is the widget that takes the keys. In GTK has_focus is true only
  // when the window has the focus too, so this also shows that typed keys will arrive.
  bool focoEm(CampoDeTextoDesktop& c) { return c.entrada().has_focus(); }
};

// The build counter tells the story: 1 for the opening view, 2 for the sign-in screen, 3 for the
// signed-in view and 4 for the new sign-in screen after signing out. Every notification in between
// must leave it alone.
TEST_F(TelaDeEntradaGui, GateFollowsTheSessionAndOnlyRebuildsWhenThePairChanges) {
  abrirJanela(980, 620);
  ConstrutoresDoPortao c;
  // A bare label stands in for the opening view; its name lets the test check later that it has
  // left the window. The sign-in view is not replaced, so the gate builds its real TelaDeEntrada.
  c.abertura = [] {
    auto l = std::make_unique<Gtk::Label>("abrindo");
    l->set_name("abertura_de_teste");
    return l;
  };
  // Kept only to compare identity. The raw pointer stays valid because acoes holds the object to
  // the end of the test.
  shell::AcoesDesktop* recebidas = nullptr;
  c.conta = [&](std::shared_ptr<shell::AcoesDesktop> a) {
    recebidas = a.get();
    return std::make_unique<PaginaDaConta>();
  };
  auto acoes = std::make_shared<shell::AcoesDesktop>();
  auto dono = std::make_unique<PortaoDeConta>(acoes, c);
  PortaoDeConta* portao = dono.get();
  nav_->push("portao", std::move(dono), ui_kit::PageTransition::none);
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(AccountGateAccess::currentView(*portao), VistaDoPortao::abertura);
  EXPECT_EQ(AccountGateAccess::builds(*portao), 1);
  captura("portao_abertura");

  // Start-up without a stored session: the sign-in screen fades in.
  finish(auth().tryAutoLogin());
  // The current view changes at once, before the fade has run, so this value alone does not mean
  // that the old view is gone.
  EXPECT_EQ(AccountGateAccess::currentView(*portao), VistaDoPortao::entrada);
  EXPECT_TRUE(AccountGateAccess::switching(*portao));
  EXPECT_NE(AccountGateAccess::leavingView(*portao), nullptr) << "both views stand during the fade";
  narvo::test::runMainLoopFor(120ms);
  captura("portao_durante_a_troca");
  // The outgoing view is released only when the fade ends, so the checks on it must wait for the
  // tick to stop.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !AccountGateAccess::switching(*portao); }, 2s));
  EXPECT_EQ(AccountGateAccess::leavingView(*portao), nullptr) << "the outgoing view is gone when the fade ends";
  EXPECT_EQ(achar("abertura_de_teste"), nullptr);
  EXPECT_DOUBLE_EQ(AccountGateAccess::view(*portao)->get_opacity(), 1.0);
  captura("portao_entrada");

  // Other notifications keep the view and its state.
  auto* primeira = dynamic_cast<TelaDeEntrada*>(AccountGateAccess::view(*portao));
  // Stops the test here if the view is of another type, because the next lines dereference the
  // pointer.
  ASSERT_NE(primeira, nullptr);
  // Marks this screen with a text. The screen built after signing out must come up empty, which
  // shows that nothing was carried over.
  SignInScreenAccess::emailField(*primeira).entrada().set_text("digitado@example.org");
  server.on("POST", "/auth/login", ScriptedReply{.status = 401, .body = R"({"error":"LOGIN_INVALIDO","msg":"Dados errados"})"});
  finish(auth().login("ana@example.org", "errada"));
  ASSERT_TRUE(auth().errorMessage());
  auth().clearBlockedAccount();
  // Count and pointer are both checked: a new view could happen to be allocated at the old
  // address, but it would still raise the count.
  EXPECT_EQ(AccountGateAccess::builds(*portao), 2);
  EXPECT_EQ(AccountGateAccess::view(*portao), primeira);

  // Scripting the same route again replaces its earlier answer, so this login succeeds where the
  // previous one got a 401.
  server.on("POST", "/auth/login", ScriptedReply{.body = kSignedIn});
  server.on("GET", "/auth/me", ScriptedReply{.body = R"({"id":"u1","email":"ana@example.org"})"});
  finish(auth().login("ana@example.org", "Secret-pw1"));
  EXPECT_EQ(AccountGateAccess::currentView(*portao), VistaDoPortao::conta);
  EXPECT_EQ(recebidas, acoes.get()) << "the shell actions pass unchanged";
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !AccountGateAccess::switching(*portao); }, 2s));
  ASSERT_NE(achar<Gtk::Label>("conta_email"), nullptr);
  EXPECT_EQ(achar<Gtk::Label>("conta_email")->get_text(), "ana@example.org");
  captura("portao_conta");
  // The answer now carries a name, so the user data really changes while the view must not be
  // built again.
  server.on("GET", "/auth/me", ScriptedReply{.body = R"({"id":"u1","email":"ana@example.org","name":"Ana"})"});
  finish(auth().fetchMe());
  EXPECT_EQ(AccountGateAccess::builds(*portao), 3) << "a refreshed user keeps the signed-in view";

  // Signing out from the signed-in view gives a fresh sign-in screen.
  server.on("POST", "/auth/logout", ScriptedReply{.body = "{}"});
  // Signs out through the page's own button, so the path from the button to the gate is covered.
  // The request runs on after the click, hence the wait for the gate to change view.
  clicar(*achar("conta_sair"));
  drive([&] { return AccountGateAccess::currentView(*portao) == VistaDoPortao::entrada; });
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !AccountGateAccess::switching(*portao); }, 2s));
  auto* nova = dynamic_cast<TelaDeEntrada*>(AccountGateAccess::view(*portao));
  ASSERT_NE(nova, nullptr);
  EXPECT_EQ(SignInScreenAccess::emailField(*nova).entrada().get_text(), "");
  EXPECT_EQ(nova->estado().modo(), ModoDeEntrada::entrar);
  EXPECT_EQ(AccountGateAccess::builds(*portao), 4);
  captura("portao_depois_de_sair");
}

TEST_F(TelaDeEntradaGui, EmptySubmitEnterRoutingTypingAndAnErrorNotice) {
  TelaDeEntrada* tela = montar(980, 620);
  EXPECT_TRUE(focoEm(SignInScreenAccess::emailField(*tela))) << "the e-mail field takes the focus";
  EXPECT_FALSE(SignInScreenAccess::qrPanelVisible(*tela)) << "980 px is below the breakpoint";
  captura("entrada_980x620");

  // Both fields are checked locally and show their errors together; the request count of zero
  // proves that nothing went to the backend.
  clicar(tela->botaoDeEnviar());
  EXPECT_TRUE(TextFieldAccess::errorLineVisible(SignInScreenAccess::emailField(*tela)));
  EXPECT_TRUE(TextFieldAccess::errorLineVisible(SignInScreenAccess::passwordField(*tela)));
  EXPECT_EQ(requestsTo("/auth/login"), 0u);
  captura("entrada_enviada_vazia");

  // The click was on the button, and xdotool types into whatever has the focus, so the e-mail
  // field must take it back first.
  SignInScreenAccess::emailField(*tela).entrada().grab_focus();
  digitar(" Ana Silva@Example.ORG ");
  EXPECT_EQ(SignInScreenAccess::emailField(*tela).entrada().get_text(), "anasilva@example.org");
  EXPECT_FALSE(TextFieldAccess::errorLineVisible(SignInScreenAccess::emailField(*tela))) << "the texts follow the typing";
  tecla("Return");
  EXPECT_TRUE(focoEm(SignInScreenAccess::passwordField(*tela)));
  digitar("abc");
  tecla("Return");
  EXPECT_TRUE(TextFieldAccess::errorLineVisible(SignInScreenAccess::passwordField(*tela))) << "three characters are refused";
  EXPECT_EQ(requestsTo("/auth/login"), 0u);

  // The server's message carries an address with a token in it. The notice may show an error but
  // must not repeat that token.
  server.on("POST", "/auth/login",
            ScriptedReply{.status = 401, .body = R"({"error":"X","msg":"Recusado por https://api.example.org/x?token=segredo-1"})"});
  // Appended to the refused "abc", this makes "abcd": four characters pass the sign-in check, so
  // the next Enter does send the request.
  digitar("d");
  tecla("Return");
  ASSERT_TRUE(ate([&] { return achar("entrada_erro") != nullptr; }));
  EXPECT_EQ(lastBody("/auth/login")["email"], "anasilva@example.org");
  auto* erro = achar<ui_kit::AvisoEmLinha>("entrada_erro");
  EXPECT_EQ(string(erro->mensagem().get_text()).find("segredo-1"), string::npos);
  EXPECT_FALSE(ocupado(tela->botaoDeEnviar()));
  captura("entrada_erro");

  // Tab moves between the fields as usual.
  SignInScreenAccess::emailField(*tela).entrada().grab_focus();
  tecla("Tab");
  EXPECT_FALSE(focoEm(SignInScreenAccess::emailField(*tela)));
}

// On the program's top level: what is typed, Tab, typed again and Enter signs in with both
// fields; Tab and Shift+Tab walk the form's fields and buttons in reading order and round again,
// and a button reached by Tab wears the focus ring.
TEST_F(TelaDeEntradaGui, TypeTabTypeEnterAndTheWholeFormByTab) {
  // No gate is mounted in this test, so the sign-in screen stays in place after a successful login
  // and its form can still be walked by Tab.
  server.on("POST", "/auth/login", ScriptedReply{.body = kSignedIn});
  TelaDeEntrada* tela = montar(980, 620);
  ASSERT_TRUE(focoEm(SignInScreenAccess::emailField(*tela)));
  digitar("ana@example.org");
  tecla("Tab");
  EXPECT_EQ(programa_->foco(), "entrada_senha");
  digitar("Secret-pw1");
  EXPECT_EQ(SignInScreenAccess::emailField(*tela).entrada().get_text(), "ana@example.org");
  EXPECT_EQ(SignInScreenAccess::passwordField(*tela).entrada().get_text(), "Secret-pw1");
  tecla("Return");
  ASSERT_TRUE(ate([&] { return requestsTo("/auth/login") == 1; }));
  EXPECT_EQ(lastBody("/auth/login")["email"], "ana@example.org");
  EXPECT_EQ(lastBody("/auth/login")["password"], "Secret-pw1");
  // Lets the sign-in run to its end, so that the walk does not start with the button still busy.
  ate([&] { return !ocupado(tela->botaoDeEnviar()); });

  SignInScreenAccess::emailField(*tela).entrada().grab_focus();
  narvo::test::runMainLoopFor(100ms);
  auto& enviar = tela->botaoDeEnviar();
  // The ring is drawn outside the button, so it is looked for at this distance from the edge.
  // Rounding up gives a whole pixel when the scaled value is fractional.
  const int fora = int(std::ceil(core::scaled(3)));
  EXPECT_FALSE(programa_->anelEm(enviar, fora)) << "no ring before the button has the focus";
  // The walk starts in the e-mail field, so that name comes last, when the eighth Tab closes the
  // circle. The password name stands twice because two stops in a row belong to that field.
  const std::vector<std::string> ordem = {"entrada_senha", "entrada_senha", "entrada_esqueci_a_senha", "entrada_enviar",
                                          "entrada_trocar_modo", "entrada_termos", "entrada_privacidade", "entrada_email"};
  std::vector<std::string> vistos;
  for (std::size_t i = 0; i < ordem.size(); ++i) {
    tecla("Tab");
    vistos.push_back(programa_->foco());
    if (vistos.back() == "entrada_enviar") {
      narvo::test::runMainLoopFor(150ms);  // past the ring's fade-in
      EXPECT_TRUE(programa_->anelEm(enviar, fora)) << "the focused button wears the ring";
      captura("entrada_anel_no_botao");
    }
  }
  EXPECT_EQ(vistos, ordem);
  std::vector<std::string> deVolta;
  for (std::size_t i = 0; i < ordem.size(); ++i) {
    tecla("shift+Tab");
    deVolta.push_back(programa_->foco());
  }
  // Going back also starts at the e-mail field. Skipping the last entry, the reversed list runs
  // from entrada_privacidade to the two entrada_senha stops, and the e-mail is then added as the
  // eighth stop.
  std::vector<std::string> inversa(ordem.rbegin() + 1, ordem.rend());
  inversa.push_back(ordem.back());
  EXPECT_EQ(deVolta, inversa);
  EXPECT_EQ(SignInScreenAccess::passwordField(*tela).entrada().get_text(), "Secret-pw1") << "walking keeps the text";
}

// A wrong password on the program's screen, which has no Google button: the text does not send
// the user to it. With the button shown, the text names it.
TEST_F(TelaDeEntradaGui, AWrongPasswordTextNamesTheGoogleButtonOnlyWhenItIsThere) {
  // The expected texts come from the same localizations the screen uses, so the test follows a
  // change of wording and checks only which message was chosen.
  auto t = l10n::currentLocalizations();
  server.on("POST", "/auth/login", ScriptedReply{.status = 401, .body = R"({"error":"LOGIN_INVALIDO","msg":"Dados errados"})"});
  for (const bool google : {false, true}) {
    SCOPED_TRACE(google ? "with the Google button" : "without the Google button");
    OpcoesDaTelaDeEntrada o;
    o.google = google;
    TelaDeEntrada* tela = montar(980, 620, o);
    // Without the option the button is not built at all, as opposed to being hidden: looking it up
    // by name gives null.
    EXPECT_EQ(achar("entrada_google") != nullptr, google);
    SignInScreenAccess::emailField(*tela).entrada().grab_focus();
    digitar("ana@example.org");
    tecla("Return");
    digitar("errada1");
    tecla("Return");
    ASSERT_TRUE(ate([&] { return achar("entrada_erro") != nullptr; }));
    const string texto = achar<ui_kit::AvisoEmLinha>("entrada_erro")->mensagem().get_text();
    if (google) {
      EXPECT_EQ(texto, t->invalidLogin(t->signInWithGoogleAction(), t->forgotPasswordAction()));
    } else {
      EXPECT_EQ(texto, t->invalidLoginWithoutGoogle(t->forgotPasswordAction()));
      // The comparison above would still pass if the translated text itself named Google, so the
      // word is searched for separately.
      EXPECT_EQ(texto.find("Google"), string::npos) << texto;
    }
    captura(google ? "entrada_senha_errada_com_google" : "entrada_senha_errada");
  }
}

// Covers the whole round: the create form, its checklist, the registration, the automatic return
// to sign in and a login with the new password.
TEST_F(TelaDeEntradaGui, CreateAccountWithTheChecklistThenSignIn) {
  TelaDeEntrada* tela = montar(980, 620);
  clicar(*achar("entrada_trocar_modo"));
  EXPECT_EQ(tela->estado().modo(), ModoDeEntrada::criar);
  EXPECT_TRUE(focoEm(SignInScreenAccess::emailField(*tela)));
  EXPECT_TRUE(SignInScreenAccess::confirmationField(*tela).get_mapped());
  // The link is still found by name in create mode but is not mapped: the form hides it and does
  // not remove it.
  EXPECT_EQ(achar("entrada_esqueci_a_senha")->get_mapped(), false);
  digitar("nova@example.org");
  tecla("Return");
  digitar("abc1");
  auto* medidor = achar<MedidorDeForcaDaSenha>("medidor_de_forca_da_senha");
  ASSERT_NE(medidor, nullptr);
  // For "abc1" the rule at index 0 is still unmet while those at 2 and 3 are met, so the circles
  // change one by one as the password grows.
  EXPECT_FALSE(StrengthMeterAccess::circles(*medidor)[0]->cumprida());
  EXPECT_TRUE(StrengthMeterAccess::circles(*medidor)[2]->cumprida());
  EXPECT_TRUE(StrengthMeterAccess::circles(*medidor)[3]->cumprida());
  captura("entrada_criar_checklist");

  // The answer has no token, only a pending confirmation. The screen therefore goes back to sign
  // in with a success notice and does not open a session.
  server.on("POST", "/auth/register", ScriptedReply{.body = R"({"msg":"ok","email_confirmacao_pendente":true})"});
  // Completes "abc1" to "abc1DEF!", the text typed into the confirmation below. Enter moves on to
  // that field here and submits only from there.
  digitar("DEF!");
  tecla("Return");
  EXPECT_TRUE(focoEm(SignInScreenAccess::confirmationField(*tela)));
  digitar("abc1DEF!");
  tecla("Return");
  ASSERT_TRUE(ate([&] { return achar("entrada_sucesso") != nullptr; }));
  EXPECT_EQ(tela->estado().modo(), ModoDeEntrada::entrar);
  EXPECT_EQ(SignInScreenAccess::emailField(*tela).entrada().get_text(), "nova@example.org");
  // The e-mail is kept for the login that follows, but the password is cleared. The empty field
  // must not show an error, since nobody has submitted it in this mode yet.
  EXPECT_EQ(SignInScreenAccess::passwordField(*tela).entrada().get_text(), "");
  EXPECT_FALSE(TextFieldAccess::errorLineVisible(SignInScreenAccess::passwordField(*tela)));
  narvo::test::runMainLoopFor(100ms);
  EXPECT_TRUE(focoEm(SignInScreenAccess::passwordField(*tela)));
  captura("entrada_conta_criada");

  server.on("POST", "/auth/login", ScriptedReply{.body = kSignedIn});
  digitar("abc1DEF!");
  tecla("Return");
  // To the end of the sign-in: the provider goes with the test.
  ASSERT_TRUE(ate([&] { return auth().user().has_value() && !tela->estado().ocupado(); }));
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(lastBody("/auth/login")["password"], "abc1DEF!");
}

// The password is accepted but the answer holds only a challenge token, so there is no user until
// the second step. Cancelling must leave the form as if no login were under way.
TEST_F(TelaDeEntradaGui, SecondFactorCancelledLeavesNoErrorAndTheButtonFree) {
  TelaDeEntrada* tela = montar(980, 620);
  server.on("POST", "/auth/login", ScriptedReply{.body = R"({"twofa_required":true,"twofa_token":"c-1"})"});
  digitar("dois@example.org");
  tecla("Return");
  digitar("Secret-pw1");
  tecla("Return");
  ASSERT_TRUE(ate([&] { return achar("segundo_fator_campo") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  // The button is already free while the dialog is open, so it does not depend on how the dialog
  // is closed.
  EXPECT_FALSE(ocupado(tela->botaoDeEnviar()));
  captura("entrada_segundo_fator");
  tecla("Escape");
  ASSERT_TRUE(ate([&] { return nav_->modalCount() == 0; }));
  // Cancelling must drop the challenge token as well as close the dialog, otherwise the session
  // would still look halfway through a login.
  EXPECT_FALSE(auth().twoFactorToken());
  EXPECT_FALSE(auth().user());
  EXPECT_EQ(achar("entrada_erro"), nullptr);
  EXPECT_FALSE(ocupado(tela->botaoDeEnviar()));
}

TEST_F(TelaDeEntradaGui, ForgotPasswordAndTheTerms) {
  TelaDeEntrada* tela = montar(980, 620);
  digitar("ana@example.org");
  clicar(*achar("entrada_esqueci_a_senha"));
  ASSERT_TRUE(ate([&] { return achar("senha_esquecida_campo") != nullptr; }));
  // The dialog starts with the e-mail typed on the form, so the user need not enter it again.
  EXPECT_EQ(achar<CampoDeTextoDesktop>("senha_esquecida_campo")->entrada().get_text(), "ana@example.org");
  captura("entrada_senha_esquecida");
  tecla("Escape");
  ASSERT_TRUE(ate([&] { return nav_->modalCount() == 0; }));

  clicar(*achar("entrada_termos"));
  // The terms open as a page on the navigator. The cast gives null for any other page, so it
  // serves as the condition to wait for.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return dynamic_cast<ui_kit::DocumentoLegalTela*>(NavigatorAccess::currentPage(*nav_)); }, 3s));
  auto* termos = dynamic_cast<ui_kit::DocumentoLegalTela*>(NavigatorAccess::currentPage(*nav_));
  EXPECT_EQ(termos->tipo(), ui_kit::LegalDocumentType::terms);
  narvo::test::runMainLoopFor(600ms);
  captura("entrada_termos");
  nav_->back();
  // Compares with the original pointer: going back must uncover the same screen, not build a new
  // one, which is why its typed text survives.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return NavigatorAccess::currentPage(*nav_) == tela; }, 3s));
  EXPECT_EQ(SignInScreenAccess::emailField(*tela).entrada().get_text(), "ana@example.org") << "the screen kept its state";
}

TEST_F(TelaDeEntradaGui, QrPanelBesideTheFormOnlyOnWideWindowsInSignIn) {
  TelaDeEntrada* tela = montar(1920, 1080);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return SignInScreenAccess::qrPanelVisible(*tela); }, 3s));
  narvo::test::runMainLoopFor(500ms);
  // 11 to 10: the panel's share starts past the middle.
  int x = 0, y = 0;
  // Gives the panel's left edge relative to the screen. The call fails when the two widgets share
  // no realized ancestor, and x would then mean nothing, so the test stops.
  ASSERT_TRUE(SignInScreenAccess::qrPanel(*tela).translate_coordinates(*tela, 0, 0, x, y));
  // The form takes 11 of 21 parts: 1920 * 11 / 21 is 1005 in whole pixels, past the middle at 960.
  EXPECT_GT(x, 1920 * 11 / 21);
  captura("entrada_1920x1080");

  // Hidden at 1050 and shown at 1100, so the two sizes close in on the breakpoint from both sides.
  redimensionar(1050, 700);
  EXPECT_FALSE(SignInScreenAccess::qrPanelVisible(*tela));
  EXPECT_FALSE(SignInScreenAccess::qrPanel(*tela).get_mapped()) << "hidden means unmapped: its timers stop";
  captura("entrada_1050_sem_qr");
  redimensionar(1100, 700);
  EXPECT_TRUE(SignInScreenAccess::qrPanelVisible(*tela));
  captura("entrada_1100_com_qr");
  // The window keeps its 1100 px, so the panel can only vanish because of the mode.
  clicar(*achar("entrada_trocar_modo"));
  narvo::test::runMainLoopFor(200ms);
  EXPECT_FALSE(SignInScreenAccess::qrPanelVisible(*tela)) << "never beside the create form";
  captura("entrada_1100_criar");
}

TEST_F(TelaDeEntradaGui, BlockedBannerUntilTheModeChanges) {
  // The block is recorded before the screen exists, so the banner has to come from the state the
  // screen finds when built, not from a notification it receives later.
  auth().handleAccountBlocked(core::BlockedAccountInfo{.code = "ACCOUNT_BLOCKED", .reason = "fraude"});
  drive([&] { return auth().isInitialized() || auth().blockedAccount().has_value(); });
  TelaDeEntrada* tela = montar(980, 620);
  ASSERT_NE(achar("aviso_de_bloqueio"), nullptr);
  captura("entrada_bloqueada");
  // The banner belongs to the sign-in attempt, so switching to the create form takes it away.
  clicar(*achar("entrada_trocar_modo"));
  EXPECT_EQ(achar("aviso_de_bloqueio"), nullptr);
  EXPECT_EQ(tela->estado().modo(), ModoDeEntrada::criar);
}

TEST_F(TelaDeEntradaGui, ZoomOneAndAHalf) {
  // The zoom is set first, then the theme is installed again, and only then is the screen built,
  // so that styles and widget sizes both come out at 1.5.
  core::setGlobalUiZoom(1.5);
  ui_kit::instalarTemaDoKit();
  TelaDeEntrada* tela = montar(1920, 1080);
  EXPECT_TRUE(SignInScreenAccess::qrPanelVisible(*tela)) << "1920 px at 1.5 is 1280 logical px";
  narvo::test::runMainLoopFor(400ms);
  captura("entrada_zoom_1_5_1920x1080");
  redimensionar(1500, 900);
  EXPECT_FALSE(SignInScreenAccess::qrPanelVisible(*tela)) << "1500 px at 1.5 is 1000 logical px";
  clicar(tela->botaoDeEnviar());
  captura("entrada_zoom_1_5_1500x900_vazia");
  // The ring keeps its place outside the button at this zoom.
  SignInScreenAccess::passwordField(*tela).entrada().grab_focus();
  // From the password entry, three steps lead to the button: the field's second stop, the
  // forgotten password link, then submit, the same order as in the Tab walk above.
  tecla("Tab");
  tecla("Tab");
  tecla("Tab");
  ASSERT_TRUE(tela->botaoDeEnviar().has_focus());
  narvo::test::runMainLoopFor(150ms);
  EXPECT_TRUE(programa_->anelEm(tela->botaoDeEnviar(), int(std::ceil(core::scaled(3)))));
  captura("entrada_zoom_1_5_anel");
  // The zoom and the theme are shared by the whole process, so both are put back for the tests
  // that run after this one.
  core::setGlobalUiZoom(1.0);
  ui_kit::instalarTemaDoKit();
}

}  // namespace
}  // namespace narvo::account::test
