/*
 * Turns error and fatal log records into masked JSON reports and posts them to the backend.
 * initialize() has to run first: it settles the package data, device profile and consent that the
 * later steps read, then hooks onLogRecord into the logger. A record arrives on whichever thread
 * logged it, is copied, and moves to the main thread, where send() applies the repeat window,
 * masks the texts and posts the body. The table of sent keys and the in-flight counter have no
 * lock, so send() must stay on that thread.
 */
#include "app/core/reporting/remote_error_reporter.hpp"

#include <execinfo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "app/core/api/api_client.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/net/http_client.hpp"

namespace narvo::core {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// The cast to unsigned char matters: std::tolower is undefined for the negative values a signed
// char can hold.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Short words must match the whole key, because as fragments they would hit harmless ones:
// "shipping" contains "pin". The longer fragments match anywhere, so "accessToken" is caught
// through "token".
bool isCredentialKey(const std::string& key) {
  static constexpr std::array<std::string_view, 10> exact{"password", "pass", "passwd", "senha", "username",
                                                          "user", "usuario", "pin", "credentials", "credenciais"};
  static constexpr std::array<std::string_view, 7> parts{"token", "secret", "authorization", "cookie",
                                                         "apikey", "api_key", "password"};
  std::string k = lower(key);
  if (std::find(exact.begin(), exact.end(), k) != exact.end()) return true;
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return k.find(p) != std::string::npos; });
}

// The calling code's frames, for records that carry no stack trace of their own.
std::string currentStackTrace() {
  std::array<void*, 32> frames{};
  int n = backtrace(frames.data(), static_cast<int>(frames.size()));
  char** symbols = backtrace_symbols(frames.data(), n);
  std::string out;
  // Frame 0 is this helper itself, so it is skipped and the printed numbers start again at 0. If
  // the symbols cannot be allocated the loop does not run and the trace is empty.
  for (int i = 1; symbols && i < n; ++i) {
    out += "#" + std::to_string(i - 1) + " " + symbols[i] + "\n";
  }
  // backtrace_symbols returns one block holding the pointers and their texts, so a single free
  // releases it all.
  std::free(symbols);
  return out;
}

}  // namespace

EncodableValue sanitizeLogExtra(const EncodableValue& value) {
  if (value.is<std::string>()) return EncodableValue(sanitizeForLog(value.asString()));
  if (value.is<EncodableMap>()) {
    EncodableMap out;
    for (const auto& [k, v] : value.asMap()) {
      // The key is tested before descending, so a whole map or list under "token" collapses to
      // "***". A null stays null, which lets a report still show that the value was missing.
      out[k] = isCredentialKey(k) && !v.isNull() ? EncodableValue("***") : sanitizeLogExtra(v);
    }
    return EncodableValue(std::move(out));
  }
  if (value.is<EncodableList>()) {
    EncodableList out;
    for (const auto& v : value.asList()) out.push_back(sanitizeLogExtra(v));
    return EncodableValue(std::move(out));
  }
  return value;
}

RemoteErrorReporter& RemoteErrorReporter::instance() {
  // Deliberately never deleted: the logger handler keeps a pointer to this object, which must stay
  // valid until the process ends.
  static RemoteErrorReporter* reporter = new RemoteErrorReporter(Dependencies{});
  return *reporter;
}

// Fills in just the members left empty, so a caller can replace one dependency and keep the
// defaults for the others.
RemoteErrorReporter::RemoteErrorReporter(Dependencies deps) : deps_(std::move(deps)) {
  if (!deps_.preferences) deps_.preferences = [] { return AppPreferences::instance(); };
  if (!deps_.packageInformation) {
    deps_.packageInformation = [] { return std::optional<ApplicationInfo>(applicationInfo()); };
  }
  if (!deps_.deviceProfile) {
    deps_.deviceProfile = [] {
      return std::optional<std::string>(std::string(name(DeviceCapacityService::instance().profileOrDefault())));
    };
  }
  if (!deps_.http) deps_.http = []() -> HttpClient& { return ApiClient::instance().http(); };
  if (!deps_.clock) deps_.clock = &defaultClock();
}

Task<void> RemoteErrorReporter::initialize() {
  if (initialized_) co_return;
  // Set before the first co_await, so a second call made while the preferences load returns
  // instead of registering another handler.
  initialized_ = true;
  try {
    package_ = deps_.packageInformation();
  } catch (...) {
    package_.reset();
  }
  try {
    deviceProfile_ = deps_.deviceProfile();
  } catch (...) {
  }
  if (!deviceProfile_) deviceProfile_ = "midRange";
  try {
    AppPreferences* prefs = co_await deps_.preferences();
    consent_ = prefs->getBool(kRemoteErrorConsentKey).value_or(false);
  } catch (...) {
    consent_ = false;
  }
  if (deps_.registerWithLogger) {
    try {
      Logger::addHandler([this](const LogRecord& record) { onLogRecord(record); });
    } catch (...) {
    }
  }
}

void RemoteErrorReporter::onLogRecord(const LogRecord& record) {
  if (record.level() != LogLevel::error && record.level() != LogLevel::fatal) return;
  // Both are settled before the handler is registered and never change, so send() would refuse.
  if (!initialized_ || !consent_) return;
  std::string error = record.error().value_or(record.message());
  std::string stack = record.stackTrace() ? *record.stackTrace() : currentStackTrace();
  std::string severity = record.level() == LogLevel::fatal ? "fatal" : "error";
  // The closure owns copies of everything it needs, since the record may be gone by the time the
  // main loop runs it. It is mutable so that the texts can be moved on into send().
  auto start = [this, error = std::move(error), stack = std::move(stack), context = record.context(),
                extra = record.extra(), severity = std::move(severity)]() mutable {
    detach(send(std::move(error), std::move(stack), std::move(context), std::move(extra), std::move(severity)),
           "RemoteErrorReporter.send");
  };
  if (isMainThread()) start();
  else postToMainLoop(std::move(start));
}

// The parameters are taken by value because they must live in the coroutine frame, beyond the
// caller's own variables.
Task<void> RemoteErrorReporter::send(std::string error, std::string stackTrace, std::string context,
                                     std::optional<EncodableValue> extra, std::string severity) {
  if (!initialized_ || !consent_) co_return;
  const std::string key = context + "|" + error;
  const WallTime now = deps_.clock->wallNow();
  // With a report sent at 0 s, a repeat at 299 s is dropped and one at 300 s goes out. A dropped
  // repeat does not touch the stored time, so a steady stream of the same error still reports once
  // per window.
  if (auto it = lastSent_.find(key); it != lastSent_.end() && now - it->second < kReportSuppression) co_return;
  // Recorded before the request starts, so a repeat logged meanwhile is suppressed too.
  lastSent_[key] = now;
  // Pruning removes just the expired keys, so the table can exceed 50 entries while many different
  // errors fall within one window.
  if (lastSent_.size() > 50) {
    std::erase_if(lastSent_, [&](const auto& entry) { return now - entry.second > kReportSuppression; });
  }
  ++inFlight_;
  // Everything that can throw after the increment sits inside this try, so the decrement below is
  // reached on failure too.
  try {
    EncodableMap body{{"severity", severity},
                      {"error", sanitizeForLog(error)},
                      {"stackTrace", sanitizeForLog(stackTrace)},
                      {"context", sanitizeForLog(context)},
                      {"timestamp", localIsoTimestamp(now)},
                      {"platform", "linux"}};
    if (extra) body["extra"] = sanitizeLogExtra(*extra);
    if (package_) {
      body["appVersion"] = package_->version;
      body["buildNumber"] = package_->buildNumber;
      body["package"] = package_->packageName;
    }
    if (deviceProfile_) body["deviceProfile"] = *deviceProfile_;
    HttpRequest request;
    request.method = "POST";
    request.path = kCrashReportPath;
    request.data = EncodableValue(std::move(body));
    request.sendTimeout = std::chrono::seconds(5);
    request.extra[kNoErrorReportExtra] = true;
    co_await deps_.http().fetch(std::move(request));
  } catch (...) {
    // A report that cannot be sent is dropped; its key keeps the new time.
  }
  --inFlight_;
}

}  // namespace narvo::core
