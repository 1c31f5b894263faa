#pragma once
// The binding's last configuration and its pointer conversion, as the tests reach them: test support, outside the product class.
#include <optional>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::core::test {

struct ScaledAppBindingTestAccess {
  // The last configuration computed, default or not.
  static std::optional<ViewConfiguration> currentConfiguration(const ScaledAppBinding& b) { return b.current_; }
  static LogicalPoint toLogical(const ScaledAppBinding& b, double physicalX, double physicalY) {
    return b.toLogical(physicalX, physicalY);
  }
};

}  // namespace narvo::core::test
