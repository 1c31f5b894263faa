#pragma once
// The values that travel between a player backend and `PlayerController`: what is opened, the
// tracks, audio outputs and media details a backend reports, and the enumerations of both
// ends. Maps are the engine's `EncodableValue`s, the same shapes a native player would send on
// "com.narvo.player/player". Pure values and functions, any thread.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/async/clock.hpp"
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

// What is opened.
struct PlayerMediaItem {
  std::string url;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> poster;  // image address
  core::Duration start{};
  core::Duration end{};                          // length skipped at the end; zero = none
  std::vector<engine::EncodableMap> subtitles;   // {"url", "label", "language"[, "selected"]}

  // The setSource map in its fixed key order: "url", "mimeType", "title", "description",
  // "poster", "start" (whole ms, truncated), "end" (always 0), "subtitle".
  MapEntries toEntries() const;
  // The same as an EncodableMap (whose keys sort).
  engine::EncodableMap toMap() const;

  bool operator==(const PlayerMediaItem&) const = default;
};

struct PlayerTrack {
  std::optional<std::string> label;
  std::optional<std::string> id;
  std::string type;  // "video", "audio" or "sub"
  bool selected = false;
  // The track's language code when its label is that code (the track has no title of its own).
  std::optional<std::string> language;

  // {"label", "id", "type", "selected", "language"}: label, id and language texts or absent,
  // type a text, selected a bool; throws InvalidPlayerValue otherwise.
  static PlayerTrack fromMap(const engine::EncodableValue& value);
  bool operator==(const PlayerTrack&) const = default;
};

// The track set of the menus; video tracks are received but not kept.
struct PlayerTracks {
  std::vector<PlayerTrack> audio;
  std::vector<PlayerTrack> subtitles;
  std::optional<std::string> selectedAudioId;     // of the first selected audio track
  std::optional<std::string> selectedSubtitleId;  // of the first selected "sub" track

  // A list of track maps; throws InvalidPlayerValue when it is no list or a map is malformed.
  static PlayerTracks fromList(const engine::EncodableValue& value);
  bool operator==(const PlayerTracks&) const = default;
};

struct AudioOutput {
  std::string id;
  std::string name;
  bool operator==(const AudioOutput&) const = default;
};

struct AudioOutputList {
  std::vector<AudioOutput> outputs;
  std::optional<std::string> selected;

  // {"list": [{"id", "name"}...], "selected": id}. Never fails: elements without a non-empty
  // text id are skipped, a missing name is the id, anything but a map is the empty list.
  static AudioOutputList fromValue(const engine::EncodableValue& value);
  // The outputs but "auto".
  std::vector<AudioOutput> realOutputs() const;
  // At least two real outputs: only then is there something to choose.
  bool hasChoice() const;
  bool operator==(const AudioOutputList&) const = default;
};

// Technical details of the open source; equal values do not notify a notifier.
struct PlayerMediaInfo {
  std::optional<std::string> videoCodecs;
  std::optional<std::string> videoMime;
  std::optional<double> videoFPS;
  std::optional<std::string> videoSize;  // "<width> * <height>"
  std::optional<std::int64_t> videoBitrate;
  std::optional<std::string> audioCodecs;
  std::optional<std::string> audioMime;
  std::optional<std::int64_t> audioBitrate;

  // Each key absent, null or of its type (a frame rate may come as an integer); throws
  // InvalidPlayerValue for another type or when the value is no map.
  static PlayerMediaInfo fromMap(const engine::EncodableValue& value);
  bool operator==(const PlayerMediaInfo&) const = default;
};

// A backend's notice that it opened (or is about to open) another source.
struct MediaChange {
  core::Duration position{};

  // {"index": integer, "position": integer ms}; the index is checked, not kept. Throws
  // InvalidPlayerValue otherwise.
  static MediaChange fromMap(const engine::EncodableValue& value);
  bool operator==(const MediaChange&) const = default;
};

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
