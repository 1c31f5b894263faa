#pragma once
// The picture view's parts as the window tests reach them: test support, outside the product class.
#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

#include "app/playback/ui/player_platform_view.hpp"
#include "app/playback/ui/subtitle_overlay.hpp"

namespace narvo::playback::test {

struct PlayerPlatformViewTestAccess {
  // The texture id in use; none (or negative) draws nothing.
  static const std::optional<std::int64_t>& textureId(const PlayerPlatformView& v) { return v.textureId_; }
  // The placed surface, and the subtitle overlay with the media engine backend.
  static GtkWidget* surface(const PlayerPlatformView& v) { return v.surface_; }
  static SubtitleOverlay* subtitleOverlay(const PlayerPlatformView& v) { return v.subtitles_.get(); }
};

}  // namespace narvo::playback::test
