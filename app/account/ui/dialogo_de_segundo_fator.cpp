/*
 * Builds a one-field code form that switches between an authenticator code and a recovery code.
 * The state holds the mode, the error and the busy and ended flags, and atualizar copies them into
 * the widgets after each change. The typed text stays in the entry buffer and goes to the state
 * only when Enter or the Verify button starts a check. The result leaves through the dialog
 * context, which the state closes by way of aoFechar.
 */
#include "app/account/ui/dialogo_de_segundo_fator.hpp"

#include <gtkmm/window.h>

#include <tuple>

#include "app/account/dialogos_de_conta.hpp"
#include "app/account/regra_do_campo_de_codigo.hpp"
#include "app/account/ui/controles_dos_dialogos.hpp"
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

// Each widget must exist before the closing call to ligarAoEstado, because that call runs
// atualizar at once and it dereferences the field and all four buttons. Cancel and Verify are
// created here but not packed; construir hands them to the dialog frame.
DialogoDeSegundoFator::DialogoDeSegundoFator(DialogContextPtr contexto, AuthProvider& auth)
    : DialogoDaConta(std::move(contexto), "segundo_fator", core::scaledPx(12), auth),
      codigo_(Gtk::EntryBuffer::create()) {
  instrucao_.set_xalign(0);
  instrucao_.set_line_wrap(true);
  instrucao_.set_max_width_chars(1);
  ui_kit::estiloDoTexto(instrucao_, ui_kit::paleta::textoSuave, 13.5);
  pack_start(instrucao_, Gtk::PACK_SHRINK);
  rotulo_.set_xalign(0);
  rotulo_.get_style_context()->add_class("nv-rotulo-do-campo");
  pack_start(rotulo_, Gtk::PACK_SHRINK);

  FieldOptions c;
  c.controller = codigo_;
  c.autofocus = true;
  c.purpose = estado_.regra().numerico ? Gtk::INPUT_PURPOSE_DIGITS : Gtk::INPUT_PURPOSE_FREE_FORM;
  // The rule of the mode in effect: the filter asks the state at every keystroke.
  c.filter = [this](gunichar ch) { return estado_.regra().aceita(char32_t(ch)); };
  // Only a starting value: atualizar replaces it with the limit of the mode in effect.
  c.maxLength = regraDoCodigoNumerico().comprimentoMaximo;
  c.onSubmitted = [this](const std::string& texto) { core::detach(estado_.verificar(texto), "segundo fator"); };
  campo_ = Gtk::manage(new CampoDeTextoDesktop(c));
  campo_->set_name("segundo_fator_campo");
  pack_start(*campo_, Gtk::PACK_SHRINK);
  pack_start(rotuloDeErro(erro_, "segundo_fator_erro"), Gtk::PACK_SHRINK);

  // The mode switch: one text button per mode, the other one hidden.
  auto* modo = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  modo->set_halign(Gtk::ALIGN_START);
  // Each tuple carries the address of a member pointer, so the loop both configures the button and
  // fills usarBackup_ or usarCodigo_. Both stay out of show_all, since atualizar decides which one
  // is visible.
  for (auto [botao, nome, rotulo] : {std::tuple{&usarBackup_, "segundo_fator_usar_backup",
                                                l10n::localizedOr(&M::useRecoveryCode, "Usar código de recuperação")},
                                     std::tuple{&usarCodigo_, "segundo_fator_usar_codigo",
                                                l10n::localizedOr(&M::useAuthenticatorApp, "Usar app autenticador")}}) {
    ButtonOptions m;
    m.label = rotulo;
    m.variant = VarianteDoBotao::fantasma;
    m.compact = true;
    *botao = Gtk::manage(new BotaoDesktop(m));
    (*botao)->set_name(nome);
    (*botao)->set_no_show_all(true);
    modo->pack_start(**botao, Gtk::PACK_SHRINK);
  }
  pack_start(*modo, Gtk::PACK_SHRINK);

  cancelar_ = botaoDoDialogo("segundo_fator_cancelar", l10n::localizedOr(&M::cancelAction, "Cancelar"),
                             VarianteDoBotao::fantasma);
  verificar_ = botaoDoDialogo("segundo_fator_verificar", l10n::localizedOr(&M::twoFactorVerify, "Verificar"),
                              VarianteDoBotao::primario);
  // Visibility belongs to atualizar; a show_all on the frame must not bring the button back after
  // the state has ended.
  verificar_->set_no_show_all(true);

  // The value must stay a bool: passoDeSegundoFator reads it back as exactly that type and takes
  // anything else as not verified.
  estado_.aoFechar = [this](bool r) { contexto_->close(r); };
  // Selecting the whole refused code lets the next keystroke replace it.
  estado_.aoRecusarCodigo = [this] {
    campo_->entrada().grab_focus();
    campo_->entrada().select_region(0, -1);
  };
  ligarAoEstado();
}

void DialogoDeSegundoFator::atualizar() {
  bool backup = estado_.backup();
  instrucao_.set_text(
      backup ? l10n::localizedOr(&M::enterRecoveryCode, "Digite um dos seus códigos de recuperação.")
             : l10n::localizedOr(&M::enterAuthenticatorCode, "Digite o código de 6 dígitos do seu app autenticador."));
  rotulo_.set_text(backup ? l10n::localizedOr(&M::recoveryCodeLabel, "Código de recuperação")
                          : l10n::localizedOr(&M::twoFactorCodeLabel, "Código"));
  Gtk::Entry& entrada = campo_->entrada();
  // Limit and keyboard kind follow the mode, so they are set again on each redraw and not only at
  // construction.
  entrada.set_max_length(estado_.regra().comprimentoMaximo);
  entrada.set_input_purpose(estado_.regra().numerico ? Gtk::INPUT_PURPOSE_DIGITS : Gtk::INPUT_PURPOSE_FREE_FORM);
  entrada.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | (backup ? Gtk::INPUT_HINT_UPPERCASE_CHARS : Gtk::INPUT_HINT_NONE));
  // Read before the field goes insensitive, because GTK takes the focus away from an insensitive
  // widget and the check at the end would then find nothing to move.
  bool focoNoCampo = entrada.has_focus();
  entrada.set_sensitive(!estado_.encerrado());
  mostrarErro(erro_, estado_.erro());
  // Until the state ends exactly one switch is visible: in backup mode usarBackup_ is hidden and
  // usarCodigo_ shown. Once it ends both are hidden.
  usarBackup_->set_visible(!estado_.encerrado() && !backup);
  usarCodigo_->set_visible(!estado_.encerrado() && backup);
  habilitar(*usarBackup_, !estado_.ocupado(), [this] { trocarModo(); });
  habilitar(*usarCodigo_, !estado_.ocupado(), [this] { trocarModo(); });
  habilitar(*cancelar_, !estado_.ocupado(), [this] { estado_.cancelar(); });
  // Verify keeps its action while a check runs; the busy state is passed to the button separately,
  // through definirOcupado.
  habilitar(*verificar_, true, [this] { core::detach(estado_.verificar(codigo_->get_text()), "segundo fator"); });
  verificar_->definirOcupado(estado_.ocupado());
  verificar_->set_visible(!estado_.encerrado());
  // With the field insensitive and Verify hidden, the keyboard focus goes to Cancel, but only if
  // the user was in the field.
  if (estado_.encerrado() && focoNoCampo) cancelar_->grab_focus();
}

void DialogoDeSegundoFator::trocarModo() {
  // A refused switch leaves the typed text and the focus as they were.
  if (!estado_.trocarModo()) return;
  // A code typed for one mode is not carried into the other, whose length and accepted characters
  // may differ.
  codigo_->set_text("");
  // The field gives up the focus and takes it back after the next frame, so the new keyboard
  // kind and input rule apply.
  if (auto* janela = dynamic_cast<Gtk::Window*>(get_toplevel())) janela->unset_focus();
  // Returning false removes the callback, so the focus is taken back once and not on every frame.
  campo_->entrada().add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    campo_->entrada().grab_focus();
    return false;
  });
}

// Returns the whole dialog, with the form as its content. The context is copied into both, since
// the form closes through it and the frame needs it too.
Gtk::Widget* DialogoDeSegundoFator::construir(DialogContextPtr contexto, AuthProvider& auth) {
  auto* d = Gtk::manage(new DialogoDeSegundoFator(contexto, auth));
  DialogOptions o;
  o.title = l10n::localizedOr(&M::twoStepVerificationTitle, "Verificação em duas etapas");
  o.icon = "verified_user";
  o.content = d;
  o.actions = {&d->botaoDeCancelar(), &d->botaoDeVerificar()};
  // A close that comes from the frame goes through the same cancel as the Cancel button.
  o.onClose = [d] { d->estado().cancelar(); };
  return new ui_kit::DialogoDesktop(contexto, o);
}

}  // namespace narvo::account
