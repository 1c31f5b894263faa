#include "tests/support/channel_call.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/support/main_loop.hpp"

namespace narvo::test {

engine::MethodResponse callAndWait(engine::MethodChannel& channel, const std::string& method,
                                   const engine::EncodableValue& arguments, std::chrono::milliseconds timeout) {
  auto reply = std::make_shared<std::optional<engine::MethodResponse>>();
  channel.invokeMethod(method, arguments, [reply](engine::MethodResponse r) { *reply = std::move(r); });
  if (!runMainLoopUntil([&] { return reply->has_value(); }, timeout)) {
    ADD_FAILURE() << channel.name() << "." << method << " got no reply";
    return engine::MethodError{"no_reply", method, {}};
  }
  return std::move(**reply);
}

}  // namespace narvo::test
