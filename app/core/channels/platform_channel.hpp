#pragma once
// Awaitable calls to the native plug-ins over their method channels.
#include <stdexcept>
#include <string>

#include "app/core/async/task.hpp"
#include "app/core/channels/platform_exception.hpp"
#include "engine/method_channel.hpp"

namespace narvo::core {

// No plug-in handles the channel, or it does not know the method.
class MissingPluginException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The application end of a named channel, created on first use and kept for the run.
// Main thread only.
engine::MethodChannel& platformChannel(const std::string& name);

// Calls a method and completes with its value; throws PlatformException or
// MissingPluginException. Main thread only.
Task<engine::EncodableValue> invokePlatformMethod(std::string channel, std::string method,
                                                  engine::EncodableValue arguments = {});

}  // namespace narvo::core
