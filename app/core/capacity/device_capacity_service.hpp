#pragma once
// How capable this device is, decided once per run: the profile an earlier run stored, or a
// detection that on the desktop always yields highEnd. Caches and background loads size
// themselves by it; code that asks before the decision gets midRange.
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/errors/result.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::core {

namespace test {
struct DeviceCapacityServiceTestAccess;
}

// Weakest to strongest; stored by name.
enum class DeviceCapacityProfile { ultraLow, lowEnd, midRange, highEnd, flagship };
std::string_view name(DeviceCapacityProfile profile);
// Exact, case-sensitive match of a profile's name.
std::optional<DeviceCapacityProfile> deviceCapacityProfileFromName(std::string_view text);
std::ostream& operator<<(std::ostream& out, DeviceCapacityProfile profile);

// The kind of device of the run. androidPhone until the start-up sets desktop; nothing on this
// platform sets tv, which is the only value other code asks about. Any thread.
enum class DeviceType { androidPhone, desktop, tv };
DeviceType deviceType();
void setDeviceType(DeviceType type);
inline bool isTvDevice() { return deviceType() == DeviceType::tv; }

inline constexpr const char* kCapacityProfileKey = "device.capacity_profile_v2";
inline constexpr std::chrono::seconds kCapacityDetectionLimit{5};

struct DeviceCapacityOptions {
  std::function<Task<AppPreferences*>()> openPreferences;  // AppPreferences::instance when empty
  Clock* clock = nullptr;                                   // defaultClock() when null
  // The detection; the desktop's (highEnd at once) when empty. It sets no note: the service does.
  std::function<Task<DeviceCapacityProfile>()> detect;
};

// Main thread only.
class DeviceCapacityService {
 public:
  // Created on first use, never released.
  static DeviceCapacityService& instance();
  explicit DeviceCapacityService(DeviceCapacityOptions options = {});

  // Decides the profile once: a decided profile is returned at once, callers that arrive while
  // the decision runs share it. Never throws; a failure falls back to lowEnd (not stored) and
  // answers Failure(ApiError::unknown).
  Task<Result<DeviceCapacityProfile>> initialize();

  // What readers use: the decided profile, else midRange.
  DeviceCapacityProfile profileOrDefault() const { return current_.value_or(DeviceCapacityProfile::midRange); }

 private:
  friend struct test::DeviceCapacityServiceTestAccess;

  Task<Result<DeviceCapacityProfile>> decide();

  DeviceCapacityOptions options_;
  std::optional<DeviceCapacityProfile> current_;
  // How it was decided: "cached", "desktop → highEnd", "detect timeout (>5s) → lowEnd
  // (fallback)" or "detect error: <error> → lowEnd (fallback)"; empty before.
  std::string note_;
  std::optional<Task<Result<DeviceCapacityProfile>>> deciding_;
};

// Starts service.initialize() without waiting for it, for the start-up: onDecided runs on the
// main loop once the profile is decided (a fallback included), e.g. to rebuild caches sized by
// it. A throwing onDecided goes to the uncaught-error handler.
void startDeviceCapacityDetection(DeviceCapacityService& service, std::function<void()> onDecided);

}  // namespace narvo::core
