#pragma once
// The error reporter's dedup keys and sends in flight as the tests count them: test support,
// outside the product class.
#include <cstddef>

#include "app/core/reporting/remote_error_reporter.hpp"

namespace narvo::core::test {

struct RemoteErrorReporterTestAccess {
  static std::size_t trackedKeys(const RemoteErrorReporter& r) { return r.lastSent_.size(); }
  // Reports being built or sent right now.
  static std::size_t sendsInFlight(const RemoteErrorReporter& r) { return r.inFlight_; }
};

}  // namespace narvo::core::test
