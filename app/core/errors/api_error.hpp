#pragma once
// The error value that service calls return inside a Failure instead of throwing.
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace narvo::core {

// Immutable. Two errors are equal when their code and message are equal; userMessage, details
// and isRetryable are not compared.
class ApiError {
 public:
  ApiError(std::string code, std::string message, std::string userMessage,
           std::optional<std::string> details = std::nullopt, bool isRetryable = false)
      : code_(std::move(code)),
        message_(std::move(message)),
        userMessage_(std::move(userMessage)),
        details_(std::move(details)),
        isRetryable_(isRetryable) {}

  // Machine code such as "NETWORK_ERROR"; for a blocked account the backend's own code.
  const std::string& code() const noexcept { return code_; }
  // Short Portuguese title, fixed per code.
  const std::string& message() const noexcept { return message_; }
  // Text for the user in the current language (Portuguese without a message set).
  const std::string& userMessage() const noexcept { return userMessage_; }
  // Technical description; may be absent.
  const std::optional<std::string>& details() const noexcept { return details_; }
  bool isRetryable() const noexcept { return isRetryable_; }

  // "ApiError(code: <code>, message: <message>, isRetryable: <true|false>)"
  std::string toString() const;

  friend bool operator==(const ApiError& a, const ApiError& b) {
    return a.code_ == b.code_ && a.message_ == b.message_;
  }

  // The fixed errors. None of them throws. A given userMessage replaces both the catalogue's
  // text and the fallback.
  static ApiError unknown(std::optional<std::string> details = std::nullopt,
                          std::optional<std::string> userMessage = std::nullopt);
  static ApiError serverError(std::optional<std::string> details = std::nullopt);
  static ApiError notFound(std::optional<std::string> details = std::nullopt);
  static ApiError network(std::optional<std::string> details = std::nullopt);
  static ApiError unauthorized(std::optional<std::string> details = std::nullopt);
  static ApiError twoFactorRequired();

  // The one mapping of caught failures: HttpError by kind and status, then FormatError,
  // TimeoutError and SocketError, then anything else as unknown. Use from a catch clause:
  //   catch (...) { return Failure(ApiError::fromException(std::current_exception())); }
  static ApiError fromException(const std::exception_ptr& error, std::string_view stackTrace = {});
  static ApiError fromException(const std::exception& error, std::string_view stackTrace = {});

  // For sign-in calls: an HttpError whose reply body describes a blocked account or network
  // becomes an error with the block's code; everything else goes through fromException.
  static ApiError fromAuthException(const std::exception_ptr& error,
                                    std::string_view stackTrace = {});
  static ApiError fromAuthException(const std::exception& error, std::string_view stackTrace = {});

 private:
  std::string code_;
  std::string message_;
  std::string userMessage_;
  std::optional<std::string> details_;
  bool isRetryable_;
};

// "Exception: " + runtime type name + ": " + the error's text form + "\nStackTrace:\n" + trace.
std::string describeException(const std::exception_ptr& error, std::string_view stackTrace = {});
std::string describeException(const std::exception& error, std::string_view stackTrace = {});

}  // namespace narvo::core
