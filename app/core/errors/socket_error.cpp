/*
 * Prefixes connection messages, so "reset" reads "SocketError: reset".
 */
#include "app/core/errors/socket_error.hpp"

namespace narvo::core {

std::string SocketError::toString() const { return "SocketError: " + message(); }

}  // namespace narvo::core
