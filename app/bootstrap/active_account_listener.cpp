/*
 * Compares the source's active account with the last bound one at each notification and, when they
 * differ, rebinds or clears watch progress through the optional hooks.
 */
#include "app/bootstrap/active_account_listener.hpp"

#include "app/sources/epg_service.hpp"

namespace narvo::bootstrap {

// Only a reference to epg is kept, so it must outlive the listener.
ActiveAccountListener::ActiveAccountListener(ActiveAccountHooks hooks, sources::EpgService& epg)
    : hooks_(std::move(hooks)), epg_(epg) {}

std::shared_ptr<ActiveAccountListener> ActiveAccountListener::install(ActiveAccountHooks hooks, sources::EpgService& epg,
                                                                      std::optional<std::string> boundAccountId) {
  auto listener = std::make_shared<ActiveAccountListener>(std::move(hooks), epg);
  // Set before registering, so a notification that still names the start-up account does nothing.
  listener->bound_ = std::move(boundAccountId);
  if (listener->hooks_.addListener) {
    listener->hooks_.addListener([listener] {
      core::detach(onActiveAccountChanged(listener), "onActiveAccountChanged");
    });
  }
  return listener;
}

// Taking self by value lets the coroutine keep the listener alive across the wait.
core::Task<void> ActiveAccountListener::onActiveAccountChanged(std::shared_ptr<ActiveAccountListener> self) {
  const std::optional<std::string> id = self->hooks_.activeAccountId ? self->hooks_.activeAccountId() : std::nullopt;
  if (id == self->bound_) co_return;
  self->bound_ = id;  // before the wait: a later notification with the same id does nothing
  // Losing the account clears progress but leaves the guide as it is.
  if (!id) {
    if (self->hooks_.clearProgress) self->hooks_.clearProgress();
    co_return;
  }
  if (self->hooks_.initializeProgress) {
    co_await self->hooks_.initializeProgress(*id);
    if (self->bound_ != id) co_return;  // another account was bound meanwhile: its run goes on
  }
  if (self->hooks_.updateProgressUser) self->hooks_.updateProgressUser(*id);
  self->epg_.onAccountSwitch();
}

}  // namespace narvo::bootstrap
