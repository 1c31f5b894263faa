/*
 * Turns a media size text, a fit mode and an area into a centred picture rectangle, and the stored
 * subtitle setting into colours, text and a font size. For the automatic fit, fitPicture goes
 * through autoAspectRatio, which takes both numbers from the same text with sizePiece. The list
 * from readSubtitleStyle has the positions that subtitleLookFor reads. The functions share no
 * state and can be called in any order.
 */
#include "app/playback/picture_fit.hpp"

#include <algorithm>
#include <charconv>

namespace narvo::playback {

namespace {

bool isSizeSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '*' || c == 'x'; }

// Walks the text piece by piece until the wanted index. "1920 x 1080" gives 1920 for 0 and 1080
// for 1, because " x " is one run; " 1920x1080" has an empty piece 0 and so no width.
std::optional<std::int64_t> sizePiece(std::string_view size, int wanted) {
  int piece = 0;
  std::size_t i = 0;
  // A leading separator run makes an empty first piece, as a split would.
  while (true) {
    std::size_t start = i;
    while (i < size.size() && !isSizeSeparator(size[i])) ++i;
    if (piece == wanted) {
      std::string_view text = size.substr(start, i - start);
      std::int64_t value = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      // The end check refuses trailing characters such as "1080p", and ec covers a number too
      // large for 64 bits.
      if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
      return value;
    }
    if (i >= size.size()) return std::nullopt;
    while (i < size.size() && isSizeSeparator(size[i])) ++i;
    ++piece;
  }
}

}  // namespace

std::optional<std::int64_t> parseVideoWidth(std::string_view size) { return sizePiece(size, 0); }
std::optional<std::int64_t> parseVideoHeight(std::string_view size) { return sizePiece(size, 1); }

double autoAspectRatio(const std::optional<PlayerMediaInfo>& info) {
  constexpr double kDefault = 16.0 / 9.0;
  if (!info || !info->videoSize) return kDefault;
  auto w = parseVideoWidth(*info->videoSize);
  auto h = parseVideoHeight(*info->videoSize);
  // Sizes below 1 would give a zero or negative ratio, or a division by zero, which fitPicture
  // later divides by.
  if (!w || !h || *h < 1 || *w < 1) return kDefault;
  return static_cast<double>(*w) / static_cast<double>(*h);
}

PictureRect fitPicture(AspectRatioType fit, const std::optional<PlayerMediaInfo>& info, double areaWidth, double areaHeight) {
  if (areaWidth <= 0 || areaHeight <= 0) return {};
  double ratio = 16.0 / 9.0;
  switch (fit) {
    case AspectRatioType::fill: return {0, 0, areaWidth, areaHeight};
    case AspectRatioType::auto_: ratio = autoAspectRatio(info); break;
    case AspectRatioType::a16_9: ratio = 16.0 / 9.0; break;
    case AspectRatioType::a4_3: ratio = 4.0 / 3.0; break;
    case AspectRatioType::a1_1: ratio = 1.0; break;
  }
  // Full width is tried first, then full height if that is too tall. At 16:9 in a 1000 x 500 area,
  // h is 562.5, so h becomes 500, w about 888.9 and x about 55.6.
  double w = areaWidth, h = areaWidth / ratio;
  if (h > areaHeight) {
    h = areaHeight;
    w = areaHeight * ratio;
  }
  return {(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

std::vector<std::int64_t> readSubtitleStyle(const std::optional<std::string>& stored) {
  if (!stored) return {4294967295LL, 4278190080LL, 0, 0, 4294967295LL};
  std::vector<std::int64_t> out;
  std::string_view text = *stored;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a further comma the count is npos, so substr takes the whole remainder as the last
    // piece.
    std::string_view piece = text.substr(0, comma);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (!piece.empty() && ec == std::errc() && end == piece.data() + piece.size()) out.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// Positions 2 and 4 are not used here. A list too short for a position keeps that colour's default
// from SubtitleLook.
SubtitleLook subtitleLookFor(const std::optional<std::vector<std::int64_t>>& style) {
  SubtitleLook look;
  if (!style) return look;
  const auto& s = *style;
  if (s.size() >= 1) look.text = static_cast<std::uint32_t>(s[0]);
  if (s.size() >= 2) look.box = static_cast<std::uint32_t>(s[1]);
  if (s.size() >= 4) look.outline = static_cast<std::uint32_t>(s[3]);
  return look;
}

std::string subtitleText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (line.find_first_not_of(" \t\r\n\f\v") == std::string::npos) continue;
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

double subtitleFontSize(double shorterWindowSide, double maxSize) {
  // Raising the upper bound to at least 14 keeps std::clamp's low <= high precondition: a maxSize
  // of 10 yields 14.
  return std::clamp(shorterWindowSide * 0.045, 14.0, std::max(14.0, maxSize));
}

}  // namespace narvo::playback
