/*
 * Delivers log calls to a process-wide list of handlers. The info, warning and error calls all go
 * through log, which builds one record, takes a snapshot of the list and calls the handlers one
 * after another on the caller's thread. The mutex guards only the list pointer: addHandler swaps
 * in a new list, and a delivery under way keeps its old one alive through the shared_ptr.
 */
#include "app/core/log/logger.hpp"

#include <memory>
#include <mutex>
#include <vector>

#include "app/core/errors/exception.hpp"
#include "app/core/log/developer_log.hpp"
#include "app/core/log/logged_error.hpp"

namespace narvo::core {

namespace {

using HandlerList = std::vector<LogHandler>;

struct Handlers {
  std::mutex mutex;
  // Replaced, never changed in place, so a delivery can hold on to the list it started with.
  std::shared_ptr<const HandlerList> list = std::make_shared<const HandlerList>();
};

Handlers& handlers() {
  static Handlers instance;
  return instance;
}

std::shared_ptr<const HandlerList> currentHandlers() {
  auto& h = handlers();
  std::lock_guard lock(h.mutex);
  return h.list;
}

}  // namespace

void Logger::log(LogLevel level, std::string message, std::string context,
                 std::optional<engine::EncodableValue> extra, LoggedError error,
                 std::optional<std::string> stackTrace) noexcept {
  // Relies on the declaration order of LogLevel: trace and debug compare below info.
  if (level < LogLevel::info) return;
  try {
    const LogRecord record(std::chrono::system_clock::now(), level, std::move(message),
                           std::move(context), std::move(extra), error.text(),
                           std::move(stackTrace));
    // The lock is already released when the handlers run, so a handler may call addHandler without
    // deadlocking on the mutex.
    auto list = currentHandlers();
    for (const auto& handler : *list) {
      // Each handler has its own try, so one that throws does not keep the record from those after
      // it.
      try {
        handler(record);
      } catch (...) {
        developerLog("Log handler failed: " + exceptionText(std::current_exception()), "Logger",
                     1000);
      }
    }
  } catch (...) {
    // Out of memory while building the record: nothing sensible is left to do.
  }
}

void Logger::info(std::string message, std::string context) noexcept {
  log(LogLevel::info, std::move(message), std::move(context));
}

void Logger::warning(std::string message, std::string context, LoggedError error,
                     std::optional<engine::EncodableValue> extra) noexcept {
  log(LogLevel::warning, std::move(message), std::move(context), std::move(extra),
      std::move(error));
}

void Logger::error(std::string message, std::string context, LoggedError error,
                   std::optional<std::string> stackTrace) noexcept {
  log(LogLevel::error, std::move(message), std::move(context), std::nullopt, std::move(error),
      std::move(stackTrace));
}

void Logger::addHandler(LogHandler handler) {
  auto& h = handlers();
  std::lock_guard lock(h.mutex);
  // Copy and swap both happen under the lock; otherwise two concurrent calls could start from the
  // same list and one handler would be lost.
  auto next = std::make_shared<HandlerList>(*h.list);
  next->push_back(std::move(handler));
  h.list = std::move(next);
}

}  // namespace narvo::core
