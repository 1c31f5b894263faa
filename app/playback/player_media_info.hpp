#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/encodable_value.hpp"

namespace narvo::playback {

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

}  // namespace narvo::playback
