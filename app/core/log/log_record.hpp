#pragma once
// One accepted Logger call, as handed to the log handlers.
#include <chrono>
#include <optional>
#include <string>

#include "app/core/log/log_level.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

// Immutable. Errors and stack traces travel as their text forms so a record can be copied to
// any thread.
class LogRecord {
 public:
  LogRecord(std::chrono::system_clock::time_point timestamp, LogLevel level, std::string message,
            std::string context, std::optional<engine::EncodableValue> extra = std::nullopt,
            std::optional<std::string> error = std::nullopt,
            std::optional<std::string> stackTrace = std::nullopt)
      : timestamp_(timestamp),
        level_(level),
        message_(std::move(message)),
        context_(std::move(context)),
        extra_(std::move(extra)),
        error_(std::move(error)),
        stackTrace_(std::move(stackTrace)) {}

  std::chrono::system_clock::time_point timestamp() const noexcept { return timestamp_; }
  LogLevel level() const noexcept { return level_; }
  // Always "Narvo".
  const std::string& tag() const noexcept;
  const std::string& message() const noexcept { return message_; }
  // The caller's class and method, such as "AuthProvider.tryAutoLogin".
  const std::string& context() const noexcept { return context_; }
  const std::optional<engine::EncodableValue>& extra() const noexcept { return extra_; }
  const std::optional<std::string>& error() const noexcept { return error_; }
  const std::optional<std::string>& stackTrace() const noexcept { return stackTrace_; }

  // Compact JSON object text with the keys in this order: "timestamp" (local ISO 8601), "level"
  // (its name), "tag", "message", "context", then "extra", "error", "stackTrace" when present.
  // Text that is not valid UTF-8 is written with U+FFFD in its place.
  std::string toJson() const;

  // "[<time>] <sign> <LEVEL> [Narvo] (<context>) <message>", then " | Extra: <extra>" and
  // " | Error: <error>" when present; never the stack trace.
  std::string toConsoleLine() const;

 private:
  std::chrono::system_clock::time_point timestamp_;
  LogLevel level_;
  std::string message_;
  std::string context_;
  std::optional<engine::EncodableValue> extra_;
  std::optional<std::string> error_;
  std::optional<std::string> stackTrace_;
};

// Local date-time as ISO 8601 without a zone, to the microsecond: "2024-05-01T12:34:56.789012".
std::string localIsoTimestamp(std::chrono::system_clock::time_point time);

}  // namespace narvo::core
