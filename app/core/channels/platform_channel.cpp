/*
 * Turns the callback style of method channels into tasks that can be awaited. A call finds or
 * creates its channel by name in a map kept for the whole process, sends the method, and waits
 * until the response handler settles a completer with a value or an exception.
 */
#include "app/core/async/completer.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/channels/platform_exception.hpp"

#include <map>
#include <memory>

namespace narvo::core {

engine::MethodChannel& platformChannel(const std::string& name) {
  // Never destroyed: replies may arrive while the process winds down.
  static auto* channels = new std::map<std::string, std::unique_ptr<engine::MethodChannel>>();
  // A new name gets an empty slot here. Channels sit behind pointers, so references handed out
  // earlier stay valid as the map grows.
  auto& slot = (*channels)[name];
  if (!slot) slot = std::make_unique<engine::MethodChannel>(engine::BinaryMessenger::applicationEnd(), name);
  return *slot;
}

Task<engine::EncodableValue> invokePlatformMethod(std::string channel, std::string method,
                                                  engine::EncodableValue arguments) {
  Completer<engine::EncodableValue> reply;
  // The handler owns copies of the completer and both names; completing its copy settles the task
  // awaited below.
  auto onResponse = [reply, channel, method](engine::MethodResponse response) mutable {
    if (auto* value = std::get_if<engine::EncodableValue>(&response)) {
      reply.complete(std::move(*value));
    } else if (auto* error = std::get_if<engine::MethodError>(&response)) {
      reply.fail(std::make_exception_ptr(PlatformException(error->code, error->message, error->details)));
    } else {
      reply.fail(std::make_exception_ptr(MissingPluginException(
          "MissingPluginException(No implementation found for method " + method + " on channel " + channel + ")")));
    }
  };
  platformChannel(channel).invokeMethod(method, arguments, std::move(onResponse));
  co_return co_await reply.task();
}

}  // namespace narvo::core
