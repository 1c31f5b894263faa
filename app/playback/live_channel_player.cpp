/*
 * Drives an engine through opening, watching, retrying and giving up on one live stream.
 * startSession configures the engine, then switchSource opens the address and starts the tick;
 * ticks feed engine readings to LiveStallWatchdog, whose answer leads to retry or fail. Steps run
 * through guarded return their failures to onEngineError, which spends the quick retries before
 * fail schedules a reconnect. The flags failed_, stopped_, opening_ and sourceActive_ decide which
 * paths may act. The player can be destroyed while a step is suspended, so a lifetime token is
 * checked before members are used after an await.
 */
#include "app/playback/live_channel_player.hpp"

#include <algorithm>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/log/logger.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/stream_url_guard.hpp"

namespace narvo::playback {

namespace {
int levelOf(LivePlaybackState state) {
  switch (state) {
    case LivePlaybackState::idle: return 1;
    case LivePlaybackState::buffering: return 2;
    case LivePlaybackState::ready: return 3;
    case LivePlaybackState::ended: return 4;
  }
  return 1;
}
}  // namespace

const std::vector<std::pair<std::string, std::string>>& LiveChannelPlayer::liveProperties() {
  // rw_timeout is given in microseconds, so its 8000000 equals the 8 seconds of network-timeout.
  static const std::vector<std::pair<std::string, std::string>> properties = {
      {"user-agent", kMediaEngineUserAgent},
      {"cache-secs", "15"},
      {"demuxer-readahead-secs", "15"},
      {"demuxer-max-back-bytes", "1MiB"},
      {"network-timeout", "8"},
      {"ytdl", "no"},
      {"load-unsafe-playlists", "no"},
      {"stream-lavf-o", "reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,reconnect_delay_max=5,rw_timeout=8000000"},
  };
  return properties;
}

LiveChannelPlayer::LiveChannelPlayer(LiveEngineFactory factory, core::Clock& clock, std::function<void(int)> onQuality,
                                     std::function<void(const std::string&)> onError)
    : factory_(std::move(factory)),
      clock_(clock),
      created_(clock.now()),
      onQuality_(std::move(onQuality)),
      onError_(std::move(onError)),
      tick_(clock),
      retryTimer_(clock),
      stabilityTimer_(clock),
      reconnectTimer_(clock) {}

// Revoking the lifetime makes the tokens of suspended steps false, so they return without touching
// the dead player. The event callbacks capture this, hence they are cleared on an engine that is
// still owned here.
LiveChannelPlayer::~LiveChannelPlayer() {
  disposed_ = true;
  vida_.revoke();
  stopTick();
  retryTimer_.cancel();
  stabilityTimer_.cancel();
  reconnectTimer_.cancel();
  if (engine_) engine_->setEvents({});
}

// Leaves engine_ null, which the other methods check before they act. The callbacks go first
// because they point at this player.
std::unique_ptr<LiveEngine> LiveChannelPlayer::takeEngine() {
  if (engine_) engine_->setEvents({});
  return std::move(engine_);
}

namespace {
bool closeLiveVideo(LiveEngine* engine) { return engine->closeVideo(std::chrono::seconds(2)); }
void destroyLiveEngine(std::shared_ptr<LiveEngine>& engine) { engine.reset(); }
}  // namespace

// Takes ownership and keeps a strict order: events off, video output closed, surface released,
// engine destroyed. A surface that cannot be released is only logged, so the engine is still
// destroyed.
core::Task<void> retireLiveEngine(std::unique_ptr<LiveEngine> engine, std::optional<std::int64_t> surface) {
  if (!engine) co_return;
  engine->setEvents({});
  engine->stopEvents();
  // Freeing a render context waits until its core has closed the video output: that waiting
  // is done here, on a worker, before the surface goes.
  if (!engine->core()) co_return;  // nothing to wait for: it goes here
  // The raw pointer stays valid during the wait because this coroutine still owns the engine.
  co_await core::runBlockingIo(closeLiveVideo, engine.get());
  if (surface) {
    try {
      const engine::EncodableValue args = engine::EncodableMap{{"id", *surface}};
      co_await core::invokePlatformMethod("narvo/video_output", "releaseSurface", args);
    } catch (const std::exception& e) {
      core::Logger::warning(std::string("releasing the live video surface failed: ") + e.what(), "LiveChannelPlayer");
    }
  }
  // mpv_terminate_destroy waits for the core's threads: off the main loop.
  std::shared_ptr<LiveEngine> ending(std::move(engine));
  // The reference is moved, not copied, so this coroutine keeps none that could bring the
  // destruction back to the main loop.
  co_await core::runBlockingIo(destroyLiveEngine, std::move(ending));
}

// Milliseconds since construction, so real times are never negative and -1 can mean "not yet" in
// lastErrorTime_ and in the watchdog.
std::int64_t LiveChannelPlayer::now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - created_).count();
}

// The engine stays in a local until it is fully configured, so the other methods see either no
// engine or a usable one. A failure here goes to onError_ only; no retry or reconnect follows.
core::Task<void> LiveChannelPlayer::startSession(LiveChannelInputs inputs) {
  inputs_ = inputs;
  core::LifetimeToken vivo = vida_.token();
  std::unique_ptr<LiveEngine> engine;
  std::optional<std::string> failure;
  try {
    engine = factory_();
    for (const auto& [name, value] : liveProperties()) {
      try {
        co_await engine->setProperty(name, value);
      } catch (const std::exception&) {
        // An engine may refuse these two settings and still be used; a refusal of any other one
        // ends the start.
        if (name != "ytdl" && name != "load-unsafe-playlists") throw;
      }
      if (!vivo) co_return;
    }
    // The volume is a fraction and the engine wants percent: 0.5 becomes 50, and 1.7 is held at
    // 100.
    engine->setVolume(std::clamp(inputs.volume * 100.0, 0.0, 100.0));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!vivo) co_return;
  if (failure) {
    failed_ = true;
    if (onError_) onError_(std::string(kMediaEngineInitError) + ": " + *failure);
    co_return;
  }
  engine_ = std::move(engine);
  engine_->setEvents({
      [this] { reportLevel(); },
      [this] { onSizeChanged(); },
      [this](const std::string& text) { onEngineError(text); },
  });
  if (engineReady_) {
    try {
      core::Task<void> ready = engineReady_(*engine_);
      co_await ready;
    } catch (const std::exception&) {
      // The picture went away before it could draw: nothing to open for.
      co_return;
    }
    if (!vivo) co_return;
  }
  // Reads inputs_ and not the parameter, because update() may have replaced them while the hook
  // was awaited.
  if (inputs_.active) co_await switchSource(inputs_.address, true);
}

// The order of the checks sets the priority: a stopped source is idle whatever the engine says,
// and an ended one is not reported as buffering. Without a picture size the state stays buffering
// even if the engine has data.
LivePlaybackState LiveChannelPlayer::playbackState() const {
  if (!engine_) return LivePlaybackState::idle;
  if (!sourceActive_ || stopped_) return LivePlaybackState::idle;
  if (engine_->completed()) return LivePlaybackState::ended;
  if (engine_->buffering() || !pictureHasSize_) return LivePlaybackState::buffering;
  return LivePlaybackState::ready;
}

void LiveChannelPlayer::reportLevel() {
  if (disposed_) return;
  const int level = levelOf(playbackState());
  // Engine events and player steps both call this freely; only a changed level goes on to the
  // owner.
  if (level == lastLevel_) return;
  lastLevel_ = level;
  if (level == 3) {
    // Once this runs out, both retry counters start afresh. An engine error, a stop or a new
    // source cancels it first, so a stream that keeps failing soon after it becomes ready still
    // uses up its attempts.
    stabilityTimer_.start(kStability, [this] {
      quickRetries_ = 0;
      reconnects_ = 0;
    });
  }
  if (onQuality_) onQuality_(level);
}

void LiveChannelPlayer::onSizeChanged() {
  if (!engine_) return;
  const bool has = engine_->width().value_or(0) >= 1 && engine_->height().value_or(0) > 0;
  // Only gaining or losing a picture matters: a change from 1280x720 to 1920x1080 ends here.
  if (has == pictureHasSize_) return;
  pictureHasSize_ = has;
  reportLevel();
}

// An unforced call for the address already loaded at most resumes play. A forced call, another
// address, or a failed or stopped channel gets a full open with all counters cleared.
core::Task<void> LiveChannelPlayer::switchSource(std::string address, bool forced) {
  if (!engine_ || disposed_) co_return;
  core::LifetimeToken vivo = vida_.token();
  if (!forced && currentAddress_ == address && !failed_ && !stopped_ && sourceActive_) {
    if (!engine_->playing()) co_await engine_->play();
  } else {
    currentAddress_ = address;
    quickRetries_ = reconnects_ = 0;
    reconnectTimer_.cancel();
    failed_ = stopped_ = pictureHasSize_ = false;
    sourceActive_ = true;
    retryTimer_.cancel();
    stabilityTimer_.cancel();
    watchdog_.start(now());
    reportLevel();
    co_await openSource(address);
  }
  if (vivo) startTick();
}

core::Task<void> LiveChannelPlayer::openSource(std::string address) {
  core::LifetimeToken vivo = vida_.token();
  // While this is set onStallTick returns early, so the watchdog does not judge a source that is
  // still being opened.
  opening_ = true;
  std::exception_ptr error;
  try {
    co_await engine_->stop();
    if (!vivo) co_return;
    // The engine has already been stopped, so the previous channel does not play on behind a
    // refused address.
    if (isPlaybackUrlAllowed(address)) {
      // A live channel is always a network source: its own protocol list, never file or data.
      co_await engine_->setProperty("demuxer-lavf-o", protocolWhitelistFor(address, false));
      if (!vivo) co_return;
      std::map<std::string, std::string> headers;
      headers["User-Agent"] = kMediaEngineUserAgent;
      co_await engine_->open(address, std::move(headers));
    } else {
      // Unlike fail(), this schedules no reconnect; the channel stays failed until switchSource
      // opens again.
      failed_ = true;
      sourceActive_ = false;
      reportLevel();
      if (onError_) onError_(kLiveBlockedUrlError);
    }
  } catch (...) {
    // Kept and rethrown at the end, so that opening_ is cleared first; otherwise the stall checks
    // would stay off after a failed open.
    error = std::current_exception();
  }
  if (!vivo) co_return;
  opening_ = false;
  // A plain reset keeps the escalation count and the grace, so a reopen asked for by the watchdog
  // does not wipe out its own backoff.
  watchdog_.reset(now());
  if (error) std::rethrow_exception(error);
}

void LiveChannelPlayer::startTick() {
  // With the tick already running the watchdog is left alone; restarting it here would clear its
  // escalations after every open.
  if (tick_.isActive()) return;
  watchdog_.start(now());
  tick_.start(kTick, [this] { onStallTick(); });
}

void LiveChannelPlayer::stopTick() { tick_.cancel(); }

void LiveChannelPlayer::onStallTick() {
  if (!engine_ || disposed_ || opening_) return;
  const std::int64_t position = engine_->positionMs();
  const std::int64_t bufferedEnd = engine_->bufferedEndMs();
  // The end can be unknown or behind the position: with position 5000 and end -1 this gives 0, not
  // -5001.
  const std::int64_t ahead = std::max<std::int64_t>(0, bufferedEnd - position);
  const LivePlaybackState state = playbackState();
  const StallAction action = watchdog_.evaluate(now(), ahead, sourceActive_ && !stopped_, position, state, bufferedEnd);
  // The stream recovered while a quick retry was pending; dropping the retry avoids reopening a
  // picture that plays.
  if (action == StallAction::none && state == LivePlaybackState::ready && retryTimer_.isActive()) {
    retryTimer_.cancel();
    quickRetries_ = 0;
  }
  if (action == StallAction::giveUp) {
    stopTick();
    fail(kLiveStallTimeoutError);
  } else if (action == StallAction::reconnect) {
    guarded(retry(), "retry");
  }
}

// Leaves all counters as they are, so repeated retries still run into their limits. The state is
// checked again because a timer may fire after things have changed.
core::Task<void> LiveChannelPlayer::retry() {
  if (!engine_ || !currentAddress_ || disposed_ || failed_ || stopped_) co_return;
  pictureHasSize_ = false;
  reportLevel();
  co_await openSource(*currentAddress_);
}

void LiveChannelPlayer::onEngineError(const std::string& text) {
  if (disposed_ || failed_ || stopped_) return;
  const std::int64_t t = now();
  // A dropped error does not move lastErrorTime_: after one at 10000 ms, one at 11000 is ignored
  // and one at 11500 counts.
  if (lastErrorTime_ >= 0 && t - lastErrorTime_ < kErrorDedupMs) return;
  lastErrorTime_ = t;
  stabilityTimer_.cancel();
  if (quickRetries_ >= kQuickRetries) {
    fail(text);
    return;
  }
  ++quickRetries_;
  watchdog_.resetWithGrace(t);
  // The waits grow to 2, 4 and 6 seconds; a fourth counted error finds quickRetries_ at 3 and
  // fails the channel.
  retryTimer_.start(std::chrono::seconds(2) * quickRetries_, [this] { guarded(retry(), "retry"); });
}

void LiveChannelPlayer::fail(const std::string& text) {
  if (disposed_ || failed_) return;
  // Set before the engine is stopped, so an error from that stop is ignored by onEngineError.
  failed_ = true;
  retryTimer_.cancel();
  stabilityTimer_.cancel();
  stopTick();
  if (engine_) guarded(engine_->stop(), "stop");
  if (onError_) onError_(text);
  scheduleReconnect();
}

void LiveChannelPlayer::scheduleReconnect() {
  if (disposed_ || stopped_) return;
  if (reconnects_ >= kReconnects) return;
  ++reconnects_;
  // The waits are 20, 40, 60, 80 and 100 seconds. After the fifth, nothing is scheduled until the
  // counter is cleared by a stable picture or a new source.
  reconnectTimer_.start(std::chrono::seconds(20) * reconnects_, [this] { guarded(reconnect(), "reconnect"); });
}

// Gives the channel fresh quick retries but keeps reconnects_, so the next failure waits longer.
core::Task<void> LiveChannelPlayer::reconnect() {
  if (!engine_ || !currentAddress_ || disposed_ || stopped_) co_return;
  core::LifetimeToken vivo = vida_.token();
  failed_ = false;
  quickRetries_ = 0;
  pictureHasSize_ = false;
  sourceActive_ = true;
  watchdog_.start(now());
  reportLevel();
  co_await openSource(*currentAddress_);
  if (vivo) startTick();
}

core::Task<void> LiveChannelPlayer::stop() {
  // Set before the await, so pending errors and retries already stand down while the engine is
  // stopping.
  stopped_ = true;
  retryTimer_.cancel();
  stabilityTimer_.cancel();
  reconnectTimer_.cancel();
  stopTick();
  pictureHasSize_ = false;
  core::LifetimeToken vivo = vida_.token();
  if (engine_) co_await engine_->stop();
  if (vivo) reportLevel();
}

// Volume is applied in any case; after that a change of active outranks a change of address. An
// address that changes while inactive is only stored, and opened on activation.
void LiveChannelPlayer::update(LiveChannelInputs inputs) {
  const LiveChannelInputs old = inputs_;
  inputs_ = inputs;
  if (inputs.volume != old.volume && engine_) engine_->setVolume(std::clamp(inputs.volume * 100.0, 0.0, 100.0));
  if (!inputs.active && old.active) return guarded(stop(), "stop");
  if (inputs.active && !old.active) return guarded(switchSource(inputs.address, false), "switchSource");
  if (inputs.address == old.address && inputs.reloadToken == old.reloadToken) return;
  if (!inputs.active) return;
  // A new reload token forces a reopen even of the same address.
  guarded(switchSource(inputs.address, inputs.reloadToken != old.reloadToken), "switchSource");
}

void LiveChannelPlayer::onLifecycleChange(AppLifecycle state) {
  if (state == AppLifecycle::paused || state == AppLifecycle::detached) {
    // A channel that was stopped or never loaded is not marked, so coming back to the foreground
    // does not start it.
    if (stopped_ || !sourceActive_) return;
    pausedForBackground_ = true;
    stopTick();
    retryTimer_.cancel();
    reconnectTimer_.cancel();
    if (engine_) guarded(engine_->stop(), "stop");
  } else if (state == AppLifecycle::resumed) {
    if (!pausedForBackground_) return;
    pausedForBackground_ = false;
    guarded(resumeFromBackground(), "resume");
  }
}

core::Task<void> LiveChannelPlayer::resumeFromBackground() {
  if (disposed_ || failed_ || stopped_ || !engine_ || !currentAddress_) co_return;
  core::LifetimeToken vivo = vida_.token();
  pictureHasSize_ = false;
  // The tick was stopped in the background; without a fresh start the time away would count as a
  // stall.
  watchdog_.resetWithGrace(now());
  co_await openSource(*currentAddress_);
  if (vivo) startTick();
}

void LiveChannelPlayer::guarded(core::Task<void> step, const char* what) {
  core::detach(watch(std::move(step), vida_.token()), what);
}

// Waits for the step and feeds its failure into the same retry counting as engine events. The
// token is checked first, since the player may have gone meanwhile.
core::Task<void> LiveChannelPlayer::watch(core::Task<void> step, core::LifetimeToken vivo) {
  std::optional<std::string> failure;
  try {
    co_await step;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // An engine call that failed on a timer, lifecycle or event path: the engine's error.
  if (failure && vivo) onEngineError(*failure);
}

std::string_view name(StallAction value) {
  switch (value) {
    case StallAction::none: return "none";
    case StallAction::reconnect: return "reconnect";
    case StallAction::giveUp: return "giveUp";
  }
  return "none";
}

std::string_view name(LivePlaybackState value) {
  switch (value) {
    case LivePlaybackState::idle: return "idle";
    case LivePlaybackState::buffering: return "buffering";
    case LivePlaybackState::ready: return "ready";
    case LivePlaybackState::ended: return "ended";
  }
  return "idle";
}

// Here -1 means "not known yet". The grace, the escalation count and the wait for first data
// survive on purpose: they span several opens.
void LiveStallWatchdog::reset(std::int64_t now) {
  lastPosition_ = -1;
  lastProgressTime_ = now;
  stallStart_ = -1;
  lastBufferAhead_ = -1;
  lastBufferedEnd_ = -1;
  lastDataTime_ = -1;
}

void LiveStallWatchdog::resetWithGrace(std::int64_t now) {
  reset(now);
  graceUntil_ = now + kStartGraceMs;
}

void LiveStallWatchdog::start(std::int64_t now) {
  escalationCount_ = 0;
  lastEscalationTime_ = -1;
  waitingForFirstData_ = true;
  resetWithGrace(now);
}

void LiveStallWatchdog::calmCheck(std::int64_t now) {
  if (escalationCount_ > 0 && (lastEscalationTime_ < 0 || now - lastEscalationTime_ > kCalmPeriodMs)) {
    escalationCount_ = 0;
    lastEscalationTime_ = -1;
  }
}

StallAction LiveStallWatchdog::escalate(std::int64_t now) {
  ++escalationCount_;
  lastEscalationTime_ = now;
  reset(now);
  // Lifts the count to 5, past the limit of 4, so a source that never sent data is given up at
  // once.
  if (waitingForFirstData_) escalationCount_ = std::max(escalationCount_, kMaxEscalations + 1);
  if (escalationCount_ > kMaxEscalations) return StallAction::giveUp;
  graceUntil_ = now + kBackoffMs[escalationCount_ - 1];
  return StallAction::reconnect;
}

StallAction LiveStallWatchdog::evaluate(std::int64_t now, std::int64_t bufferAhead, bool active, std::int64_t position,
                                        LivePlaybackState state, std::int64_t bufferedEnd) {
  // Anything buffered, a picture or an end: the source has sent data.
  if (active && (bufferAhead > 0 || bufferedEnd >= 0 || state == LivePlaybackState::ready || state == LivePlaybackState::ended))
    waitingForFirstData_ = false;
  if (now < graceUntil_ || !active) {
    // Resetting on each quiet check makes the stall limits count from the end of the grace, not
    // from the open.
    reset(now);
    return StallAction::none;
  }
  if (bufferedEnd >= 0) {
    // Any change counts: the end also moves back where a looped or restarted stream begins again.
    if (bufferedEnd != lastBufferedEnd_) lastDataTime_ = now;
    lastBufferedEnd_ = bufferedEnd;
  }
  switch (state) {
    case LivePlaybackState::ended:
      return escalate(now);
    case LivePlaybackState::ready:
      stallStart_ = -1;
      lastBufferAhead_ = -1;
      if (lastPosition_ < 0 || position > lastPosition_) {
        lastPosition_ = position;
        lastProgressTime_ = now;
        calmCheck(now);
      } else if (position < lastPosition_ - kJumpBackToleranceMs) {
        lastPosition_ = position;
        lastProgressTime_ = now;
      } else if (now - lastProgressTime_ > kFrozenPositionMs) {
        return escalate(now);
      }
      break;
    case LivePlaybackState::buffering: {
      const bool growing = bufferAhead >= 0 && lastBufferAhead_ >= 0 && bufferAhead > lastBufferAhead_;
      lastBufferAhead_ = bufferAhead;
      // The period began when the data stopped, if that is known.
      if (stallStart_ < 0) stallStart_ = lastDataTime_ >= 0 ? lastDataTime_ : now;
      if (now - stallStart_ > (growing ? kBufferingWhileGrowingMs : kBufferingMs)) return escalate(now);
      break;
    }
    case LivePlaybackState::idle:
      lastProgressTime_ = now;
      stallStart_ = -1;
      lastBufferAhead_ = -1;
      break;
  }
  return StallAction::none;
}

}  // namespace narvo::playback
