// The account dialogs on a real root navigator against the scripted backend, typed into with
// xdotool: the e-mail code (filter, wrong code, resend, Escape while confirming), the new
// password with the second factor it asks for, the second factor's modes, the forgot-password
// dialog, the checklist, the blocked banner and the Google-link notice.
#include <gtkmm/stack.h>

#include <cmath>

#include "app/account/ui/dialogo_de_segundo_fator.hpp"
#include "app/account/ui/dialogo_de_senha_esquecida.hpp"
#include "app/account/ui/dialogo_de_senha_nova.hpp"
#include "app/account/ui/dialogos_da_conta.hpp"
#include "app/account/ui/medidor_de_forca_da_senha.hpp"
#include "app/account/ui/tela_de_confirmacao_de_email.hpp"
#include "app/account/ui/tela_de_entrada.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/documento_legal_tela.hpp"
#include "tests/app/account/ui/account_gui_support.hpp"
#include "tests/app/account/ui/medidor_de_forca_da_senha_test_access.hpp"
#include "tests/app/ui_kit/ui/campo_de_texto_desktop_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"

// What the tests read of DialogoDeSenhaEsquecida: test support, outside the product class.
namespace narvo::account::test {

// Hands out the dialog's pilha_ by reference, so a test can ask which page is showing by its name,
// such as "enviado" once the request has gone through. The reference is good only while the dialog
// lives.
struct DialogoDeSenhaEsquecidaTestAccess {
  static Gtk::Stack& stack(DialogoDeSenhaEsquecida& t) { return t.pilha_; }
};

}  // namespace narvo::account::test

using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;
using TextFieldAccess = narvo::ui_kit::test::CampoDeTextoDesktopTestAccess;
using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using StrengthMeterAccess = narvo::account::test::MedidorDeForcaDaSenhaTestAccess;
using ForgotPasswordAccess = narvo::account::test::DialogoDeSenhaEsquecidaTestAccess;

namespace narvo::account::test {
namespace {

using narvo::test::ScriptedReply;
using std::string;
using ui_kit::BotaoDesktop;
using ui_kit::CampoDeTextoDesktop;

// The payload's exp is a JWT expiry in seconds since the epoch, so the token stays valid only
// while that moment lies in the future. This constant must stay above kSignedIn, which is built
// from it: constants at namespace scope in one source file are initialised in the order they are
// written.
const string kToken = core::test::makeJwt(R"({"id":"u1","exp":1893456000})");
// The body of a completed sign-in: access token, refresh token and user together. The
// second-factor test answers with it and then expects auth().user() to be filled.
const string kSignedIn = R"({"token":")" + kToken + R"(","refreshToken":"r1","user":{"id":"u1","email":"ana@example.org"}})";

// Judges the button by its options, not by GTK sensitivity: it needs a handler and must not be
// busy. A null pointer, as a failed cast or lookup gives, counts as not enabled.
bool habilitado(BotaoDesktop* b) { return b && b->opcoesDoBotao().onPressed && !b->opcoesDoBotao().busy; }

// Adds nothing to the fixture and only names the suite. GoogleTest builds a new object for each
// test, so SetUp opens a fresh window, navigator and page every time.
class DialogosDaContaGui : public AccountGuiTest {};

// One dialog is taken through a refusal, a resend and a success without being reopened. Each reply
// is scripted just before the step that needs it, because the same path has to answer differently
// later on. The dialog's task is only watched, so the test can go on typing while it is pending.
TEST_F(DialogosDaContaGui, EmailCodeIsFilteredWrongCodeShownThenConfirmed) {
  signInWithEmailPending();
  auto saida = watch(dialogoDeVerificarEmail(pagina_));
  ASSERT_TRUE(ate([&] { return achar("confirmacao_de_email_campo") != nullptr; }));
  // Finding the field in the tree is not enough. xdotool sends keys to whatever holds the focus,
  // so the loop runs a little longer for the dialog to settle before the focus is checked and
  // typing starts.
  narvo::test::runMainLoopFor(300ms);
  auto* campo = achar<CampoDeTextoDesktop>("confirmacao_de_email_campo");
  auto* confirmar = achar<BotaoDesktop>("confirmacao_de_email_confirmar");
  ASSERT_TRUE(campo->entrada().has_focus());
  EXPECT_EQ(nav_->modalCount(), 1u);
  captura("email_vazio");

  // The letter, the hyphen and the space are dropped, which leaves 12345, one digit short of a
  // full code. Of the 678 typed later only the 6 fits, giving 123456.
  digitar("12a-3 45");
  EXPECT_EQ(campo->entrada().get_text(), "12345");
  EXPECT_FALSE(habilitado(confirmar));
  tecla("Return");  // five digits: Enter does nothing
  EXPECT_EQ(requestsTo("/auth/email/confirmar"), 0u);
  digitar("678");  // a seventh digit is not taken
  EXPECT_EQ(campo->entrada().get_text(), "123456");
  EXPECT_TRUE(habilitado(confirmar));

  // A refused code must leave the dialog open and the field editable, so that the user can correct
  // it in place.
  server.on("POST", "/auth/email/confirmar", ScriptedReply{.status = 400, .body = R"({"error":"CODIGO_INVALIDO"})"});
  tecla("Return");
  ASSERT_TRUE(ate([&] { return TextFieldAccess::errorLineVisible(*campo); }));
  captura("email_codigo_errado");
  EXPECT_EQ(nav_->modalCount(), 1u);
  EXPECT_TRUE(campo->entrada().get_sensitive());
  // This also shortens the code to 12345, which is why typing a single 6 further down completes it
  // again.
  tecla("BackSpace");  // the next keystroke clears the error
  EXPECT_FALSE(TextFieldAccess::errorLineVisible(*campo));

  server.on("POST", "/auth/email/reenviar", ScriptedReply{.body = "{}"});
  clicar(*achar("confirmacao_de_email_reenviar"));
  ASSERT_TRUE(ate([&] { return achar("confirmacao_de_email_info")->get_visible(); }));
  captura("email_reenviado");

  server.on("POST", "/auth/email/confirmar", ScriptedReply{.body = R"({"ok":true})"});
  // Relies on the field having the focus after the click on resend, with the caret at the end and
  // nothing selected. If the old digits were selected, the 6 would replace them and the body
  // checked below would not be 123456.
  digitar("6");
  tecla("Return");
  ASSERT_TRUE(ate([&] { return saida->done; }));
  EXPECT_TRUE(*saida->value);
  EXPECT_EQ(lastBody("/auth/email/confirmar")["codigo"], "123456");
  // The message is read from the navigator's messenger, not from the dialog, which has already
  // answered by now.
  EXPECT_EQ(MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_)), "E-mail confirmado.");
}

// Closing the dialog does not undo a request already sent, so its answer and the account's real
// state can differ: the dialog says false while the provider, after reading the user again, no
// longer reports a pending confirmation.
TEST_F(DialogosDaContaGui, EscapeDuringTheConfirmationAnswersFalseAndReadsTheUserAgain) {
  signInWithEmailPending();
  // Signing in may already have read the user, so the count is compared with this starting value
  // and not with zero.
  std::size_t leiturasAntes = requestsTo("/auth/me");
  auto saida = watch(dialogoDeVerificarEmail(pagina_));
  ASSERT_TRUE(ate([&] { return achar("confirmacao_de_email_campo") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  // The delay keeps the confirmation unanswered while tecla runs the loop for 120 ms after Return,
  // so Escape arrives with the request still open. An immediate reply would let the dialog close
  // with true first.
  server.on("POST", "/auth/email/confirmar", ScriptedReply{.body = R"({"ok":true})", .delay = 800ms});
  // The backend confirms meanwhile: the re-read user says so.
  server.on("GET", "/auth/me", ScriptedReply{.body = R"({"id":"u1","email":"ana@example.org","email_confirmacao_pendente":false})"});
  digitar("654321");
  tecla("Return");
  tecla("Escape");
  ASSERT_TRUE(ate([&] { return saida->done; }));
  EXPECT_FALSE(*saida->value);
  EXPECT_GT(requestsTo("/auth/me"), leiturasAntes);
  EXPECT_FALSE(auth().isEmailConfirmationPending());
}

// The 409 is an error status, yet it means that the goal is already reached, so the dialog closes
// with true although no code was typed.
TEST_F(DialogosDaContaGui, ResendWhenAlreadyConfirmedClosesWithTrue) {
  signInWithEmailPending();
  auto saida = watch(dialogoDeVerificarEmail(pagina_));
  ASSERT_TRUE(ate([&] { return achar("confirmacao_de_email_reenviar") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  server.on("POST", "/auth/email/reenviar", ScriptedReply{.status = 409, .body = R"({"error":"EMAIL_JA_CONFIRMADO"})"});
  clicar(*achar("confirmacao_de_email_reenviar"));
  ASSERT_TRUE(ate([&] { return saida->done; }));
  EXPECT_TRUE(*saida->value);
}

// A dialog on the program's top level filled with the keyboard: typed, Tab to the confirmation,
// typed, Enter sends the new password; Tab reaches the save button, which wears the ring, and
// the focus goes round inside the dialog.
TEST_F(DialogosDaContaGui, NewPasswordTypeTabTypeEnterAndTheRingOnTheSaveButton) {
  pendNewPasswordRequest();
  // A refusal is scripted on purpose: the dialog stays open after Enter, and the rest of the test
  // needs it there to walk the focus through its controls.
  server.on("POST", "/auth/senha/criar", ScriptedReply{.status = 400, .body = R"({"error":"X"})"});
  auto saida = watch(passoDeSenhaNova(pagina_));
  ASSERT_TRUE(ate([&] { return achar("senha_nova_campo") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  ASSERT_EQ(programa_->foco(), "senha_nova_campo");
  digitar("abcDEF12!");
  std::vector<std::string> vistos;
  // Other controls may sit between the two fields, so the test presses Tab until the confirmation
  // has the focus, at most four times. The names passed on the way are kept to explain a failure.
  for (int i = 0; i < 4 && programa_->foco() != "senha_nova_confirmacao"; ++i) {
    tecla("Tab");
    vistos.push_back(programa_->foco());
  }
  ASSERT_EQ(programa_->foco(), "senha_nova_confirmacao") << ::testing::PrintToString(vistos);
  digitar("abcDEF12!");
  EXPECT_EQ(achar<CampoDeTextoDesktop>("senha_nova_campo")->entrada().get_text(), "abcDEF12!");
  EXPECT_EQ(achar<CampoDeTextoDesktop>("senha_nova_confirmacao")->entrada().get_text(), "abcDEF12!");
  tecla("Return");
  ASSERT_TRUE(ate([&] { return requestsTo("/auth/senha/criar") == 1; }));
  EXPECT_EQ(lastBody("/auth/senha/criar")["nova_senha"], "abcDEF12!");

  auto* salvar = achar("senha_nova_salvar");
  ASSERT_NE(salvar, nullptr);
  // Lets the refusal be handled first: while the request runs the button is busy, and the walk
  // with Tab should meet it in its normal state.
  ate([&] { return habilitado(dynamic_cast<BotaoDesktop*>(salvar)); });
  // The distance outside the button at which the ring is looked for, in whole pixels. Rounding up
  // covers fractional scales: if scaled(3) gives 4.5, the result is 5.
  const int fora = int(std::ceil(core::scaled(3)));
  std::vector<std::string> volta;
  for (int i = 0; i < 8 && programa_->foco() != "senha_nova_salvar"; ++i) {
    tecla("Tab");
    volta.push_back(programa_->foco());
  }
  ASSERT_EQ(programa_->foco(), "senha_nova_salvar") << ::testing::PrintToString(volta);
  narvo::test::runMainLoopFor(150ms);
  EXPECT_TRUE(programa_->anelEm(*salvar, fora)) << "the focused button wears the ring";
  captura("senha_nova_anel_no_salvar");
  // Round again: past the last control the first field, never anything under the dialog.
  std::vector<std::string> roda;
  // Starts from the save button. Calling rfind with position 0 can match only at the start, so it
  // works as a prefix test: "senha_nova_campo" gives 0, and a name from the page below gives npos.
  for (int i = 0; i < 6; ++i) {
    tecla("Tab");
    roda.push_back(programa_->foco());
    EXPECT_EQ(roda.back().rfind("senha_nova", 0), 0u) << roda.back() << ": the focus left the dialog";
  }
  EXPECT_NE(std::find(roda.begin(), roda.end(), "senha_nova_campo"), roda.end()) << ::testing::PrintToString(roda);
}

// The password is refused twice by the dialog itself, without a request, and then accepted by the
// backend, which asks for a second factor. A single watched task spans both dialogs and finishes
// only when the second one does.
TEST_F(DialogosDaContaGui, NewPasswordRefusedThenAcceptedThenSecondFactor) {
  pendNewPasswordRequest();
  auto saida = watch(passoDeSenhaNova(pagina_));
  ASSERT_TRUE(ate([&] { return achar("senha_nova_campo") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  auto* senha = achar<CampoDeTextoDesktop>("senha_nova_campo");
  ASSERT_TRUE(senha->entrada().has_focus());
  auto* medidor = achar<MedidorDeForcaDaSenha>("medidor_de_forca_da_senha");
  auto* erro = achar<Gtk::Label>("senha_nova_erro");

  // Fills every circle of the meter and is still turned down, so a full checklist alone does not
  // make a password acceptable. The same text goes into the confirmation, which rules out a
  // mismatch as the cause.
  digitar("Abc def1!");
  captura("senha_nova_regras_cumpridas_com_espaco");
  for (auto* c : StrengthMeterAccess::circles(*medidor)) EXPECT_TRUE(c->cumprida());
  achar<CampoDeTextoDesktop>("senha_nova_confirmacao")->entrada().grab_focus();
  digitar("Abc def1!");
  tecla("Return");
  EXPECT_TRUE(erro->get_visible());
  EXPECT_EQ(erro->get_text(), "Requisitos da senha");
  EXPECT_EQ(requestsTo("/auth/senha/criar"), 0u);

  // Both fields are emptied directly, and the focus is put back on the first one because the keys
  // typed next go to the focused widget.
  senha->entrada().set_text("");
  achar<CampoDeTextoDesktop>("senha_nova_confirmacao")->entrada().set_text("");
  senha->entrada().grab_focus();
  digitar("abc");
  // The circles are addressed by position: "abc" fills index 2 but not index 0. The checklist test
  // below shows that "A" fills index 1 alone. Reordering the rules in the meter breaks these
  // indexes.
  EXPECT_FALSE(StrengthMeterAccess::circles(*medidor)[0]->cumprida());
  EXPECT_TRUE(StrengthMeterAccess::circles(*medidor)[2]->cumprida());
  captura("senha_nova_regras_em_parte");
  // Continues the "abc" already there, making abcDEF12!. The confirmation differs only in its last
  // character, so the message must now be about the mismatch and no longer about the requirements.
  digitar("DEF12!");
  achar<CampoDeTextoDesktop>("senha_nova_confirmacao")->entrada().grab_focus();
  digitar("abcDEF12?");
  tecla("Return");
  EXPECT_EQ(erro->get_text(), "As senhas não coincidem");

  // The password is accepted but no session comes back, only a token for the challenge. The step
  // therefore has to open the second-factor dialog instead of finishing.
  server.on("POST", "/auth/senha/criar", ScriptedReply{.body = R"({"twofa_required":true,"twofa_token":"c-7"})"});
  achar<CampoDeTextoDesktop>("senha_nova_confirmacao")->entrada().set_text("abcDEF12!");
  clicar(*achar("senha_nova_salvar"));
  // The second-factor dialog follows right after.
  ASSERT_TRUE(ate([&] { return achar("segundo_fator_campo") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  EXPECT_EQ(achar("senha_nova_campo"), nullptr);
  auto* codigo = achar<CampoDeTextoDesktop>("segundo_fator_campo");
  ASSERT_TRUE(codigo->entrada().has_focus());
  EXPECT_EQ(codigo->entrada().get_input_purpose(), Gtk::INPUT_PURPOSE_DIGITS) << "the code asks for a numeric keyboard";
  // Without the letter and the space the digits are 12345678, and the field keeps the first six.
  digitar("12x34 5678");
  EXPECT_EQ(codigo->entrada().get_text(), "123456");
  captura("segundo_fator_codigo");

  server.on("POST", "/auth/2fa/verify-login", ScriptedReply{.status = 400, .body = R"({"error":"TWOFA_INVALID_CODE"})"});
  clicar(*achar("segundo_fator_verificar"));
  ASSERT_TRUE(ate([&] { return achar<Gtk::Label>("segundo_fator_erro")->get_visible(); }));
  narvo::test::runMainLoopFor(100ms);
  captura("segundo_fator_codigo_errado");
  // The bounds must span all six characters: the wrong code stays visible but fully selected, so
  // the next digits replace it without any deleting.
  int inicio = 0, fim = 0;
  EXPECT_TRUE(codigo->entrada().has_focus());
  EXPECT_TRUE(codigo->entrada().get_selection_bounds(inicio, fim));
  EXPECT_EQ(fim - inicio, 6);
  digitar("654321");  // replaces the selected wrong code
  EXPECT_EQ(codigo->entrada().get_text(), "654321");

  // The backup mode: letters, digits and "-", up to 20.
  clicar(*achar("segundo_fator_usar_backup"));
  narvo::test::runMainLoopFor(200ms);
  // Changing mode starts afresh: the typed code and the old error are gone, the focus is back in
  // the field, and the input purpose changes because a backup code is not purely numeric.
  EXPECT_EQ(codigo->entrada().get_text(), "");
  EXPECT_TRUE(codigo->entrada().has_focus());
  EXPECT_FALSE(achar<Gtk::Label>("segundo_fator_erro")->get_visible());
  EXPECT_EQ(codigo->entrada().get_input_purpose(), Gtk::INPUT_PURPOSE_FREE_FORM) << "a backup code has letters";
  // The underscore and the exclamation mark are dropped, leaving 22 characters. The limit of 20
  // then cuts the final "yz". Letter case is kept.
  digitar("abcd-EFGH_1234!5678-9xyz");
  EXPECT_EQ(codigo->entrada().get_text(), "abcd-EFGH12345678-9x");
  captura("segundo_fator_backup");

  server.on("POST", "/auth/2fa/verify-login", ScriptedReply{.body = kSignedIn});
  tecla("Return");
  ASSERT_TRUE(ate([&] { return saida->done; }));
  EXPECT_TRUE(*saida->value);
  // A backup code travels under its own key, exactly as the field shows it.
  EXPECT_EQ(lastBody("/auth/2fa/verify-login")["backup_code"], "abcd-EFGH12345678-9x");
  EXPECT_TRUE(auth().user());
}

// An expired challenge cannot be retried, so the dialog locks the field and hides its actions,
// leaving the error to be read. It does not close by itself: Escape ends it with false.
TEST_F(DialogosDaContaGui, ExpiredChallengeEndsTheDialogAndEscapeCancels) {
  pendTwoFactorChallenge();
  auto saida = watch(passoDeSegundoFator(pagina_));
  ASSERT_TRUE(ate([&] { return achar("segundo_fator_campo") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  server.on("POST", "/auth/2fa/verify-login", ScriptedReply{.status = 401, .body = R"({"error":"TWOFA_EXPIRED"})"});
  digitar("123456");
  tecla("Return");
  ASSERT_TRUE(ate([&] { return achar<Gtk::Label>("segundo_fator_erro")->get_visible(); }));
  EXPECT_FALSE(achar<CampoDeTextoDesktop>("segundo_fator_campo")->entrada().get_sensitive());
  EXPECT_FALSE(achar("segundo_fator_verificar")->get_visible());
  // Both mode switches are checked, since which of them would normally show depends on the current
  // mode.
  EXPECT_FALSE(achar("segundo_fator_usar_backup")->get_visible());
  EXPECT_FALSE(achar("segundo_fator_usar_codigo")->get_visible());
  captura("segundo_fator_vencido");
  tecla("Escape");
  ASSERT_TRUE(ate([&] { return saida->done; }));
  EXPECT_FALSE(*saida->value);
  // The provider outlives the dialog, so cancelling must also clear the challenge token and its
  // error there. Otherwise a later step would still find them.
  EXPECT_FALSE(auth().twoFactorToken());
  EXPECT_FALSE(auth().errorMessage());
}

TEST_F(DialogosDaContaGui, EscapeCancelsTheNewPasswordStep) {
  pendNewPasswordRequest();
  auto saida = watch(passoDeSenhaNova(pagina_));
  ASSERT_TRUE(ate([&] { return achar("senha_nova_campo") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  tecla("Escape");
  ASSERT_TRUE(ate([&] { return saida->done; }));
  EXPECT_FALSE(*saida->value);
  // As with the second factor, cancelling drops the pending token from the provider as well as
  // answering false.
  EXPECT_FALSE(auth().newPasswordToken());
}

TEST_F(DialogosDaContaGui, ForgotPasswordBadAddressThen429ThenSent) {
  // The dialog is given its sending function from outside. This one goes through the fixture's
  // api(), so the scripted backend sees the request.
  auto envio = [this](string email) { return api().forgotPassword(std::move(email)); };
  auto saida = watch(mostrarDialogoDeSenhaEsquecida(pagina_, envio, "  Ana@Example.org "));
  ASSERT_TRUE(ate([&] { return achar("senha_esquecida_campo") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  auto* campo = achar<CampoDeTextoDesktop>("senha_esquecida_campo");
  // The suggested address loses its surrounding spaces but keeps its capitals.
  EXPECT_EQ(campo->entrada().get_text(), "Ana@Example.org");
  captura("senha_esquecida");
  campo->entrada().set_text("");
  digitar("ana@");
  // The error shows while typing, before any attempt to send, and the click that follows must not
  // produce a request.
  EXPECT_TRUE(TextFieldAccess::errorLineVisible(*campo));
  clicar(*achar("senha_esquecida_enviar"));
  EXPECT_EQ(requestsTo("/auth/forgot-password"), 0u);
  captura("senha_esquecida_invalido");

  server.on("POST", "/auth/forgot-password", ScriptedReply{.status = 429, .body = "{}"});
  digitar("example.org");
  EXPECT_FALSE(TextFieldAccess::errorLineVisible(*campo));
  tecla("Return");
  ASSERT_TRUE(ate([&] { return achar<Gtk::Label>("senha_esquecida_erro")->get_visible(); }));
  EXPECT_EQ(achar<Gtk::Label>("senha_esquecida_erro")->get_text(), "Muitas tentativas. Espere alguns minutos e tente de novo.");
  captura("senha_esquecida_429");

  server.on("POST", "/auth/forgot-password", ScriptedReply{.body = "{}"});
  clicar(*achar("senha_esquecida_enviar"));
  // On success the dialog does not close: it turns to its "enviado" page, where the
  // acknowledgement button takes the place of send. Only that button finishes the task here.
  ASSERT_TRUE(ate([&] { return achar("senha_esquecida_entendi")->get_visible(); }));
  EXPECT_EQ(ForgotPasswordAccess::stack(*achar<DialogoDeSenhaEsquecida>("senha_esquecida")).get_visible_child_name(), "enviado");
  EXPECT_FALSE(achar("senha_esquecida_enviar")->get_visible());
  EXPECT_EQ(lastBody("/auth/forgot-password")["email"], "ana@example.org");
  captura("senha_esquecida_enviado");
  clicar(*achar("senha_esquecida_entendi"));
  ASSERT_TRUE(ate([&] { return saida->done; }));
}

TEST_F(DialogosDaContaGui, ChecklistBannerAndLinkNotice) {
  auto* medidor = Gtk::manage(new MedidorDeForcaDaSenha());
  // The page is a vertical box, which would stretch its children to the full width. The fixed
  // width and the start alignment keep the meter at a realistic size.
  medidor->set_size_request(360, -1);
  medidor->set_halign(Gtk::ALIGN_START);
  pagina_->pack_start(*medidor, Gtk::PACK_SHRINK);
  core::BlockedAccountInfo bloqueio{.code = "ACCOUNT_BLOCKED", .reason = "Uso indevido"};
  auto* aviso = Gtk::manage(new AvisoDeContaBloqueada(bloqueio));
  aviso->set_size_request(420, -1);
  aviso->set_halign(Gtk::ALIGN_START);
  pagina_->pack_start(*aviso, Gtk::PACK_SHRINK);
  pagina_->show_all();
  narvo::test::runMainLoopFor(200ms);
  for (auto* c : StrengthMeterAccess::circles(*medidor)) EXPECT_FALSE(c->cumprida());
  medidor->definirSenha("A");
  // Read straight after definirSenha, before the loop runs again, because the animation advances
  // with the loop. The wait that follows ends when it stops, and the progress must then be exactly
  // full.
  EXPECT_TRUE(StrengthMeterAccess::circles(*medidor)[1]->animando());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !StrengthMeterAccess::circles(*medidor)[1]->animando(); }, 2s));
  EXPECT_DOUBLE_EQ(StrengthMeterAccess::circles(*medidor)[1]->progresso(), 1.0);
  for (int i : {0, 2, 3, 4}) EXPECT_FALSE(StrengthMeterAccess::circles(*medidor)[i]->cumprida());
  // Sets up a partly filled checklist for the screenshot, and the pause lets the circles finish
  // moving first.
  medidor->definirSenha("Ab1");
  narvo::test::runMainLoopFor(300ms);
  EXPECT_EQ(achar("aviso_de_bloqueio"), aviso);
  EXPECT_EQ(aviso->texto().get_text(), core::blockedAccountMessage(bloqueio));
  captura("medidor_e_aviso_de_bloqueio");

  // Each kind of notice is paired with a phrase that its text must contain, so mixing up the two
  // texts fails the test.
  for (auto [tipo, texto] : {std::pair{AvisoDaLigacaoDoGoogle::ligadaSemSenha, string("a senha antiga foi removida")},
                             std::pair{AvisoDaLigacaoDoGoogle::ligada, string("Mais nada mudou")}}) {
    auto saida = watch(ui_kit::mostrarDialogo(pagina_, [tipo](ui_kit::DialogContextPtr c) { return dialogoDeLink(c, tipo); },
                                              ui_kit::ShowDialogOptions{.barrierDismissible = false}));
    ASSERT_TRUE(ate([&] { return achar("aviso_do_google_entendi") != nullptr; }));
    narvo::test::runMainLoopFor(300ms);
    EXPECT_NE(achar<Gtk::Label>("aviso_do_google_texto")->get_text().find(texto), string::npos);
    captura(tipo == AvisoDaLigacaoDoGoogle::ligada ? "google_ligado" : "google_ligado_sem_senha");
    tecla("Escape");  // no Escape binding of its own
    EXPECT_FALSE(saida->done);
    tecla("Return");  // the focused acknowledgement button
    ASSERT_TRUE(ate([&] { return saida->done; }));
  }
}

}  // namespace
}  // namespace narvo::account::test

namespace narvo::account::test {
namespace {

// For looking at the screens: each dialog and the legal pages at two window sizes with the
// interface zoomed to 1.5, saved into $NARVO_CAPTURAS.
TEST_F(DialogosDaContaGui, CapturesAtTwoSizesZoomed) {
  // Without a folder captura does nothing, so the run would be pointless. Skipping here also
  // leaves before the global zoom is touched.
  if (!std::getenv("NARVO_CAPTURAS")) GTEST_SKIP() << "NARVO_CAPTURAS is not set";
  core::setGlobalUiZoom(1.5);
  // The zoom is global to the process, hence the matching pair of calls that sets it back to 1.0
  // at the end. The dereference relies on SetUp having created the binding through
  // ensureScaledBinding.
  core::ScaledAppBinding::instanceOrNull()->setScaleProvider(core::globalUiZoomProvider());
  narvo::test::runMainLoopFor(100ms);
  using Construtor = std::function<Gtk::Widget*(ui_kit::DialogContextPtr)>;
  AuthProvider& a = auth();
  // The dialogs are built directly instead of through the step functions used above, so no
  // sign-in, pending password or challenge has to be prepared for a picture.
  std::vector<std::pair<string, Construtor>> dialogos = {
      {"email", [&a](ui_kit::DialogContextPtr c) { return TelaDeConfirmacaoDeEmail::construir(c, a); }},
      {"senha_nova", [&a](ui_kit::DialogContextPtr c) { return DialogoDeSenhaNova::construir(c, a); }},
      {"segundo_fator", [&a](ui_kit::DialogContextPtr c) { return DialogoDeSegundoFator::construir(c, a); }},
      {"senha_esquecida",
       [](ui_kit::DialogContextPtr c) {
         // Completes at once with success and sends nothing, since the dialog is only being
         // photographed.
         EnvioDaSenhaEsquecida nada = [](string) { return core::Task<core::Result<void>>::fromValue(core::Success()); };
         return DialogoDeSenhaEsquecida::construir(c, nada, "ana@example.org");
       }},
      {"google_ligado", [](ui_kit::DialogContextPtr c) { return dialogoDeLink(c, AvisoDaLigacaoDoGoogle::ligadaSemSenha); }},
  };
  for (auto [largura, altura] : {std::pair{980, 620}, std::pair{1920, 1080}}) {
    // Replaces the window, the navigator and pagina_, so the notice packed into the page for the
    // previous size is not carried over.
    abrirJanela(largura, altura);
    // Gives file names such as email_980x620_zoom15.png, so the two sizes do not overwrite each
    // other.
    string sufixo = "_" + std::to_string(largura) + "x" + std::to_string(altura) + "_zoom15";
    for (auto& [nome, construtor] : dialogos) {
      auto saida = watch(ui_kit::mostrarDialogo(pagina_, construtor));
      // The count tells that the new dialog is up, which works only because each round ends by
      // waiting for zero. With an old dialog still closing, this wait could end too early.
      ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return nav_->modalCount() == 1; }, 3s));
      if (nome == "senha_nova") digitar("abcD1");
      captura(nome + sufixo);
      nav_->back();
      ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return nav_->modalCount() == 0; }, 3s));
    }
    auto* aviso = Gtk::manage(new AvisoDeContaBloqueada(core::BlockedAccountInfo{.code = "ACCOUNT_BLOCKED", .reason = "Uso indevido"}));
    aviso->set_margin_start(40);
    aviso->set_margin_end(40);
    aviso->set_margin_top(40);
    pagina_->pack_start(*aviso, Gtk::PACK_SHRINK);
    pagina_->show_all();
    captura("aviso_de_bloqueio" + sufixo);
    for (auto termos : {true, false}) {
      for (const char* idioma : {"pt_BR", "en"}) {
        l10n::AppLocale locale = *l10n::AppLocale::parse(idioma);
        l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(locale));
        auto tela = termos ? ui_kit::telaDeTermos(locale, {}) : ui_kit::telaDePrivacidade(locale, {});
        // Taken before the page is moved into the navigator, because tela is empty afterwards. It
        // is used only until back() removes the page.
        auto* t = tela.get();
        nav_->push("/legal", std::move(tela), ui_kit::PageTransition::none);
        // The document is not ready as soon as the page is pushed, so the picture waits for the
        // pronto state.
        ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return t->estado() == ui_kit::DocumentoLegalTela::Estado::pronto; }, 5s));
        captura(string(termos ? "termos_" : "privacidade_") + idioma + sufixo);
        nav_->back();
        narvo::test::runMainLoopFor(100ms);
      }
    }
    // The loop leaves English as the current language. Clearing it keeps that choice from reaching
    // the dialogs of the next size and the tests that follow.
    l10n::setCurrentLocalizations(nullptr);
  }
  core::setGlobalUiZoom(1.0);
  core::ScaledAppBinding::instanceOrNull()->setScaleProvider(core::globalUiZoomProvider());
}

}  // namespace
}  // namespace narvo::account::test
