/*
 * Keeps a single volume between 0 and 1 and serves it over the method channel. A set request is
 * checked, clamped and stored. A real change is announced before the caller gets the stored value
 * back.
 */
#include "plugins/volume_control/volume_control_plugin.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/method_channel.hpp"

namespace narvo::plugins {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodResult;

// Holds the one output level every player follows; the application applies it to them.
class VolumeControlPlugin : public engine::Plugin {
 public:
  explicit VolumeControlPlugin(engine::BinaryMessenger& messenger) : channel_(messenger, kVolumeControlChannel) {
    channel_.setMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      handle(call, *result);
    });
  }

 private:
  void handle(const MethodCall& call, MethodResult& result) {
    if (call.method == "getVolume") {
      result.success(volume_);
    } else if (call.method == "setVolume") {
      const EncodableValue* v = call.arguments.find("volume");
      // NaN is refused because clamp would let it through and it compares unequal to everything,
      // itself included.
      if (!v || !(v->is<double>() || v->is<std::int64_t>()) || std::isnan(v->asDouble())) {
        result.error("bad_args", "setVolume needs {volume: number}");
        return;
      }
      double next = std::clamp(v->asDouble(), 0.0, 1.0);
      // Setting 1.5 at full volume clamps to 1.0, equals the stored level and sends no event, so
      // an application that echoes the event back does not loop.
      if (next != volume_) {
        volume_ = next;
        channel_.invokeMethod("onVolumeChanged", EncodableMap{{"volume", volume_}});
      }
      result.success(volume_);
    } else {
      result.notImplemented();
    }
  }

  engine::MethodChannel channel_;
  double volume_ = 1.0;
};

}  // namespace

void registerVolumeControlPlugin(engine::PluginRegistrar& registrar) {
  registrar.addPlugin(std::make_unique<VolumeControlPlugin>(registrar.messenger()));
}

}  // namespace narvo::plugins
