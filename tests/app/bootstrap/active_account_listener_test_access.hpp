#pragma once
// What the tests read of ActiveAccountListener: test support, outside the product class.
#include "app/bootstrap/active_account_listener.hpp"

namespace narvo::bootstrap::test {

struct ActiveAccountListenerTestAccess {
  static const std::optional<std::string>& boundAccountId(const ActiveAccountListener& t) { return t.bound_; }
};

}  // namespace narvo::bootstrap::test
