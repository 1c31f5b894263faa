#pragma once
// How much buffering each IPTV server's streams need. Every server (host, plus the port when it
// is not the scheme's default) has a profile; without history it gets the lightest. Stalls of
// one playback that pile up within ten minutes move the server to a heavier profile (never
// back), which is pushed to the running player at once and remembered, with its date, in the
// preference "adaptive_buffer_v1" for 14 days.
//
// Threads: main thread only. Every wait and time comes from the injected Clock.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::playback {

namespace test {
struct AdaptiveBufferManagerTestAccess;
}

class PlayerPlatform;

// Lightest first; a later profile is heavier.
enum class BufferProfile { fast, normal, conservative };

std::string_view name(BufferProfile value);
std::string toString(BufferProfile value);  // "BufferProfile.fast"

struct BufferValues {
  std::int64_t minMs, maxMs, playbackMs, rebufferMs;
};
BufferValues bufferValues(BufferProfile profile);
// {"minMs", "maxMs", "playbackMs", "rebufferMs"} in milliseconds.
engine::EncodableMap toConfigMap(BufferProfile profile);

struct ServerBufferState {
  BufferProfile profile = BufferProfile::fast;
  core::WallTime lastUpdated;
  bool operator==(const ServerBufferState&) const = default;
};

inline constexpr const char* kAdaptiveBufferPreference = "adaptive_buffer_v1";

struct AdaptiveBufferOptions {
  core::Clock* clock = nullptr;                                         // defaultClock() when null
  std::function<core::Task<core::AppPreferences*>()> openPreferences;  // AppPreferences::instance when empty
  std::function<std::shared_ptr<PlayerPlatform>()> player;             // PlayerPlatform::instance when empty
};

class AdaptiveBufferManager {
 public:
  static constexpr core::Duration kStallWindow = std::chrono::minutes(10);
  static constexpr core::Duration kSaveDelay = std::chrono::seconds(5);
  static constexpr core::Duration kProfileLifetime = std::chrono::hours(24 * 14);

  using Options = AdaptiveBufferOptions;

  // The process's manager, made on first use with the default options.
  static AdaptiveBufferManager& instance();
  explicit AdaptiveBufferManager(Options options = {});
  AdaptiveBufferManager(const AdaptiveBufferManager&) = delete;
  AdaptiveBufferManager& operator=(const AdaptiveBufferManager&) = delete;

  // The host in lower case (the whole address when it has none), then ":" and the port when
  // it is not the scheme's default; an address that does not parse keeps its first three
  // "/" pieces.
  static std::string serverKey(std::string_view url);

  // The store to read and write from now on (the bootstrap's, in tests a temporary one).
  void usePreferences(std::function<core::Task<core::AppPreferences*>()> open) {
    options_.openPreferences = std::move(open);
    prefs_ = nullptr;
  }
  // Reads the preference once per run; never fails (a bad text ends the reading with what was
  // read so far).
  core::Task<void> loadAdaptiveProfiles();
  // currentBufferConfig := the profile of the address's server. A local file also starts the
  // next stalls from the lightest profile, so nothing of an earlier playback carries over.
  void selectForUrl(std::string_view url);
  // Starts the bookkeeping of the address's server and pushes its profile to the player.
  core::Task<void> beginSession(std::string url);
  // One rebuffering stall of the current playback; ignored while no server plays.
  core::Task<void> reportStall();
  // The player screen closed: no server, no stalls, the lightest profile again.
  void endSession();
  // The stored profile of the address's server, fast when there is none or the text is empty.
  BufferProfile profileFor(std::string_view url) const;
  // setPlayerOption("bufferConfig", the profile's map) on the player; errors are ignored.
  core::Task<void> applyToPlayer(BufferProfile profile);

  // None until the first selection, else the map of the last selected or escalated profile.
  const std::optional<engine::EncodableMap>& currentBufferConfig() const { return currentBufferConfig_; }
  bool loaded() const { return loaded_; }

 private:
  friend struct test::AdaptiveBufferManagerTestAccess;

  void scheduleSave();
  core::Task<void> save();
  core::Task<core::AppPreferences*> preferences();
  std::shared_ptr<PlayerPlatform> player() const;

  Options options_;
  core::Clock& clock_;
  core::AppPreferences* prefs_ = nullptr;
  std::map<std::string, ServerBufferState> profiles_;
  bool loaded_ = false;
  std::vector<core::WallTime> stallTimes_;
  std::optional<std::string> currentServer_;
  BufferProfile currentProfile_ = BufferProfile::fast;
  std::optional<engine::EncodableMap> currentBufferConfig_;
  core::Timer saveTimer_;
  core::LifetimeGuard vida_;
};

// AdaptiveBufferManager::instance().currentBufferConfig().
std::optional<engine::EncodableMap> currentBufferConfig();

// The process's manager's load (bootstrap), from `open`'s store when given.
core::Task<void> loadAdaptiveProfiles(std::function<core::Task<core::AppPreferences*>()> open = {});

}  // namespace narvo::playback
