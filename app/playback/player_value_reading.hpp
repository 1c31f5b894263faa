#pragma once
// What the readers of a backend's maps share. Each throws InvalidPlayerValue for a value of
// the wrong shape. Any thread.
#include <optional>
#include <string>

#include "engine/encodable_value.hpp"

namespace narvo::playback::detail {

// The member of a map, or nullptr when it is absent or null.
const engine::EncodableValue* member(const engine::EncodableValue& map, const char* key);
// The value itself, when it is a map.
const engine::EncodableValue& requireMap(const engine::EncodableValue& value, const char* what);
// A text member, or none when absent or null.
std::optional<std::string> optionalText(const engine::EncodableValue& map, const char* key);

}  // namespace narvo::playback::detail
