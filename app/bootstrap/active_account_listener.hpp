#pragma once
// The bootstrap's listener of the active server account (onActiveAccountChanged): on every
// change it rebinds watch progress and clears the guide, in that order, and a run goes on after
// each wait only while the bound account is still its own, so quick switches (A, then B) never
// bind progress to A or clear the guide for A after B was bound.
//
// Threads: main thread only. Lifetime: kept for the run by the listener it registers.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"

namespace narvo::sources {
class EpgService;
}

namespace narvo::bootstrap {

// What the listener reads and calls of the providers; the account provider and the progress
// provider fill them as they join the bootstrap. Empty hooks are skipped.
struct ActiveAccountHooks {
  std::function<std::optional<std::string>()> activeAccountId;     // XtreamProvider's active account
  std::function<void(std::function<void()>)> addListener;          // XtreamProvider.addListener
  std::function<core::Task<void>(std::string)> initializeProgress;  // ContentProgressProvider.initialize
  std::function<void(std::string)> updateProgressUser;              // ContentProgressProvider.updateUser
  std::function<void()> clearProgress;  // no active account: clearAll, then ContentPreloader.reset
};

namespace test {
struct ActiveAccountListenerTestAccess;
}

class ActiveAccountListener {
  // The tests reach its state through it.
  friend struct test::ActiveAccountListenerTestAccess;

 public:
  ActiveAccountListener(ActiveAccountHooks hooks, sources::EpgService& epg);

  // Registers onActiveAccountChanged with the account source (once; never removed), with the
  // account bound now (the start-up's initial binding) as the bound account.
  static std::shared_ptr<ActiveAccountListener> install(ActiveAccountHooks hooks, sources::EpgService& epg,
                                                        std::optional<std::string> boundAccountId);

  static core::Task<void> onActiveAccountChanged(std::shared_ptr<ActiveAccountListener> self);

 private:
  ActiveAccountHooks hooks_;
  sources::EpgService& epg_;
  std::optional<std::string> bound_;
};

}  // namespace narvo::bootstrap
