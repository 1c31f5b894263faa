#pragma once
// Method calls with replies over a named channel. No GTK here: application logic uses this.
#include <functional>
#include <memory>
#include <string>

#include "engine/messenger.hpp"
#include "engine/standard_codec.hpp"

namespace narvo::engine {

// The answer slot of one incoming call. Exactly one of the three may be called; a result
// dropped without an answer replies with the error "abandoned" so the caller never hangs.
// Main loop only; may be moved into a callback and answered later.
class MethodResult {
 public:
  explicit MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;
  ~MethodResult();

  void success(const EncodableValue& value = {});
  void error(const std::string& code, const std::string& message, const EncodableValue& details = {});
  void notImplemented();
  bool answered() const { return !reply_; }

 private:
  BinaryReply reply_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;
using ResponseCallback = std::function<void(MethodResponse response)>;

// One named channel on one end of the bridge. The handler is removed when the channel dies.
// invokeMethod may be called from any thread; handlers and callbacks run on the main loop.
class MethodChannel {
 public:
  MethodChannel(BinaryMessenger& messenger, std::string name);
  ~MethodChannel();
  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  const std::string& name() const { return name_; }

  void setMethodCallHandler(MethodCallHandler handler);
  void invokeMethod(const std::string& method, const EncodableValue& arguments = {},
                    ResponseCallback onResponse = {});

 private:
  BinaryMessenger& messenger_;
  std::string name_;
  bool hasHandler_ = false;
};

}  // namespace narvo::engine
