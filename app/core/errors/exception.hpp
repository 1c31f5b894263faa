#pragma once
// The application's base exception and the one way to turn any caught exception into text.
// (Its kinds live beside it, FormatError and SocketError; TimeoutError, for operations that
// outlive their time limit, lives with the async layer in app/core/async/timeout_error.hpp.)
#include <exception>
#include <stdexcept>
#include <string>

namespace narvo::core {

// An exception that carries a message. what() is the bare message; toString() is the text form
// that log lines and error details show ("Exception: " + message unless a subclass names itself).
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  virtual std::string toString() const;

 private:
  std::string message_;
};

// The runtime type name of an exception, demangled ("narvo::core::HttpError").
std::string exceptionTypeName(const std::exception& error);

// The text form of an exception: toString() for the application's exceptions, otherwise the type
// name and what() ("std::runtime_error: boom"). Never throws.
std::string exceptionText(const std::exception& error) noexcept;
// The same for any thrown value; a value that is not a std::exception is named by its type.
// An empty pointer gives "null".
std::string exceptionText(const std::exception_ptr& error) noexcept;
// The runtime type name of any thrown value ("int" for `throw 1`); "null" for an empty pointer.
std::string exceptionTypeName(const std::exception_ptr& error) noexcept;

}  // namespace narvo::core
