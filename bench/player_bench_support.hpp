#pragma once
// What the player benchmarks share: the video output plug-in on a view, its first frames
// counted, and the libmpv backend installed as the player.
#include <memory>

#include "app/playback/media_engine_player_platform.hpp"
#include "engine/method_channel.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"

namespace narvo::bench {

class PlayerBenchEngine {
 public:
  // firstFrame is set each time the output reports a first frame; the caller clears it.
  explicit PlayerBenchEngine(bool& firstFrame)
      : frames_(engine::BinaryMessenger::applicationEnd(), plugins::kVideoOutputChannel) {
    plugins::registerVideoOutputPlugin(*view_.registrarForPlugin(plugins::kVideoOutputPluginName));
    frames_.setMethodCallHandler(
        [&firstFrame](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
          if (call.method == "onFirstFrame") firstFrame = true;
          result->success();
        });
    playback::MediaEnginePlayerOptions options;
    options.audioOutput = "null";
    options.pictureOptions = playback::MediaEnginePlayerPlatform::defaultPictureOptions();
    backend_ = std::make_shared<playback::MediaEnginePlayerPlatform>(std::move(options));
    playback::PlayerPlatform::setInstance(backend_);
  }

  const std::shared_ptr<playback::MediaEnginePlayerPlatform>& backend() const { return backend_; }

 private:
  engine::View view_{engine::Project("/tmp")};
  engine::MethodChannel frames_;
  std::shared_ptr<playback::MediaEnginePlayerPlatform> backend_;
};

}  // namespace narvo::bench
