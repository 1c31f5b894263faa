/*
 * Turns a backend's loosely typed notice of a new source into a typed value, and refuses a map
 * whose two fields are not both integers.
 */
#include "app/playback/media_change.hpp"

#include <chrono>

#include "app/playback/player_value_reading.hpp"
#include "app/playback/player_values.hpp"

namespace narvo::playback {

namespace {

using engine::EncodableValue;
using detail::requireMap;

}  // namespace

MediaChange MediaChange::fromMap(const EncodableValue& value) {
  requireMap(value, "media change");
  const EncodableValue* index = value.find("index");
  const EncodableValue* position = value.find("position");
  // A missing key and a value of another type end in the same exception.
  if (!index || !index->is<std::int64_t>()) throw InvalidPlayerValue("media change index: not an integer");
  if (!position || !position->is<std::int64_t>()) throw InvalidPlayerValue("media change position: not an integer");
  return MediaChange{std::chrono::milliseconds(position->asInt())};
}

}  // namespace narvo::playback
