#pragma once
// Calls a method over a channel from a test and waits for the reply on the main loop.
#include <chrono>
#include <string>

#include "engine/method_channel.hpp"

namespace narvo::test {

// A reply that does not come within the time-out is a test failure and reads as the error
// "no_reply". The reply slot outlives the call, so a late reply never writes into a dead frame.
engine::MethodResponse callAndWait(engine::MethodChannel& channel, const std::string& method,
                                   const engine::EncodableValue& arguments = {},
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The code of an error reply; any other reply reads as "(no error)".
std::string errorCode(const engine::MethodResponse& response);

// The value of a reply to a call that must succeed. An error or not-implemented reply is a
// test failure, named by what (the method, say), and gives onFailure instead.
engine::EncodableValue successValue(const engine::MethodResponse& response, const std::string& what = {},
                                    const engine::EncodableValue& onFailure = {});

}  // namespace narvo::test
