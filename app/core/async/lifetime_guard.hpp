#pragma once
// The one lifetime guard for coroutines and deferred callbacks that touch an owner (a screen, a
// widget) which may be gone when they resume. The owner holds a LifetimeGuard as a member, so
// the guard ends with the widget; a coroutine takes a token by value and checks it after every
// co_await, before it touches the owner again.
//
// Main thread only: tokens may be copied and moved anywhere but are read on the main loop.
#include <memory>

#include "app/core/async/lifetime_token.hpp"

namespace narvo::core {

class LifetimeGuard {
 public:
  LifetimeGuard() = default;
  ~LifetimeGuard() { revoke(); }
  LifetimeGuard(const LifetimeGuard&) = delete;
  LifetimeGuard& operator=(const LifetimeGuard&) = delete;

  LifetimeToken token() const { return LifetimeToken(alive_); }
  // Ends every token now, for an owner that must stop its work before it is destroyed.
  void revoke() { *alive_ = false; }
  bool alive() const { return *alive_; }

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace narvo::core
