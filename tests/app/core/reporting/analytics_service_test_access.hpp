#pragma once
// Whether analytics is on, as the tests read it: test support, outside the product class.
#include "app/core/reporting/analytics_service.hpp"

namespace narvo::core::test {

struct AnalyticsServiceTestAccess {
  static bool isEnabled(const AnalyticsService& s) { return s.enabled_; }
};

}  // namespace narvo::core::test
