/*
 * Flattens the player's creation settings into a map with string keys, some of them fixed values.
 * A missing buffer configuration leaves its key out instead of storing null.
 */
#include "app/playback/player_creation_config.hpp"

namespace narvo::playback {

namespace {

using engine::EncodableMap;

}  // namespace

EncodableMap PlayerCreationConfig::toMap() const {
  engine::EncodableList style(subtitleStyle.begin(), subtitleStyle.end());
  EncodableMap map{
      {"type", std::string(core::name(type))},
      {"language", language},
      {"autoPip", false},
      {"extensionRendererMode", extensionRendererMode},
      {"enableDecoderFallback", enableDecoderFallback},
      {"subtitleStyle", std::move(style)},
      {"useTexture", true},
      {"isTv", false},
  };
  if (bufferConfig) map.emplace("bufferConfig", *bufferConfig);
  return map;
}

}  // namespace narvo::playback
