#include "app/core/async/change_notifier.hpp"

#include <algorithm>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/uncaught_error.hpp"

namespace narvo::core {

ChangeNotifier::~ChangeNotifier() {
  // A round still running (this was destroyed by a listener) must skip the rest.
  for (auto& [id, listener] : listeners_) listener->active = false;
}

ChangeNotifier::ListenerId ChangeNotifier::addListener(std::function<void()> listener) {
  assertMainThread();
  if (disposed_ || !listener) return 0;
  ListenerId id = nextId_++;
  listeners_.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
  return id;
}

void ChangeNotifier::removeListener(ListenerId id) {
  assertMainThread();
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& entry) { return entry.first == id; });
  if (it == listeners_.end()) return;
  it->second->active = false;
  listeners_.erase(it);
}

void ChangeNotifier::notifyListeners() {
  assertMainThread();
  if (disposed_ || listeners_.empty()) return;
  // Only the snapshot is touched after the first call: a listener may destroy this object.
  auto snapshot = listeners_;
  for (auto& [id, listener] : snapshot) {
    if (!listener->active) continue;
    try {
      listener->fn();
    } catch (...) {
      reportUncaughtError(std::current_exception(), "ChangeNotifier listener");
    }
  }
}

void ChangeNotifier::dispose() {
  assertMainThread();
  disposed_ = true;
  for (auto& [id, listener] : listeners_) listener->active = false;
  listeners_.clear();
}

}  // namespace narvo::core
