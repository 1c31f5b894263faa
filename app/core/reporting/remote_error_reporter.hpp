#pragma once
// Sends error and fatal log records to the backend ("/observability/crashes") when the user has
// consented (preference "remote_error_reporter_consent", read once at start-up; absent means
// no). Every text is masked first; each distinct error of a context is sent at most once every
// 300 s; nothing it does ever fails the code that logged.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/log/log_record.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/core/version/application_info.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

namespace test {
struct RemoteErrorReporterTestAccess;
}

class HttpClient;

inline constexpr const char* kRemoteErrorConsentKey = "remote_error_reporter_consent";
inline constexpr const char* kCrashReportPath = "/observability/crashes";
inline constexpr std::chrono::seconds kReportSuppression{300};

// Masks every text inside an extra value (sanitizeForLog); the values of credential keys
// ("password", "senha", "token", "pin", ...) become "***" whatever their type. Any thread.
engine::EncodableValue sanitizeLogExtra(const engine::EncodableValue& value);

// Main thread, except onLogRecord (any thread). The process's instance lives for the run.
class RemoteErrorReporter {
 public:
  struct Dependencies {
    std::function<Task<AppPreferences*>()> preferences;                 // AppPreferences::instance
    std::function<std::optional<ApplicationInfo>()> packageInformation;  // applicationInfo()
    std::function<std::optional<std::string>()> deviceProfile;          // the capacity service's
    std::function<HttpClient&()> http;                                   // ApiClient::instance().http()
    Clock* clock = nullptr;                                              // defaultClock()
    // Off for instances made by tests, which do not live for the whole process.
    bool registerWithLogger = true;
  };

  static RemoteErrorReporter& instance();
  explicit RemoteErrorReporter(Dependencies dependencies);

  // Once: reads the package information, the device profile and the consent, then registers
  // the logger handler (also without consent). Later calls return at once. Never fails.
  Task<void> initialize();
  // The logger handler: error and fatal records start a send; the rest are ignored.
  void onLogRecord(const LogRecord& record);
  // Never fails; returns when the report was sent, refused or suppressed.
  Task<void> send(std::string error, std::string stackTrace, std::string context,
                  std::optional<engine::EncodableValue> extra, std::string severity);

  bool isInitialized() const { return initialized_; }
  bool hasConsent() const { return consent_; }

 private:
  friend struct test::RemoteErrorReporterTestAccess;

  Dependencies deps_;
  bool initialized_ = false;
  bool consent_ = false;
  std::optional<ApplicationInfo> package_;
  std::optional<std::string> deviceProfile_;
  std::map<std::string, WallTime> lastSent_;
  // Reports being built or sent right now.
  std::size_t inFlight_ = 0;
};

}  // namespace narvo::core
