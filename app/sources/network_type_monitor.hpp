#pragma once
// Follows the kind of network connection in use (NetworkManager's active connections, over the
// system bus through GIO) and turns it into a time-out factor for the guide's HTTP client.
//
// Threads: main thread only; the bus replies and signals arrive on the GLib main loop.
// Lifetime: instance() lives for the whole run; a test's own monitor must outlive its loop
// turns (its bus objects are released in the destructor).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"

namespace narvo::sources {

namespace test {
struct NetworkTypeMonitorTestAccess;
}

// In this declared order.
enum class NetworkQuality { wifi, mobile, ethernet, vpn, other, none };

// The connection kinds a platform reports.
enum class ConnectionKind { bluetooth, wifi, ethernet, mobile, none, vpn, satellite, other };

// ethernet, else wifi, else vpn, else mobile, else none; anything else (the empty list
// included) is other.
NetworkQuality networkQualityFrom(const std::vector<ConnectionKind>& kinds);
// wifi 1.0, mobile 1.8, ethernet 0.6, vpn 1.3, other and none 2.0.
double timeoutFactor(NetworkQuality quality);
// base in whole milliseconds times the factor, rounded half away from zero.
std::chrono::milliseconds scaledTimeout(std::chrono::milliseconds base, double factor);
// A NetworkManager active connection's "Type" ("802-3-ethernet", "802-11-wireless", "vpn",
// "wireguard", "gsm", ...) as a kind.
ConnectionKind connectionKindFromNetworkManagerType(const std::string& type);

inline constexpr std::chrono::milliseconds kGuideConnectTimeout{20'000};
inline constexpr std::chrono::milliseconds kGuideReceiveTimeout{120'000};

class NetworkTypeMonitor {
 public:
  struct Options {
    // A D-Bus address to reach NetworkManager on (a test's private bus); the system bus when
    // empty.
    std::string busAddress;
  };
  static NetworkTypeMonitor& instance();
  explicit NetworkTypeMonitor(Options options = {});
  ~NetworkTypeMonitor();
  NetworkTypeMonitor(const NetworkTypeMonitor&) = delete;
  NetworkTypeMonitor& operator=(const NetworkTypeMonitor&) = delete;

  // Once per monitor: reads the current kinds, then follows NetworkManager's changes. Every
  // error is swallowed (the type keeps its value; no subscription after a failed first
  // reading). Completes after the first reading.
  core::Task<void> start();
  bool started() const { return started_; }

  std::chrono::milliseconds connectTimeoutFor() const;
  std::chrono::milliseconds receiveTimeoutFor() const;

  struct Bus;

 private:
  friend struct test::NetworkTypeMonitorTestAccess;

  core::Task<void> readKinds();

  Options options_;
  // wifi until the first reading.
  NetworkQuality currentType_ = NetworkQuality::wifi;
  bool started_ = false;
  std::unique_ptr<Bus> bus_;
  core::LifetimeGuard lifetime_;
};

}  // namespace narvo::sources
