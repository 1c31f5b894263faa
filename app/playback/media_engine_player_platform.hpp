#pragma once
// The player backend of the desktop build: one libmpv core at a time, drawn through the video
// output plug-in's surfaces (the render API in a GtkGLArea; the surface id is the texture id the
// controller and the view pass around). mpv's property changes and events become the player
// events of player_platform.hpp: positions and buffer reports at most four a second each, the
// status text on change only, the skip warning and early end of items with an end offset, the
// track, audio output and media information maps.
//
// Threads: main thread only. Events are delivered on the main loop, one at a time; an mpv
// failure inside an event never leaves the handler (it becomes an engine error).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/playback/mpv_handle.hpp"
#include "app/playback/player_platform.hpp"

namespace narvo::playback {

namespace test {
struct MediaEnginePlayerPlatformTestAccess;
}

inline constexpr const char* kMediaEngineUserAgent = "VLC/3.0.18 LibVLC/3.0.18";
inline constexpr const char* kMediaEngineInitError = "MEDIA_ENGINE_INIT";
inline constexpr const char* kBlockedUrlMessage = "Endereço de reprodução bloqueado";
inline constexpr const char* kOpenFailedMessage = "Não foi possível abrir o vídeo";

using EngineOptions = std::vector<std::pair<std::string, std::string>>;

// {"minMs", "maxMs", "playbackMs", "rebufferMs"} -> "cache-secs" and "demuxer-readahead-secs"
// (whole seconds, rounded up) from maxMs above 0, "cache-pause-initial" "yes" and
// "cache-pause-wait" (seconds, one decimal) from playbackMs above 0.
EngineOptions bufferConfigToEngineOptions(const engine::EncodableValue& config);

// mpv's "demuxer-lavf-o" value for an address: the protocols its source may open (network
// sources: http, https, tcp, tls, crypto, plus udp or rtp for those schemes; local files:
// file), so a playlist can never reach a protocol its source does not need.
std::string protocolWhitelistFor(const std::string& url, bool localFile);

struct MediaEnginePlayerOptions {
  core::Clock* clock = nullptr;     // defaultClock() when null; serves the 250 ms throttles
  std::string videoOutput = "libmpv";  // "null" where no picture is wanted; then no surface
  std::string audioOutput;          // mpv's choice when empty
  // Surfaces of the video output plug-in; the defaults call "createSurface" / "releaseSurface".
  std::function<core::Task<std::int64_t>(mpv_handle*)> createSurface;
  std::function<core::Task<void>(std::int64_t)> releaseSurface;
  // Applied to every core before it initialises (the view's fit and filter settings).
  EngineOptions pictureOptions;
  // A released core is kept, stopped, with its surface for the next player (off: a new core
  // and surface each time, the baseline of the player benchmark).
  bool reuseCore = true;
};

class MediaEnginePlayerPlatform : public PlayerPlatform {
 public:
  explicit MediaEnginePlayerPlatform(MediaEnginePlayerOptions options = {});
  ~MediaEnginePlayerPlatform() override;

  // The picture options the program's engine uses: the shared surface fit and filters, with
  // the picture stretched to the surface (the view sizes the surface by its fit mode) and
  // mpv's own subtitle drawing off (the view draws the lines).
  static EngineOptions defaultPictureOptions();

  core::Task<std::optional<std::int64_t>> create(engine::EncodableMap config) override;
  core::Task<void> setSource(std::optional<engine::EncodableMap> item) override;
  core::Task<void> play() override;
  core::Task<void> pause() override;
  core::Task<void> seekTo(std::chrono::milliseconds position) override;
  core::Task<void> setPlaybackSpeed(double rate) override;
  core::Task<void> setTrack(std::string type, std::optional<std::string> id) override;
  core::Task<void> setVolume(double volume) override;
  core::Task<void> setAudioDevice(std::optional<std::string> outputId) override;
  core::Task<void> setPlayerOption(std::string name, engine::EncodableValue value) override;
  core::Task<std::optional<bool>> canPip() override;
  core::Task<void> dispose() override;

  core::ValueNotifier<std::optional<std::int64_t>> textureId;
  core::ValueNotifier<std::vector<std::string>> subtitleLines;
  core::ValueNotifier<std::optional<std::vector<std::int64_t>>> subtitleStyle;

  // Observed engine properties, by the reply id of their change events.
  enum ObservedProperty : std::uint64_t {
    kPause = 1, kPausedForCache, kEofReached, kTimePos, kDuration, kCacheTime, kTrackList, kAid, kVid, kSid,
    kAudioDeviceList, kAudioDevice, kWidth, kHeight, kVolume, kSubText, kAudioBitrate,
  };

  struct EngineTrack {
    std::string id;
    std::string type;  // "video", "audio", "sub"
    std::optional<std::string> title, language, codec, decoder;
    std::optional<double> fps;
    std::optional<std::int64_t> bitrate;
  };

 private:
  friend struct test::MediaEnginePlayerPlatformTestAccess;

  core::Task<void> releasePlayer();
  void prepareKeptCore();
  void resetSourceState();
  void applyEngineProperties();
  void attachEngineEvents();
  void onEngineEvent(const mpv_event& event);
  void onPropertyChange(std::uint64_t id, const void* data, int format);
  void refreshStatus();
  void onCompleted(bool completed);
  void onPosition(double seconds);
  void failFatal(const std::string& text);
  void onEngineError(const std::string& text);
  void onEngineLog(const std::string& prefix, const std::string& level, std::string text);
  void emitTracks();
  void emitAudioOutputs();
  // Media information is due: it is built and compared once the current batch of engine
  // events has been handled, on the main loop.
  void refreshMediaInfo();
  void emitMediaInfoIfChanged();
  void loadExternalSubtitle(const engine::EncodableValue* value);
  // A subtitle track chosen over a film mpv cannot seek in: the film opened again at its place.
  void reopenWithSubtitle(const std::string& sid);
  engine::EncodableList buildTrackList() const;
  const EngineTrack* resolveSelectedTrack(const std::string& type) const;
  const std::string& selectedId(const std::string& type) const;
  bool completed() const { return eofReached_ || endedWithError_; }
  // A position more than a moment before the known end of the media.
  bool beforeTheEnd(std::int64_t ms) const;
  bool buffering() const { return loading_ || seeking_ || pausedForCache_; }

  MediaEnginePlayerOptions options_;
  core::Clock& clock_;
  std::unique_ptr<MpvHandle> mpv_;
  std::optional<std::int64_t> surfaceId_;
  // The last released core, stopped, with its surface: the next create takes it.
  struct SpareCore {
    std::unique_ptr<MpvHandle> core;
    std::int64_t surface = 0;
  };
  std::optional<SpareCore> spare_;
  EngineOptions engineOptions_;
  std::map<std::string, std::string> extraHttpHeaders_;

  bool hasSource_ = false;
  bool playbackStarted_ = false;
  bool skipWarned_ = false;
  bool endSent_ = false;
  // The item could not be opened: its status stays "error" until the next setSource.
  bool sourceFailed_ = false;
  std::int64_t startOffsetMs_ = 0;
  std::int64_t endOffsetMs_ = 0;
  std::int64_t durationMs_ = 0;
  std::string loadTarget_;  // what loadfile was given for the source
  bool unseekable_ = false;  // the source was found not seekable
  std::optional<std::int64_t> videoWidth_, videoHeight_;
  std::string lastStatus_ = "idle";
  std::optional<core::TimePoint> lastPositionReport_, lastBufferReport_;
  std::optional<engine::EncodableMap> lastMediaInfo_;
  bool mediaInfoDue_ = false;
  // The source's external subtitle command, held until mpv has loaded the file.
  std::vector<std::string> pendingSubtitle_;

  // The engine's state as its observed properties last reported it.
  bool paused_ = false;
  bool pausedForCache_ = false;
  bool loading_ = false;
  // From a load until mpv starts that file: reports still coming from the previous file are stale.
  bool awaitingStart_ = false;
  bool seeking_ = false;
  std::optional<std::int64_t> seekTarget_;  // ms, from a seek until mpv restarts playback
  bool eofReached_ = false;
  bool endedWithError_ = false;
  std::vector<EngineTrack> tracks_;
  std::string aid_ = "auto", vid_ = "auto", sid_ = "auto";
  std::vector<std::pair<std::string, std::string>> audioDevices_;  // name, description
  std::string audioDevice_ = "auto";
  std::optional<double> audioBitrate_;
  std::uint64_t generation_ = 0;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::playback
