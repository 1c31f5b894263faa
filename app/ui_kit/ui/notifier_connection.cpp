#include "app/ui_kit/ui/notifier_connection.hpp"

#include <gtkmm/container.h>

#include <memory>

namespace narvo::ui_kit {

void listenWhileAlive(Gtk::Widget& tela, core::ChangeNotifier& notificador, std::function<void()> aoNotificar) {
  auto id = notificador.addListener(std::move(aoNotificar));
  auto* ligacao = new NotifierConnection(notificador, id);
  // Removed with the widget: the listener never runs for a screen that is gone.
  tela.add_destroy_notify_callback(ligacao, [](void* p) -> void* {
    delete static_cast<NotifierConnection*>(p);
    return nullptr;
  });
}

core::LifetimeToken widgetLifetime(Gtk::Widget& widget) {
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

void installScope(Gtk::Widget& raiz, ProviderScope& escopo) { raiz.set_data("nv-escopo", &escopo); }

ProviderScope& scopeOf(Gtk::Widget* w) {
  for (; w; w = static_cast<Gtk::Widget*>(w->get_parent()))
    if (auto* e = static_cast<ProviderScope*>(w->get_data("nv-escopo"))) return *e;
  return ProviderScope::root();
}

}  // namespace narvo::ui_kit
