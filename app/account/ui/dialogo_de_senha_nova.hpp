/*
 * Declares a form that owns its state, text buffers and error label, and points to child widgets
 * that GTK manages. The base class calls atualizar once after construction and again on each
 * change of the state.
 */
#pragma once
// The new-password dialog's content on the kit's dialog frame; it shows a SenhaNova. Main
// thread only.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>

#include "app/account/auth_provider.hpp"
#include "app/account/senha_nova.hpp"
#include "app/account/ui/dialogo_da_conta.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
}  // namespace narvo::ui_kit

namespace narvo::account {

class MedidorDeForcaDaSenha;

class DialogoDeSenhaNova : public DialogoDaConta<SenhaNova> {
 public:
  DialogoDeSenhaNova(ui_kit::DialogContextPtr contexto, AuthProvider& auth);
  // Returns the framed dialog, not the form itself; its two action buttons come from the accessors
  // below.
  static Gtk::Widget* construir(ui_kit::DialogContextPtr contexto, AuthProvider& auth);

  ui_kit::CampoDeTextoDesktop& campoDaSenha() { return *senha_; }
  ui_kit::CampoDeTextoDesktop& campoDaConfirmacao() { return *confirmacao_; }
  MedidorDeForcaDaSenha& regras() { return *regras_; }
  Gtk::Label& textoDoErro() { return erro_; }
  ui_kit::BotaoDesktop& botaoDeCancelar() { return *cancelar_; }
  ui_kit::BotaoDesktop& botaoDeSalvar() { return *salvar_; }

 private:
  void atualizar() override;
  Glib::RefPtr<Gtk::EntryBuffer> textoDaSenha_, textoDaConfirmacao_;
  // Non-owning pointers, null only until the constructor fills them. The accessors dereference
  // them unchecked, so they must not be used once the widgets are destroyed.
  ui_kit::CampoDeTextoDesktop* senha_ = nullptr;
  ui_kit::CampoDeTextoDesktop* confirmacao_ = nullptr;
  MedidorDeForcaDaSenha* regras_ = nullptr;
  Gtk::Label erro_;
  ui_kit::BotaoDesktop* cancelar_ = nullptr;
  ui_kit::BotaoDesktop* salvar_ = nullptr;
};

}  // namespace narvo::account
