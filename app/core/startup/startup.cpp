/*
 * Holds the process's distribution channel tag, looks for the minimized-start flag among the
 * arguments and handles two kinds of failure. UI framework errors pass a text filter on their way
 * to debugPrint, while failures of tasks nobody awaited reach the logger through the handler that
 * installUncaughtErrorHook registers.
 */
#include "app/core/startup/startup.hpp"

#include <algorithm>

#include "app/core/async/uncaught_error.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/debug_print.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::core {

namespace {
// Built on first use, so code running during static initialisation can already read or set the
// tag.
std::optional<std::string>& channelTag() {
  static std::optional<std::string> tag;
  return tag;
}
}  // namespace

std::optional<std::string> distributionChannelTag() { return channelTag(); }
void setDistributionChannelTag(std::string tag) { channelTag() = std::move(tag); }

bool startMinimized(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--minimizado") != arguments.end();
}

void onFrameworkError(const FrameworkErrorDetails& details) {
  // The details carry only text, so the filter matches fragments of the message; any change in
  // that wording lets the reports through.
  if (details.exception.find("deactivated widget") != std::string::npos ||
      details.exception.find("_elements.contains") != std::string::npos)
    return;
  debugPrint("Exception caught by " + details.context + ": " + details.exception);
}

bool onUncaughtPlatformError(std::exception_ptr error, const std::string& context) {
  Logger::warning("Erro assíncrono não tratado", "onUncaughtPlatformError", LoggedError(error),
                  engine::EncodableValue(engine::EncodableMap{{"context", context}}));
  return true;
}

void installUncaughtErrorHook() {
  setUncaughtErrorHandler([](std::exception_ptr error, const std::string& context) {
    onUncaughtPlatformError(std::move(error), context);
  });
}

}  // namespace narvo::core
