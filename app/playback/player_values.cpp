#include "app/playback/player_values.hpp"

#include <array>
#include <chrono>
#include <iterator>

#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/uri_parts.hpp"

namespace narvo::playback {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

constexpr std::array<std::string_view, 6> kStatusNames = {"playing", "buffering", "paused", "ended", "error", "idle"};
constexpr std::array<std::string_view, 3> kSkipNames = {"none", "warn", "skip"};
constexpr std::array<std::string_view, 5> kAspectNames = {"auto", "fill", "a16_9", "a4_3", "a1_1"};

constexpr std::string_view kHlsMime = "application/x-mpegURL";

// The member of a map, or nullptr when it is absent or null.
const EncodableValue* member(const EncodableValue& map, const char* key) {
  const EncodableValue* found = map.find(key);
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

std::optional<std::int64_t> optionalInteger(const EncodableValue& map, const char* key) {
  const EncodableValue* v = member(map, key);
  if (!v) return std::nullopt;
  if (!v->is<std::int64_t>()) throw InvalidPlayerValue(std::string(key) + ": not an integer");
  return v->asInt();
}

std::optional<double> optionalNumber(const EncodableValue& map, const char* key) {
  const EncodableValue* v = member(map, key);
  if (!v) return std::nullopt;
  if (!v->is<double>() && !v->is<std::int64_t>()) throw InvalidPlayerValue(std::string(key) + ": not a number");
  return v->asDouble();
}

const std::string* nonEmptyText(const EncodableValue& map, const char* key) {
  const EncodableValue* v = map.find(key);
  if (!v || !v->is<std::string>() || v->asString().empty()) return nullptr;
  return &v->asString();
}

// Code points, for the length rule on a path piece.
std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string_view name(PlayerStatus value) { return kStatusNames[static_cast<std::size_t>(value)]; }
std::string_view name(SkipEndSignal value) { return kSkipNames[static_cast<std::size_t>(value)]; }
std::string_view name(AspectRatioType value) { return kAspectNames[static_cast<std::size_t>(value)]; }
std::string toString(PlayerStatus value) { return "PlayerStatus." + std::string(name(value)); }
std::string toString(SkipEndSignal value) { return "SkipEndSignal." + std::string(name(value)); }
std::string toString(AspectRatioType value) { return "AspectRatioType." + std::string(name(value)); }

PlayerStatus playerStatusFromName(std::string_view text) {
  for (std::size_t i = 0; i < kStatusNames.size(); ++i)
    if (kStatusNames[i] == text) return static_cast<PlayerStatus>(i);
  throw InvalidPlayerValue("no PlayerStatus is named \"" + std::string(text) + "\"");
}

std::optional<std::string> guessMimeType(std::string_view url) {
  const auto parts = catalogue::parseUri(url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
  const std::string_view path = parts->path;
  const std::size_t dot = path.rfind('.');
  const std::string_view piece = dot == std::string_view::npos ? path : path.substr(dot + 1);
  const std::string extension = catalogue::asciiLower(piece);
  if (extension == "m3u8" || extension == "php") return std::string(kHlsMime);
  if (extension == "mp4" || extension == "mkv") return std::nullopt;
  if (characters(piece) > 4) return std::string(kHlsMime);
  return std::nullopt;
}

MapEntries PlayerMediaItem::toEntries() const {
  auto orNull = [](const std::optional<std::string>& text) { return text ? EncodableValue(*text) : EncodableValue(); };
  const auto mime = guessMimeType(url);
  engine::EncodableList subtitleList(subtitles.begin(), subtitles.end());
  return {
      {"url", url},
      {"mimeType", orNull(mime)},
      {"title", orNull(title)},
      {"description", orNull(description)},
      {"poster", orNull(poster)},
      {"start", static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(start).count())},
      {"end", 0},
      {"subtitle", std::move(subtitleList)},
  };
}

EncodableMap PlayerMediaItem::toMap() const {
  MapEntries entries = toEntries();
  return EncodableMap(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

PlayerTrack PlayerTrack::fromMap(const EncodableValue& value) {
  requireMap(value, "track");
  PlayerTrack track;
  track.label = optionalText(value, "label");
  track.id = optionalText(value, "id");
  track.language = optionalText(value, "language");
  const EncodableValue* type = value.find("type");
  if (!type || !type->is<std::string>()) throw InvalidPlayerValue("track type: not a text");
  track.type = type->asString();
  const EncodableValue* selected = value.find("selected");
  if (!selected || !selected->is<bool>()) throw InvalidPlayerValue("track selected: not a bool");
  track.selected = selected->asBool();
  return track;
}

PlayerTracks PlayerTracks::fromList(const EncodableValue& value) {
  if (!value.is<engine::EncodableList>()) throw InvalidPlayerValue("tracks: not a list");
  PlayerTracks tracks;
  for (const EncodableValue& element : value.asList()) {
    PlayerTrack track = PlayerTrack::fromMap(element);
    if (track.type == "audio") {
      if (track.selected && !tracks.selectedAudioId) tracks.selectedAudioId = track.id;
      tracks.audio.push_back(std::move(track));
    } else if (track.type == "sub") {
      if (track.selected && !tracks.selectedSubtitleId) tracks.selectedSubtitleId = track.id;
      tracks.subtitles.push_back(std::move(track));
    }
  }
  return tracks;
}

AudioOutputList AudioOutputList::fromValue(const EncodableValue& value) {
  AudioOutputList out;
  if (!value.is<EncodableMap>()) return out;
  if (const EncodableValue* list = value.find("list"); list && list->is<engine::EncodableList>()) {
    for (const EncodableValue& element : list->asList()) {
      if (!element.is<EncodableMap>()) continue;
      const std::string* id = nonEmptyText(element, "id");
      if (!id) continue;
      const std::string* shown = nonEmptyText(element, "name");
      out.outputs.push_back({*id, shown ? *shown : *id});
    }
  }
  if (const EncodableValue* selected = value.find("selected"); selected && selected->is<std::string>())
    out.selected = selected->asString();
  return out;
}

std::vector<AudioOutput> AudioOutputList::realOutputs() const {
  std::vector<AudioOutput> real;
  for (const auto& output : outputs)
    if (output.id != "auto") real.push_back(output);
  return real;
}

bool AudioOutputList::hasChoice() const { return realOutputs().size() >= 2; }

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

MediaChange MediaChange::fromMap(const EncodableValue& value) {
  requireMap(value, "media change");
  const EncodableValue* index = value.find("index");
  const EncodableValue* position = value.find("position");
  if (!index || !index->is<std::int64_t>()) throw InvalidPlayerValue("media change index: not an integer");
  if (!position || !position->is<std::int64_t>()) throw InvalidPlayerValue("media change position: not an integer");
  return MediaChange{std::chrono::milliseconds(position->asInt())};
}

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
