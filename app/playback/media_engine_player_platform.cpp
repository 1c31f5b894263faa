/*
 * Drives one libmpv core as the player: commands and properties go down to mpv, and its events
 * come back through one handler that updates the state fields and emits player events. A core has
 * to be created before a source can be set. Loading a source raises awaitingStart_, and until mpv
 * reports the start of that file, late positions, ends and restarts of the previous one are
 * dropped. A released core may be kept, stopped and with its surface, for the next create. The
 * generation counter, raised by create and by release, tells a step that resumes later that its
 * player is gone.
 */
#include "app/playback/media_engine_player_platform.hpp"

#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/channels/platform_exception.hpp"
#include "app/core/log/logger.hpp"
#include "app/playback/fonte_de_reproducao.hpp"
#include "app/playback/media_engine_settings.hpp"
#include "app/playback/mpv_error.hpp"
#include "app/playback/stream_url_guard.hpp"

namespace narvo::playback {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

constexpr const char* kEngineVideoOutputChannel = "narvo/video_output";
constexpr const char* kEngineLog = "MediaEnginePlayerPlatform";
constexpr auto kEngineReportInterval = std::chrono::milliseconds(250);
// A seek this close to the duration goes to the end.
constexpr auto kEndTolerance = std::chrono::milliseconds(1000);

using Observed = MediaEnginePlayerPlatform::ObservedProperty;

std::string engineTrimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(first, last - first + 1));
}

// Accepts doubles as well as integers, cutting the fraction toward zero; anything else, a null
// pointer included, gives no value, so callers can pass the result of find directly.
std::optional<std::int64_t> engineNumber(const EncodableValue* v) {
  if (!v) return std::nullopt;
  if (v->is<std::int64_t>()) return v->asInt();
  if (v->is<double>() && std::isfinite(v->asDouble())) return static_cast<std::int64_t>(std::trunc(v->asDouble()));
  return std::nullopt;
}

// Times are kept in milliseconds, while mpv's seek command and start option take seconds: 83450
// gives "83.450".
std::string engineSeconds(std::int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(ms) / 1000.0);
  return buf;
}

// The result points into the node's own memory, so it lasts no longer than the event that brought
// it. A node that is not a map gives null, which nodeText and nodeDouble accept, so the lookups
// can be nested without checks between them.
const mpv_node* nodeMember(const mpv_node& map, const char* key) {
  if (map.format != MPV_FORMAT_NODE_MAP) return nullptr;
  for (int i = 0; i < map.u.list->num; ++i)
    if (std::string_view(map.u.list->keys[i]) == key) return &map.u.list->values[i];
  return nullptr;
}
// Integers become text because mpv lists a track's id as a number while aid, vid and sid are
// observed as strings: id 2 turns into "2" and can be compared with the selection.
std::optional<std::string> nodeText(const mpv_node* n) {
  if (!n) return std::nullopt;
  if (n->format == MPV_FORMAT_STRING) return std::string(n->u.string);
  if (n->format == MPV_FORMAT_INT64) return std::to_string(n->u.int64);
  return std::nullopt;
}
std::optional<double> nodeDouble(const mpv_node* n) {
  if (!n) return std::nullopt;
  if (n->format == MPV_FORMAT_DOUBLE) return n->u.double_;
  if (n->format == MPV_FORMAT_INT64) return static_cast<double>(n->u.int64);
  return std::nullopt;
}

// Copies everything it needs out of the node, because mpv owns that memory and frees it after the
// event.
std::vector<MediaEnginePlayerPlatform::EngineTrack> readEngineTracks(const mpv_node& list) {
  std::vector<MediaEnginePlayerPlatform::EngineTrack> out;
  if (list.format != MPV_FORMAT_NODE_ARRAY) return out;
  for (int i = 0; i < list.u.list->num; ++i) {
    const mpv_node& t = list.u.list->values[i];
    MediaEnginePlayerPlatform::EngineTrack track;
    track.id = nodeText(nodeMember(t, "id")).value_or("");
    track.type = nodeText(nodeMember(t, "type")).value_or("");
    track.title = nodeText(nodeMember(t, "title"));
    track.language = nodeText(nodeMember(t, "lang"));
    track.codec = nodeText(nodeMember(t, "codec"));
    track.decoder = nodeText(nodeMember(t, "decoder-desc"));
    track.fps = nodeDouble(nodeMember(t, "demux-fps"));
    if (auto b = nodeDouble(nodeMember(t, "demux-bitrate"))) track.bitrate = static_cast<std::int64_t>(*b);
    // "auto" and "no" are selection values in aid, vid and sid; a track carrying one of them as
    // its id could not be told from the choice itself.
    if (track.id.empty() || track.id == "auto" || track.id == "no") continue;
    out.push_back(std::move(track));
  }
  return out;
}

EncodableValue engineText(const std::optional<std::string>& t) { return t ? EncodableValue(*t) : EncodableValue(); }

// A surface of the video output plug-in for the core. Kept contexts: the surface goes on to the
// next player (releasePlayer frees it before the core goes).
core::Task<std::int64_t> createEngineSurface(mpv_handle* handle, bool keepContexts) {
  // The core's address crosses the channel as a plain number, so it has a meaning only inside this
  // process and while the core lives.
  const auto address = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(handle));
  const EncodableValue args = EncodableMap{{"handle", address}, {"keepContexts", keepContexts}};
  EncodableValue reply = co_await core::invokePlatformMethod(kEngineVideoOutputChannel, "createSurface", args);
  // A reply without an id reads as -1, so a missing and a negative id fail alike, and create turns
  // the exception into its own error.
  const std::int64_t id = reply.intOr("id", -1);
  if (id < 0) throw std::runtime_error("the video output answered without a surface id");
  co_return id;
}

}  // namespace

MediaEnginePlayerPlatform::MediaEnginePlayerPlatform(MediaEnginePlayerOptions options)
    : options_(std::move(options)), clock_(options_.clock ? *options_.clock : core::defaultClock()) {
  // Callers may supply their own surface functions; the platform channel is the default. Whether
  // contexts are kept is settled here, once, to match reuseCore: a surface that outlives its
  // player must keep them.
  if (!options_.createSurface) {
    if (options_.reuseCore)
      options_.createSurface = [](mpv_handle* handle) { return createEngineSurface(handle, true); };
    else
      options_.createSurface = [](mpv_handle* handle) { return createEngineSurface(handle, false); };
  }
  if (!options_.releaseSurface) {
    options_.releaseSurface = [](std::int64_t id) -> core::Task<void> {
      const EncodableValue args = EncodableMap{{"id", id}};
      co_await core::invokePlatformMethod(kEngineVideoOutputChannel, "releaseSurface", args);
    };
  }
}

MediaEnginePlayerPlatform::~MediaEnginePlayerPlatform() {
  // Revoked before anything else, so event handlers, posted work and waiting coroutines that hold
  // a token see that the object is gone and leave its members alone.
  vida_.revoke();
  // libmpv must not lose a core while a surface still renders it, and the surface goes only on
  // the main loop: ask for that and leave the core to the process end.
  if (spare_) {
    spare_->core->stopEvents();
    core::detach(options_.releaseSurface(spare_->surface), kEngineLog);
    // release() gives up ownership without destroying the core, which is intended: the detached
    // surface release may still be running when this destructor returns.
    static_cast<void>(spare_->core.release());
  }
  // Without a surface nothing renders the core, so mpv_ may be destroyed in the ordinary way with
  // the other members.
  if (!surfaceId_) return;
  core::detach(options_.releaseSurface(*surfaceId_), kEngineLog);
  static_cast<void>(mpv_.release());
}

// Gives the texture id of a new player, or nothing when the video output is not libmpv or when the
// player was released or destroyed during the wait for the surface. A failure on the way releases
// the half-made player and is thrown as a PlatformException.
core::Task<std::optional<std::int64_t>> MediaEnginePlayerPlatform::create(EncodableMap config) {
  // The old player goes first, because its release is what may put a core into spare_ for the code
  // below.
  co_await releasePlayer();
  core::LifetimeToken vivo = vida_.token();
  std::string failure;
  try {
    // The core kept by the last release, with its surface: its GL and render contexts are
    // reused rather than made again for every player.
    std::optional<std::int64_t> keptSurface;
    if (spare_ && options_.videoOutput == "libmpv") {
      mpv_ = std::move(spare_->core);
      keptSurface = spare_->surface;
      spare_.reset();
    } else {
      mpv_ = std::make_unique<MpvHandle>();
    }
    // Noted before the wait for the surface. A release or another create during that wait raises
    // generation_, and the comparison afterwards shows that this call has been overtaken.
    const std::uint64_t generation = ++generation_;
    if (keptSurface) {
      prepareKeptCore();
    } else {
      mpv_->setOption("vo", options_.videoOutput);
      if (!options_.audioOutput.empty()) mpv_->setOption("ao", options_.audioOutput);
      mpv_->setOption("hwdec", MediaEngineSettings::hardwareDecoding ? "auto-safe" : "no");
      mpv_->setOption("title", "Narvo Player");
      // Keeps the core alive with no file loaded, as it is before the first source and after
      // "stop".
      mpv_->setOption("idle", "yes");
      // At its end a file stays open on the last frame instead of being unloaded. The normal end
      // is therefore seen as eof-reached, and play can seek back without loading again.
      mpv_->setOption("keep-open", "yes");
      mpv_->setOption("input-default-bindings", "no");
      mpv_->setOption("osc", "no");
      // 32 * 1024 * 1024 bytes, or 32 MiB, in each direction. The read-ahead stops at this size
      // even when the seconds asked for by the buffer options are not reached.
      mpv_->setOption("demuxer-max-bytes", "33554432");
      mpv_->setOption("demuxer-max-back-bytes", "33554432");
      // Until a source says otherwise; each source sets its own before it loads.
      mpv_->setOption("demuxer-lavf-o", protocolWhitelistFor("http:", false));
      for (const auto& [name, value] : options_.pictureOptions) mpv_->setOption(name, value);
      mpv_->requestLogMessages("warn");
      mpv_->initialize();
    }
    // A missing bufferConfig, or one that is not a map, leaves the engineOptions_ of an earlier
    // create or setPlayerOption in force.
    if (const EncodableValue* buffer = [&]() -> const EncodableValue* {
          auto it = config.find("bufferConfig");
          return it != config.end() && it->second.is<EncodableMap>() ? &it->second : nullptr;
        }())
      engineOptions_ = bufferConfigToEngineOptions(*buffer);
    applyEngineProperties();
    attachEngineEvents();
    if (keptSurface) {
      surfaceId_ = keptSurface;
      textureId.setValue(keptSurface);
    } else if (options_.videoOutput == "libmpv") {
      core::Task<std::int64_t> surface = options_.createSurface(mpv_->get());
      const std::int64_t id = co_await surface;
      // The object may have been destroyed during the wait, so the token is checked before any
      // member is read.
      if (!vivo) co_return std::nullopt;
      if (generation != generation_ || !mpv_) {
        // Released while the surface was being made.
        core::detach(options_.releaseSurface(id), kEngineLog);
        co_return std::nullopt;
      }
      surfaceId_ = id;
      textureId.setValue(id);
    }
    if (auto it = config.find("subtitleStyle"); it != config.end() && it->second.is<EncodableList>()) {
      // Entries that are not numbers are skipped and the later ones move up: [1, "x", 3] gives {1,
      // 3}.
      std::vector<std::int64_t> style;
      for (const EncodableValue& v : it->second.asList())
        if (auto n = engineNumber(&v)) style.push_back(*n);
      subtitleStyle.setValue(std::move(style));
    }
    co_return textureId.value();
  } catch (const std::exception& e) {
    // co_await is not allowed inside a catch block, so only the text is kept here and the clean-up
    // runs after it.
    failure = e.what();
  }
  if (!vivo) co_return std::nullopt;
  co_await releasePlayer();
  throw core::PlatformException(kMediaEngineInitError, failure, {});
}

// Brings a kept core to the state of a fresh one without initialize. Its creation options are not
// set again, so what a player can change has to be put back here or it leaks into the next player.
void MediaEnginePlayerPlatform::prepareKeptCore() {
  // What the last player changed goes back to mpv's defaults; the creation options are the same.
  auto defaultOf = [&](const std::string& name) { return mpv_->getString("option-info/" + name + "/default-value"); };
  std::vector<std::string> names{"pause", "speed", "volume", "mute", "aid", "vid", "sid", "audio-device"};
  // These are still the last player's options, because create replaces engineOptions_ only after
  // this call. Without them an old cache-secs would outlive a new profile that sets none.
  for (const auto& [name, value] : engineOptions_) names.push_back(name);
  for (const std::string& name : names)
    if (auto value = defaultOf(name)) mpv_->setProperty(name, *value);
  mpv_->setProperty("hwdec", MediaEngineSettings::hardwareDecoding ? "auto-safe" : "no");
  mpv_->setProperty("demuxer-lavf-o", protocolWhitelistFor("http:", false));
  // Otherwise the headers of the last source would still be set when the next player starts.
  mpv_->setProperty("http-header-fields", "");
  // Undoes the stopEvents of the release. It comes last, once the values above have been put back.
  mpv_->resumeEvents();
}

// Also runs on a core that is already playing, from setPlayerOption, hence properties and not
// creation options. Only the two names in the loop may fail quietly; an error from the user agent
// or a buffer option goes to the caller.
void MediaEnginePlayerPlatform::applyEngineProperties() {
  mpv_->setProperty("user-agent", kMediaEngineUserAgent);
  for (const char* name : {"ytdl", "load-unsafe-playlists"}) {
    try {
      mpv_->setProperty(name, "no");
    } catch (const MpvError&) {
      // Builds without the option are fine.
    }
  }
  for (const auto& [name, value] : engineOptions_) mpv_->setProperty(name, value);
}

void MediaEnginePlayerPlatform::attachEngineEvents() {
  // The id is handed to mpv with the observation and comes back as reply_userdata, which
  // onPropertyChange casts to the same enum. The format must be the one that property's case reads
  // there, or the report counts as no value.
  struct Observation {
    Observed id;
    const char* name;
    mpv_format format;
  };
  static constexpr Observation kObserved[] = {
      {kPause, "pause", MPV_FORMAT_FLAG},
      {kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
      {kEofReached, "eof-reached", MPV_FORMAT_FLAG},
      {kTimePos, "time-pos", MPV_FORMAT_DOUBLE},
      {kDuration, "duration", MPV_FORMAT_DOUBLE},
      {kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE},
      {kTrackList, "track-list", MPV_FORMAT_NODE},
      {kAid, "aid", MPV_FORMAT_STRING},
      {kVid, "vid", MPV_FORMAT_STRING},
      {kSid, "sid", MPV_FORMAT_STRING},
      {kAudioDeviceList, "audio-device-list", MPV_FORMAT_NODE},
      {kAudioDevice, "audio-device", MPV_FORMAT_STRING},
      {kWidth, "width", MPV_FORMAT_INT64},
      {kHeight, "height", MPV_FORMAT_INT64},
      {kVolume, "volume", MPV_FORMAT_DOUBLE},
      {kSubText, "sub-text", MPV_FORMAT_STRING},
      {kAudioBitrate, "audio-bitrate", MPV_FORMAT_DOUBLE},
  };
  for (const Observation& o : kObserved) {
    // A kept core still has the last player's observations; observing anew reports every value.
    mpv_->unobserve(o.id);
    mpv_->observe(o.id, o.name, o.format);
  }
  mpv_->setEventHandler([this, vivo = vida_.token()](const mpv_event& event) {
    if (!vivo) return;
    // mpv failures inside a handler end here, as the engine's error.
    try {
      onEngineEvent(event);
    } catch (const std::exception& e) {
      // onEngineError emits events itself and may throw too; nothing may leave the handler, so a
      // second failure is dropped.
      try {
        onEngineError(e.what());
      } catch (...) {
      }
    }
  });
}

// Takes the player apart in a fixed order: events off, state cleared, video stopped, then either
// core and surface are kept as the spare, or the surface is freed and the core destroyed after it.
// Calling it without a player only clears the state.
core::Task<void> MediaEnginePlayerPlatform::releasePlayer() {
  ++generation_;
  // Core and surface id move into locals before the first wait, so a create that runs meanwhile
  // can fill the members without this call touching them.
  std::unique_ptr<MpvHandle> old = std::move(mpv_);
  // No event of the old core reaches the handler from here on.
  if (old) old->stopEvents();
  std::optional<std::int64_t> surface = std::exchange(surfaceId_, std::nullopt);
  hasSource_ = false;
  lastStatus_ = "idle";
  resetSourceState();
  // With both a surface and a core, the id stays until the video has stopped, further down;
  // otherwise there is nothing to wait for.
  if (!surface || !old) textureId.setValue(std::nullopt);
  paused_ = pausedForCache_ = loading_ = awaitingStart_ = seeking_ = eofReached_ = endedWithError_ = false;
  tracks_.clear();
  audioDevices_.clear();
  aid_ = vid_ = sid_ = audioDevice_ = "auto";
  audioBitrate_.reset();
  core::LifetimeToken vivo = vida_.token();
  // Copied because options_ may be gone with the object by the time a wait below ends.
  const auto releaseSurface = options_.releaseSurface;
  if (surface && old) {
    // Freeing the render context waits until the core has closed its video output (the
    // decoders and the output's threads end first): that waiting is done here, off the main loop.
    auto stopVideo = [](MpvHandle* core) { return core->stopVideo(std::chrono::seconds(2)); };
    // The raw pointer stays valid during the wait because this coroutine still owns the core
    // through old.
    const bool closed = co_await core::runBlockingIo(stopVideo, old.get());
    // The view lets go of the surface when the id goes: only now. A player created meanwhile
    // has its own id.
    if (vivo && textureId.value() == surface) textureId.setValue(std::nullopt);
    // At most one core is kept. When a spare is already there, or the video output did not close,
    // the core goes the full way below.
    if (vivo && closed && !spare_ && options_.reuseCore) {
      // Kept, stopped, for the next player: a new core and surface would make a new GL context
      // and render context (shader compiles and GL memory each time).
      spare_ = SpareCore{std::move(old), *surface};
      co_return;
    }
  }
  if (surface) {
    // The surface's render context must be gone before its core is destroyed.
    try {
      co_await releaseSurface(*surface);
    } catch (const std::exception& e) {
      // Only logged: the core still has to be destroyed, or its threads would go on.
      core::Logger::warning(std::string("releasing the video surface failed: ") + e.what(), kEngineLog);
    }
  }
  if (!old) co_return;
  // mpv_terminate_destroy waits for the core's threads: off the main loop.
  std::shared_ptr<MpvHandle> ending(std::move(old));
  auto destroy = [](std::shared_ptr<MpvHandle>& core) { core.reset(); };
  co_await core::runBlockingIo(destroy, std::move(ending));
}

// Clears what belongs to one source, for a release as well as for a new source. The load and end
// flags are left to the callers, because each sets them differently. Emptying subtitleLines takes
// the last line of the old film off the picture.
void MediaEnginePlayerPlatform::resetSourceState() {
  playbackStarted_ = skipWarned_ = endSent_ = sourceFailed_ = false;
  startOffsetMs_ = endOffsetMs_ = durationMs_ = 0;
  loadTarget_.clear();
  unseekable_ = false;
  seekTarget_.reset();
  videoWidth_.reset();
  videoHeight_.reset();
  lastMediaInfo_.reset();
  pendingSubtitle_.clear();
  subtitleLines.setValue({});
}

// Loads one source, or stops playback when there is no item. An address that is not allowed ends
// in the error status, and play and refreshStatus then do nothing until the next call here.
core::Task<void> MediaEnginePlayerPlatform::setSource(std::optional<EncodableMap> item) {
  if (!mpv_) co_return;
  resetSourceState();
  eofReached_ = endedWithError_ = false;
  if (!item) {
    hasSource_ = false;
    // After a stop no file start will come, so awaitingStart_ must not stay raised: it would hold
    // back later reports.
    loading_ = seeking_ = awaitingStart_ = false;
    mpv_->command({"stop"});
    lastStatus_ = "idle";
    emitEvent(player_events::kUpdateStatus, "idle");
    co_return;
  }
  const EncodableValue map = *item;
  const std::string url = engineTrimmed(map.stringOr("url", ""));
  startOffsetMs_ = engineNumber(map.find("start")).value_or(0);
  endOffsetMs_ = engineNumber(map.find("end")).value_or(0);
  const FonteDeReproducao fonte = checkPlaybackUrl(url);
  // Accepted are network sources and local files that exist. The path is checked before it is
  // used, as *fonte.caminho() is read again below.
  const bool allowed = fonte.tipo() == TipoDeFonte::rede ||
                       (fonte.tipo() == TipoDeFonte::arquivoLocal && fonte.caminho() && localFileExists(*fonte.caminho()));
  if (!allowed) {
    hasSource_ = false;
    failFatal(kBlockedUrlMessage);
    sourceFailed_ = true;
    co_return;
  }
  hasSource_ = true;
  const bool local = fonte.tipo() == TipoDeFonte::arquivoLocal;
  const std::string target = local ? *fonte.caminho() : url;
  // Set before loadfile, because the demuxer takes its options when it opens the source. The list
  // fits this one address, so udp is allowed for a udp source only.
  mpv_->setProperty("demuxer-lavf-o", protocolWhitelistFor(url, local));
  std::string headers;
  if (url.starts_with("http")) {
    headers = std::string("User-Agent: ") + kMediaEngineUserAgent;
    for (const auto& [name, value] : extraHttpHeaders_) headers += "," + name + ": " + value;
  }
  // Written for each source, empty when the address does not begin with "http", so that headers of
  // the previous source are not carried over.
  mpv_->setProperty("http-header-fields", headers);
  std::string fileOptions;
  // A start of 90500 ms becomes "start=90.500". Zero and negative values are left out, since mpv
  // counts a negative start from the end of the file.
  if (startOffsetMs_ >= 1) fileOptions = "start=" + engineSeconds(startOffsetMs_);
  loading_ = true;
  // Raised before the command goes out and cleared by the start-file event. What mpv still reports
  // about the old file in between is ignored by the handlers that check it.
  awaitingStart_ = true;
  // A local path goes to mpv as a path, never as an address it would parse again.
  loadTarget_ = local ? target : url;
  std::vector<std::string> load{"loadfile", loadTarget_, "replace"};
  if (!fileOptions.empty()) load.push_back(fileOptions);
  mpv_->command(load);
  // mpv's pause outlives the file, so a source loaded after a paused one would stand still without
  // this.
  mpv_->setProperty("pause", "no");
  refreshStatus();
  // The map has the two keys that MediaChange::fromMap asks for; the index is 0 because one source
  // is loaded at a time.
  emitEvent(player_events::kMediaChanged, EncodableMap{{"index", 0}, {"position", startOffsetMs_}});
  const EncodableValue* subtitle = map.find("subtitle");
  loadExternalSubtitle(subtitle);
}

// Chooses one subtitle: the first entry marked as selected, otherwise the first map in the list.
// An empty address or one that is not http or https means no subtitle, and the film goes on
// without an error.
void MediaEnginePlayerPlatform::loadExternalSubtitle(const EncodableValue* value) {
  if (!mpv_ || !value || !value->is<EncodableList>() || value->asList().empty()) return;
  std::vector<const EncodableValue*> maps;
  for (const EncodableValue& v : value->asList())
    if (v.is<EncodableMap>()) maps.push_back(&v);
  if (maps.empty()) return;
  const EncodableValue* chosen = maps.front();
  for (const EncodableValue* m : maps)
    if (m->boolOr("selected", false)) {
      chosen = m;
      break;
    }
  const std::string url = chosen->stringOr("url", "");
  if (url.empty() || checkPlaybackUrl(url, PlaybackSchemes{"http", "https"}).tipo() != TipoDeFonte::rede) return;
  // mpv refuses sub-add until it has the file: it goes out on file-loaded.
  pendingSubtitle_ = {"sub-add", url, "select", chosen->stringOr("label", ""), chosen->stringOr("language", "")};
}

core::Task<void> MediaEnginePlayerPlatform::play() {
  // A failed item is opened again with setSource; there is nothing to restart.
  if (!mpv_ || sourceFailed_) co_return;
  if (completed()) {
    // Cleared so that the skip warning and the early end are reported again on the second run,
    // which begins at the start offset and not at 0.
    skipWarned_ = endSent_ = false;
    eofReached_ = endedWithError_ = false;
    seeking_ = true;
    mpv_->command({"seek", engineSeconds(startOffsetMs_), "absolute"});
  }
  mpv_->setProperty("pause", "no");
}

core::Task<void> MediaEnginePlayerPlatform::pause() {
  if (mpv_) mpv_->setProperty("pause", "yes");
  co_return;
}

core::Task<void> MediaEnginePlayerPlatform::seekTo(std::chrono::milliseconds position) {
  if (!mpv_) co_return;
  seeking_ = true;
  // Kept until playback restarts. An eof-reached report that arrives in between is compared with
  // this target, to tell an old end from one the seek itself leads to.
  seekTarget_ = position.count();
  // Back from the end, the media is no longer at it: neither the status nor a play that follows
  // at once may take the old end for the current one.
  if (beforeTheEnd(position.count())) eofReached_ = endedWithError_ = false;
  mpv_->command({"seek", engineSeconds(position.count()), "absolute"});
  refreshStatus();
}

bool MediaEnginePlayerPlatform::beforeTheEnd(std::int64_t ms) const {
  // With a duration of 60000 ms, 58999 is before the end and 59000 is not. While the duration is
  // unknown (0) the answer is false, so a seek then leaves the end flags as they are.
  return durationMs_ > 0 && ms < durationMs_ - kEndTolerance.count();
}

core::Task<void> MediaEnginePlayerPlatform::setPlaybackSpeed(double rate) {
  if (mpv_) mpv_->setProperty("speed", std::to_string(rate));
  co_return;
}

core::Task<void> MediaEnginePlayerPlatform::setVolume(double volume) {
  // The caller's scale is 0 to 1 and mpv's 0 to 100: 0.5 gives 50, and 1.4 is held at 100. The
  // volume report divides by 100 on the way back.
  if (mpv_) mpv_->setProperty("volume", std::to_string(std::clamp(volume * 100.0, 0.0, 100.0)));
  co_return;
}

// No id turns the track type off ("no"). An id that the current file does not have, such as one
// remembered from another film, becomes "auto" and leaves the choice to mpv. An unknown type is
// ignored.
core::Task<void> MediaEnginePlayerPlatform::setTrack(std::string type, std::optional<std::string> id) {
  if (!mpv_) co_return;
  const char* property = type == "audio" ? "aid" : type == "sub" ? "sid" : type == "video" ? "vid" : nullptr;
  if (!property) co_return;
  std::string value = "no";
  if (id) {
    const bool known = std::any_of(tracks_.begin(), tracks_.end(),
                                   [&](const EngineTrack& t) { return t.type == type && t.id == *id; });
    value = known ? *id : "auto";
  }
  mpv_->setProperty(property, value);
  // Must come after the property is set. Turning subtitles off needs no packets, so the film is
  // not opened again for it.
  if (type == "sub" && value != "no") reopenWithSubtitle(value);
}

void MediaEnginePlayerPlatform::reopenWithSubtitle(const std::string& sid) {
  // mpv's read-ahead keeps only the selected tracks' packets, and on a stream it cannot seek it
  // cannot go back for the new track's: the film is opened again where it stands, with the
  // track chosen (mpv reads forward to that point). A live stream's next packets bring it anyway.
  if (!hasSource_ || durationMs_ <= 0 || loadTarget_.empty()) return;
  // Opened again, mpv seeks by reading forward and calls the stream seekable; it is not.
  if (!unseekable_ && mpv_->getString("seekable") != "no") return;
  unseekable_ = true;
  // A missing position reads as 0, so the film then starts from the beginning.
  const double at = std::strtod(mpv_->getString("time-pos").value_or("0").c_str(), nullptr);
  loading_ = true;
  // As in setSource, this holds back the end of the file being replaced; without it that end could
  // be taken for the end of the film.
  awaitingStart_ = true;
  const auto ms = static_cast<std::int64_t>(std::max(0.0, at) * 1000.0);
  // The options go with this one load and do not stay for the next file. At 12.5 s the start is
  // "start=12.500". Pause is not touched, so a paused film opens again paused.
  mpv_->command({"loadfile", loadTarget_, "replace", "start=" + engineSeconds(ms) + ",sid=" + sid + ",force-seekable=yes"});
  refreshStatus();
}

core::Task<void> MediaEnginePlayerPlatform::setAudioDevice(std::optional<std::string> outputId) {
  if (!mpv_) co_return;
  std::string device = "auto";
  // A device that is not in the last reported list, such as one unplugged since, falls back to
  // "auto".
  if (outputId && *outputId != "auto" &&
      std::any_of(audioDevices_.begin(), audioDevices_.end(), [&](const auto& d) { return d.first == *outputId; }))
    device = *outputId;
  mpv_->setProperty("audio-device", device);
}

// The name is not read: whatever is passed is taken as a buffer profile and replaces
// engineOptions_ as a whole. Without a core the options wait for the next create, unless that
// brings its own bufferConfig.
core::Task<void> MediaEnginePlayerPlatform::setPlayerOption(std::string, EncodableValue value) {
  engineOptions_ = bufferConfigToEngineOptions(value);
  if (mpv_) applyEngineProperties();
  co_return;
}

core::Task<std::optional<bool>> MediaEnginePlayerPlatform::canPip() { co_return false; }

core::Task<void> MediaEnginePlayerPlatform::dispose() { co_await releasePlayer(); }

void MediaEnginePlayerPlatform::onEngineEvent(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
      const auto* change = static_cast<const mpv_event_property*>(event.data);
      onPropertyChange(event.reply_userdata, change->data, change->format);
      break;
    }
    case MPV_EVENT_START_FILE:
      // From here on the reports are about the new file, so the handlers may believe them again.
      awaitingStart_ = false;
      loading_ = true;
      refreshStatus();
      break;
    case MPV_EVENT_FILE_LOADED:
      // A file-loaded of the previous file may still be queued behind the new loadfile.
      if (awaitingStart_ || pendingSubtitle_.empty()) break;
      // The exchange empties the pending command, so the subtitle is added once. It is sent
      // asynchronously because mpv has to fetch it first; a failure comes back as a command reply,
      // below.
      mpv_->commandAsync(std::exchange(pendingSubtitle_, {}));
      break;
    case MPV_EVENT_PLAYBACK_RESTART:
      // A restart of the old file would otherwise end the loading state of the new one too early.
      if (awaitingStart_) break;
      loading_ = seeking_ = false;
      seekTarget_.reset();
      refreshStatus();
      break;
    case MPV_EVENT_END_FILE: {
      // loadfile with replace ends the old file, and that end must not be taken for the new
      // source's.
      if (awaitingStart_) break;
      const auto* end = static_cast<const mpv_event_end_file*>(event.data);
      if (end->reason == MPV_END_FILE_REASON_ERROR) {
        loading_ = false;
        onEngineError(mpv_error_string(end->error));
        endedWithError_ = true;
        onCompleted(true);
      } else if (end->reason == MPV_END_FILE_REASON_EOF) {
        loading_ = false;
        // Set for a plain end too, whatever the name says: in both branches the file is no longer
        // open and eof-reached cannot be relied on. Other reasons, such as a stop or a
        // replacement, change nothing here.
        endedWithError_ = true;
        onCompleted(true);
      }
      break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
      const auto* log = static_cast<const mpv_event_log_message*>(event.data);
      // mpv's texts are C strings, and building a std::string from a null pointer is undefined,
      // hence the empty ones.
      onEngineLog(log->prefix ? log->prefix : "", log->level ? log->level : "", log->text ? log->text : "");
      break;
    }
    case MPV_EVENT_COMMAND_REPLY:
      if (event.error < 0) onEngineError(mpv_error_string(event.error));
      break;
    default:
      break;
  }
}

void MediaEnginePlayerPlatform::onPropertyChange(std::uint64_t id, const void* data, int format) {
  // mpv reports a property that is not available with MPV_FORMAT_NONE. Each reader below then
  // gives false or nothing, and it does the same for a format other than its own.
  const bool has = format != MPV_FORMAT_NONE && data;
  auto flag = [&] { return has && format == MPV_FORMAT_FLAG && *static_cast<const int*>(data) != 0; };
  auto number = [&]() -> std::optional<double> {
    if (!has || format != MPV_FORMAT_DOUBLE) return std::nullopt;
    return *static_cast<const double*>(data);
  };
  auto integer = [&]() -> std::optional<std::int64_t> {
    if (!has || format != MPV_FORMAT_INT64) return std::nullopt;
    return *static_cast<const std::int64_t*>(data);
  };
  auto text = [&]() -> std::optional<std::string> {
    if (!has || format != MPV_FORMAT_STRING) return std::nullopt;
    // For a string the data points to a pointer, not to the characters. The text belongs to mpv
    // and is copied.
    const char* s = *static_cast<char* const*>(data);
    return s ? std::optional<std::string>(s) : std::nullopt;
  };
  auto node = [&]() -> const mpv_node* { return has && format == MPV_FORMAT_NODE ? static_cast<const mpv_node*>(data) : nullptr; };

  switch (static_cast<Observed>(id)) {
    case kPause: paused_ = flag(); refreshStatus(); break;
    case kPausedForCache: pausedForCache_ = flag(); refreshStatus(); break;
    case kEofReached: {
      if (awaitingStart_) break;
      // Reported before a seek back was carried out: the end of where playback was, not of the media.
      if (flag() && seekTarget_ && beforeTheEnd(*seekTarget_)) break;
      // Only a change is passed on, so the first report after observing, usually false, has no
      // effect.
      const bool was = eofReached_;
      eofReached_ = flag();
      if (eofReached_ != was) onCompleted(eofReached_);
      break;
    }
    case kTimePos:
      if (auto s = number(); s && !awaitingStart_) onPosition(*s);
      break;
    case kDuration:
      if (auto s = number()) {
        // An unavailable duration does not reach this point: the last value stays until
        // resetSourceState sets it back to 0.
        durationMs_ = static_cast<std::int64_t>(*s * 1000.0);
        emitEvent(player_events::kDuration, durationMs_);
      }
      break;
    case kCacheTime:
      if (auto s = number()) {
        const core::TimePoint now = clock_.now();
        // Reports that come too soon are dropped, not delayed: of those at 0, 100 and 260 ms, the
        // first and the last are sent.
        if (lastBufferReport_ && now - *lastBufferReport_ < kEngineReportInterval) break;
        lastBufferReport_ = now;
        emitEvent(player_events::kBufferingUpdate, static_cast<std::int64_t>(*s * 1000.0));
      }
      break;
    case kTrackList:
      tracks_ = node() ? readEngineTracks(*node()) : std::vector<EngineTrack>{};
      emitTracks();
      break;
    // List and selection arrive as separate reports in no fixed order. Each one sends the whole
    // list again, so the last to arrive leaves the listener with the right mark.
    case kAid: aid_ = text().value_or("auto"); emitTracks(); break;
    case kVid: vid_ = text().value_or("auto"); emitTracks(); break;
    case kSid: sid_ = text().value_or("auto"); emitTracks(); break;
    case kAudioDeviceList:
      audioDevices_.clear();
      if (const mpv_node* list = node(); list && list->format == MPV_FORMAT_NODE_ARRAY)
        for (int i = 0; i < list->u.list->num; ++i) {
          const mpv_node& d = list->u.list->values[i];
          audioDevices_.emplace_back(nodeText(nodeMember(d, "name")).value_or(""), nodeText(nodeMember(d, "description")).value_or(""));
        }
      emitAudioOutputs();
      break;
    case kAudioDevice: audioDevice_ = text().value_or("auto"); emitAudioOutputs(); break;
    case kWidth: videoWidth_ = integer(); refreshMediaInfo(); break;
    case kHeight: videoHeight_ = integer(); refreshMediaInfo(); break;
    case kVolume:
      if (auto v = number()) emitEvent(player_events::kVolumeChanged, *v / 100.0);
      break;
    case kSubText: {
      std::vector<std::string> lines;
      const std::string all = text().value_or("");
      std::size_t start = 0;
      // "a\n\nb" gives three lines, the middle one empty, and "a\n" gives "a" and an empty line.
      // An empty text gives no lines at all, which clears the subtitle.
      while (start <= all.size() && !all.empty()) {
        const std::size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
      subtitleLines.setValue(std::move(lines));
      break;
    }
    // Only kept. It changes all the time while playing, so it goes out with the next media info
    // that another report sets off.
    case kAudioBitrate: audioBitrate_ = number(); break;
    default: break;
  }
}

// Works the status out anew from the flags and emits it only when it differs from the last one, so
// handlers can call it after any change. A failed source stays at "error".
void MediaEnginePlayerPlatform::refreshStatus() {
  if (!mpv_ || sourceFailed_) return;
  const bool playing = !paused_;
  // Remembers that the source really ran. Errors and ends before this point mean that opening
  // failed; later ones do not.
  if (playing && !buffering() && hasSource_) playbackStarted_ = true;
  // The order decides: an ended source is "ended" even if it is also paused or buffering, and a
  // paused one that is buffering is "buffering".
  std::string status = !hasSource_ ? "idle" : completed() ? "ended" : buffering() ? "buffering" : playing ? "playing" : "paused";
  if (status == lastStatus_) return;
  lastStatus_ = status;
  emitEvent(player_events::kUpdateStatus, status);
}

void MediaEnginePlayerPlatform::onCompleted(bool value) {
  if (value && !hasSource_) return;
  // A source that ends before it ever played could not be opened, for example when the server
  // closes the connection at once.
  if (value && !playbackStarted_ && !endSent_) {
    failFatal(kOpenFailedMessage);
    // An item that never played failed: later reports of the engine (its pause and track
    // changes) must not turn that into the item's end.
    sourceFailed_ = true;
    return;
  }
  refreshStatus();
}

// Takes every position mpv reports, but passes on at most one per interval. The end offset is
// checked on each of them, including those not passed on.
void MediaEnginePlayerPlatform::onPosition(double secondsPos) {
  const auto p = static_cast<std::int64_t>(secondsPos * 1000.0);
  // A position above 0 proves that playback began, even if no status report has shown it.
  if (p > 0 && hasSource_) playbackStarted_ = true;
  const core::TimePoint now = clock_.now();
  if (!lastPositionReport_ || now - *lastPositionReport_ >= kEngineReportInterval) {
    lastPositionReport_ = now;
    emitEvent(player_events::kPosition, p);
  }
  if (endOffsetMs_ <= 0 || durationMs_ <= 0) return;
  // With a duration of 3600000 ms and an end offset of 60000, the end is sent at 3540000 and the
  // warning from 3525000 on. An offset as long as the film or longer leaves no positive limit and
  // is ignored.
  const std::int64_t limit = durationMs_ - endOffsetMs_;
  if (limit <= 0) return;
  if (p >= limit) {
    if (endSent_) return;
    endSent_ = true;
    lastStatus_ = "ended";
    emitEvent(player_events::kUpdateStatus, "ended");
  } else if (!skipWarned_ && p >= limit - 15000) {
    skipWarned_ = true;
    emitEvent(player_events::kWillSkip);
  }
}

void MediaEnginePlayerPlatform::failFatal(const std::string& text) {
  // The text goes out on each call, so a second cause is still reported, while the status changes
  // to "error" once.
  emitEvent(player_events::kFatalError, text);
  if (lastStatus_ == "error") return;
  lastStatus_ = "error";
  emitEvent(player_events::kUpdateStatus, "error");
}

void MediaEnginePlayerPlatform::onEngineError(const std::string& text) {
  // Before playback has begun an error means the source cannot be opened. Afterwards mpv may carry
  // on, so it is only logged; if the file does end, the end-file event deals with that.
  if (!playbackStarted_) {
    emitEvent(player_events::kError, text);
    failFatal(text);
  } else {
    emitEvent(player_events::kLog, EncodableMap{{"level", 6}, {"message", "[mpv] " + text}});
  }
}

void MediaEnginePlayerPlatform::onEngineLog(const std::string& prefix, const std::string& level, std::string text) {
  if (level != "error" && level != "warn" && level != "fatal") return;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  emitEvent(player_events::kLog,
            EncodableMap{{"level", level == "warn" ? 5 : 6}, {"message", "[" + prefix + "] " + text}});
}

const std::string& MediaEnginePlayerPlatform::selectedId(const std::string& type) const {
  // Any type other than "video" and "audio" is answered with the subtitle selection.
  return type == "video" ? vid_ : type == "audio" ? aid_ : sid_;
}

const MediaEnginePlayerPlatform::EngineTrack* MediaEnginePlayerPlatform::resolveSelectedTrack(const std::string& type) const {
  const std::string& id = selectedId(type);
  if (id == "no") return nullptr;
  for (const EngineTrack& t : tracks_)
    if (t.type == type && (id == "auto" || t.id == id)) return &t;
  return nullptr;
}

EncodableList MediaEnginePlayerPlatform::buildTrackList() const {
  EncodableList out;
  for (const char* type : {"video", "audio", "sub"}) {
    const std::string kind = type;
    // Subtitles are not resolved: under "auto" mpv may show none, so marking the first would be a
    // guess. A subtitle counts as selected only when sid_ names its id.
    const EngineTrack* resolved = kind == "sub" ? nullptr : resolveSelectedTrack(kind);
    for (const EngineTrack& t : tracks_) {
      if (t.type != kind) continue;
      // The label is the title, else the language, else a numbered name. A blank title with the
      // language "por" gives the label "por" and the same text under "language".
      std::string label = engineTrimmed(t.title.value_or(""));
      // A label that is only the language code also says so: the menus name the language.
      const bool byLanguage = label.empty() && !engineTrimmed(t.language.value_or("")).empty();
      if (label.empty()) label = engineTrimmed(t.language.value_or(""));
      if (label.empty()) label = "Faixa " + t.id;
      const bool selected = kind == "sub" ? t.id == sid_ : (resolved && resolved->id == t.id);
      EncodableMap track{{"type", kind == "sub" ? "sub" : kind}, {"id", t.id}, {"label", label}, {"selected", selected}};
      if (byLanguage) track["language"] = label;
      out.push_back(std::move(track));
    }
  }
  return out;
}

void MediaEnginePlayerPlatform::emitTracks() {
  if (!mpv_) return;
  emitEvent(player_events::kTracksChanged, buildTrackList());
  refreshMediaInfo();
}

void MediaEnginePlayerPlatform::emitAudioOutputs() {
  if (!mpv_) return;
  EncodableList list;
  for (const auto& [deviceName, description] : audioDevices_) list.push_back(EncodableMap{{"id", deviceName}, {"name", description}});
  emitEvent(player_events::kAudioOutputsChanged, EncodableMap{{"list", std::move(list)}, {"selected", audioDevice_}});
}

void MediaEnginePlayerPlatform::refreshMediaInfo() {
  // Reports still coming from the previous file describe nothing of this source.
  if (!mpv_ || awaitingStart_ || mediaInfoDue_) return;
  // Set while a job is waiting, so several reports in one turn lead to a single reading.
  mediaInfoDue_ = true;
  // A width comes before its height, a track list before its selection: the value is read once
  // the reports of this turn are all in, so a half-updated one is never sent.
  core::postToMainLoop([this, vivo = vida_.token(), generation = generation_] {
    if (!vivo) return;
    // Lowered before the generation is compared: if the player changed meanwhile and this stayed
    // set, no media info would be sent again.
    mediaInfoDue_ = false;
    if (generation == generation_) emitMediaInfoIfChanged();
  });
}

void MediaEnginePlayerPlatform::emitMediaInfoIfChanged() {
  if (!mpv_ || awaitingStart_) return;
  const EngineTrack* video = resolveSelectedTrack("video");
  const EngineTrack* audio = resolveSelectedTrack("audio");
  const std::optional<std::int64_t> w = videoWidth_, h = videoHeight_;
  EncodableValue size;
  // The size needs both sides, each at least 1, and reads "1920 * 1080"; otherwise it stays null.
  if (w && h && *w >= 1 && *h > 0) size = std::to_string(*w) + " * " + std::to_string(*h);
  EncodableValue audioBitrate;
  // The rate measured while playing goes before the one the container states, which stands in
  // until a measurement arrives.
  if (audioBitrate_) audioBitrate = static_cast<std::int64_t>(std::llround(*audioBitrate_));
  else if (audio && audio->bitrate) audioBitrate = *audio->bitrate;
  EncodableMap info{
      {"videoCodecs", engineText(video ? video->codec : std::nullopt)},
      {"videoMime", engineText(video ? video->decoder : std::nullopt)},
      {"videoFPS", video && video->fps ? EncodableValue(*video->fps) : EncodableValue()},
      {"videoBitrate", video && video->bitrate ? EncodableValue(*video->bitrate) : EncodableValue()},
      {"videoSize", size},
      {"audioCodecs", engineText(audio ? audio->codec : std::nullopt)},
      {"audioMime", engineText(audio ? audio->decoder : std::nullopt)},
      {"audioBitrate", audioBitrate},
  };
  // Unchanged info is not sent twice. resetSourceState clears the copy, so a new source with the
  // same values is still reported.
  if (lastMediaInfo_ && *lastMediaInfo_ == info) return;
  lastMediaInfo_ = info;
  emitEvent(player_events::kMediaInfo, std::move(info));
}

}  // namespace narvo::playback
