/*
 * Turns playback values into the short texts the players show and maps number keys to digits. Each
 * function works from its argument alone and keeps no state.
 */
#include "app/playback/player_texts.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace narvo::playback {

std::string formatPlaybackTime(core::Duration d) {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  // Tests d as well, because the cast drops fractions toward zero: -500 ms gives s = 0, yet the
  // result is still "-0:00".
  bool negativo = s < 0 || d < core::Duration::zero();
  if (s < 0) s = -s;
  long long h = s / 3600, m = (s / 60) % 60, seg = s % 60;
  char buf[48];
  if (h > 0) {
    std::snprintf(buf, sizeof buf, "%s%lld:%02lld:%02lld", negativo ? "-" : "", h, m, seg);
  } else {
    std::snprintf(buf, sizeof buf, "%s%lld:%02lld", negativo ? "-" : "", m, seg);
  }
  return buf;
}

std::string formatPlaybackSpeed(double rate) {
  // The bound keeps the cast within long long; larger values, infinities and NaN go to to_chars.
  if (std::isfinite(rate) && rate == std::floor(rate) && std::fabs(rate) < 1e15) {
    return std::to_string(static_cast<long long>(rate)) + "x";
  }
  // Shortest form that reads back as the same number.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, rate);
  return std::string(buf, r.ptr) + "x";
}

std::optional<int> digitOfKey(std::uint32_t keysym) {
  if (keysym >= 0x030 && keysym <= 0x039) return int(keysym - 0x030);  // 0..9
  if (keysym >= 0xffb0 && keysym <= 0xffb9) return int(keysym - 0xffb0);  // KP_0..KP_9
  return std::nullopt;
}

}  // namespace narvo::playback
