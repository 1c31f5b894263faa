#pragma once
// What the tests read of ParentalControlProvider: test support, outside the product class.
#include "app/settings/parental_control_provider.hpp"

namespace narvo::settings::test {

struct ParentalControlProviderTestAccess {
  static int failedAttempts(const ParentalControlProvider& t) { return t.failedAttempts_; }
  static int pinVersion(const ParentalControlProvider& t) { return t.pinVersion_; }
  static const std::map<std::string, std::vector<BlockedContent>>& blockedItems(const ParentalControlProvider& t) { return t.blockedItems_; }
};

}  // namespace narvo::settings::test
