#pragma once
#include <string>
#include <string_view>

namespace narvo::core {

// Ordered by severity; the logger drops everything below info.
enum class LogLevel { trace, debug, info, warning, error, fatal };

// "trace", "debug", "info", "warning", "error", "fatal"
std::string_view logLevelName(LogLevel level);
// The sign that opens a console line: "🔍", "🐛", "ℹ️", "⚠️", "❌", "💥".
std::string_view logLevelSign(LogLevel level);
// "LogLevel.info"
std::string toString(LogLevel level);

}  // namespace narvo::core
