#pragma once
// Watch progress in the start-up: the provider over the process's progress cache, the
// operations the account listener and the catalogue call, and the binding that keeps the
// provider on the catalogue's active account.
//
// Threads: main thread only. Lifetime: the cache outlives everything bound here.
#include <memory>

#include "app/bootstrap/active_account_listener.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/async/clock.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/library/content_progress_provider.hpp"

namespace narvo::bootstrap {

// setActiveAccount's record of the last account, written in the background.
std::function<void(std::string)> rememberLastAccountIn(library::ContentProgressCache& cache);

std::shared_ptr<library::ContentProgressProvider> createProgressProvider(library::ContentProgressCache& cache,
                                                                         core::Clock& clock);

// The listener's progress steps (those the caller left empty): initialize, updateUser, clearAll.
void fillProgressHooks(ActiveAccountHooks& hooks, const std::shared_ptr<library::ContentProgressProvider>& progress);

// On every notification of the catalogue: onWatched again, then updateUser with the active
// account's id (empty without one).
void followActiveAccount(const std::shared_ptr<library::ContentProgressProvider>& progress,
                         const std::shared_ptr<catalogue::XtreamProvider>& accounts,
                         library::ContentProgressProvider::OnWatched onWatched);

}  // namespace narvo::bootstrap
