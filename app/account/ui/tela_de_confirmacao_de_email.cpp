/*
 * Shows the code field, the info line and the two buttons of the e-mail confirmation dialog and
 * keeps them in step with the state object that does the work. Typed text goes into the state,
 * Enter and the buttons start its tasks detached, and atualizar copies the outcome back to the
 * widgets. The constructor must create the widgets before it ties the state to the view, since
 * atualizar uses them without null checks. The static construir looks up the user's address, wraps
 * the content in a dialog frame and turns Escape into a result.
 */
#include "app/account/ui/tela_de_confirmacao_de_email.hpp"

#include "app/account/dialogos_de_conta.hpp"
#include "app/account/regra_do_campo_de_codigo.hpp"
#include "app/account/ui/controles_dos_dialogos.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::account {

using M = l10n::GeneratedMessages;

using ui_kit::BotaoDesktop;
using ui_kit::CampoDeTextoDesktop;
using ui_kit::DialogContextPtr;
using ui_kit::hex;
using ui_kit::ButtonOptions;
using ui_kit::FieldOptions;
using ui_kit::DialogOptions;
using ui_kit::VarianteDoBotao;

namespace {

constexpr ui_kit::Cor kVerdeDaInfo = hex(0x34C759);

}  // namespace

TelaDeConfirmacaoDeEmail::TelaDeConfirmacaoDeEmail(DialogContextPtr contexto, AuthProvider& auth)
    : DialogoDaConta(std::move(contexto), "confirmacao_de_email", core::scaledPx(12), auth),
      codigo_(Gtk::EntryBuffer::create()),
      info_(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(6)) {
  const RegraDoCampoDeCodigo& regra = regraDoCodigoNumerico();
  FieldOptions c;
  c.controller = codigo_;
  c.label = l10n::localizedOr(&M::verificationCodeFieldLabel, "Código de 6 dígitos");
  c.autofocus = true;
  c.purpose = regra.numerico ? Gtk::INPUT_PURPOSE_DIGITS : Gtk::INPUT_PURPOSE_FREE_FORM;
  // Refuses characters one at a time, while maxLength caps how many there are; both come from the
  // same rule object, so the two limits can't drift apart.
  c.filter = [&regra](gunichar ch) { return regra.aceita(char32_t(ch)); };
  c.maxLength = regra.comprimentoMaximo;
  c.onChanged = [this](const std::string& texto) { estado_.definirCodigo(texto); };
  c.onSubmitted = [this](const std::string&) { core::detach(estado_.confirmar(), "confirmar e-mail"); };
  campo_ = Gtk::manage(new CampoDeTextoDesktop(c));
  campo_->set_name("confirmacao_de_email_campo");
  campo_->set_hexpand(true);
  pack_start(*campo_, Gtk::PACK_SHRINK);

  auto* icone = ui_kit::criarIcone("check_circle_outline", 16);
  ui_kit::estiloDoTexto(*icone, kVerdeDaInfo, 16);
  info_.pack_start(*icone, Gtk::PACK_SHRINK);
  textoDeInfo_.set_xalign(0);
  textoDeInfo_.set_line_wrap(true);
  // With wrapping on, a natural width of one character stops a long message from widening the
  // dialog; the label wraps inside the width it is given.
  textoDeInfo_.set_max_width_chars(1);
  ui_kit::estiloDoTexto(textoDeInfo_, kVerdeDaInfo, 12);
  info_.pack_start(textoDeInfo_, true, true);
  info_.set_name("confirmacao_de_email_info");
  info_.show_all();
  // Set after show_all, so the icon and the text are already visible inside the row. From here a
  // show_all on the dialog skips the row, and atualizar decides whether it appears.
  info_.set_no_show_all(true);
  info_.hide();
  pack_start(info_, Gtk::PACK_SHRINK);

  reenviar_ =
      botaoDoDialogo("confirmacao_de_email_reenviar", l10n::localizedOr(&M::resendVerificationCode, "Reenviar código"),
                     VarianteDoBotao::fantasma);
  confirmar_ = botaoDoDialogo("confirmacao_de_email_confirmar", l10n::localizedOr(&M::confirmAction, "Confirmar"),
                              VarianteDoBotao::primario);

  estado_.aoAvisar = [](const std::string& texto) { ui_kit::mostrarAviso(texto); };
  estado_.aoFechar = [this](bool r) { contexto_->close(r); };
  ligarAoEstado();
}

// Sets the widgets from the state's current values, not from what changed, so it can run again at
// any time with the same outcome.
void TelaDeConfirmacaoDeEmail::atualizar() {
  campo_->definirErro(estado_.erro().value_or(""));
  // Read-only rather than insensitive while confirming: the field keeps the focus, so Escape
  // still reaches the dialog.
  campo_->entrada().set_editable(!estado_.confirmando());
  textoDeInfo_.set_text(estado_.info().value_or(""));
  info_.set_visible(estado_.info().has_value());
  habilitar(*reenviar_, !estado_.confirmando(), [this] { core::detach(estado_.reenviar(), "reenviar codigo"); });
  reenviar_->definirOcupado(estado_.reenviando());
  // A running confirmation keeps the button enabled even if podeConfirmar is false by then, so it
  // shows as busy rather than disabled.
  habilitar(*confirmar_, estado_.podeConfirmar() || estado_.confirmando(),
            [this] { core::detach(estado_.confirmar(), "confirmar e-mail"); });
  confirmar_->definirOcupado(estado_.confirmando());
}

// The address stays empty without a user, without an "email" entry or when that entry isn't a
// string. The dialog still opens then, with a gap in the subtitle.
Gtk::Widget* TelaDeConfirmacaoDeEmail::construir(DialogContextPtr contexto, AuthProvider& auth) {
  std::string email;
  if (const auto& u = auth.user())
    if (auto it = u->find("email"); it != u->end() && it->second.is<std::string>()) email = it->second.asString();
  auto* tela = Gtk::manage(new TelaDeConfirmacaoDeEmail(contexto, auth));
  DialogOptions o;
  o.title = l10n::localizedOr(&M::confirmEmailTitle, "Confirme seu e-mail");
  o.subtitle = l10n::localizedOr(
      [&](const l10n::AppLocalizations& m) { return m.verificationCodeSentTo(email); },
      "Enviamos um código de 6 dígitos para " + email + ". Digite o código aqui para confirmar sua conta.");
  o.icon = "mark_email_read";
  o.iconColor = ui_kit::paleta::vermelhoDaMarca;
  o.maxWidth = 460;
  o.content = tela;
  o.actions = {&tela->botaoDeReenviar(), &tela->botaoDeConfirmar()};
  o.closeButton = false;
  o.closesOnEscape = true;
  // Escape answers false; while a confirmation runs it closes without a result (also false).
  o.onClose = [contexto, tela] {
    if (tela->estado().confirmando()) contexto->close();
    else contexto->close(false);
  };
  return new ui_kit::DialogoDesktop(contexto, o);
}

}  // namespace narvo::account
