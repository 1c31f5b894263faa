#pragma once
// The forgot-password dialog's content on the kit's dialog frame; it shows a SenhaEsquecida.
// Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <string>

#include "app/account/senha_esquecida.hpp"
#include "app/account/ui/dialogo_da_conta.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
}  // namespace narvo::ui_kit

namespace narvo::account {

namespace test {
struct DialogoDeSenhaEsquecidaTestAccess;
}

class DialogoDeSenhaEsquecida : public DialogoDaConta<SenhaEsquecida> {
  // The tests reach its state through it.
  friend struct test::DialogoDeSenhaEsquecidaTestAccess;

 public:
  DialogoDeSenhaEsquecida(ui_kit::DialogContextPtr contexto, EnvioDaSenhaEsquecida envio, std::string emailInicial);
  static Gtk::Widget* construir(ui_kit::DialogContextPtr contexto, EnvioDaSenhaEsquecida envio,
                                std::string emailInicial);

  ui_kit::CampoDeTextoDesktop& campo() { return *campo_; }
  Gtk::Label& textoDoErro() { return erro_; }
  ui_kit::BotaoDesktop& botaoDeCancelar() { return *cancelar_; }
  ui_kit::BotaoDesktop& botaoDeEnviar() { return *enviar_; }
  ui_kit::BotaoDesktop& botaoDeEntendi() { return *entendi_; }
  // DialogoDeSenhaEsquecida.enviar: the Send button and Enter.
  void enviar();

 private:
  void atualizar() override;
  Glib::RefPtr<Gtk::EntryBuffer> email_;
  Gtk::Stack pilha_;
  ui_kit::CampoDeTextoDesktop* campo_ = nullptr;
  Gtk::Label erro_;
  ui_kit::BotaoDesktop* cancelar_ = nullptr;
  ui_kit::BotaoDesktop* enviar_ = nullptr;
  ui_kit::BotaoDesktop* entendi_ = nullptr;
};

}  // namespace narvo::account
