#pragma once
// The dialog frame and the calls that show dialogs and confirmations over the whole application
// (on the root navigator's modal layer). Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/eventbox.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/task.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"

namespace narvo::ui_kit {

class DesktopNavigator;

struct DialogOptions {
  std::string title;
  std::string subtitle;
  Gtk::Widget* content = nullptr;       // managed by the caller (Gtk::manage) or outliving the dialog
  std::vector<Gtk::Widget*> actions;       // usually BotaoDesktop, Gtk::manage'd
  int maxWidth = 440;
  std::string icon;
  std::optional<Cor> iconColor;         // brand red unless given
  bool scrollableContent = false;
  bool closesOnEscape = true;
  bool closeButton = false;
  std::function<void()> onClose;         // the close button and Escape; else a close request
};

class DialogoDesktop : public Gtk::EventBox {
 public:
  DialogoDesktop(DialogContextPtr contexto, DialogOptions opcoes);

  // For dialogs whose header, buttons or Escape follow a state: each changes only its part.
  void definirTitulo(const std::string& titulo);
  void definirSubtitulo(const std::string& subtitulo);  // empty hides it
  void definirIcone(const std::string& icone, std::optional<Cor> cor);
  // Replaces the buttons (Gtk::manage'd); none hides the row. Autofocus buttons take focus.
  void definirAcoes(std::vector<Gtk::Widget*> acoes);
  void definirFechaComEscape(bool fecha) { opcoes_.closesOnEscape = fecha; }
  const std::string& titulo() const { return opcoes_.title; }
  const std::string& subtitulo() const { return opcoes_.subtitle; }
  const std::string& icone() const { return opcoes_.icon; }
  std::optional<Cor> corDoIcone() const { return opcoes_.iconColor; }
  bool fechaComEscape() const { return opcoes_.closesOnEscape; }

 protected:
  bool on_key_press_event(GdkEventKey* ev) override;
  bool on_button_press_event(GdkEventButton* ev) override;
  void on_size_allocate(Gtk::Allocation& a) override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;

 private:
  void fecharPedido();
  void pintarIcone();
  DialogContextPtr contexto_;
  DialogOptions opcoes_;
  Gtk::Box superficie_;
  Gtk::Box* quadroDoIcone_ = nullptr;
  Gtk::Label* icone_ = nullptr;
  Gtk::Label* titulo_ = nullptr;
  Gtk::Label* subtitulo_ = nullptr;
  Gtk::Box* linhaDeAcoes_ = nullptr;
  Glib::RefPtr<Gtk::CssProvider> corDoQuadro_;
};

struct ShowDialogOptions {
  bool barrierDismissible = true;
  bool refusesBack = false;  // the navigator's back leaves it open
  Cor barrierColor = preto(0.62);
};

// Shows the builder's dialog over every page; completes with the value it was closed with,
// empty when closed without one (barrier click, close request, the navigator going away). The
// builder returns a new widget (plain `new`; the route owns and deletes it) and keeps the
// context to close the dialog from its buttons.
core::Task<std::any> mostrarDialogo(Gtk::Widget* contexto, std::function<Gtk::Widget*(DialogContextPtr)> construtor,
                                    ShowDialogOptions opcoes = {});
core::Task<std::any> mostrarDialogoEm(DesktopNavigator* navegador,
                                      std::function<Gtk::Widget*(DialogContextPtr)> construtor,
                                      ShowDialogOptions opcoes);

struct ConfirmationOptions {
  std::string icon;
  bool destructive = false;
  std::string cancelLabel;  // default: textosDoKit().cancel
};

// True only when the confirm button closed it.
core::Task<bool> mostrarConfirmacao(Gtk::Widget* contexto, std::string titulo, std::string mensagem,
                                    std::string rotuloDeConfirmar, ConfirmationOptions opcoes = {});
// The confirmation's dialog (for showing it through mostrarDialogo yourself).
Gtk::Widget* construirDialogoDeConfirmacao(DialogContextPtr contexto, const std::string& titulo,
                                           const std::string& mensagem, const std::string& rotuloDeConfirmar,
                                           const ConfirmationOptions& opcoes);

}  // namespace narvo::ui_kit
