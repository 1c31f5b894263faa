#pragma once
// Where the backend lives: the build's NARVO_BACKEND_URL, or the environment variable of the
// same name at run time. Only https is accepted, and plain http for loopback hosts (127.0.0.0/8,
// ::1, localhost) so tests and local servers can stand in.
#include <optional>
#include <string>
#include <string_view>

namespace narvo::core {

inline constexpr const char* kBackendUrlVariable = "NARVO_BACKEND_URL";

// The URL with one trailing "/", or nullopt when it is not an acceptable backend origin.
std::optional<std::string> acceptedBackendUrl(std::string_view url);
// The environment's value when it is acceptable (an unacceptable one is logged and ignored),
// else the build's. Any thread.
std::string backendBaseUrl();
// The build's value.
std::string builtInBackendUrl();

}  // namespace narvo::core
