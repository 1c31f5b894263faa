/*
 * Maps log levels to lower-case names and emoji signs; toString builds on the name, giving for
 * example "LogLevel.debug".
 */
#include "app/core/log/log_level.hpp"

namespace narvo::core {

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::trace: return "trace";
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::warning: return "warning";
    case LogLevel::error: return "error";
    case LogLevel::fatal: return "fatal";
  }
  // A value outside the cases is named "info", yet logLevelSign gives it an empty sign.
  return "info";
}

std::string_view logLevelSign(LogLevel level) {
  switch (level) {
    case LogLevel::trace: return "\U0001F50D";
    case LogLevel::debug: return "\U0001F41B";
    case LogLevel::info: return "\u2139\uFE0F";
    case LogLevel::warning: return "\u26A0\uFE0F";
    case LogLevel::error: return "\u274C";
    case LogLevel::fatal: return "\U0001F4A5";
  }
  return "";
}

std::string toString(LogLevel level) { return "LogLevel." + std::string(logLevelName(level)); }

}  // namespace narvo::core
