/*
 * Builds the exception text from all three parts before the members take them: the base class is
 * initialized first, the moves follow.
 */
#include "app/core/channels/platform_exception.hpp"

#include <utility>

namespace narvo::core {

PlatformException::PlatformException(std::string code, std::string message, engine::EncodableValue details)
    : std::runtime_error("PlatformException(" + code + ", " + message + ", " + engine::toDebugString(details) + ")"),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

}  // namespace narvo::core
