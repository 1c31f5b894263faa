#include "app/ui_kit/ui/ligacao.hpp"

#include <gtkmm/container.h>

#include <memory>

namespace narvo::ui_kit {

void ouvirEnquantoViver(Gtk::Widget& tela, core::ChangeNotifier& notificador, std::function<void()> aoNotificar) {
  auto id = notificador.addListener(std::move(aoNotificar));
  auto* ligacao = new Ligacao(notificador, id);
  // Removed with the widget: the listener never runs for a screen that is gone.
  tela.add_destroy_notify_callback(ligacao, [](void* p) -> void* {
    delete static_cast<Ligacao*>(p);
    return nullptr;
  });
}

core::LifetimeToken tokenDeVida(Gtk::Widget& widget) {
  static const Glib::Quark chave("nv-vida");
  auto* guarda = static_cast<core::LifetimeGuard*>(widget.get_data(chave));
  if (!guarda) {
    guarda = new core::LifetimeGuard();
    widget.set_data(chave, guarda);
    // With the C++ widget, not the GObject, which a pending reference may keep a while longer.
    widget.add_destroy_notify_callback(guarda, [](void* p) -> void* {
      delete static_cast<core::LifetimeGuard*>(p);
      return nullptr;
    });
  }
  return guarda->token();
}

void instalarEscopo(Gtk::Widget& raiz, EscopoDeProvedores& escopo) { raiz.set_data("nv-escopo", &escopo); }

EscopoDeProvedores& escopoDe(Gtk::Widget* w) {
  for (; w; w = static_cast<Gtk::Widget*>(w->get_parent()))
    if (auto* e = static_cast<EscopoDeProvedores*>(w->get_data("nv-escopo"))) return *e;
  return EscopoDeProvedores::raiz();
}

}  // namespace narvo::ui_kit
