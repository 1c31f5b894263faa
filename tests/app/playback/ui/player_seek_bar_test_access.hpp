#pragma once
// What the tests and benchmarks read of PlayerSeekBar: test support, outside the product class.
#include "app/playback/ui/player_seek_bar.hpp"

namespace narvo::playback::test {

struct PlayerSeekBarTestAccess {
  // How many times the bar has painted itself.
  static int draws(const PlayerSeekBar& t) { return t.drawCount_; }
};

}  // namespace narvo::playback::test
