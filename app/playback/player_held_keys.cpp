/*
 * Keeps the held keys as a set of case-folded keysyms; a failed insert means the key was already
 * down.
 */
#include "app/playback/player_held_keys.hpp"

#include "app/playback/player_keys.hpp"

namespace narvo::playback {

bool PlayerHeldKeys::press(std::uint32_t keysym) { return !held_.insert(semCaixa(keysym)).second; }

// Folded as in press, so releasing j also clears a J pressed with Shift.
void PlayerHeldKeys::release(std::uint32_t keysym) { held_.erase(semCaixa(keysym)); }

}  // namespace narvo::playback
