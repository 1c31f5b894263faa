/*
 * Layers method calls over raw channel messages: invokeMethod encodes a call and sends it, the
 * receiving side decodes it and hands the handler a MethodResult, and the bytes that result
 * produces are decoded for the caller's callback. Decoding failures on either side become error
 * responses, so the callback gets an outcome in those cases too.
 */
#include "engine/method_channel.hpp"

#include <cstdio>

namespace narvo::engine {

MethodResult::~MethodResult() {
  if (reply_) error("abandoned", "the method handler dropped the call without answering");
}

void MethodResult::success(const EncodableValue& value) {
  if (!reply_) return;
  // A moved-from std::function is in an unspecified state, so the slot is cleared explicitly. It
  // is empty before the reply runs, which makes a second answer or the destructor a no-op.
  auto reply = std::move(reply_);
  reply_ = nullptr;
  reply(codec::encodeSuccess(value));
}

void MethodResult::error(const std::string& code, const std::string& message, const EncodableValue& details) {
  if (!reply_) return;
  auto reply = std::move(reply_);
  reply_ = nullptr;
  reply(codec::encodeError(MethodError{code, message, details}));
}

void MethodResult::notImplemented() {
  if (!reply_) return;
  auto reply = std::move(reply_);
  reply_ = nullptr;
  reply(std::nullopt);
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

MethodChannel::~MethodChannel() {
  // A channel used only for invoking leaves alone a handler that another channel object registered
  // under the same name.
  if (hasHandler_) messenger_.setHandler(name_, nullptr);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
  hasHandler_ = static_cast<bool>(handler);
  if (!handler) {
    messenger_.setHandler(name_, nullptr);
    return;
  }
  // Captures a copy of the name rather than this, so a delivery under way does not depend on the
  // channel object.
  messenger_.setHandler(name_, [handler = std::move(handler), name = name_](const Bytes& message, BinaryReply reply) {
    MethodCall call;
    try {
      call = codec::decodeMethodCall(message);
    } catch (const CodecError& e) {
      std::fprintf(stderr, "narvo: bad method call on %s: %s\n", name.c_str(), e.what());
      reply(codec::encodeError(MethodError{"bad_call", e.what(), {}}));
      return;
    }
    auto result = std::make_unique<MethodResult>(std::move(reply));
    try {
      handler(call, std::move(result));
    } catch (const std::exception& e) {
      // The result was moved into the handler; if it died unanswered the caller got "abandoned".
      std::fprintf(stderr, "narvo: method handler %s.%s threw: %s\n", name.c_str(), call.method.c_str(), e.what());
    }
  });
}

void MethodChannel::invokeMethod(const std::string& method, const EncodableValue& arguments,
                                 ResponseCallback onResponse) {
  // Stays empty when no callback is given; the messenger then discards the answer.
  BinaryReply reply;
  if (onResponse) {
    reply = [onResponse = std::move(onResponse)](std::optional<Bytes> bytes) {
      MethodResponse response;
      try {
        response = codec::decodeResponse(bytes);
      } catch (const CodecError& e) {
        response = MethodError{"bad_reply", e.what(), {}};
      }
      onResponse(std::move(response));
    };
  }
  messenger_.send(name_, codec::encodeMethodCall(MethodCall{method, arguments}), std::move(reply));
}

}  // namespace narvo::engine
