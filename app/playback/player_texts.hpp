#pragma once
// The texts the players build from playback values, and the digit a key stands for. Shared by
// the full-window player and the live views, so they live apart from either screen.
#include <cstdint>
#include <optional>
#include <string>

#include "app/core/async/clock.hpp"

namespace narvo::playback {

// "0:05", "12:34", "1:02:03"; a negative duration gets "-" in front ("-0:05").
std::string formatPlaybackTime(core::Duration d);
// "2x", "1.25x", "0.5x": whole numbers without decimals, else the shortest decimal form.
std::string formatPlaybackSpeed(double rate);
// 0..9 for the digit keys of the main row and of the numeric keypad (X keysyms); none otherwise.
std::optional<int> digitOfKey(std::uint32_t keysym);

}  // namespace narvo::playback
