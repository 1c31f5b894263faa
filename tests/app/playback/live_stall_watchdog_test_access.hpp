#pragma once
// The stall watchdog's escalation state as the tests read it: test support, outside the product
// class.
#include <cstdint>

#include "app/playback/live_stall_watchdog.hpp"

namespace narvo::playback::test {

struct LiveStallWatchdogTestAccess {
  static int escalationCount(const LiveStallWatchdog& w) { return w.escalationCount_; }
  static bool waitingForFirstData(const LiveStallWatchdog& w) { return w.waitingForFirstData_; }
  static std::int64_t graceUntil(const LiveStallWatchdog& w) { return w.graceUntil_; }
};

}  // namespace narvo::playback::test
