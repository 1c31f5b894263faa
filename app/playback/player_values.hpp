#pragma once
// What the values that travel between a player backend and `PlayerController` share: the
// enumerations of both ends, the error of a malformed value, and the MIME hint of an address.
// Maps are the engine's `EncodableValue`s, the same shapes a native player would send on
// "com.narvo.player/player". Pure values and functions, any thread.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/settings/settings_provider.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::playback {

// A map or list from a backend that does not have the shape its reader needs.
class InvalidPlayerValue : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The text form of every enumeration below is its name, a dot and the value's name
// ("PlayerStatus.playing").
enum class PlayerStatus { playing, buffering, paused, ended, error, idle };
enum class SkipEndSignal { none, warn, skip };
// `auto_` is "auto": the keyword cannot be a name.
enum class AspectRatioType { auto_, fill, a16_9, a4_3, a1_1 };
// The backend kind of the creation config; the settings store it by name.
using core::PlayerType;

std::string_view name(PlayerStatus value);
std::string_view name(SkipEndSignal value);
std::string_view name(AspectRatioType value);
std::string toString(PlayerStatus value);
std::string toString(SkipEndSignal value);
std::string toString(AspectRatioType value);
// The value of that name; throws InvalidPlayerValue for any other text.
PlayerStatus playerStatusFromName(std::string_view text);

// "application/x-mpegURL" or none, from the path of an http(s) address. An extension-less
// path whose last dot sits in an earlier segment ("/live.tv/u/p/1") also counts as HLS: its
// last piece is long. That only matters as a hint; the media engine backend ignores it.
std::optional<std::string> guessMimeType(std::string_view url);

using MapEntries = std::vector<std::pair<std::string, engine::EncodableValue>>;

}  // namespace narvo::playback
