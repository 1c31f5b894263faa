// The live player's libmpv engine: one core tuned for live streams, read from its observed
// properties.
#include <mpv/client.h>

#include "app/playback/live_channel_player.hpp"
#include "app/playback/live_engine.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/media_engine_settings.hpp"
#include "app/playback/mpv_handle.hpp"

namespace narvo::playback {

namespace {

// Ids start at 1 and come back as reply_userdata, which is how onEvent tells the properties apart.
enum LiveObserved : std::uint64_t { kLivePause = 1, kLiveCacheWait, kLiveEof, kLivePos, kLiveCacheTime, kLiveWidth, kLiveHeight };

// Keeps a copy of the core's state in its fields. Observed properties and file events update them
// on the main loop, the state getters only read them, and the callbacks in events_ tell the owner
// about changes. A request such as play() therefore shows in playing() only once mpv has reported
// the pause change.
class MpvLiveEngine final : public LiveEngine {
 public:
  MpvLiveEngine() {
    mpv_.setOption("vo", "libmpv");
    mpv_.setOption("hwdec", MediaEngineSettings::liveHardwareDecoding ? "auto-safe" : "no");
    mpv_.setOption("title", "Narvo Player");
    mpv_.setOption("idle", "yes");
    mpv_.setOption("input-default-bindings", "no");
    mpv_.setOption("osc", "no");
    // 16 MiB (16 * 1024 * 1024 bytes) each for data ahead of and behind the play position.
    mpv_.setOption("demuxer-max-bytes", "16777216");
    mpv_.setOption("demuxer-max-back-bytes", "16777216");
    mpv_.setOption("demuxer-lavf-o", protocolWhitelistFor("http:", false));
    mpv_.requestLogMessages("warn");
    mpv_.initialize();
    mpv_.observe(kLivePause, "pause", MPV_FORMAT_FLAG);
    mpv_.observe(kLiveCacheWait, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_.observe(kLiveEof, "eof-reached", MPV_FORMAT_FLAG);
    mpv_.observe(kLivePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_.observe(kLiveCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_.observe(kLiveWidth, "width", MPV_FORMAT_INT64);
    mpv_.observe(kLiveHeight, "height", MPV_FORMAT_INT64);
    // The first values of the observed properties wait in mpv's queue until the main loop runs, so
    // setting the handler last loses none. The catch turns a standard exception into an error
    // report instead of letting it reach the drain.
    mpv_.setEventHandler([this](const mpv_event& e) {
      try {
        onEvent(e);
      } catch (const std::exception& error) {
        if (events_.error) events_.error(error.what());
      }
    });
  }

  void setEvents(Events events) override { events_ = std::move(events); }
  core::Task<void> setProperty(std::string name, std::string value) override {
    mpv_.setProperty(name, value);
    co_return;
  }
  core::Task<void> open(std::string url, std::map<std::string, std::string> headers) override {
    std::string fields;
    for (const auto& [name, value] : headers) fields += (fields.empty() ? "" : ",") + name + ": " + value;
    // Set before loadfile so the request for this address carries them; writing it on each open
    // also replaces the last source's headers.
    mpv_.setProperty("http-header-fields", fields);
    loading_ = true;
    loaded_ = true;
    eof_ = false;
    // Nothing of this source is buffered yet: the watchdog must not take the last one's cache
    // for data.
    positionMs_ = 0;
    bufferedEndMs_ = -1;
    mpv_.command({"loadfile", url, "replace"});
    // A pause set during the last source outlives loadfile, so it is lifted here.
    mpv_.setProperty("pause", "no");
    changed();
    co_return;
  }
  core::Task<void> play() override {
    mpv_.setProperty("pause", "no");
    co_return;
  }
  core::Task<void> stop() override {
    // Cleared here because the end event of a stop carries a reason that onEvent ignores.
    loaded_ = loading_ = eof_ = false;
    mpv_.command({"stop"});
    co_return;
  }
  void setVolume(double percent) override { mpv_.setProperty("volume", std::to_string(percent)); }
  bool playing() const override { return loaded_ && !paused_; }
  bool buffering() const override { return loading_ || cacheWait_; }
  bool completed() const override { return eof_; }
  std::int64_t positionMs() const override { return positionMs_; }
  std::int64_t bufferedEndMs() const override { return bufferedEndMs_; }
  std::optional<std::int64_t> width() const override { return width_; }
  std::optional<std::int64_t> height() const override { return height_; }
  mpv_handle* core() const override { return mpv_.get(); }
  void stopEvents() override {
    // Later calls to changed() then find no callback; the core itself still exists, so
    // closeVideo() can be used afterwards.
    events_ = {};
    mpv_.stopEvents();
  }
  bool closeVideo(std::chrono::milliseconds limit) override { return mpv_.stopVideo(limit); }

 private:
  void changed() {
    if (events_.stateChanged) events_.stateChanged();
  }
  void onEvent(const mpv_event& e) {
    switch (e.event_id) {
      // Sent once playback really starts after a load, so buffering() stays true from open() until
      // here unless an error or stop() comes first.
      case MPV_EVENT_PLAYBACK_RESTART:
        loading_ = false;
        changed();
        break;
      case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(e.data);
        // Only errors and a natural end count. Replacing a file also ends the old one, with
        // another reason, and that must not clear loading_ for the new one.
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
          loading_ = false;
          if (events_.error) events_.error(mpv_error_string(end->error));
        } else if (end->reason == MPV_END_FILE_REASON_EOF) {
          eof_ = true;
          changed();
        }
        break;
      }
      case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* p = static_cast<const mpv_event_property*>(e.data);
        // A property with no value now arrives as MPV_FORMAT_NONE. Flags then read as false, sizes
        // as nullopt and the cache end as -1, while the position keeps its last value. Times are
        // turned from seconds into milliseconds: 12.5 becomes 12500.
        const bool has = p->format != MPV_FORMAT_NONE && p->data;
        switch (e.reply_userdata) {
          case kLivePause: paused_ = has && *static_cast<int*>(p->data); changed(); break;
          case kLiveCacheWait: cacheWait_ = has && *static_cast<int*>(p->data); changed(); break;
          case kLiveEof:
            eof_ = has && *static_cast<int*>(p->data);
            changed();
            break;
          case kLivePos: if (has) positionMs_ = static_cast<std::int64_t>(*static_cast<double*>(p->data) * 1000); break;
          case kLiveCacheTime:
            bufferedEndMs_ = has ? static_cast<std::int64_t>(*static_cast<double*>(p->data) * 1000) : -1;
            break;
          case kLiveWidth:
            // Width and height arrive as separate events, so sizeChanged can run with one new and
            // the other still old.
            width_ = has ? std::optional<std::int64_t>(*static_cast<std::int64_t*>(p->data)) : std::nullopt;
            if (events_.sizeChanged) events_.sizeChanged();
            break;
          case kLiveHeight:
            height_ = has ? std::optional<std::int64_t>(*static_cast<std::int64_t*>(p->data)) : std::nullopt;
            if (events_.sizeChanged) events_.sizeChanged();
            break;
          default: break;
        }
        break;
      }
      default: break;
    }
  }

  MpvHandle mpv_;
  Events events_;
  bool paused_ = false, cacheWait_ = false, loading_ = false, loaded_ = false, eof_ = false;
  std::int64_t positionMs_ = 0, bufferedEndMs_ = -1;  // -1: nothing buffered
  std::optional<std::int64_t> width_, height_;
};

}  // namespace

std::unique_ptr<LiveEngine> createMpvLiveEngine() { return std::make_unique<MpvLiveEngine>(); }

}  // namespace narvo::playback
