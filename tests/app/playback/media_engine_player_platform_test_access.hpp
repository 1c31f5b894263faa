#pragma once
// The media engine backend's core, last status and event entry as the tests and the player
// benchmark reach them: test support, outside the product class.
#include <mpv/client.h>

#include <string>

#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/mpv_handle.hpp"

namespace narvo::playback::test {

struct MediaEnginePlayerPlatformTestAccess {
  // The current core; null without a player.
  static mpv_handle* engineHandle(const MediaEnginePlayerPlatform& p) { return p.mpv_ ? p.mpv_->get() : nullptr; }
  static const std::string& lastStatus(const MediaEnginePlayerPlatform& p) { return p.lastStatus_; }
  // Hands one engine event to the platform as mpv's queue does; events handed in one turn of the
  // main loop count as one batch, so a test gets exact engine reports.
  static void deliverEngineEvent(MediaEnginePlayerPlatform& p, const mpv_event& event) { p.onEngineEvent(event); }
};

}  // namespace narvo::playback::test
