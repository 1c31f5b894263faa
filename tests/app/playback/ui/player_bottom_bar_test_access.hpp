#pragma once
// The bottom bar's layout and parts, and its seek bar's paint count, as the window tests and the
// controls benchmark reach them: test support, outside the product class.
#include <gtkmm/label.h>

#include <vector>

#include "app/playback/ui/player_bottom_bar.hpp"

namespace narvo::playback::test {

struct PlayerBottomBarTestAccess {
  static bool compact(const PlayerBottomBar& b) { return b.compacto_; }
  // The items shown now, left to right.
  static std::vector<BottomBarItem> items(const PlayerBottomBar& b) { return b.itens_; }
  static PlayerIconButton* button(PlayerBottomBar& b, BottomBarItem item) { return b.button(item); }
  static PlayerSeekBar& seekBar(PlayerBottomBar& b) { return b.seek_; }
};

struct PlayerSeekBarTestAccess {
  // How many times the bar has painted itself.
  static int draws(const PlayerSeekBar& t) { return t.drawCount_; }
};

}  // namespace narvo::playback::test
