/*
 * Makes an asynchronous channel call read like a plain function call in a test: the call goes out,
 * the main loop turns until the reply lands, and the other two functions unpack that reply.
 */
#include "tests/support/channel_call.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <variant>

#include "tests/support/main_loop.hpp"

namespace narvo::test {

engine::MethodResponse callAndWait(engine::MethodChannel& channel, const std::string& method,
                                   const engine::EncodableValue& arguments, std::chrono::milliseconds timeout) {
  // The empty optional means "no reply yet", so a reply of any kind, not-implemented included,
  // ends the wait.
  auto reply = std::make_shared<std::optional<engine::MethodResponse>>();
  channel.invokeMethod(method, arguments, [reply](engine::MethodResponse r) { *reply = std::move(r); });
  if (!runMainLoopUntil([&] { return reply->has_value(); }, timeout)) {
    ADD_FAILURE() << channel.name() << "." << method << " got no reply";
    return engine::MethodError{"no_reply", method, {}};
  }
  return std::move(**reply);
}

std::string errorCode(const engine::MethodResponse& response) {
  const auto* error = std::get_if<engine::MethodError>(&response);
  return error ? error->code : "(no error)";
}

engine::EncodableValue successValue(const engine::MethodResponse& response, const std::string& what,
                                    const engine::EncodableValue& onFailure) {
  // What is neither a value nor an error counts as not implemented. ADD_FAILURE does not leave the
  // function, so onFailure is still returned.
  if (const auto* value = std::get_if<engine::EncodableValue>(&response)) return *value;
  const std::string prefix = what.empty() ? "" : what + ": ";
  if (const auto* error = std::get_if<engine::MethodError>(&response))
    ADD_FAILURE() << prefix << error->code << " " << error->message;
  else
    ADD_FAILURE() << prefix << "not implemented";
  return onFailure;
}

}  // namespace narvo::test
