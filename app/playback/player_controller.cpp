/*
 * Keeps the player's observable state in step with the platform backend. Commands such as open,
 * seekTo and setVolume go out through platform_, and what the backend reports comes back through
 * handlePlatformEvent and dispatch into the notifiers the views listen to. Changes of index also
 * refresh the title and the first and last flags through a listener set up in create. The backend
 * is shared between controllers, so create claims it and dispose ends it only while that claim
 * holds. The end of the file reads and writes the map values exchanged with the backend.
 */
#include "app/playback/player_controller.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <iterator>
#include <stdexcept>

#include "app/core/async/yield_to_loop.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/channels/platform_exception.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/playback/player_value_reading.hpp"
#include "app/playback/player_values.hpp"

namespace narvo::playback {

namespace {

using engine::EncodableValue;
namespace ev = player_events;

constexpr const char* kContext = "PlayerController";

// A whole number, or a real truncated towards zero.
std::int64_t wholeNumber(const EncodableValue& value) {
  // Integers pass unchanged and -1.9 becomes -1. NaN, infinities and reals of 2^63 or beyond are
  // refused, since casting them to an integer is undefined.
  if (value.is<std::int64_t>()) return value.asInt();
  if (value.is<double>()) {
    const double d = value.asDouble();
    // 2^63: the first real past the integer range.
    if (std::isfinite(d) && std::fabs(d) < 9223372036854775808.0) return static_cast<std::int64_t>(d);
  }
  throw InvalidPlayerValue("not a finite number");
}

core::Duration milliseconds(const EncodableValue& value) { return std::chrono::milliseconds(wholeNumber(value)); }

// Stricter than wholeNumber: a real such as 3.0 is refused too.
std::int64_t integer(const EncodableValue& value) {
  if (!value.is<std::int64_t>()) throw InvalidPlayerValue("not an integer");
  return value.asInt();
}

std::optional<std::int64_t> integerOrNone(const EncodableValue& value) {
  if (value.isNull()) return std::nullopt;
  return integer(value);
}

std::optional<std::string> textOrNone(const EncodableValue& value) {
  if (value.isNull()) return std::nullopt;
  if (!value.is<std::string>()) throw InvalidPlayerValue("not a text");
  return value.asString();
}

double number(const EncodableValue& value) {
  if (!value.is<double>() && !value.is<std::int64_t>()) throw InvalidPlayerValue("not a number");
  return value.asDouble();
}

// Holds the controller weakly, so a slow answer does not keep a closed player alive. A failed call
// or a missing answer counts as no picture-in-picture.
core::Task<void> askCanPip(std::weak_ptr<PlayerController> weak, std::shared_ptr<PlayerPlatform> platform) {
  std::optional<bool> answer;
  try {
    answer = co_await platform->canPip();
  } catch (const std::exception& e) {
    core::Logger::warning("canPip falhou", kContext, core::LoggedError(e));
  }
  if (auto self = weak.lock()) self->canPip.setValue(answer.value_or(false));
}

}  // namespace

// A factory is needed because the callbacks hold a weak pointer to the controller, which exists
// only once a shared_ptr owns it. A strong pointer in the event handler would form a cycle, as the
// controller itself holds the platform.
std::shared_ptr<PlayerController> PlayerController::create(core::Clock* clock) {
  std::shared_ptr<PlayerPlatform> platform = PlayerPlatform::instance();
  if (!platform) throw std::logic_error("PlayerController: no player backend is installed");
  std::shared_ptr<PlayerController> controller(
      new PlayerController(platform, clock ? *clock : core::defaultClock()));
  std::weak_ptr<PlayerController> weak = controller;
  controller->indexListener_ = controller->index.addListener([weak] {
    if (auto self = weak.lock()) self->updateEntryInfo();
  });
  core::detach(askCanPip(weak, platform), "PlayerController.canPip");
  // The claim is made before the handler is installed, so an older controller that is still
  // closing finds it no longer holds the backend and leaves this handler alone.
  controller->claim_ = platform->claim();
  platform->eventHandler = [weak](const PlayerEvent& event) {
    if (auto self = weak.lock()) self->handlePlatformEvent(event.method, event.arguments);
  };
  return controller;
}

PlayerController::PlayerController(std::shared_ptr<PlayerPlatform> platform, core::Clock& clock)
    : platform_(std::move(platform)), clock_(clock) {}

PlayerController::~PlayerController() = default;

void PlayerController::setPlaylist(std::vector<PlaylistEntry> entries) {
  // An equal list changes nothing, so the current entry plays on.
  if (entries == playlist.value()) return;
  // The index is cleared first, so the index listener does not pair the old index with the new
  // list. It also lets open accept the same number again, which it otherwise ignores as already
  // current.
  index.setValue(std::nullopt);
  playlist.setValue(std::move(entries));
}

// Switches to an entry of the playlist; an index out of range or already current is ignored.
// Failures do not reach the caller: they end up in status and fatalError.
core::Task<void> PlayerController::open(std::int64_t entryIndex) {
  // Keeps the controller alive across the awaits below, even if its owner lets go meanwhile.
  auto self = shared_from_this();
  const auto count = static_cast<std::int64_t>(playlist.value().size());
  if (entryIndex < 0 || entryIndex >= count || index.value() == entryIndex) co_return;
  // A copy: the listeners of the notifiers below may replace the playlist.
  const PlaylistEntry entry = playlist.value()[static_cast<std::size_t>(entryIndex)];
  openedAt = clock_.now();
  position.setValue(core::Duration::zero());
  duration.setValue(core::Duration::zero());
  buffered.setValue(core::Duration::zero());
  index.setValue(entryIndex);
  error.setValue(std::nullopt);
  fatalError.setValue(std::nullopt);
  // Only an error is cleared here; any other status stays until the backend reports a new one.
  if (status.value() == PlayerStatus::error) status.setValue(PlayerStatus::idle);
  // Not awaited: the new source follows at once.
  core::detach(platform_->setSource(std::nullopt), "PlayerController.open");
  try {
    PlayerMediaItem item;
    item.url = entry.url;
    item.title = entry.title;
    item.description = entry.description;
    item.poster = entry.poster;
    item.start = entry.start;
    currentItem.setValue(item);
    std::optional<engine::EncodableMap> source = item.toMap();
    co_await platform_->setSource(std::move(source));
    co_await play();
  } catch (const core::PlatformException& e) {
    // This handler stands before the std::exception one because it can add the platform's error
    // code to the message.
    status.setValue(PlayerStatus::error);
    fatalError.setValue("Code: " + e.code() + ", Message: " + e.message());
  } catch (const std::exception& e) {
    status.setValue(PlayerStatus::error);
    fatalError.setValue(std::string(e.what()));
  }
}

core::Task<void> PlayerController::play() { return platform_->play(); }

core::Task<void> PlayerController::pause() { return platform_->pause(); }

// Limits the target to the media and sends it without waiting. A duration of zero means the length
// is not known yet, so there is no upper limit then; with 60 s known, a target of 90 s becomes 60
// s. The position notifier is not touched here and follows with the backend's events.
void PlayerController::seekTo(core::Duration target) {
  // Restarts the settle window even when the target turns out to equal the position and no seek is
  // sent.
  openedAt = clock_.now();
  if (target < core::Duration::zero()) target = core::Duration::zero();
  const core::Duration known = duration.value();
  if (known > core::Duration::zero() && known < target) target = known;
  if (target == position.value()) return;
  core::detach(platform_->seekTo(std::chrono::duration_cast<std::chrono::milliseconds>(target)),
               "PlayerController.seekTo");
}

core::Task<void> PlayerController::setTrack(std::string type, std::optional<std::string> id) {
  // The text "null" is treated as no id at all.
  if (id == "null") id.reset();
  return platform_->setTrack(std::move(type), std::move(id));
}

core::Task<void> PlayerController::setPlaybackSpeed(double value) {
  // The notifier changes before the backend is asked, so views show the new speed at once.
  rate.setValue(value);
  return platform_->setPlaybackSpeed(value);
}

core::Task<void> PlayerController::setVolume(double value) {
  const double clamped = std::clamp(value, 0.0, 1.0);
  volume.setValue(clamped);
  return platform_->setVolume(clamped);
}

// True for kSettleWindow after the latest open or seekTo, and false before the first of them.
bool PlayerController::isSettling() const { return openedAt && clock_.now() - *openedAt < kSettleWindow; }

// Without a valid index the title and subtitle keep their last values, while both flags become
// false. In a list of one entry, index 0 is both first and last.
void PlayerController::updateEntryInfo() {
  const std::optional<std::int64_t> current = index.value();
  const auto count = static_cast<std::int64_t>(playlist.value().size());
  if (current && *current >= 0 && *current < count) {
    const PlaylistEntry& entry = playlist.value()[static_cast<std::size_t>(*current)];
    title.setValue(entry.title);
    subtitle.setValue(entry.description.value_or(""));
  }
  isFirst.setValue(current && *current == 0);
  isLast.setValue(current && *current == count - 1);
}

// The function is noexcept, so an exception leaving it would end the process. A bad event is
// logged and dropped instead, and later events are still handled.
void PlayerController::handlePlatformEvent(std::string_view method, const EncodableValue& argument) noexcept {
  try {
    dispatch(method, argument);
  } catch (const std::exception& e) {
    core::Logger::warning("Evento do player descartado: " + std::string(method), kContext, core::LoggedError(e));
  } catch (...) {
    core::Logger::warning("Evento do player descartado: " + std::string(method), kContext);
  }
}

void PlayerController::applyStatus(PlayerStatus next) {
  status.setValue(next);
  // Error and idle leave the messages standing, so the reason for a failure stays visible; other
  // statuses mean playback has moved on.
  if (next != PlayerStatus::error && next != PlayerStatus::idle) {
    fatalError.setValue(std::nullopt);
    error.setValue(std::nullopt);
  }
  // Moves on to the next entry by itself. After the last one, say index 2 of 3, open(3) is out of
  // range and returns at once, which ends the playlist.
  if (next == PlayerStatus::ended && index.value()) core::detach(open(*index.value() + 1), kContext);
}

// Every argument is read completely before the first notifier changes, so a malformed event
// changes nothing.
void PlayerController::dispatch(std::string_view method, const EncodableValue& argument) {
  if (method == ev::kPosition) {
    position.setValue(milliseconds(argument));
  } else if (method == ev::kDuration) {
    duration.setValue(milliseconds(argument));
  } else if (method == ev::kBufferingUpdate) {
    buffered.setValue(milliseconds(argument));
  } else if (method == ev::kNetworkSpeed) {
    networkSpeed.setValue(integer(argument));
  } else if (method == ev::kRenderedFrames) {
    renderedFrames.setValue(wholeNumber(argument));
  } else if (method == ev::kUpdateStatus) {
    if (!argument.is<std::string>()) throw InvalidPlayerValue("status: not a text");
    applyStatus(playerStatusFromName(argument.asString()));
  } else if (method == ev::kTracksChanged) {
    tracks.setValue(PlayerTracks::fromList(argument));
  } else if (method == ev::kAudioOutputsChanged) {
    audioOutputs.setValue(AudioOutputList::fromValue(argument));
  } else if (method == ev::kError) {
    error.setValue(textOrNone(argument));
  } else if (method == ev::kFatalError) {
    fatalError.setValue(textOrNone(argument));
  } else if (method == ev::kBeforeMediaChange) {
    // Without a known length for the media being left there is nothing to pair the change with, so
    // the event is ignored.
    if (duration.value() == core::Duration::zero()) return;
    // Pairs the announced change with the duration still held from the outgoing media.
    pendingMediaChange.setValue(std::make_pair(MediaChange::fromMap(argument), duration.value()));
  } else if (method == ev::kMediaChanged) {
    const MediaChange change = MediaChange::fromMap(argument);
    position.setValue(change.position);
    error.setValue(std::nullopt);
  } else if (method == ev::kMediaIndexChanged) {
    // The backend has already moved by itself, so only the index follows; going through open would
    // set the source again.
    index.setValue(integerOrNone(argument));
  } else if (method == ev::kVolumeChanged) {
    volume.setValue(number(argument));
  } else if (method == ev::kMediaInfo) {
    mediaInfo.setValue(PlayerMediaInfo::fromMap(argument));
  } else if (method == ev::kWillSkip) {
    // The growing token makes each warning a new value, so two in a row can be told apart.
    skipWarning.setValue(++nextSkipToken_);
  } else if (method != ev::kLog) {
    core::Logger::info("Evento do player desconhecido: " + std::string(method), kContext);
  }
}

// Ends the controller, and the backend too if it is still this one's. The shared pointer keeps the
// object alive over both awaits.
core::Task<void> PlayerController::dispose() {
  auto self = shared_from_this();
  co_await core::yieldToLoop();
  index.removeListener(indexListener_);
  indexListener_ = 0;
  textureId.setValue(std::nullopt);
  // A player opened since (a page closing fades out while the next one opens) has claimed the
  // backend: its handler and its player are not this one's to end, and its own create releases
  // whatever this one left there.
  if (holdsBackend()) {
    // The handler goes first, so events sent while the backend is shutting down no longer arrive
    // here.
    platform_->eventHandler = nullptr;
    co_await platform_->dispose();
  }
  for (core::ChangeNotifier* notifier : std::initializer_list<core::ChangeNotifier*>{
           &playlist, &index, &isFirst, &isLast, &title, &subtitle, &error, &fatalError, &rate, &fit, &volume,
           &position, &duration, &buffered, &networkSpeed, &renderedFrames, &status, &tracks, &audioOutputs,
           &mediaInfo, &skipWarning, &pendingMediaChange, &canPip, &currentItem})
    notifier->dispose();
}

namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using detail::requireMap;

// Returns a pointer into the map, valid only as long as the map is; null stands for a missing,
// non-text or empty value.
const std::string* nonEmptyText(const EncodableValue& map, const char* key) {
  const EncodableValue* v = map.find(key);
  if (!v || !v->is<std::string>() || v->asString().empty()) return nullptr;
  return &v->asString();
}

}  // namespace

// Lenient where MediaChange::fromMap throws: a value that is not a map gives an empty list, and
// entries without an id are skipped. An entry without a name shows its id.
AudioOutputList AudioOutputList::fromValue(const EncodableValue& value) {
  AudioOutputList out;
  if (!value.is<EncodableMap>()) return out;
  if (const EncodableValue* list = value.find("list"); list && list->is<engine::EncodableList>()) {
    for (const EncodableValue& element : list->asList()) {
      if (!element.is<EncodableMap>()) continue;
      const std::string* id = nonEmptyText(element, "id");
      if (!id) continue;
      const std::string* shown = nonEmptyText(element, "name");
      out.outputs.push_back({*id, shown ? *shown : *id});
    }
  }
  if (const EncodableValue* selected = value.find("selected"); selected && selected->is<std::string>())
    out.selected = selected->asString();
  return out;
}

std::vector<AudioOutput> AudioOutputList::realOutputs() const {
  std::vector<AudioOutput> real;
  for (const auto& output : outputs)
    if (output.id != "auto") real.push_back(output);
  return real;
}

// The "auto" entry does not count, so "auto" plus one device is no choice, while "auto" plus two
// is.
bool AudioOutputList::hasChoice() const { return realOutputs().size() >= 2; }

// The index must be present and an integer for the event to be accepted, although only the
// position is kept.
MediaChange MediaChange::fromMap(const EncodableValue& value) {
  requireMap(value, "media change");
  const EncodableValue* index = value.find("index");
  const EncodableValue* position = value.find("position");
  if (!index || !index->is<std::int64_t>()) throw InvalidPlayerValue("media change index: not an integer");
  if (!position || !position->is<std::int64_t>()) throw InvalidPlayerValue("media change position: not an integer");
  return MediaChange{std::chrono::milliseconds(position->asInt())};
}

// Absent texts are sent as null under their keys rather than left out. The start goes out in whole
// milliseconds, so 1.5 s becomes 1500.
MapEntries PlayerMediaItem::toEntries() const {
  auto orNull = [](const std::optional<std::string>& text) { return text ? EncodableValue(*text) : EncodableValue(); };
  const auto mime = guessMimeType(url);
  engine::EncodableList subtitleList(subtitles.begin(), subtitles.end());
  return {
      {"url", url},
      {"mimeType", orNull(mime)},
      {"title", orNull(title)},
      {"description", orNull(description)},
      {"poster", orNull(poster)},
      {"start", static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(start).count())},
      {"end", 0},
      {"subtitle", std::move(subtitleList)},
  };
}

EncodableMap PlayerMediaItem::toMap() const {
  MapEntries entries = toEntries();
  // Move iterators hand the entries' values over to the map instead of copying them; the local
  // list is not used afterwards.
  return EncodableMap(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

}  // namespace narvo::playback
