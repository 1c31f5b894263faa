#pragma once
// Whether a notifier holds listeners, as the tests read it: test support, outside the product
// class.
#include "app/core/async/change_notifier.hpp"

namespace narvo::core::test {

struct ChangeNotifierTestAccess {
  static bool hasListeners(const ChangeNotifier& n) { return !n.listeners_.empty(); }
};

}  // namespace narvo::core::test
