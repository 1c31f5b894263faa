#pragma once
#include <cstdint>
#include <set>

namespace narvo::playback {

// Which keys are down, so that a press of one of them is known to be a repeat. Case does not
// count (Shift+J after j is the same key).
class PlayerHeldKeys {
 public:
  // True when the key was already down.
  bool press(std::uint32_t keysym);
  void release(std::uint32_t keysym);
  // Focus left: nothing is held any more.
  void clear() { held_.clear(); }

 private:
  std::set<std::uint32_t> held_;
};

}  // namespace narvo::playback
