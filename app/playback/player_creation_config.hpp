#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/playback/player_values.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::playback {

// The creation config map that a player view hands to `PlayerPlatform::create`.
struct PlayerCreationConfig {
  PlayerType type = PlayerType::media3;
  std::string language;  // of the view's locale
  std::int64_t extensionRendererMode = 1;
  bool enableDecoderFallback = false;
  std::vector<std::int64_t> subtitleStyle;        // five integers
  std::optional<engine::EncodableMap> bufferConfig;  // {"minMs", "maxMs", "playbackMs", "rebufferMs"}

  // "type", "language", "autoPip" (false), "extensionRendererMode", "enableDecoderFallback",
  // "subtitleStyle", "useTexture" (true), "isTv" (false), "bufferConfig" (absent when none).
  engine::EncodableMap toMap() const;
};

}  // namespace narvo::playback
