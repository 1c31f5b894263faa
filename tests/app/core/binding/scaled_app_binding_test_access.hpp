#pragma once
// The binding's last configuration, as the tests read it: test support, outside the product class.
#include <optional>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::core::test {

struct ScaledAppBindingTestAccess {
  // The last configuration computed, default or not.
  static std::optional<ViewConfiguration> currentConfiguration(const ScaledAppBinding& b) { return b.current_; }
};

}  // namespace narvo::core::test
