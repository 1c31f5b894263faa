#pragma once
// The player backend: one set of operations and one vocabulary of events. The process has one
// backend (`instance()`), the media engine backend; its events reach `eventHandler` as method
// calls (a name and one argument), the same objects a native player would send on the channel
// "com.narvo.player/player", so the message names below are the contract of both.
//
// Threads: main thread only. Every operation completes on the main loop; events are delivered
// there, one at a time in the order the backend reports them.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "engine/encodable_value.hpp"
#include "engine/standard_codec.hpp"

namespace narvo::playback {

inline constexpr const char* kPlayerChannel = "com.narvo.player/player";

// Operations with a channel message (the argument shapes are noted beside each).
namespace player_messages {
inline constexpr const char* kSetSource = "setSource";              // the item map, or null
inline constexpr const char* kPlay = "play";                        // no argument
inline constexpr const char* kPause = "pause";                      // no argument
inline constexpr const char* kSeekTo = "seekTo";                    // integer ms
inline constexpr const char* kSetPlaybackSpeed = "setPlaybackSpeed";  // double
inline constexpr const char* kSetTrack = "setTrack";                // {"type", "id" or null}
inline constexpr const char* kSetPlayerOption = "setPlayerOption";  // {"name", "value"}
inline constexpr const char* kCanPip = "canPip";                    // no argument; bool or null
inline constexpr const char* kDispose = "dispose";                  // no argument
// The one player option in use: {"minMs", "maxMs", "playbackMs", "rebufferMs"} in ms.
inline constexpr const char* kBufferConfigOption = "bufferConfig";
}  // namespace player_messages

// Events from the backend, with their argument.
namespace player_events {
inline constexpr const char* kPosition = "position";                    // number, ms
inline constexpr const char* kDuration = "duration";                    // number, ms
inline constexpr const char* kBufferingUpdate = "bufferingUpdate";      // number, ms buffered
inline constexpr const char* kNetworkSpeed = "networkSpeed";            // integer
inline constexpr const char* kRenderedFrames = "renderedFrames";        // number
inline constexpr const char* kUpdateStatus = "updateStatus";            // a PlayerStatus name
inline constexpr const char* kTracksChanged = "tracksChanged";          // list of track maps
inline constexpr const char* kAudioOutputsChanged = "audioOutputsChanged";  // {"list", "selected"}
inline constexpr const char* kError = "error";                          // text or null
inline constexpr const char* kFatalError = "fatalError";                // text or null
inline constexpr const char* kBeforeMediaChange = "beforeMediaChange";  // {"index", "position" ms}
inline constexpr const char* kMediaChanged = "mediaChanged";            // {"index", "position" ms}
inline constexpr const char* kMediaIndexChanged = "mediaIndexChanged";  // integer or null
inline constexpr const char* kVolumeChanged = "volumeChanged";          // double 0..1
inline constexpr const char* kMediaInfo = "mediaInfo";                  // the PlayerMediaInfo map
inline constexpr const char* kWillSkip = "willSkip";                    // null: the end offset is 15 s away
inline constexpr const char* kLog = "log";                              // {"level", "message"}
}  // namespace player_events

using PlayerEvent = engine::MethodCall;
using PlayerEventHandler = std::function<void(const PlayerEvent&)>;

class PlayerPlatform {
 public:
  virtual ~PlayerPlatform() = default;

  // The process's backend, or nullptr before one is installed.
  static std::shared_ptr<PlayerPlatform> instance();
  // Installs the backend: once at start in the program; tests install a scripted one for
  // each test and nullptr after it.
  static void setInstance(std::shared_ptr<PlayerPlatform> backend);

  // The receiver of every event; empty while nobody listens. `PlayerController` sets it when it
  // is created and clears it when it is disposed.
  PlayerEventHandler eventHandler;

  // Hands one event to eventHandler, if any. For backends.
  void emitEvent(std::string method, engine::EncodableValue argument = {});

  // The backend serves one controller at a time: the last to claim it (`PlayerController` does
  // when it is created). A claim's token stays current until the next claim, so the cleanup of
  // a controller that was superseded can tell the handler and the player are no longer its own.
  std::uint64_t claim() { return ++claims_; }
  bool claimedBy(std::uint64_t token) const { return token == claims_; }

  // A player for a view, from the creation config map; its texture id, or none. Fails with
  // core::PlatformException when the player cannot be created.
  virtual core::Task<std::optional<std::int64_t>> create(engine::EncodableMap config) = 0;
  // The item map (PlayerMediaItem::toMap), or none to stop and clear the source.
  virtual core::Task<void> setSource(std::optional<engine::EncodableMap> item) = 0;
  virtual core::Task<void> play() = 0;
  virtual core::Task<void> pause() = 0;
  virtual core::Task<void> seekTo(std::chrono::milliseconds position) = 0;
  virtual core::Task<void> setPlaybackSpeed(double rate) = 0;  // 1.0 = normal
  // type "video", "audio" or "sub"; none switches that kind off.
  virtual core::Task<void> setTrack(std::string type, std::optional<std::string> id) = 0;
  virtual core::Task<void> setVolume(double volume) = 0;  // 0..1
  // none or "auto": the system's choice.
  virtual core::Task<void> setAudioDevice(std::optional<std::string> outputId) = 0;
  virtual core::Task<void> setPlayerOption(std::string name, engine::EncodableValue value) = 0;
  // None counts as false.
  virtual core::Task<std::optional<bool>> canPip() = 0;
  virtual core::Task<void> dispose() = 0;

 private:
  std::uint64_t claims_ = 0;
};

}  // namespace narvo::playback
