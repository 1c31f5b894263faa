#pragma once
// The head the account dialogs share: the content box over the dialog's context and the state it
// shows, hooked up alike. Main thread only.
#include <gtkmm/box.h>

#include <utility>

#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::account {

// The content of an account dialog that shows an `Estado` (SenhaNova, SegundoFator...): a
// vertical box named `nome` over the dialog's context; the state asks the context whether the
// dialog closed and redraws the content through atualizar on every change.
template <class Estado>
class DialogoDaConta : public Gtk::Box {
 public:
  Estado& estado() { return estado_; }

 protected:
  template <class... Argumentos>
  DialogoDaConta(ui_kit::DialogContextPtr contexto, const char* nome, int espaco, Argumentos&&... argumentos)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, espaco),
        contexto_(std::move(contexto)),
        estado_(std::forward<Argumentos>(argumentos)...) {
    set_name(nome);
  }

  // Called once the content is built: hooks the state up, shows everything and draws it.
  void ligarAoEstado() {
    estado_.fechado = [this] { return contexto_->closed(); };
    estado_.aoMudar = [this] { atualizar(); };
    show_all();
    atualizar();
  }
  virtual void atualizar() = 0;

  ui_kit::DialogContextPtr contexto_;
  Estado estado_;
};

}  // namespace narvo::account
