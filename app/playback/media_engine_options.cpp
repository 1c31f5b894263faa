// The engine options read from the server's buffer profile and the source, and the picture
// options every core starts with.
#include "app/playback/media_engine_player_platform.hpp"

#include <cmath>
#include <cstdio>

#include "app/ui_kit/opcoes_do_video.hpp"

namespace narvo::playback {

using engine::EncodableValue;

namespace {

// A fraction is cut toward zero (1500.9 gives 1500). NaN and infinity count as no number, because
// casting them to an integer is undefined.
std::optional<std::int64_t> optionNumber(const EncodableValue* v) {
  if (!v) return std::nullopt;
  if (v->is<std::int64_t>()) return v->asInt();
  if (v->is<double>() && std::isfinite(v->asDouble())) return static_cast<std::int64_t>(std::trunc(v->asDouble()));
  return std::nullopt;
}

}  // namespace

EngineOptions bufferConfigToEngineOptions(const EncodableValue& config) {
  EngineOptions out;
  const std::optional<std::int64_t> maxMs = optionNumber(config.find("maxMs"));
  const std::optional<std::int64_t> playbackMs = optionNumber(config.find("playbackMs"));
  if (maxMs && *maxMs > 0) {
    // Rounded up to whole seconds, so a small limit does not become 0: 1 ms gives 1, and 2500 ms
    // gives 3499 / 1000 = 3.
    const std::string s = std::to_string((*maxMs + 999) / 1000);
    out.emplace_back("cache-secs", s);
    out.emplace_back("demuxer-readahead-secs", s);
  }
  if (playbackMs && *playbackMs > 0) {
    char buf[32];
    // One decimal is kept: 2500 ms gives "2.5".
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(*playbackMs) / 1000.0);
    out.emplace_back("cache-pause-initial", "yes");
    out.emplace_back("cache-pause-wait", buf);
  }
  return out;
}

std::string protocolWhitelistFor(const std::string& url, bool localFile) {
  // With nothing but file allowed, a local playlist cannot make the demuxer open a network
  // address.
  if (localFile) return "protocol_whitelist=[file]";
  std::string list = "http,https,tcp,tls,crypto";
  const std::string scheme = url.substr(0, url.find(':'));
  std::string lower;
  for (char c : scheme) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // rtp rides on udp.
  if (lower == "udp") list += ",udp";
  if (lower == "rtp") list += ",rtp,udp";
  return "protocol_whitelist=[" + list + "]";
}

EngineOptions MediaEnginePlayerPlatform::defaultPictureOptions() {
  EngineOptions out;
  // The shared list is taken as it is, except that keepaspect is forced to "no" whatever its value
  // there.
  for (const ui_kit::MpvOption& o : ui_kit::opcoesDaImagemDoVideo())
    out.emplace_back(o.name, o.name == "keepaspect" ? "no" : o.value);
  out.emplace_back("sub-visibility", "no");
  return out;
}

}  // namespace narvo::playback
