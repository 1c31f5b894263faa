/*
 * Gives the map readers one set of shape checks: a wrong type throws with the given name in the
 * message, while an absent or null optional member yields none.
 */
#include "app/playback/player_value_reading.hpp"

#include "app/playback/player_values.hpp"

namespace narvo::playback::detail {

using engine::EncodableMap;
using engine::EncodableValue;

const EncodableValue* member(const EncodableValue& map, const char* key) {
  const EncodableValue* found = map.find(key);
  // Folds null into absent, so optionalText has one case to test before the type.
  return found && !found->isNull() ? found : nullptr;
}

const EncodableValue& requireMap(const EncodableValue& value, const char* what) {
  if (!value.is<EncodableMap>()) throw InvalidPlayerValue(std::string(what) + ": not a map");
  return value;
}

std::optional<std::string> optionalText(const EncodableValue& map, const char* key) {
  const EncodableValue* v = member(map, key);
  if (!v) return std::nullopt;
  if (!v->is<std::string>()) throw InvalidPlayerValue(std::string(key) + ": not a text");
  return v->asString();
}

}  // namespace narvo::playback::detail
