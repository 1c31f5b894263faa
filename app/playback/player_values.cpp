/*
 * Converts the player enums to their names, and status names back, and guesses a stream's MIME
 * type from its URL. The names rest on position: an enumerator's value is its index in the table.
 */
#include "app/playback/player_values.hpp"

#include <array>

#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/uri_parts.hpp"

namespace narvo::playback {

namespace {

// The order of each table must match its enumerators; moving one without the other makes name()
// return another value's text.
constexpr std::array<std::string_view, 6> kStatusNames = {"playing", "buffering", "paused", "ended", "error", "idle"};
constexpr std::array<std::string_view, 3> kSkipNames = {"none", "warn", "skip"};
constexpr std::array<std::string_view, 5> kAspectNames = {"auto", "fill", "a16_9", "a4_3", "a1_1"};

constexpr std::string_view kHlsMime = "application/x-mpegURL";

// Code points, for the length rule on a path piece.
std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  // Skips UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9, counts once.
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

// The match is exact, case included: "paused" is found at index 2 and becomes the status with
// value 2.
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
  // Without a dot the whole path is the piece, and a dot in a folder counts too: "/v1.2/live"
  // gives "2/live", six characters, which ends as HLS below.
  const std::string_view piece = dot == std::string_view::npos ? path : path.substr(dot + 1);
  const std::string extension = catalogue::asciiLower(piece);
  if (extension == "m3u8" || extension == "php") return std::string(kHlsMime);
  if (extension == "mp4" || extension == "mkv") return std::nullopt;
  // A piece this long is treated as a path without a file extension; "ts" and "webm" are short
  // enough to yield none.
  if (characters(piece) > 4) return std::string(kHlsMime);
  return std::nullopt;
}

}  // namespace narvo::playback
