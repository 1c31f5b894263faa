#include "app/ui_kit/ui/notifier_connection.hpp"

#include <gtkmm/container.h>

#include <memory>

namespace narvo::ui_kit {

void listenWhileAlive(Gtk::Widget& widget, core::ChangeNotifier& notifier, std::function<void()> onNotify) {
  auto id = notifier.addListener(std::move(onNotify));
  auto* connection = new NotifierConnection(notifier, id);
  // Removed with the widget: the listener never runs for a screen that is gone.
  widget.add_destroy_notify_callback(connection, [](void* p) -> void* {
    delete static_cast<NotifierConnection*>(p);
    return nullptr;
  });
}

core::LifetimeToken widgetLifetime(Gtk::Widget& widget) {
  static const Glib::Quark key("nv-vida");
  auto* guard = static_cast<core::LifetimeGuard*>(widget.get_data(key));
  if (!guard) {
    guard = new core::LifetimeGuard();
    widget.set_data(key, guard);
    // With the C++ widget, not the GObject, which a pending reference may keep a while longer.
    widget.add_destroy_notify_callback(guard, [](void* p) -> void* {
      delete static_cast<core::LifetimeGuard*>(p);
      return nullptr;
    });
  }
  return guard->token();
}

void installScope(Gtk::Widget& root, ProviderScope& scope) { root.set_data("nv-escopo", &scope); }

ProviderScope& scopeOf(Gtk::Widget* w) {
  for (; w; w = static_cast<Gtk::Widget*>(w->get_parent()))
    if (auto* e = static_cast<ProviderScope*>(w->get_data("nv-escopo"))) return *e;
  return ProviderScope::root();
}

}  // namespace narvo::ui_kit
