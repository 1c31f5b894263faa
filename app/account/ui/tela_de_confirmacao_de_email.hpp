#pragma once
// The e-mail confirmation dialog's content on the kit's dialog frame; it shows a
// ConfirmacaoDeEmail. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>

#include "app/account/auth_provider.hpp"
#include "app/account/confirmacao_de_email.hpp"
#include "app/account/ui/dialogo_da_conta.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
}  // namespace narvo::ui_kit

namespace narvo::account {

// The content of the e-mail confirmation dialog; its buttons go to the frame's action row.
class TelaDeConfirmacaoDeEmail : public DialogoDaConta<ConfirmacaoDeEmail> {
 public:
  TelaDeConfirmacaoDeEmail(ui_kit::DialogContextPtr contexto, AuthProvider& auth);
  // The whole dialog (DialogoDesktop) for mostrarDialogo.
  static Gtk::Widget* construir(ui_kit::DialogContextPtr contexto, AuthProvider& auth);

  ui_kit::CampoDeTextoDesktop& campo() { return *campo_; }
  ui_kit::BotaoDesktop& botaoDeReenviar() { return *reenviar_; }
  ui_kit::BotaoDesktop& botaoDeConfirmar() { return *confirmar_; }
  Gtk::Box& linhaDeInfo() { return info_; }
  Gtk::Label& textoDeInfo() { return textoDeInfo_; }

 private:
  void atualizar() override;
  Glib::RefPtr<Gtk::EntryBuffer> codigo_;
  ui_kit::CampoDeTextoDesktop* campo_ = nullptr;
  ui_kit::BotaoDesktop* reenviar_ = nullptr;
  ui_kit::BotaoDesktop* confirmar_ = nullptr;
  Gtk::Box info_;
  Gtk::Label textoDeInfo_;
};

}  // namespace narvo::account
