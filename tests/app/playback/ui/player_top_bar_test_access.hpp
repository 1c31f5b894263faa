#pragma once
// What the tests read of PlayerTopBar: test support, outside the product class.
#include "app/playback/ui/player_top_bar.hpp"

namespace narvo::playback::test {

struct PlayerTopBarTestAccess {
  static const Gtk::Label& titleLabel(const PlayerTopBar& t) { return t.title_; }
  static const Gtk::Label& subtitleLabel(const PlayerTopBar& t) { return t.subtitle_; }
};

}  // namespace narvo::playback::test
