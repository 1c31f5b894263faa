/*
 * Holds one process-wide lookup behind a mutex. Callers copy the shared pointer under the lock and
 * call the function after releasing it, so a lookup may itself call setMessageLookup without
 * deadlock, and a replaced function lives until its running calls end.
 */
#include "app/core/errors/message_lookup.hpp"

#include <memory>
#include <mutex>

namespace narvo::core {

namespace {
std::mutex& lookupMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<const MessageLookup>& installedLookup() {
  static std::shared_ptr<const MessageLookup> lookup;
  return lookup;
}
}  // namespace

void setMessageLookup(MessageLookup lookup) {
  auto next = lookup ? std::make_shared<const MessageLookup>(std::move(lookup)) : nullptr;
  std::lock_guard lock(lookupMutex());
  installedLookup() = std::move(next);
}

std::optional<std::string> lookupMessage(MessageKey key, const std::vector<std::string>& args) {
  std::shared_ptr<const MessageLookup> lookup;
  {
    std::lock_guard lock(lookupMutex());
    lookup = installedLookup();
  }
  if (!lookup) return std::nullopt;
  try {
    return (*lookup)(key, args);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace narvo::core
