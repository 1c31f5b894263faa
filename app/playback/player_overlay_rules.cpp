/*
 * Computes the player's volume icon, info lines and bar contents from plain values, keeping no
 * playback state between calls. infoPanelLines gathers the usable parts of a line, joins them, and
 * adds the line only if a part was left. bottomBarItems appends in display order, so moving a test
 * also moves the item on screen.
 */
#include "app/playback/player_overlay_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include <cctype>

namespace narvo::playback {

namespace {

// A text of spaces alone counts as missing. The unsigned char parameter keeps isspace defined for
// bytes above 127.
bool blank(const std::optional<std::string>& s) {
  return !s || std::all_of(s->begin(), s->end(), [](unsigned char c) { return std::isspace(c); });
}

// The separator is added only once there is text before it, so a single part stays bare.
std::string juntar(const std::vector<std::string>& partes) {
  std::string out;
  for (const auto& p : partes) {
    if (!out.empty()) out += " · ";
    out += p;
  }
  return out;
}

// Rounds to two decimals: 23.976 becomes "23.98".
std::string comDuasCasas(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string aparado(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string volumeIcon(double volume, bool muted) {
  double v = muted ? 0 : volume;
  if (v <= 0) return "volume_off";
  // The limits belong to the next step up: 0.34 already gives volume_down, and 0.67 gives
  // volume_up.
  if (v < 0.34) return "volume_mute";
  if (v < 0.67) return "volume_down";
  return "volume_up";
}

bool hasTrackChoice(const PlayerTracks& tracks) { return !tracks.subtitles.empty() || tracks.audio.size() >= 2; }

std::vector<std::pair<std::string, std::string>> infoPanelLines(const std::optional<PlayerMediaInfo>& info,
                                                                const InfoPanelLabels& labels) {
  std::vector<std::pair<std::string, std::string>> linhas;
  if (!info) return linhas;
  std::vector<std::string> video;
  if (!blank(info->videoSize)) video.push_back(*info->videoSize);
  if (!blank(info->videoCodecs)) video.push_back(*info->videoCodecs);
  if (info->videoFPS && *info->videoFPS > 0) video.push_back(comDuasCasas(*info->videoFPS) + " fps");
  if (!video.empty()) linhas.emplace_back(labels.video, juntar(video));
  // Zero or negative rates count as unknown; 5250000 becomes "5.25 Mbps".
  if (info->videoBitrate && *info->videoBitrate > 0)
    linhas.emplace_back(labels.bitrate, comDuasCasas(double(*info->videoBitrate) / 1'000'000.0) + " Mbps");
  std::vector<std::string> audio;
  if (!blank(info->audioCodecs)) audio.push_back(*info->audioCodecs);
  // Rounded to whole thousands: 127999 becomes "128 kbps".
  if (info->audioBitrate && *info->audioBitrate > 0)
    audio.push_back(std::to_string(std::llround(double(*info->audioBitrate) / 1000.0)) + " kbps");
  if (!audio.empty()) linhas.emplace_back(labels.audio, juntar(audio));
  if (info->videoMime) {
    // Engines fill unknown parts of the MIME text with "(null)".
    static const std::regex kNulo(R"(\s*\(+null\)+)");
    // "video/avc (null)" becomes "video/avc"; a text of nothing but "(null)" ends up empty and
    // gives no line.
    auto formato = aparado(std::regex_replace(*info->videoMime, kNulo, ""));
    if (!formato.empty()) linhas.emplace_back(labels.format, formato);
  }
  return linhas;
}

std::vector<BottomBarItem> bottomBarItems(const BottomBarState& s) {
  using enum BottomBarItem;
  std::vector<BottomBarItem> out{playPause};
  // Without a track choice, a compact bar comes down to playPause, volume, time, speed and
  // miniPlayer.
  if (!s.compact) {
    if (s.hasPrevious) out.push_back(previous);
    if (s.hasNext) out.push_back(next);
    out.push_back(skipBack);
    out.push_back(skipForward);
  }
  out.push_back(volume);
  out.push_back(time);
  if (!s.compact && s.outputChoice) out.push_back(audioOutput);
  if (s.trackChoice) out.push_back(tracks);
  out.push_back(speed);
  if (!s.compact) {
    out.push_back(aspect);
    out.push_back(info);
  }
  out.push_back(miniPlayer);
  if (!s.compact) out.push_back(fullScreen);
  return out;
}

}  // namespace narvo::playback
