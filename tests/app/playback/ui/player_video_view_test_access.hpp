#pragma once
// The live picture's state and parts as the tests and the live benchmark reach them: test
// support, outside the product class.
#include <cstdint>
#include <optional>
#include <string>

#include "app/playback/live_channel_player.hpp"
#include "app/playback/ui/player_video_view.hpp"

namespace narvo::playback::test {

struct PlayerVideoViewTestAccess {
  static const PlayerVideoViewInputs& inputs(const PlayerVideoView& v) { return v.inputs_; }
  static int qualityLevel(const PlayerVideoView& v) { return v.quality_; }
  static const std::optional<std::string>& errorText(const PlayerVideoView& v) { return v.errorText_; }
  static std::int64_t reloadToken(const PlayerVideoView& v) { return v.reloadToken_; }
  static bool spinnerShown(const PlayerVideoView& v) { return v.spinnerShown(); }
  static bool errorShown(const PlayerVideoView& v) { return v.errorShown(); }
  static LiveChannelPlayer* player(const PlayerVideoView& v) { return v.player_.get(); }
  static ui_kit::SuperficieDeVideo* surface(const PlayerVideoView& v) { return v.surface_; }
  static ui_kit::BotaoDesktop* retryButton(const PlayerVideoView& v) { return v.retry_; }
};

}  // namespace narvo::playback::test
