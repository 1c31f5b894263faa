#include "app/core/async/app_lifecycle_notifier.hpp"

namespace narvo::core {

AppLifecycleNotifier& AppLifecycleNotifier::instance() {
  static AppLifecycleNotifier* notifier = new AppLifecycleNotifier();  // never destroyed: listeners may outlive main
  return *notifier;
}

}  // namespace narvo::core
