#include "plugins/media_engine/media_engine_plugin.hpp"

#include <mpv/client.h>

#include <clocale>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/method_channel.hpp"

namespace narvo::plugins {

using engine::EncodableMap;
using engine::EncodableValue;

namespace {

struct MpvHandleDeleter {
  void operator()(mpv_handle* h) const { mpv_terminate_destroy(h); }
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvHandleDeleter>;

std::string clientApiVersionText() {
  unsigned long v = mpv_client_api_version();
  return std::to_string(v >> 16) + "." + std::to_string(v & 0xffff);
}

// "mpv-version" is only readable on an initialised handle, so this starts a throw-away core
// with no outputs. nullopt when libmpv cannot start.
std::optional<std::string> probeMpvVersion() {
  ensureMediaEngineInitialized();
  MpvHandle handle(mpv_create());
  if (!handle) return std::nullopt;
  mpv_set_option_string(handle.get(), "vo", "null");
  mpv_set_option_string(handle.get(), "ao", "null");
  // No configuration files, scripts (each a Lua thread the core waits for when it ends) or
  // input set-up: the answer is the same and the start-up does not wait ~80 ms for them.
  for (const char* option : {"config", "load-scripts", "ytdl", "osc", "load-stats-overlay", "load-osd-console",
                             "load-auto-profiles", "input-default-bindings", "input-terminal"})
    mpv_set_option_string(handle.get(), option, "no");
  if (mpv_initialize(handle.get()) < 0) return std::nullopt;
  char* text = mpv_get_property_string(handle.get(), "mpv-version");
  if (!text) return std::nullopt;
  std::string version(text);
  mpv_free(text);
  return version;
}

class MediaEngineLibsPlugin : public engine::Plugin {
 public:
  MediaEngineLibsPlugin() : channel_(engine::BinaryMessenger::platformEnd(), kMediaEngineLibsChannel) {
    channel_.setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
      if (call.method == "ensureInitialized") return ensureInitialized(*result);
      result->notImplemented();
    });
  }

 private:
  void ensureInitialized(engine::MethodResult& result) {
    if (!version_) version_ = probeMpvVersion();
    if (!version_) return result.error("mpv_unavailable", "libmpv could not create a player core");
    result.success(EncodableMap{{"version", *version_}, {"clientApiVersion", clientApiVersionText()}});
  }

  engine::MethodChannel channel_;
  std::optional<std::string> version_;
};

}  // namespace

void registerMediaEngineLibsPlugin(engine::PluginRegistrar& registrar) {
  registrar.addPlugin(std::make_unique<MediaEngineLibsPlugin>());
}

}  // namespace narvo::plugins
