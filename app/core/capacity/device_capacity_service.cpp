/*
 * Settles the capacity profile by trying the stored name first, then a detection under a time
 * limit, then lowEnd. initialize() hands out the decided value or a copy of the one running task;
 * decide() sets the value and drops that task before it returns. The service keeps the outcome for
 * the run, and the preference store carries a detected profile over to the next.
 */
#include "app/core/capacity/device_capacity_service.hpp"

#include <array>
#include <atomic>

#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/errors/exception.hpp"

namespace narvo::core {

namespace {

// Indexed by the enumerator's value, so the order must match DeviceCapacityProfile. These names
// are also the stored form: after a rename, an old stored name no longer matches and detection
// runs again.
constexpr std::array<std::string_view, 5> kProfileNames = {"ultraLow", "lowEnd", "midRange", "highEnd", "flagship"};

std::atomic<DeviceType>& deviceTypeSlot() {
  static std::atomic<DeviceType> slot{DeviceType::androidPhone};
  return slot;
}

Task<DeviceCapacityProfile> detectDesktop() { co_return DeviceCapacityProfile::highEnd; }

// Both parameters are taken by value so that they live in the coroutine frame after the caller has
// returned.
Task<void> awaitDecision(Task<Result<DeviceCapacityProfile>> decision, std::function<void()> onDecided) {
  co_await std::move(decision);
  if (onDecided) onDecided();
}

}  // namespace

std::string_view name(DeviceCapacityProfile profile) { return kProfileNames[static_cast<std::size_t>(profile)]; }

std::optional<DeviceCapacityProfile> deviceCapacityProfileFromName(std::string_view text) {
  for (std::size_t i = 0; i < kProfileNames.size(); ++i)
    if (kProfileNames[i] == text) return static_cast<DeviceCapacityProfile>(i);
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, DeviceCapacityProfile profile) { return out << name(profile); }

DeviceType deviceType() { return deviceTypeSlot().load(std::memory_order_relaxed); }
void setDeviceType(DeviceType type) { deviceTypeSlot().store(type, std::memory_order_relaxed); }

DeviceCapacityService& DeviceCapacityService::instance() {
  static auto* service = new DeviceCapacityService();  // read until exit
  return *service;
}

DeviceCapacityService::DeviceCapacityService(DeviceCapacityOptions options) : options_(std::move(options)) {}

Task<Result<DeviceCapacityProfile>> DeviceCapacityService::initialize() {
  if (current_) return Task<Result<DeviceCapacityProfile>>::fromValue(Success{*current_});
  if (!deciding_) deciding_ = decide();
  return *deciding_;
}

Task<Result<DeviceCapacityProfile>> DeviceCapacityService::decide() {
  AppPreferences* prefs = nullptr;
  std::optional<DeviceCapacityProfile> stored;
  try {
    Task<AppPreferences*> opening = options_.openPreferences ? options_.openPreferences() : AppPreferences::instance();
    prefs = co_await std::move(opening);
    // An unknown name gives nullopt and leads to detection, as if nothing were stored. If only the
    // read throws, prefs is already set, so the detected profile can still be written below.
    if (auto text = prefs->getString(kCapacityProfileKey)) stored = deviceCapacityProfileFromName(*text);
  } catch (...) {
    stored.reset();  // an unreadable store counts as nothing stored
  }

  if (stored) {
    current_ = *stored;
    note_ = "cached";
    deciding_.reset();
    co_return Success{*stored};
  }

  std::exception_ptr failure;
  try {
    Clock& clock = options_.clock ? *options_.clock : defaultClock();
    Task<DeviceCapacityProfile> detection = options_.detect ? options_.detect() : detectDesktop();
    DeviceCapacityProfile profile;
    bool timedOut = false;
    // Only a timeout is caught here, and it still ends in Success{lowEnd}. Any other error from
    // the detection passes to the outer handler and ends in Failure.
    try {
      profile = co_await withTimeout(std::move(detection), kCapacityDetectionLimit, clock);
      note_ = "desktop → " + std::string(name(profile));
    } catch (const TimeoutError&) {
      profile = DeviceCapacityProfile::lowEnd;
      note_ = "detect timeout (>5s) → lowEnd (fallback)";
      timedOut = true;
    }
    current_ = profile;
    // A fallback is not stored, so the next start detects again.
    if (!timedOut && prefs) {
      try {
        prefs->setString(kCapacityProfileKey, std::string(name(profile)));
      } catch (...) {
        // Not stored: the next start detects again.
      }
    }
    deciding_.reset();
    co_return Success{profile};
  } catch (...) {
    failure = std::current_exception();
  }

  std::string error = exceptionText(failure);
  // Setting the value here makes the failure last for the run: the callers sharing this task get
  // Failure, while a later initialize() finds current_ and answers Success{lowEnd}.
  current_ = DeviceCapacityProfile::lowEnd;
  note_ = "detect error: " + error + " → lowEnd (fallback)";
  deciding_.reset();
  co_return Failure{ApiError::unknown("DeviceCapacityService.initialize: " + error,
                                      "Não foi possível detectar capacidade do dispositivo")};
}

void startDeviceCapacityDetection(DeviceCapacityService& service, std::function<void()> onDecided) {
  detach(awaitDecision(service.initialize(), std::move(onDecided)), "DeviceCapacityService.initialize");
}

}  // namespace narvo::core
