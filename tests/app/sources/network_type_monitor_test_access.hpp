#pragma once
// The monitor's last reading, as the tests read it: test support, outside the product class.
#include "app/sources/network_type_monitor.hpp"

namespace narvo::sources::test {

struct NetworkTypeMonitorTestAccess {
  // wifi until the first reading.
  static NetworkQuality currentType(const NetworkTypeMonitor& m) { return m.currentType_; }
};

}  // namespace narvo::sources::test
