#pragma once
// How the device profile was decided, as the tests read it: test support, outside the product
// class.
#include <optional>
#include <string>

#include "app/core/capacity/device_capacity_service.hpp"

namespace narvo::core::test {

struct DeviceCapacityServiceTestAccess {
  // None until decided.
  static std::optional<DeviceCapacityProfile> currentProfile(const DeviceCapacityService& s) { return s.current_; }
  // "cached", "desktop → highEnd", "detect timeout (>5s) → lowEnd (fallback)" or
  // "detect error: <error> → lowEnd (fallback)"; empty before.
  static const std::string& decisionNote(const DeviceCapacityService& s) { return s.note_; }
};

}  // namespace narvo::core::test
