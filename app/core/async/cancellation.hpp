#pragma once
// Cooperative cancellation. A CancellationSource owns the decision; the tokens it hands out
// are cheap copies that operations check or subscribe to.
//
// Threads: isCancelled/throwIfCancelled work from any thread (a worker job may poll a copied
// token). cancel() and onCancel() may be called from any thread; callbacks run synchronously on
// the thread that calls cancel(), or inside onCancel() when the token is already cancelled.
// In practice both happen on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace narvo::core {

// Thrown by operations that stop because their token was cancelled. Not a failure worth
// reporting: detached or unobserved tasks that end with it are not sent to the uncaught handler.
class OperationCancelled : public std::runtime_error {
 public:
  OperationCancelled() : std::runtime_error("operation cancelled") {}
  using std::runtime_error::runtime_error;
};

namespace detail {
struct CancellationState;
}

// Keeps one onCancel callback registered; unregisters when destroyed or reset. Once
// destruction or reset() returns, the callback is not running and will not run. Move-only.
class CancellationRegistration {
 public:
  CancellationRegistration() = default;
  CancellationRegistration(CancellationRegistration&& other) noexcept;
  CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
  CancellationRegistration(const CancellationRegistration&) = delete;
  CancellationRegistration& operator=(const CancellationRegistration&) = delete;
  ~CancellationRegistration() { reset(); }

  void reset();

 private:
  friend class CancellationToken;
  CancellationRegistration(std::shared_ptr<detail::CancellationState> state, std::uint64_t id)
      : state_(std::move(state)), id_(id) {}
  std::shared_ptr<detail::CancellationState> state_;
  std::uint64_t id_ = 0;
};

// A default-constructed token is never cancelled.
class CancellationToken {
 public:
  CancellationToken() = default;

  bool isCancelled() const;
  bool canBeCancelled() const { return state_ != nullptr; }
  // Throws OperationCancelled when cancelled.
  void throwIfCancelled() const;
  // Calls fn once when the token is cancelled, or right now if it already is. A callback that
  // throws is reported to the uncaught handler (context "cancellation callback").
  [[nodiscard]] CancellationRegistration onCancel(std::function<void()> fn) const;

 private:
  friend class CancellationSource;
  explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::CancellationState> state_;
};

class CancellationSource {
 public:
  CancellationSource();

  CancellationToken token() const { return CancellationToken(state_); }
  // Idempotent; runs the registered callbacks, in registration order, on the calling thread.
  void cancel();
  bool isCancelled() const;

 private:
  std::shared_ptr<detail::CancellationState> state_;
};

}  // namespace narvo::core
