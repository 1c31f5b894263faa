#pragma once
// The process's notifier of the application's lifecycle. Main thread only.
#include "app/core/async/app_lifecycle.hpp"
#include "app/core/async/value_notifier.hpp"

namespace narvo::core {

class AppLifecycleNotifier : public ValueNotifier<AppLifecycle> {
 public:
  // The process's one notifier.
  static AppLifecycleNotifier& instance();
  AppLifecycleNotifier() : ValueNotifier<AppLifecycle>(AppLifecycle::resumed) {}
};

}  // namespace narvo::core
