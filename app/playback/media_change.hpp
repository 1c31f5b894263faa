#pragma once

#include "app/core/async/clock.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::playback {

// A backend's notice that it opened (or is about to open) another source.
struct MediaChange {
  core::Duration position{};

  // {"index": integer, "position": integer ms}; the index is checked, not kept. Throws
  // InvalidPlayerValue otherwise.
  static MediaChange fromMap(const engine::EncodableValue& value);
  bool operator==(const MediaChange&) const = default;
};

}  // namespace narvo::playback
