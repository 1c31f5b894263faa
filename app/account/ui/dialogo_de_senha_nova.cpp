/*
 * Builds a form with a password, its confirmation and a live list of rules. Each edit goes into
 * the state, whose change callback redraws the rules, the error and the buttons. Saving runs as a
 * detached task, started by the button or by Enter in the confirmation field. The state then
 * closes the context with a ResultadoDaSenhaNova, which decides the next sign-in step.
 */
#include "app/account/ui/dialogo_de_senha_nova.hpp"

#include "app/account/dialogos_de_conta.hpp"
#include "app/account/ui/controles_dos_dialogos.hpp"
#include "app/account/ui/medidor_de_forca_da_senha.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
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

DialogoDeSenhaNova::DialogoDeSenhaNova(DialogContextPtr contexto, AuthProvider& auth)
    : DialogoDaConta(std::move(contexto), "senha_nova", core::scaledPx(12), auth),
      textoDaSenha_(Gtk::EntryBuffer::create()),
      textoDaConfirmacao_(Gtk::EntryBuffer::create()) {
  pack_start(*ui_kit::rotuloComEstilo(
                 l10n::localizedOr(&M::passwordResetBySupport,
                                   "O suporte redefiniu a senha desta conta. Crie uma senha nova para entrar."),
                 ui_kit::paleta::textoSuave, 13.5),
             Gtk::PACK_SHRINK);

  FieldOptions s;
  // The form keeps its own reference to each buffer and hands it to the field as its controller.
  s.controller = textoDaSenha_;
  s.label = l10n::localizedOr(&M::newPasswordField, "Senha nova");
  s.password = true;
  s.autofocus = true;
  // Unlike the confirmation below, this field has no onSubmitted, so Enter here does not start a
  // save.
  s.onChanged = [this](const std::string& texto) { estado_.definirNovaSenha(texto); };
  senha_ = Gtk::manage(new CampoDeTextoDesktop(s));
  senha_->set_name("senha_nova_campo");
  pack_start(*senha_, Gtk::PACK_SHRINK);

  FieldOptions c;
  c.controller = textoDaConfirmacao_;
  c.label = l10n::localizedOr(&M::confirmPasswordLabel, "Confirmar Senha");
  c.password = true;
  c.onChanged = [this](const std::string& texto) { estado_.definirConfirmacao(texto); };
  // The text argument is ignored because onChanged has already put both values into the state.
  c.onSubmitted = [this](const std::string&) { core::detach(estado_.salvar(), "senha nova"); };
  confirmacao_ = Gtk::manage(new CampoDeTextoDesktop(c));
  confirmacao_->set_name("senha_nova_confirmacao");
  pack_start(*confirmacao_, Gtk::PACK_SHRINK);

  // Must exist before ligarAoEstado, as the first redraw already passes a password to it.
  regras_ = Gtk::manage(new MedidorDeForcaDaSenha());
  pack_start(*regras_, Gtk::PACK_SHRINK);
  pack_start(rotuloDeErro(erro_, "senha_nova_erro"), Gtk::PACK_SHRINK);

  cancelar_ =
      botaoDoDialogo("senha_nova_cancelar", l10n::localizedOr(&M::cancelAction, "Cancelar"), VarianteDoBotao::fantasma);
  salvar_ = botaoDoDialogo("senha_nova_salvar", l10n::localizedOr(&M::saveAndSignIn, "Salvar e entrar"),
                           VarianteDoBotao::primario);
  // Keeps show_all from revealing the button after atualizar has hidden it.
  salvar_->set_no_show_all(true);

  // passoDeSenhaNova reads this value back by its exact type; closing with another type would
  // count as a cancel.
  estado_.aoFechar = [this](ResultadoDaSenhaNova r) { contexto_->close(r); };
  ligarAoEstado();
}

void DialogoDeSenhaNova::atualizar() {
  // The meter is fed from the state and not from the field, so it shows the password that a save
  // would use.
  regras_->definirSenha(estado_.novaSenha());
  mostrarErro(erro_, estado_.erro());
  // Ended: the inputs go insensitive and Cancel, the only usable control, takes the focus.
  bool focoNosCampos = senha_->entrada().has_focus() || confirmacao_->entrada().has_focus();
  // The focus had to be read above this line, since GTK drops it from an entry that goes
  // insensitive.
  senha_->entrada().set_sensitive(!estado_.encerrado());
  confirmacao_->entrada().set_sensitive(!estado_.encerrado());
  // Cancel is disabled while a save runs, whereas Save keeps its action and only receives the busy
  // flag.
  habilitar(*cancelar_, !estado_.ocupado(), [this] { estado_.cancelar(); });
  habilitar(*salvar_, true, [this] { core::detach(estado_.salvar(), "senha nova"); });
  salvar_->definirOcupado(estado_.ocupado());
  salvar_->set_visible(!estado_.encerrado());
  // The focus moves only if it was in one of the two fields; elsewhere it is left alone.
  if (estado_.encerrado() && focoNosCampos) cancelar_->grab_focus();
}

// Wraps the form in the kit's frame and returns the frame.
Gtk::Widget* DialogoDeSenhaNova::construir(DialogContextPtr contexto, AuthProvider& auth) {
  auto* d = Gtk::manage(new DialogoDeSenhaNova(contexto, auth));
  DialogOptions o;
  o.title = l10n::localizedOr(&M::createNewPassword, "Crie uma senha nova");
  o.icon = "lock_reset";
  o.content = d;
  // The two fields and the list of rules make this content tall, so it may scroll.
  o.scrollableContent = true;
  o.actions = {&d->botaoDeCancelar(), &d->botaoDeSalvar()};
  // Closing from the frame cancels the state just as the Cancel button does.
  o.onClose = [d] { d->estado().cancelar(); };
  return new ui_kit::DialogoDesktop(contexto, o);
}

}  // namespace narvo::account
