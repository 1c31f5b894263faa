#pragma once
// The live player's engine, state and retry counters as the tests and the live benchmark reach
// them: test support, outside the product class.
#include "app/playback/live_channel_player.hpp"

namespace narvo::playback::test {

struct LiveChannelPlayerTestAccess {
  static LivePlaybackState playbackState(const LiveChannelPlayer& p) { return p.playbackState(); }
  static LiveEngine* engine(const LiveChannelPlayer& p) { return p.engine_.get(); }
  static bool failed(const LiveChannelPlayer& p) { return p.failed_; }
  static int quickRetries(const LiveChannelPlayer& p) { return p.quickRetries_; }
  static int reconnects(const LiveChannelPlayer& p) { return p.reconnects_; }
};

}  // namespace narvo::playback::test
