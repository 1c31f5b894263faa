/*
 * Connects the progress provider to its cache, to the account listener's hooks and to the
 * catalogue's notifications. Hooks the caller has set stay as they are, and the provider is told
 * the active account's id on each notification.
 */
#include "app/bootstrap/progress_binding.hpp"

namespace narvo::bootstrap {

using library::ContentProgressProvider;

std::function<void(std::string)> rememberLastAccountIn(library::ContentProgressCache& cache) {
  return [&cache](std::string accountId) {
    // Detached, so the caller does not wait for the write. The cache is held by reference and must
    // outlive the returned function.
    core::detach(cache.rememberLastAccount(std::move(accountId)), "ContentProgressCache.rememberLastAccount");
  };
}

std::shared_ptr<ContentProgressProvider> createProgressProvider(library::ContentProgressCache& cache,
                                                                core::Clock& clock) {
  return ContentProgressProvider::create(std::make_shared<library::ContentProgressStore>(cache), &clock);
}

void fillProgressHooks(ActiveAccountHooks& hooks, const std::shared_ptr<ContentProgressProvider>& progress) {
  if (!hooks.initializeProgress)
    hooks.initializeProgress = [progress](std::string id) { return progress->initialize(std::move(id)); };
  if (!hooks.updateProgressUser) hooks.updateProgressUser = [progress](std::string id) { progress->updateUser(std::move(id)); };
  if (!hooks.clearProgress) hooks.clearProgress = [progress] { progress->clearAll(); };
}

void followActiveAccount(const std::shared_ptr<ContentProgressProvider>& progress,
                         const std::shared_ptr<catalogue::XtreamProvider>& accounts,
                         ContentProgressProvider::OnWatched onWatched) {
  // The catalogue stores this listener, so a strong pointer to the catalogue inside it would be a
  // cycle that keeps it alive. If either side is gone, the notification is ignored.
  std::weak_ptr<ContentProgressProvider> weakProgress = progress;
  std::weak_ptr<catalogue::XtreamProvider> weakAccounts = accounts;
  accounts->addListener([weakProgress, weakAccounts, onWatched] {
    auto p = weakProgress.lock();
    auto a = weakAccounts.lock();
    if (!p || !a) return;
    p->setOnWatched(onWatched);
    p->updateUser(a->activeAccountId().value_or(""));
  });
}

}  // namespace narvo::bootstrap
