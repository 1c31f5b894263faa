#pragma once
// The error a log call carries, as its text form.
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace narvo::core {

// The error of a log call, carried as its text form. Built from a caught exception
// (std::current_exception() or the exception object) or from text that already describes one.
class LoggedError {
 public:
  LoggedError() = default;
  LoggedError(std::nullopt_t) {}
  LoggedError(const std::exception_ptr& error);
  LoggedError(const std::exception& error);
  LoggedError(std::string text) : text_(std::move(text)) {}
  LoggedError(const char* text) : text_(std::string(text)) {}

  const std::optional<std::string>& text() const noexcept { return text_; }

 private:
  std::optional<std::string> text_;
};

}  // namespace narvo::core
