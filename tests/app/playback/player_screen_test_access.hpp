#pragma once
// The player screen's counters and flags as the tests read them: test support, outside the
// product class.
#include <cstdint>
#include <vector>

#include "app/playback/player_screen.hpp"

namespace narvo::playback::test {

struct PlayerScreenTestAccess {
  static bool pointerOverBar(const PlayerScreen& s) { return s.pointerOverBar_; }
  static bool endState(const PlayerScreen& s) { return s.endState_; }
  static bool closing(const PlayerScreen& s) { return s.closing_; }
  static int stallCount(const PlayerScreen& s) { return s.stallCount_; }
  static std::int64_t stalledSeconds(const PlayerScreen& s) { return s.stalledSeconds_; }
  static int automaticRetries(const PlayerScreen& s) { return s.automaticRetries_; }
  static int watchedPercent(const PlayerScreen& s) { return s.watchedPercent_; }
  static bool fullScreenEnteredHere(const PlayerScreen& s) { return s.fullScreenEnteredHere_; }
  static const std::vector<PlaylistEntry>& playlistEntries(const PlayerScreen& s) { return s.entries_; }
};

}  // namespace narvo::playback::test
