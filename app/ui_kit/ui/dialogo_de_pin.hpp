#pragma once
// The four-digit PIN dialog: four boxes over a hidden entry, submitting by itself on the fourth
// digit, shaking on a refused PIN and showing the lockout countdown of the parental-control
// provider. Behaviour lives in PinDoDialogo (pin_do_dialogo.hpp); this draws it. Main thread.
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <memory>
#include <string>

#include "app/core/async/task.hpp"
#include "app/ui_kit/pin_do_dialogo.hpp"
#include "app/ui_kit/pin_lockout.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/pin_digit_row.hpp"

namespace narvo::ui_kit {

class BotaoDesktop;

struct OpcoesDoDialogoDePin {
  std::string titulo;
  std::string mensagem;                                  // subtitle while not locked
  VerificarPin verificar;                                // true accepts
  std::shared_ptr<const PinLockout> controleParental; // read only; may be null (never locked)
  core::Clock* clock = nullptr;                        // defaultClock() unless given
};

// Shows the dialog over every page. True only when `verificar` accepted a PIN; false for
// Cancel, Escape and a click on the barrier.
core::Task<bool> mostrarDialogoDePin(Gtk::Widget* contexto, OpcoesDoDialogoDePin opcoes);

namespace test {
struct DialogoDePinTestAccess;
}

class DialogoDePin : public DialogoDesktop {
  // The tests reach its state through it.
  friend struct test::DialogoDePinTestAccess;

 public:
  // `logica` is the open dialog's state; the widget closes it when destroyed.
  DialogoDePin(DialogContextPtr contexto, const OpcoesDoDialogoDePin& opcoes, std::shared_ptr<PinDoDialogo> logica);
  ~DialogoDePin() override;

  Gtk::Entry& entrada() { return *entrada_; }
  PinDigitRow& linha() { return *linha_; }

 private:
  // What the status line shows: the countdown or error text, "" for the spinner or nothing.
  std::string textoDoStatus() const;
  bool spinnerVisivel() const;
  std::string subtituloVisivel() const;
  struct Pecas;
  DialogoDePin(DialogContextPtr contexto, const OpcoesDoDialogoDePin& opcoes, std::shared_ptr<PinDoDialogo> logica,
               std::shared_ptr<Pecas> pecas);
  void atualizar();
  void aoRecusar();
  void aplicarTremor();

  std::shared_ptr<PinDoDialogo> logica_;
  std::string mensagem_;
  Gtk::Box* tremor_ = nullptr;  // the row and the status line, shifted by the shake
  PinDigitRow* linha_ = nullptr;
  Gtk::Entry* entrada_ = nullptr;
  Gtk::Label* status_ = nullptr;
  Gtk::Spinner* spinner_ = nullptr;
  Gtk::Label* subtitulo_ = nullptr;
  bool sincronizando_ = false;
  bool inserindo_ = false;
  bool mostrouBloqueio_ = false;
  int deslocamento_ = 0;
  FrameTicker tiqueDoTremor_{*this};
};

// The dialog's stylesheet rules (status line).
std::string cssDeDialogoDePin(double zoom);

}  // namespace narvo::ui_kit
