/*
 * Prefixes malformed-data messages, so "bad date" reads "FormatError: bad date".
 */
#include "app/core/errors/format_error.hpp"

namespace narvo::core {

std::string FormatError::toString() const { return "FormatError: " + message(); }

}  // namespace narvo::core
