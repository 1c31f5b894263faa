#pragma once
// Plays one live channel inside a screen on an engine of its own, tuned for live streams, and
// keeps it going by itself: a one-second watchdog tick reopens a frozen or dragging stream,
// engine errors get three quick retries, a failed channel is reopened up to five times at
// growing intervals, and the engine stops while the application is in the background. It tells
// its owner a quality level (1 idle .. 4 ended) on every change and an error text on failure.
//
// Threads: main thread only. Every time comes from the injected Clock; every engine failure on
// a timer, lifecycle or event path is caught there and handled as an engine error.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/app_lifecycle.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/playback/live_engine.hpp"

namespace narvo::playback {

namespace test {
struct LiveStallWatchdogTestAccess;
}

enum class StallAction { none, reconnect, giveUp };
enum class LivePlaybackState { idle, buffering, ready, ended };

std::string_view name(StallAction value);
std::string_view name(LivePlaybackState value);

// Decides once a second, from numbers the live channel player hands in, whether a live stream is
// healthy, should be reopened or given up. Pure: no timer, no input or output; times are the
// player's monotonic clock in milliseconds. Any thread, one owner.
class LiveStallWatchdog {
 public:
  static constexpr std::int64_t kFrozenPositionMs = 5000;
  static constexpr std::int64_t kBufferingMs = 6000;
  static constexpr std::int64_t kBufferingWhileGrowingMs = 20000;
  static constexpr std::int64_t kStartGraceMs = 4000;
  static constexpr std::int64_t kCalmPeriodMs = 30000;
  static constexpr std::int64_t kJumpBackToleranceMs = 1000;
  static constexpr int kMaxEscalations = 4;
  // Grace after escalation 1, 2, 3 and 4.
  static constexpr std::int64_t kBackoffMs[kMaxEscalations] = {8000, 15000, 25000, 40000};

  // Forgets the progress of the stream (after every open).
  void reset(std::int64_t now);
  // reset, then quiet for kStartGraceMs (error retry, back from the background).
  void resetWithGrace(std::int64_t now);
  // A new source or a reconnect: the escalations start again, and the source waits for its
  // first data: a source that stalls before any data came in is given up at its first stall
  // (reopening a server that accepts and sends nothing only keeps the user waiting).
  void start(std::int64_t now);
  // bufferAhead: buffered time ahead of the position (ms, never negative); active: a source is
  // loaded and not stopped; bufferedEnd: the stream time the buffered data reaches (ms; -1 when
  // not known). While it stands still no data arrives: a buffering period that follows counts
  // from the last check that saw data come in, not from when the picture ran out, so a
  // connection that went silent is reopened before the reader's own 8 s time-out.
  StallAction evaluate(std::int64_t now, std::int64_t bufferAhead, bool active, std::int64_t position,
                       LivePlaybackState state, std::int64_t bufferedEnd = -1);

 private:
  friend struct test::LiveStallWatchdogTestAccess;

  StallAction escalate(std::int64_t now);
  void calmCheck(std::int64_t now);

  int escalationCount_ = 0;
  std::int64_t lastPosition_ = -1;
  std::int64_t lastProgressTime_ = 0;
  // -1: no buffering period runs (a period may start at time 0).
  std::int64_t stallStart_ = -1;
  std::int64_t lastBufferAhead_ = -1;
  std::int64_t lastBufferedEnd_ = -1;
  std::int64_t lastDataTime_ = -1;
  std::int64_t lastEscalationTime_ = -1;
  std::int64_t graceUntil_ = 0;
  bool waitingForFirstData_ = false;
};

}  // namespace narvo::playback

namespace narvo::playback {

namespace test {
struct LiveChannelPlayerTestAccess;
}

inline constexpr const char* kLiveBlockedUrlError = "URL_BLOQUEADA: endereço de reprodução não permitido";
inline constexpr const char* kLiveStallTimeoutError = "STALL_TIMEOUT: canal sem dados";

// Ends an engine without blocking the main loop (the view that showed it has gone): stops it
// and waits on a worker until its video output is closed, then releases the video output
// plug-in's surface `surface` (its render context goes at once, nothing left to wait for),
// then destroys the engine on a worker.
core::Task<void> retireLiveEngine(std::unique_ptr<LiveEngine> engine, std::optional<std::int64_t> surface);

// Makes the engine with the live creation settings (hardware decoding read now); throws on
// failure.
using LiveEngineFactory = std::function<std::unique_ptr<LiveEngine>()>;
// The libmpv engine (vo "libmpv", drawn by the owner's video surface).
std::unique_ptr<LiveEngine> createMpvLiveEngine();

struct LiveChannelInputs {
  std::string address;
  bool active = true;
  std::int64_t reloadToken = 0;
  double volume = 1.0;
  bool operator==(const LiveChannelInputs&) const = default;
};

using AppLifecycle = core::AppLifecycle;

class LiveChannelPlayer {
 public:
  static constexpr core::Duration kTick = std::chrono::seconds(1);
  static constexpr core::Duration kStability = std::chrono::seconds(30);
  static constexpr std::int64_t kErrorDedupMs = 1500;
  static constexpr int kQuickRetries = 3;
  static constexpr int kReconnects = 5;

  // The live settings, in the order they are set on the engine.
  static const std::vector<std::pair<std::string, std::string>>& liveProperties();

  LiveChannelPlayer(LiveEngineFactory factory, core::Clock& clock, std::function<void(int)> onQuality,
                    std::function<void(const std::string&)> onError);
  ~LiveChannelPlayer();  // the view is gone: every timer and late continuation stops
  LiveChannelPlayer(const LiveChannelPlayer&) = delete;
  LiveChannelPlayer& operator=(const LiveChannelPlayer&) = delete;

  // Runs once the engine exists, before the first open; the open waits for its task. The
  // picture's owner gives the core to its surface here and completes once the surface can draw
  // (with vo "libmpv" the core can open its video output only then).
  void setEngineReadyHook(std::function<core::Task<void>(LiveEngine&)> hook) { engineReady_ = std::move(hook); }
  core::Task<void> startSession(LiveChannelInputs inputs);
  // The owner rebuilt the view with these inputs.
  void update(LiveChannelInputs inputs);
  void onLifecycleChange(AppLifecycle state);

  // The engine leaves the player (which goes next): no event of it reaches the player any more.
  std::unique_ptr<LiveEngine> takeEngine();

 private:
  friend struct test::LiveChannelPlayerTestAccess;

  LivePlaybackState playbackState() const;

  std::int64_t now() const;
  core::Task<void> switchSource(std::string address, bool forced);
  core::Task<void> openSource(std::string address);
  core::Task<void> retry();
  core::Task<void> reconnect();
  core::Task<void> stop();
  core::Task<void> resumeFromBackground();
  void startTick();
  void stopTick();
  void onStallTick();
  void onEngineError(const std::string& text);
  void fail(const std::string& text);
  void scheduleReconnect();
  void reportLevel();
  void onSizeChanged();
  // Runs an engine step from a timer, lifecycle or event edge: its failure is an engine error.
  void guarded(core::Task<void> step, const char* what);
  core::Task<void> watch(core::Task<void> step, core::LifetimeToken vivo);

  LiveEngineFactory factory_;
  core::Clock& clock_;
  core::TimePoint created_;
  std::function<void(int)> onQuality_;
  std::function<void(const std::string&)> onError_;
  std::unique_ptr<LiveEngine> engine_;
  std::function<core::Task<void>(LiveEngine&)> engineReady_;
  LiveChannelInputs inputs_;
  LiveStallWatchdog watchdog_;
  core::PeriodicTimer tick_;
  core::Timer retryTimer_, stabilityTimer_, reconnectTimer_;
  int quickRetries_ = 0;
  int reconnects_ = 0;
  bool opening_ = false, failed_ = false, stopped_ = false, disposed_ = false;
  bool sourceActive_ = false, pictureHasSize_ = false, pausedForBackground_ = false;
  std::optional<std::string> currentAddress_;
  int lastLevel_ = -1;
  std::int64_t lastErrorTime_ = -1;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::playback
