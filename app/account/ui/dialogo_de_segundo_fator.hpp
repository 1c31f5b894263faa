#pragma once
// The second-factor dialog's content on the kit's dialog frame; it shows a SegundoFator. Main
// thread only.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>

#include "app/account/auth_provider.hpp"
#include "app/account/segundo_fator.hpp"
#include "app/account/ui/dialogo_da_conta.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
}  // namespace narvo::ui_kit

namespace narvo::account {

class DialogoDeSegundoFator : public DialogoDaConta<SegundoFator> {
 public:
  DialogoDeSegundoFator(ui_kit::DialogContextPtr contexto, AuthProvider& auth);
  static Gtk::Widget* construir(ui_kit::DialogContextPtr contexto, AuthProvider& auth);

  ui_kit::CampoDeTextoDesktop& campo() { return *campo_; }
  Gtk::Label& instrucao() { return instrucao_; }
  Gtk::Label& rotuloDoCampo() { return rotulo_; }
  Gtk::Label& textoDoErro() { return erro_; }
  // The visible mode switch (to the backup code, or back to the verification code).
  ui_kit::BotaoDesktop& botaoDeModo() { return estado_.backup() ? *usarCodigo_ : *usarBackup_; }
  ui_kit::BotaoDesktop& botaoDeCancelar() { return *cancelar_; }
  ui_kit::BotaoDesktop& botaoDeVerificar() { return *verificar_; }

 private:
  void atualizar() override;
  void trocarModo();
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

}  // namespace narvo::account
