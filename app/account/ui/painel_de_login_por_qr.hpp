#pragma once
// The QR device sign-in panel beside the sign-in form: the white QR box (spinner, code, green
// check or error), the short code with its countdown, the three steps or the "new code" button.
// It starts a session after its first frame, stops both timers when it is unmapped or destroyed
// and starts a new session when it is mapped again. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>

#include "app/account/login_por_qr.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
}

namespace narvo::account {

class CaixaDoQr;

namespace test {
struct PainelDeLoginPorQrTestAccess;
}

class PainelDeLoginPorQr : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::PainelDeLoginPorQrTestAccess;

 public:
  // sincronizarContas: the cloud pull of the server accounts after an approval
  // (XtreamProvider::syncAccountsFromCloud). clock: defaultClock() unless given.
  explicit PainelDeLoginPorQr(std::function<core::Task<void>()> sincronizarContas = {}, core::Clock* clock = nullptr);
  ~PainelDeLoginPorQr() override;

  // Null until the panel is first mapped (it finds AuthProvider in the provider scope then).
  LoginPorQr* estado() const { return estado_.get(); }
  Gtk::Label& codigo() { return codigo_; }
  Gtk::Label& contagem() { return contagem_; }
  Gtk::Widget& passos() { return *passos_; }
  Gtk::Widget& caixa();

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void atualizar();

  std::function<core::Task<void>()> sincronizar_;
  core::Clock* clock_;
  std::unique_ptr<LoginPorQr> estado_;
  CaixaDoQr* caixa_ = nullptr;
  Gtk::Box linhaDoCodigo_;
  Gtk::Label codigo_;
  Gtk::Label contagem_;
  Gtk::Widget* passos_ = nullptr;
  Gtk::Label concluindo_;
  ui_kit::BotaoDesktop* novoCodigo_ = nullptr;
  guint inicio_ = 0;
};

}  // namespace narvo::account
