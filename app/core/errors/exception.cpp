/*
 * Turns exceptions into type names and display text. The overloads that take a std::exception read
 * its dynamic type directly, while the overloads that take an exception_ptr rethrow it so that a
 * handler can inspect the object; std::exceptions caught that way go back to the first kind of
 * exceptionText.
 */
#include "app/core/errors/exception.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace narvo::core {

namespace {
std::string demangle(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}
}  // namespace

std::string Exception::toString() const { return "Exception: " + message_; }

std::string exceptionTypeName(const std::exception& error) { return demangle(typeid(error)); }

std::string exceptionText(const std::exception& error) noexcept {
  try {
    // Tried first so that a subclass's override chooses the prefix.
    if (auto* own = dynamic_cast<const Exception*>(&error)) return own->toString();
    return exceptionTypeName(error) + ": " + error.what();
  } catch (...) {
    return "exception";
  }
}

std::string exceptionText(const std::exception_ptr& error) noexcept {
  if (!error) return "null";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return exceptionText(e);
  } catch (...) {
    try {
      // Only meaningful inside a handler, where it gives the type of the exception being handled,
      // even for a thrown int.
      const std::type_info* type = abi::__cxa_current_exception_type();
      return type ? demangle(*type) : "unknown exception";
    } catch (...) {
      return "unknown exception";
    }
  }
}

std::string exceptionTypeName(const std::exception_ptr& error) noexcept {
  if (!error) return "null";
  try {
    std::rethrow_exception(error);
  } catch (...) {
    try {
      const std::type_info* type = abi::__cxa_current_exception_type();
      return type ? demangle(*type) : "unknown";
    } catch (...) {
      return "unknown";
    }
  }
}

}  // namespace narvo::core
