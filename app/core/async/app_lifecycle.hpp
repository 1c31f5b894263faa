#pragma once
// The application's lifecycle as the players see it: the window service turns the window's
// events into these states (minimised or hidden: paused; restored or shown: resumed) and every
// player that stops in the background listens. Main thread only.
#include "app/core/async/change_notifier.hpp"

namespace narvo::core {

enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

class AppLifecycleNotifier : public ValueNotifier<AppLifecycle> {
 public:
  // The process's one notifier.
  static AppLifecycleNotifier& instance();
  AppLifecycleNotifier() : ValueNotifier<AppLifecycle>(AppLifecycle::resumed) {}
};

}  // namespace narvo::core
