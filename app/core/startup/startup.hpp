#pragma once
// Process-wide values and hooks the start-up installs, in the order the library's main runs them.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/task.hpp"

namespace narvo::core {

// The distribution channel tag: unset until the start-up sets it. The backend client sends it
// and the required-version logic is active only while it is set. Main thread.
inline constexpr const char* kCanalLinux = "narvo-canal-linux";
std::optional<std::string> distributionChannelTag();
void setDistributionChannelTag(std::string tag);

// True when one argument is exactly "--minimizado".
bool startMinimized(const std::vector<std::string>& arguments);

// A failure inside the UI framework (an exception escaping a signal handler).
struct FrameworkErrorDetails {
  std::string exception;  // the exception's text form
  std::string context;    // where it was caught
};
// Drops reports about widgets used after they were taken down; prints the others through
// debugPrint, so the console filter decides whether they appear.
void onFrameworkError(const FrameworkErrorDetails& details);
// The hook for failures of tasks nobody awaited: always handled, the process goes on. Logged
// at warning level so they are not lost.
bool onUncaughtPlatformError(std::exception_ptr error, const std::string& context);
// Installs onUncaughtPlatformError as the async layer's uncaught-error handler.
void installUncaughtErrorHook();

}  // namespace narvo::core
