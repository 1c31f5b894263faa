#pragma once
// Binding screens to their providers: listen to a ChangeNotifier for as long as a widget lives,
// and find provider scopes from a widget. Main thread only.
#include <gtkmm/widget.h>

#include <functional>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/ui_kit/provider_scope.hpp"

namespace narvo::ui_kit {

// Calls `onNotify` on every notification until `widget` is destroyed (then the listener is
// removed). A notifier destroyed first is left alone: a screen's members (the shared pointers
// that may hold the notifier's last reference) go before the widget's destroy notification.
class NotifierConnection {
 public:
  NotifierConnection() = default;
  NotifierConnection(core::ChangeNotifier& notifier, core::ChangeNotifier::ListenerId id)
      : n_(&notifier), alive_(notifier.lifetime()), id_(id) {}
  NotifierConnection(NotifierConnection&& o) noexcept : n_(o.n_), alive_(std::move(o.alive_)), id_(o.id_) { o.n_ = nullptr; }
  NotifierConnection& operator=(NotifierConnection&& o) noexcept {
    disconnect();
    n_ = o.n_;
    alive_ = std::move(o.alive_);
    id_ = o.id_;
    o.n_ = nullptr;
    return *this;
  }
  ~NotifierConnection() { disconnect(); }
  void disconnect() {
    if (n_ && alive_) n_->removeListener(id_);
    n_ = nullptr;
  }
  bool connected() const { return n_ != nullptr; }

 private:
  core::ChangeNotifier* n_ = nullptr;
  core::LifetimeToken alive_;
  core::ChangeNotifier::ListenerId id_ = 0;
};

void listenWhileAlive(Gtk::Widget& widget, core::ChangeNotifier& notifier, std::function<void()> onNotify);

// A token that stays alive until the widget is destroyed, for work that resumes after the
// widget that started it may have gone (one guard per widget, made on the first call).
core::LifetimeToken widgetLifetime(Gtk::Widget& widget);

// A scope installed on a subtree (nested below the root one); the widget holds it.
void installScope(Gtk::Widget& subtreeRoot, ProviderScope& scope);
// The nearest scope up the widget tree, else the root scope.
ProviderScope& scopeOf(Gtk::Widget* widget);

}  // namespace narvo::ui_kit
