/*
 * Lets one party cancel work that others poll or subscribe to. Source, tokens and registrations
 * share one state object, whose mutex guards the callback map and the record of the running
 * callback. cancel() sets the flag and drains the map, releasing the mutex around each callback so
 * that callbacks can register and unregister.
 */
#include "app/core/async/cancellation.hpp"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "app/core/async/uncaught_error.hpp"

namespace narvo::core {
namespace detail {

struct CancellationState {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable callbackDone;
  std::map<std::uint64_t, std::function<void()>> callbacks;
  std::uint64_t nextId = 1;
  // While cancel() runs callbacks: which one, and on which thread.
  std::uint64_t runningId = 0;
  std::thread::id runningThread;
};

}  // namespace detail

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {
  other.id_ = 0;
}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
  if (this != &other) {
    reset();
    state_ = std::move(other.state_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void CancellationRegistration::reset() {
  if (!state_) return;
  // Taking the pointer out makes a second reset() do nothing, and the local copy keeps the mutex
  // alive until the lock is released.
  auto state = std::move(state_);
  std::unique_lock lock(state->mutex);
  state->callbacks.erase(id_);
  // Unregistering from inside the running callback itself must not wait for it.
  if (state->runningId == id_ && state->runningThread != std::this_thread::get_id()) {
    // Waiting here lets the owner destroy what the callback uses as soon as reset() returns.
    state->callbackDone.wait(lock, [&] { return state->runningId != id_; });
  }
  id_ = 0;
}

bool CancellationToken::isCancelled() const { return state_ && state_->cancelled.load(); }

void CancellationToken::throwIfCancelled() const {
  if (isCancelled()) throw OperationCancelled();
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> fn) const {
  if (!state_ || !fn) return {};
  {
    std::lock_guard lock(state_->mutex);
    // The flag is read under the mutex that cancel() holds when setting it, so a callback is
    // either in the map before the drain or runs below; it cannot be lost between the two.
    if (!state_->cancelled.load()) {
      std::uint64_t id = state_->nextId++;
      state_->callbacks.emplace(id, std::move(fn));
      return CancellationRegistration(state_, id);
    }
  }
  try {
    fn();
  } catch (...) {
    reportUncaughtError(std::current_exception(), "cancellation callback");
  }
  return {};
}

CancellationSource::CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}

bool CancellationSource::isCancelled() const { return state_->cancelled.load(); }

void CancellationSource::cancel() {
  auto state = state_;  // a callback may destroy this source
  std::unique_lock lock(state->mutex);
  // A second call returns at once, even while the first is still running callbacks.
  if (state->cancelled.exchange(true)) return;
  // One at a time, re-reading the map: a callback may unregister the ones after it.
  while (!state->callbacks.empty()) {
    auto it = state->callbacks.begin();
    std::uint64_t id = it->first;
    std::function<void()> fn = std::move(it->second);
    state->callbacks.erase(it);
    state->runningId = id;
    state->runningThread = std::this_thread::get_id();
    lock.unlock();
    try {
      fn();
    } catch (...) {
      reportUncaughtError(std::current_exception(), "cancellation callback");
    }
    // Captures are destroyed while the mutex is free, because a captured registration would lock
    // it again in reset(). runningId is still set, so a waiter on another thread also waits for
    // this destruction.
    fn = nullptr;
    lock.lock();
    state->runningId = 0;
    state->callbackDone.notify_all();
  }
}

}  // namespace narvo::core
