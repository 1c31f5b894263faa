#pragma once
// Observable state holders. A model derives from ChangeNotifier (or holds a ValueNotifier, in
// value_notifier.hpp) and calls notifyListeners() after it changes; screens listen and rebuild.
//
// Threads: main thread only.
// Re-entrancy: a round of notifyListeners() delivers over a snapshot taken when it starts.
// Listeners may add or remove listeners (themselves included) and even destroy the notifier
// while being called: listeners added during a round are first called in the next round, a
// listener removed during a round is not called later in it. A listener that throws does not
// stop the others; its exception goes to the uncaught handler ("ChangeNotifier listener").
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"

namespace narvo::core {

namespace test {
struct ChangeNotifierTestAccess;
}

class ChangeNotifier {
 public:
  // 0 is never a valid id.
  using ListenerId = std::uint64_t;

  ChangeNotifier() = default;
  virtual ~ChangeNotifier();
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  // After dispose() this does nothing and returns 0.
  ListenerId addListener(std::function<void()> listener);
  // Unknown or already removed ids are ignored.
  void removeListener(ListenerId id);
  void notifyListeners();
  // Drops every listener; afterwards notifyListeners() and addListener() do nothing.
  void dispose();
  bool isDisposed() const { return disposed_; }
  // Alive until this notifier is destroyed: a listener's owner that may outlive it (a screen
  // holding the last reference among members destroyed before its own end) checks it first.
  LifetimeToken lifetime() const { return vida_.token(); }

 private:
  friend struct test::ChangeNotifierTestAccess;

  struct Listener {
    explicit Listener(std::function<void()> f) : fn(std::move(f)) {}
    std::function<void()> fn;
    bool active = true;
  };
  std::vector<std::pair<ListenerId, std::shared_ptr<Listener>>> listeners_;
  ListenerId nextId_ = 1;
  bool disposed_ = false;
  LifetimeGuard vida_;
};

}  // namespace narvo::core
