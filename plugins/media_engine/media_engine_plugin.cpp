#include "plugins/media_engine/media_engine_plugin.hpp"

#include <glib.h>
#include <mpv/client.h>

#include <clocale>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
      if (call.method == "ensureInitialized") return ensureInitialized(std::move(result));
      result->notImplemented();
    });
  }

  ~MediaEngineLibsPlugin() override { *alive_ = false; }

 private:
  // The probe (the first call loads libmpv and its libraries, a few hundred milliseconds) runs
  // on a thread of its own, so the main loop goes on meanwhile; calls made during it get its
  // answer. A failed probe is tried again at the next call.
  void ensureInitialized(std::unique_ptr<engine::MethodResult> result) {
    if (version_) return answer(*result);
    waiting_.push_back(std::move(result));
    if (probing_) return;
    probing_ = true;
    ensureMediaEngineInitialized();  // the locale, here on the main thread that also reads it
    struct Outcome {
      MediaEngineLibsPlugin* plugin;
      std::shared_ptr<bool> alive;
      std::optional<std::string> version;
      std::string apiVersion;
    };
    std::thread([outcome = new Outcome{this, alive_, {}, {}}] {
      outcome->version = probeMpvVersion();
      if (outcome->version) outcome->apiVersion = clientApiVersionText();
      g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
        std::unique_ptr<Outcome> done(static_cast<Outcome*>(data));
        if (*done->alive) done->plugin->probed(std::move(done->version), std::move(done->apiVersion));
        return G_SOURCE_REMOVE;
      }, outcome, nullptr);
    }).detach();
  }

  void probed(std::optional<std::string> version, std::string apiVersion) {
    probing_ = false;
    version_ = std::move(version);
    apiVersion_ = std::move(apiVersion);
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& result : waiting) answer(*result);
  }

  void answer(engine::MethodResult& result) const {
    if (!version_) return result.error("mpv_unavailable", "libmpv could not create a player core");
    result.success(EncodableMap{{"version", *version_}, {"clientApiVersion", apiVersion_}});
  }

  engine::MethodChannel channel_;
  std::optional<std::string> version_;
  std::string apiVersion_;
  bool probing_ = false;
  std::vector<std::unique_ptr<engine::MethodResult>> waiting_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // read on the main thread only
};

}  // namespace

void registerMediaEngineLibsPlugin(engine::PluginRegistrar& registrar) {
  registrar.addPlugin(std::make_unique<MediaEngineLibsPlugin>());
}

}  // namespace narvo::plugins
