#pragma once
// Binding screens to their providers: listen to a ChangeNotifier for as long as a widget lives,
// and find provider scopes from a widget. Main thread only.
#include <gtkmm/widget.h>

#include <functional>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/ui_kit/escopo_de_provedores.hpp"

namespace narvo::ui_kit {

// Calls `aoNotificar` on every notification until `tela` is destroyed (then the listener is
// removed). A notifier destroyed first is left alone: a screen's members (the shared pointers
// that may hold the notifier's last reference) go before the widget's destroy notification.
class Ligacao {
 public:
  Ligacao() = default;
  Ligacao(core::ChangeNotifier& notificador, core::ChangeNotifier::ListenerId id)
      : n_(&notificador), vivo_(notificador.lifetime()), id_(id) {}
  Ligacao(Ligacao&& o) noexcept : n_(o.n_), vivo_(std::move(o.vivo_)), id_(o.id_) { o.n_ = nullptr; }
  Ligacao& operator=(Ligacao&& o) noexcept {
    desligar();
    n_ = o.n_;
    vivo_ = std::move(o.vivo_);
    id_ = o.id_;
    o.n_ = nullptr;
    return *this;
  }
  ~Ligacao() { desligar(); }
  void desligar() {
    if (n_ && vivo_) n_->removeListener(id_);
    n_ = nullptr;
  }
  bool ligada() const { return n_ != nullptr; }

 private:
  core::ChangeNotifier* n_ = nullptr;
  core::LifetimeToken vivo_;
  core::ChangeNotifier::ListenerId id_ = 0;
};

void ouvirEnquantoViver(Gtk::Widget& tela, core::ChangeNotifier& notificador, std::function<void()> aoNotificar);

// A token that stays alive until the widget is destroyed, for work that resumes after the
// widget that started it may have gone (one guard per widget, made on the first call).
core::LifetimeToken tokenDeVida(Gtk::Widget& widget);

// A scope installed on a subtree (nested below the root one); the widget holds it.
void instalarEscopo(Gtk::Widget& raizDaSubarvore, EscopoDeProvedores& escopo);
// The nearest scope up the widget tree, else the root scope.
EscopoDeProvedores& escopoDe(Gtk::Widget* widget);

}  // namespace narvo::ui_kit
