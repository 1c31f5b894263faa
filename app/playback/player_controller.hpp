#pragma once
// The playback model of one player screen: a playlist, the entry being played, and one
// notifier per value the screens show, fed by the events of the process's backend
// (`PlayerPlatform::instance()`). Commands (play, pause, seek, track, speed, volume, next
// entry) go through it.
//
// Threads: main thread only. Lifetime: made by `create` and shared; its coroutines and the
// event receiver keep or check a reference, so the screen may drop it at any time. The backend
// is the process's and is not owned.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/playback/player_media_info.hpp"
#include "app/playback/player_platform.hpp"
#include "app/playback/player_tracks.hpp"
#include "app/playback/player_values.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::playback {

// What is opened.
struct PlayerMediaItem {
  std::string url;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> poster;  // image address
  core::Duration start{};
  core::Duration end{};                          // length skipped at the end; zero = none
  std::vector<engine::EncodableMap> subtitles;   // {"url", "label", "language"[, "selected"]}

  // The setSource map in its fixed key order: "url", "mimeType", "title", "description",
  // "poster", "start" (whole ms, truncated), "end" (always 0), "subtitle".
  MapEntries toEntries() const;
  // The same as an EncodableMap (whose keys sort).
  engine::EncodableMap toMap() const;

  bool operator==(const PlayerMediaItem&) const = default;
};

// A backend's notice that it opened (or is about to open) another source.
struct MediaChange {
  core::Duration position{};

  // {"index": integer, "position": integer ms}; the index is checked, not kept. Throws
  // InvalidPlayerValue otherwise.
  static MediaChange fromMap(const engine::EncodableValue& value);
  bool operator==(const MediaChange&) const = default;
};

struct AudioOutput {
  std::string id;
  std::string name;
  bool operator==(const AudioOutput&) const = default;
};

struct AudioOutputList {
  std::vector<AudioOutput> outputs;
  std::optional<std::string> selected;

  // {"list": [{"id", "name"}...], "selected": id}. Never fails: elements without a non-empty
  // text id are skipped, a missing name is the id, anything but a map is the empty list.
  static AudioOutputList fromValue(const engine::EncodableValue& value);
  // The outputs but "auto".
  std::vector<AudioOutput> realOutputs() const;
  // At least two real outputs: only then is there something to choose.
  bool hasChoice() const;
  bool operator==(const AudioOutputList&) const = default;
};

// One playable entry of the playlist.
struct PlaylistEntry {
  std::optional<std::string> title;
  std::optional<std::string> description;  // the second line; "" when absent
  std::optional<std::string> poster;       // image address handed to the backend
  std::string url;
  core::Duration start{};  // where playback begins
  core::Duration end{};    // not passed on: the opened item always has an end of zero

  // By title, description and poster: url and start take no part.
  bool operator==(const PlaylistEntry& other) const {
    return title == other.title && description == other.description && poster == other.poster;
  }
};

class PlayerController : public std::enable_shared_from_this<PlayerController> {
 public:
  // Within this long after an open or a seek, buffering is start-up, not a stall.
  static constexpr core::Duration kSettleWindow = std::chrono::seconds(5);

  // Listens to the installed backend (which must exist) and asks whether it can show
  // picture-in-picture. The clock serves isSettling; defaultClock() when null.
  static std::shared_ptr<PlayerController> create(core::Clock* clock = nullptr);

  PlayerController(const PlayerController&) = delete;
  PlayerController& operator=(const PlayerController&) = delete;
  ~PlayerController();

  // Replaces the playlist unless it equals the current one entry by entry; the index goes to
  // none first. Opens nothing.
  void setPlaylist(std::vector<PlaylistEntry> entries);
  // Resets the times and errors, hands the entry to the backend and asks for play. Nothing for
  // an index outside the playlist or the current one. Never fails: a failure of the backend
  // ends in status error with its text in fatalError.
  core::Task<void> open(std::int64_t entryIndex);
  core::Task<void> play();
  core::Task<void> pause();
  // Clamped to 0..duration (while the duration is known); nothing is sent for the position
  // itself. Restarts the settle window; not awaited.
  void seekTo(core::Duration target);
  // type "video", "audio" or "sub"; none or the text "null" switches that kind off.
  core::Task<void> setTrack(std::string type, std::optional<std::string> id);
  core::Task<void> setPlaybackSpeed(double rate);
  // Clamped to 0..1.
  core::Task<void> setVolume(double value);
  // Less than kSettleWindow since the last open or seek.
  bool isSettling() const;
  // Index listener: title, subtitle and the first and last flags.
  void updateEntryInfo();
  // One backend event. Unknown names are ignored; a malformed argument is logged and the event
  // dropped without any change. Never throws.
  void handlePlatformEvent(std::string_view method, const engine::EncodableValue& argument) noexcept;
  // Clears the texture id and, unless a newer controller has claimed the backend since, stops
  // listening and disposes of the backend's player; then releases the notifiers (textureId
  // stays usable).
  core::Task<void> dispose();
  // No controller has claimed the backend since this one was made: its player is this one's.
  bool holdsBackend() const { return platform_->claimedBy(claim_); }

  core::ValueNotifier<std::vector<PlaylistEntry>> playlist;
  core::ValueNotifier<std::optional<std::int64_t>> index;
  core::ValueNotifier<bool> isFirst{true};
  core::ValueNotifier<bool> isLast{true};
  core::ValueNotifier<std::optional<std::string>> title;
  core::ValueNotifier<std::string> subtitle;
  core::ValueNotifier<std::optional<std::string>> error;
  core::ValueNotifier<std::optional<std::string>> fatalError;
  core::ValueNotifier<double> rate{1.0};
  core::ValueNotifier<AspectRatioType> fit{AspectRatioType::auto_};
  core::ValueNotifier<double> volume{1.0};
  core::ValueNotifier<core::Duration> position;
  core::ValueNotifier<core::Duration> duration;
  core::ValueNotifier<core::Duration> buffered;
  core::ValueNotifier<std::int64_t> networkSpeed;
  core::ValueNotifier<std::int64_t> renderedFrames;
  core::ValueNotifier<PlayerStatus> status{PlayerStatus::idle};
  core::ValueNotifier<PlayerTracks> tracks;
  core::ValueNotifier<AudioOutputList> audioOutputs;
  core::ValueNotifier<std::optional<PlayerMediaInfo>> mediaInfo;
  // A new token for every "willSkip", so that each one notifies.
  core::ValueNotifier<std::optional<std::uint64_t>> skipWarning;
  core::ValueNotifier<std::optional<std::pair<MediaChange, core::Duration>>> pendingMediaChange;
  core::ValueNotifier<std::optional<std::int64_t>> textureId;
  core::ValueNotifier<bool> canPip{false};
  core::ValueNotifier<std::optional<PlayerMediaItem>> currentItem;
  std::optional<core::TimePoint> openedAt;

 private:
  PlayerController(std::shared_ptr<PlayerPlatform> platform, core::Clock& clock);
  void dispatch(std::string_view method, const engine::EncodableValue& argument);
  void applyStatus(PlayerStatus next);

  std::shared_ptr<PlayerPlatform> platform_;
  std::uint64_t claim_ = 0;  // this controller's claim on the backend
  core::Clock& clock_;
  core::ChangeNotifier::ListenerId indexListener_ = 0;
  std::uint64_t nextSkipToken_ = 0;
};

}  // namespace narvo::playback
