/*
 * Reads a media info map into a struct of optional fields. fromMap first rejects a value that is
 * no map, then fetches each key with the reader for its type. An absent key leaves its field
 * empty, while a wrong type throws and so discards the whole result.
 */
#include "app/playback/player_media_info.hpp"

#include "app/playback/player_value_reading.hpp"
#include "app/playback/player_values.hpp"

namespace narvo::playback {

namespace {

using engine::EncodableValue;
using detail::member;
using detail::requireMap;
using detail::optionalText;

std::optional<std::int64_t> optionalInteger(const EncodableValue& map, const char* key) {
  const EncodableValue* v = member(map, key);
  if (!v) return std::nullopt;
  // Strict on purpose of the type: a double is refused, not truncated, and the message names the
  // key.
  if (!v->is<std::int64_t>()) throw InvalidPlayerValue(std::string(key) + ": not an integer");
  return v->asInt();
}

std::optional<double> optionalNumber(const EncodableValue& map, const char* key) {
  const EncodableValue* v = member(map, key);
  if (!v) return std::nullopt;
  // Integers pass as well, so a frame rate of 25 reads as 25.0.
  if (!v->is<double>() && !v->is<std::int64_t>()) throw InvalidPlayerValue(std::string(key) + ": not a number");
  return v->asDouble();
}

}  // namespace

PlayerMediaInfo PlayerMediaInfo::fromMap(const EncodableValue& value) {
  requireMap(value, "media info");
  PlayerMediaInfo info;
  info.videoCodecs = optionalText(value, "videoCodecs");
  info.videoMime = optionalText(value, "videoMime");
  info.videoFPS = optionalNumber(value, "videoFPS");
  info.videoSize = optionalText(value, "videoSize");
  info.videoBitrate = optionalInteger(value, "videoBitrate");
  info.audioCodecs = optionalText(value, "audioCodecs");
  info.audioMime = optionalText(value, "audioMime");
  info.audioBitrate = optionalInteger(value, "audioBitrate");
  return info;
}

}  // namespace narvo::playback
