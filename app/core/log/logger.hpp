#pragma once
// The application's one logging entry. The logger prints and stores nothing: it builds a
// LogRecord and hands it to the registered handlers (the remote error reporter's, in practice).
#include <functional>
#include <optional>
#include <string>

#include "app/core/log/log_record.hpp"
#include "app/core/log/logged_error.hpp"

namespace narvo::core {

// Called on the thread that logged; may throw (the failure goes to the developer log).
using LogHandler = std::function<void(const LogRecord&)>;

// Process-wide; every member may be called from any thread. The log calls never throw.
class Logger {
 public:
  // Levels below info are dropped. Each handler gets the record in registration order; the
  // delivery runs over the list as it was when the call began, so a handler that registers
  // another one only affects later records.
  static void log(LogLevel level, std::string message, std::string context,
                  std::optional<engine::EncodableValue> extra = std::nullopt,
                  LoggedError error = {},
                  std::optional<std::string> stackTrace = std::nullopt) noexcept;
  static void info(std::string message, std::string context) noexcept;
  static void warning(std::string message, std::string context, LoggedError error = {},
                      std::optional<engine::EncodableValue> extra = std::nullopt) noexcept;
  static void error(std::string message, std::string context, LoggedError error = {},
                    std::optional<std::string> stackTrace = std::nullopt) noexcept;

  // Appends a handler for the rest of the process; there is no removal. Throws only
  // std::bad_alloc.
  static void addHandler(LogHandler handler);
};

}  // namespace narvo::core
