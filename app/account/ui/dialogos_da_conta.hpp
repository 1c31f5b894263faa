#pragma once
// The account dialogs on the kit's dialog frame: the e-mail confirmation, the new password and
// the second factor (with the steps that open them and decide the sign-in), the forgot-password
// dialog and the Google-link notice. Each shows a state of app/account/dialogos_de_conta.hpp.
// The controls carry widget names ("senha_nova_campo", "segundo_fator_verificar", ...) so tests
// and accessibility tools find them. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <string>

#include "app/account/auth_messages.hpp"
#include "app/account/dialogos_de_conta.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
}  // namespace narvo::ui_kit

namespace narvo::account {

class MedidorDeForcaDaSenha;

// The content of the e-mail confirmation dialog; its buttons go to the frame's action row.
class TelaDeConfirmacaoDeEmail : public Gtk::Box {
 public:
  TelaDeConfirmacaoDeEmail(ui_kit::DialogContextPtr contexto, AuthProvider& auth);
  // The whole dialog (DialogoDesktop) for mostrarDialogo.
  static Gtk::Widget* construir(ui_kit::DialogContextPtr contexto, AuthProvider& auth);

  ConfirmacaoDeEmail& estado() { return estado_; }
  ui_kit::CampoDeTextoDesktop& campo() { return *campo_; }
  ui_kit::BotaoDesktop& botaoDeReenviar() { return *reenviar_; }
  ui_kit::BotaoDesktop& botaoDeConfirmar() { return *confirmar_; }
  Gtk::Box& linhaDeInfo() { return info_; }
  Gtk::Label& textoDeInfo() { return textoDeInfo_; }

 private:
  void atualizar();
  ui_kit::DialogContextPtr contexto_;
  ConfirmacaoDeEmail estado_;
  Glib::RefPtr<Gtk::EntryBuffer> codigo_;
  ui_kit::CampoDeTextoDesktop* campo_ = nullptr;
  ui_kit::BotaoDesktop* reenviar_ = nullptr;
  ui_kit::BotaoDesktop* confirmar_ = nullptr;
  Gtk::Box info_;
  Gtk::Label textoDeInfo_;
};

// Shows the e-mail confirmation over the application (a barrier click does not close it); true
// only when it closed with true. Any other close re-reads the user from the backend, because a
// confirmation cut short by Escape may still have gone through.
core::Task<bool> dialogoDeVerificarEmail(Gtk::Widget* contexto);

class DialogoDeSenhaNova : public Gtk::Box {
 public:
  DialogoDeSenhaNova(ui_kit::DialogContextPtr contexto, AuthProvider& auth);
  static Gtk::Widget* construir(ui_kit::DialogContextPtr contexto, AuthProvider& auth);

  SenhaNova& estado() { return estado_; }
  ui_kit::CampoDeTextoDesktop& campoDaSenha() { return *senha_; }
  ui_kit::CampoDeTextoDesktop& campoDaConfirmacao() { return *confirmacao_; }
  MedidorDeForcaDaSenha& regras() { return *regras_; }
  Gtk::Label& textoDoErro() { return erro_; }
  ui_kit::BotaoDesktop& botaoDeCancelar() { return *cancelar_; }
  ui_kit::BotaoDesktop& botaoDeSalvar() { return *salvar_; }

 private:
  void atualizar();
  ui_kit::DialogContextPtr contexto_;
  SenhaNova estado_;
  Glib::RefPtr<Gtk::EntryBuffer> textoDaSenha_, textoDaConfirmacao_;
  ui_kit::CampoDeTextoDesktop* senha_ = nullptr;
  ui_kit::CampoDeTextoDesktop* confirmacao_ = nullptr;
  MedidorDeForcaDaSenha* regras_ = nullptr;
  Gtk::Label erro_;
  ui_kit::BotaoDesktop* cancelar_ = nullptr;
  ui_kit::BotaoDesktop* salvar_ = nullptr;
};

class DialogoDeSegundoFator : public Gtk::Box {
 public:
  DialogoDeSegundoFator(ui_kit::DialogContextPtr contexto, AuthProvider& auth);
  static Gtk::Widget* construir(ui_kit::DialogContextPtr contexto, AuthProvider& auth);

  SegundoFator& estado() { return estado_; }
  ui_kit::CampoDeTextoDesktop& campo() { return *campo_; }
  Gtk::Label& instrucao() { return instrucao_; }
  Gtk::Label& rotuloDoCampo() { return rotulo_; }
  Gtk::Label& textoDoErro() { return erro_; }
  // The visible mode switch (to the backup code, or back to the verification code).
  ui_kit::BotaoDesktop& botaoDeModo() { return estado_.backup() ? *usarCodigo_ : *usarBackup_; }
  ui_kit::BotaoDesktop& botaoDeCancelar() { return *cancelar_; }
  ui_kit::BotaoDesktop& botaoDeVerificar() { return *verificar_; }

 private:
  void atualizar();
  void trocarModo();
  ui_kit::DialogContextPtr contexto_;
  SegundoFator estado_;
  Glib::RefPtr<Gtk::EntryBuffer> codigo_;
  Gtk::Label instrucao_;
  Gtk::Label rotulo_;
  ui_kit::CampoDeTextoDesktop* campo_ = nullptr;
  Gtk::Label erro_;
  ui_kit::BotaoDesktop* usarBackup_ = nullptr;
  ui_kit::BotaoDesktop* usarCodigo_ = nullptr;
  ui_kit::BotaoDesktop* cancelar_ = nullptr;
  ui_kit::BotaoDesktop* verificar_ = nullptr;
};

// The steps the sign-in screen runs when a sign-in stopped half-way. Each answers whether the
// user is signed in now; a step that does not end signed in drops its pending token.
core::Task<bool> passoDeSegundoFator(Gtk::Widget* contexto);
core::Task<bool> passoDeSenhaNova(Gtk::Widget* contexto);

class DialogoDeSenhaEsquecida : public Gtk::Box {
 public:
  DialogoDeSenhaEsquecida(ui_kit::DialogContextPtr contexto, EnvioDaSenhaEsquecida envio, std::string emailInicial);
  static Gtk::Widget* construir(ui_kit::DialogContextPtr contexto, EnvioDaSenhaEsquecida envio,
                                std::string emailInicial);

  SenhaEsquecida& estado() { return estado_; }
  ui_kit::CampoDeTextoDesktop& campo() { return *campo_; }
  Gtk::Label& textoDoErro() { return erro_; }
  Gtk::Stack& pilha() { return pilha_; }
  ui_kit::BotaoDesktop& botaoDeCancelar() { return *cancelar_; }
  ui_kit::BotaoDesktop& botaoDeEnviar() { return *enviar_; }
  ui_kit::BotaoDesktop& botaoDeEntendi() { return *entendi_; }
  // DialogoDeSenhaEsquecida.enviar: the Send button and Enter.
  void enviar();

 private:
  void atualizar();
  ui_kit::DialogContextPtr contexto_;
  SenhaEsquecida estado_;
  Glib::RefPtr<Gtk::EntryBuffer> email_;
  Gtk::Stack pilha_;
  ui_kit::CampoDeTextoDesktop* campo_ = nullptr;
  Gtk::Label erro_;
  ui_kit::BotaoDesktop* cancelar_ = nullptr;
  ui_kit::BotaoDesktop* enviar_ = nullptr;
  ui_kit::BotaoDesktop* entendi_ = nullptr;
};

// Shown by the sign-in screen with ApiClient::forgotPassword; a click outside closes it.
core::Task<void> mostrarDialogoDeSenhaEsquecida(Gtk::Widget* contexto, EnvioDaSenhaEsquecida envio,
                                                std::string emailInicial);

// The Google-link notice dialog for a notice, and showGoogleLinkNotice: takes the provider's
// pending notice and, when there is one, shows it (a barrier click does not close it).
Gtk::Widget* dialogoDeLink(ui_kit::DialogContextPtr contexto, AvisoDaLigacaoDoGoogle aviso);
core::Task<void> showGoogleLinkNotice(Gtk::Widget* contexto);

}  // namespace narvo::account
