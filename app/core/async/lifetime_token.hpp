#pragma once
// What a LifetimeGuard hands out: a coroutine or callback checks it before it touches the
// guard's owner again. Copied and moved anywhere, read on the main loop.
#include <memory>
#include <utility>

namespace narvo::core {

class LifetimeGuard;

class LifetimeToken {
 public:
  LifetimeToken() = default;  // never alive
  // The guard that gave this token has neither been destroyed nor revoked.
  bool alive() const { return alive_ && *alive_; }
  explicit operator bool() const { return alive(); }

 private:
  friend class LifetimeGuard;
  explicit LifetimeToken(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}
  std::shared_ptr<const bool> alive_;
};

}  // namespace narvo::core
