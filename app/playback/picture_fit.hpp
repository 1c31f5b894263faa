#pragma once
// Where the player view puts the picture and the subtitle box, as plain arithmetic over the
// fit mode, the media information and the sizes. Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/playback/player_media_info.hpp"
#include "app/playback/player_values.hpp"

namespace narvo::playback {

struct PictureRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};

// The pieces of a "videoSize" text split at every run of white space, "*" or "x"; none when the
// piece is missing or not a decimal integer.
std::optional<std::int64_t> parseVideoWidth(std::string_view size);
std::optional<std::int64_t> parseVideoHeight(std::string_view size);
// width / height of the media's size; 16/9 without a usable size.
double autoAspectRatio(const std::optional<PlayerMediaInfo>& info);
// The picture inside an area: centred at the fit's aspect ratio, or the whole area for fill.
PictureRect fitPicture(AspectRatioType fit, const std::optional<PlayerMediaInfo>& info, double areaWidth, double areaHeight);

// The player view's "playerConfig.subtitleSettings": comma-separated integers; absent gives
// white text on an opaque black box without outline. A piece that is not an integer is skipped.
std::vector<std::int64_t> readSubtitleStyle(const std::optional<std::string>& stored);

struct SubtitleLook {
  std::uint32_t text = 0xFFFFFFFF;     // ARGB
  std::uint32_t box = 0xFF000000;
  std::uint32_t outline = 0;           // alpha 0: no outline
};
SubtitleLook subtitleLookFor(const std::optional<std::vector<std::int64_t>>& style);
// The non-blank lines joined with "\n"; empty when there is nothing to show.
std::string subtitleText(const std::vector<std::string>& lines);
// 4.5 % of the window's shorter side, clamped to 14 .. maxSize.
double subtitleFontSize(double shorterWindowSide, double maxSize);

}  // namespace narvo::playback
