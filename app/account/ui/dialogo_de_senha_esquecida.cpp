#include "app/account/ui/dialogo_de_senha_esquecida.hpp"

#include "app/account/dialogos_de_conta.hpp"
#include "app/account/ui/controles_dos_dialogos.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::account {

using ui_kit::BotaoDesktop;
using ui_kit::CampoDeTextoDesktop;
using ui_kit::DialogContextPtr;
using ui_kit::hex;
using ui_kit::ButtonOptions;
using ui_kit::FieldOptions;
using ui_kit::DialogOptions;
using ui_kit::VarianteDoBotao;

DialogoDeSenhaEsquecida::DialogoDeSenhaEsquecida(DialogContextPtr contexto, EnvioDaSenhaEsquecida envio,
                                                 std::string emailInicial)
    : DialogoDaConta(std::move(contexto), "senha_esquecida", 0, std::move(envio), std::move(emailInicial)),
      email_(Gtk::EntryBuffer::create()) {
  auto t = textosDaConta();
  email_->set_text(estado_.email());

  auto* formulario = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(12)));
  formulario->pack_start(*ui_kit::rotuloComEstilo(t->forgotPasswordPrompt(), ui_kit::paleta::textoSuave, 13.5), Gtk::PACK_SHRINK);
  FieldOptions c;
  c.controller = email_;
  c.label = t->emailLabel();
  c.autofocus = true;
  c.purpose = Gtk::INPUT_PURPOSE_EMAIL;
  c.onChanged = [this](const std::string& texto) { estado_.definirEmail(texto); };
  c.onSubmitted = [this](const std::string&) { enviar(); };
  campo_ = Gtk::manage(new CampoDeTextoDesktop(c));
  campo_->set_name("senha_esquecida_campo");
  formulario->pack_start(*campo_, Gtk::PACK_SHRINK);
  formulario->pack_start(rotuloDeErro(erro_, "senha_esquecida_erro"), Gtk::PACK_SHRINK);
  pilha_.add(*formulario, "formulario");

  auto* enviado = ui_kit::rotuloComEstilo(t->resetLinkSentNotice(), ui_kit::paleta::textoClaro, 14);
  enviado->set_name("senha_esquecida_enviado");
  enviado->set_valign(Gtk::ALIGN_START);
  pilha_.add(*enviado, "enviado");
  pilha_.set_homogeneous(false);
  pilha_.set_vhomogeneous(false);
  pack_start(pilha_, Gtk::PACK_SHRINK);

  cancelar_ = botaoDoDialogo("senha_esquecida_cancelar", t->cancelAction(), VarianteDoBotao::fantasma);
  enviar_ = botaoDoDialogo("senha_esquecida_enviar", t->sendResetLink(), VarianteDoBotao::primario);
  entendi_ = botaoDoDialogo("senha_esquecida_entendi", t->gotItAction(), VarianteDoBotao::primario);
  for (auto* b : {cancelar_, enviar_, entendi_}) b->set_no_show_all(true);
  habilitar(*entendi_, true, [this] { contexto_->close(); });

  ligarAoEstado();
}

void DialogoDeSenhaEsquecida::enviar() { core::detach(estado_.enviar(), "senha esquecida"); }

void DialogoDeSenhaEsquecida::atualizar() {
  bool enviado = estado_.enviado();
  pilha_.set_visible_child(enviado ? "enviado" : "formulario");
  campo_->definirErro(estado_.erroDoCampo().value_or(""));
  campo_->entrada().set_sensitive(!estado_.ocupado());
  mostrarErro(erro_, estado_.erro());
  cancelar_->set_visible(!enviado);
  enviar_->set_visible(!enviado);
  entendi_->set_visible(enviado);
  habilitar(*cancelar_, !estado_.ocupado(), [this] { contexto_->close(); });
  habilitar(*enviar_, true, [this] { enviar(); });
  enviar_->definirOcupado(estado_.ocupado());
}

Gtk::Widget* DialogoDeSenhaEsquecida::construir(DialogContextPtr contexto, EnvioDaSenhaEsquecida envio,
                                                std::string emailInicial) {
  auto* d = Gtk::manage(new DialogoDeSenhaEsquecida(contexto, std::move(envio), std::move(emailInicial)));
  DialogOptions o;
  o.title = textosDaConta()->forgotPasswordAction();
  o.icon = "lock_reset";
  o.content = d;
  o.actions = {&d->botaoDeCancelar(), &d->botaoDeEnviar(), &d->botaoDeEntendi()};
  return new ui_kit::DialogoDesktop(contexto, o);
}

}  // namespace narvo::account
