// PlayerController over a scripted backend: the open guard and its reset order, the playlist
// rule, the event table, auto-advance, the command rules, settling on a fake clock, disposal.
#include "app/playback/player_controller.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "app/core/channels/platform_exception.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/playback/scripted_player_platform.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using test::ScriptedPlayerPlatform;

PlaylistEntry entry(std::string title, std::string url, std::optional<std::string> description = std::nullopt,
                    core::Duration start = {}) {
  PlaylistEntry e;
  e.title = std::move(title);
  e.description = std::move(description);
  // Reads the title back from the entry, because the parameter was moved from two lines above.
  e.poster = "http://img/" + *e.title + ".jpg";
  e.url = std::move(url);
  e.start = start;
  return e;
}

// The first entry has a description and a start of 90.5 s and the second has neither, so a move
// between them shows in the subtitle ("S01E01" against "") and in the start sent to the backend
// (90500 against 0).
std::vector<PlaylistEntry> twoEpisodes() {
  return {entry("Ep 1", "http://h/series/u/p/1.mkv", "S01E01", 90500ms), entry("Ep 2", "http://h/series/u/p/2.mkv")};
}

// Each test gets a fresh backend, clock and controller. The controller works with the address of
// the clock, so it is declared after the clock and goes first when the fixture is destroyed.
class PlayerControllerTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    // The backend must be installed before the controller exists, since creating a controller
    // already puts the canPip question to it.
    PlayerPlatform::setInstance(backend);
    controller = PlayerController::create(&clock);
  }
  void TearDown() override {
    // The controller is dropped while its backend is still installed and the loop still stands;
    // after that the global instance is cleared, so no later test finds this backend.
    controller.reset();
    PlayerPlatform::setInstance(nullptr);
    AsyncTest::TearDown();
  }

  // A playlist with entry i open and played, and the backend's record emptied.
  void openAt(std::int64_t i, std::vector<PlaylistEntry> entries = twoEpisodes()) {
    // The order matters: open ignores an index outside the playlist, so the list goes in first.
    // The record is emptied after the open has run to its end, which lets a test compare all the
    // recorded calls with just the ones it caused.
    controller->setPlaylist(std::move(entries));
    wait(controller->open(i));
    backend->calls.clear();
  }

  // Leaving out the argument sends a default-constructed value, enough for an event such as
  // willSkip that carries no data.
  void emit(const char* method, EncodableValue argument = {}) { backend->emitEvent(method, std::move(argument)); }

  core::FakeClock clock;
  std::shared_ptr<ScriptedPlayerPlatform> backend = std::make_shared<ScriptedPlayerPlatform>();
  std::shared_ptr<PlayerController> controller;
};

// Every notifier the controller owns, to see that an event changed none of them.
std::vector<core::ChangeNotifier*> allNotifiers(PlayerController& c) {
  // The list is kept by hand. A notifier added to the controller has to be added here too, or the
  // tests that expect silence, and the one that checks disposal, will pass without looking at it.
  return {&c.playlist, &c.index,        &c.isFirst,     &c.isLast,         &c.title,
          &c.subtitle, &c.error,        &c.fatalError,  &c.rate,           &c.fit,
          &c.volume,   &c.position,     &c.duration,    &c.buffered,       &c.networkSpeed,
          &c.renderedFrames, &c.status, &c.tracks,      &c.audioOutputs,   &c.mediaInfo,
          &c.skipWarning, &c.pendingMediaChange, &c.textureId, &c.canPip, &c.currentItem};
}

// Title, description and poster decide equality; url, start and end play no part. setPlaylist
// relies on this rule to tell a new playlist from the one it already has.
TEST(PlaylistEntryTest, EqualByTitleDescriptionAndPoster) {
  // All three compared fields are filled, so the cases that reset a title or description really
  // take something away.
  const PlaylistEntry base = entry("A", "http://h/1.mp4", "d", 5s);
  struct Case {
    const char* what;
    std::function<void(PlaylistEntry&)> change;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"another url", [](PlaylistEntry& e) { e.url = "http://other/2.mp4"; }, true},
      {"another start", [](PlaylistEntry& e) { e.start = 99s; }, true},
      {"another end", [](PlaylistEntry& e) { e.end = 1s; }, true},
      {"another title", [](PlaylistEntry& e) { e.title = "B"; }, false},
      {"no title", [](PlaylistEntry& e) { e.title.reset(); }, false},
      {"another description", [](PlaylistEntry& e) { e.description = "e"; }, false},
      {"no description", [](PlaylistEntry& e) { e.description.reset(); }, false},
      {"another poster", [](PlaylistEntry& e) { e.poster = "http://img/x.jpg"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new copy of the base, so exactly one field differs when the two are
    // compared.
    PlaylistEntry other = base;
    c.change(other);
    EXPECT_EQ(other == base, c.equal);
  }
}

// setPlaylist compares the new list with the old by entry equality. An equal list is dropped whole
// and the open entry stays current; a different one clears the index and then replaces the list.
TEST_F(PlayerControllerTest, AnEqualPlaylistKeepsTheIndexAndAnotherClearsItFirst) {
  openAt(0);
  auto sameTitles = twoEpisodes();
  sameTitles[0].url = "http://elsewhere/1.ts";
  sameTitles[1].start = 30s;
  controller->setPlaylist(sameTitles);
  EXPECT_EQ(controller->index.value(), 0);
  // The equal list carried another url for this entry, yet the old one is still there: the stored
  // entries are not refreshed.
  EXPECT_EQ(controller->playlist.value()[0].url, "http://h/series/u/p/1.mkv");

  std::vector<std::optional<std::int64_t>> indexWhenPlaylistChanged;
  // The listener reads the index at the very moment the playlist notifies. The single empty value
  // expected below shows one notification, with the index already cleared; in the other order a
  // listener would briefly pair index 0 with the new list.
  controller->playlist.addListener([&] { indexWhenPlaylistChanged.push_back(controller->index.value()); });
  controller->setPlaylist({entry("Movie", "http://h/movie/u/p/9.mp4")});
  EXPECT_EQ(indexWhenPlaylistChanged, (std::vector<std::optional<std::int64_t>>{std::nullopt}));
  EXPECT_EQ(controller->index.value(), std::nullopt);
  // With no index both flags are false, although the new list has one entry, which would be first
  // and last at once if it were open.
  EXPECT_FALSE(controller->isFirst.value());
  EXPECT_FALSE(controller->isLast.value());
  EXPECT_TRUE(backend->calls.empty()) << "setting a playlist opens nothing";
}

// With two entries and entry 1 open, -1 lies below the range, 2 is just past its end, 7 far past
// it, and 1 is already current. Each must leave the backend and the index alone.
TEST_F(PlayerControllerTest, OpenIgnoresIndicesOutsideThePlaylistAndTheCurrentOne) {
  openAt(1);
  for (std::int64_t i : {std::int64_t{-1}, std::int64_t{2}, std::int64_t{7}, std::int64_t{1}}) {
    SCOPED_TRACE(i);
    const auto task = controller->open(i);
    // Checked before the loop runs, so the refusal has to come without suspending. The run that
    // follows gives any postponed work a chance to show itself in the record.
    EXPECT_TRUE(task.isReady()) << "returns at once";
    runPosted();
  }
  EXPECT_TRUE(backend->calls.empty());
  EXPECT_EQ(controller->index.value(), 1);
}

// The events first put a value in everything the open should reset. The status comes last and is
// "error", because a status such as "playing" would clear the two errors and leave nothing to see.
TEST_F(PlayerControllerTest, OpenResetsAtOnceThenSetsTheSourceAndPlays) {
  openAt(1);
  emit("duration", 60000);
  emit("position", 12000);
  emit("bufferingUpdate", 20000);
  emit("error", "falha leve");
  emit("fatalError", "falha grave");
  emit("updateStatus", "error");
  // With the answer to setSource held back, the open stops halfway and the state between request
  // and answer can be examined.
  backend->hold("setSource");
  // What the index listeners see: times already reset, errors not yet cleared, no call yet.
  struct AtIndex {
    core::Duration position;
    std::optional<std::string> error;
    std::size_t calls;
  };
  std::vector<AtIndex> atIndex;
  controller->index.addListener(
      [&] { atIndex.push_back({controller->position.value(), controller->error.value(), backend->calls.size()}); });

  const auto opening = controller->open(0);
  // One notification: the index goes straight from 1 to 0, with no empty value in between.
  ASSERT_EQ(atIndex.size(), 1u);
  EXPECT_EQ(atIndex[0].position, 0ms);
  EXPECT_EQ(atIndex[0].error, "falha leve");
  EXPECT_EQ(atIndex[0].calls, 0u);
  // Steps before the backend answers are visible at once.
  EXPECT_EQ(controller->index.value(), 0);
  // Title, subtitle and the first and last flags follow from the new index, so they are right
  // before the backend has answered.
  EXPECT_EQ(controller->title.value(), "Ep 1");
  EXPECT_EQ(controller->subtitle.value(), "S01E01");
  EXPECT_TRUE(controller->isFirst.value());
  EXPECT_FALSE(controller->isLast.value());
  EXPECT_EQ(controller->position.value(), 0ms);
  EXPECT_EQ(controller->duration.value(), 0ms);
  EXPECT_EQ(controller->buffered.value(), 0ms);
  EXPECT_EQ(controller->error.value(), std::nullopt);
  EXPECT_EQ(controller->fatalError.value(), std::nullopt);
  // The status was "error" before; the open itself puts it back to idle, with no event from the
  // backend.
  EXPECT_EQ(controller->status.value(), PlayerStatus::idle);
  // The time of opening is taken from the injected clock and is the start of the settling period
  // that isSettling measures.
  EXPECT_EQ(controller->openedAt, clock.now());
  // Both calls are on record while setSource is still held, so the clearing call cannot have been
  // waited for. The second one is what the open now waits on.
  EXPECT_EQ(backend->methods(), (std::vector<std::string>{"setSource", "setSource"}));
  EXPECT_TRUE(backend->calls[0].argument.isNull()) << "the old source is cleared first, not awaited";

  const auto& source = backend->calls[1].argument;
  EXPECT_EQ(source.stringOr("url", ""), "http://h/series/u/p/1.mkv");
  EXPECT_EQ(source.stringOr("title", ""), "Ep 1");
  EXPECT_EQ(source.stringOr("description", ""), "S01E01");
  EXPECT_EQ(source.stringOr("poster", ""), "http://img/Ep 1.jpg");
  // Times travel as whole milliseconds: 90500ms becomes 90500. An end that was not set is sent as
  // 0; the fallback of -1 would show up if the key were missing.
  EXPECT_EQ(source.intOr("start", -1), 90500);
  EXPECT_EQ(source.intOr("end", -1), 0);
  ASSERT_TRUE(controller->currentItem.value());
  EXPECT_EQ(controller->currentItem.value()->start, 90500ms);

  runPosted();
  // The loop has run everything it had and the task is still not done, so play does depend on the
  // answer to the second setSource.
  EXPECT_FALSE(opening.isReady()) << "play waits for the source";
  backend->release("setSource");
  wait(opening);
  EXPECT_EQ(backend->methods(), (std::vector<std::string>{"setSource", "setSource", "play"}));
  EXPECT_EQ(controller->status.value(), PlayerStatus::idle) << "status follows the backend's events only";
}

// The task of a failed open completes normally, and the failure is told through the status and
// fatalError. A PlatformException becomes "Code: X, Message: Y"; another exception gives its own
// text.
TEST_F(PlayerControllerTest, AFailedOpenEndsInErrorWithItsText) {
  struct Case {
    const char* what;
    std::function<bool(const test::RecordedCall&)> failing;
    std::exception_ptr error;
    std::string text;
  };
  // Leaves out the call with a null argument, which clears the old source and is not awaited. The
  // failure has to hit the call that carries the new source.
  auto settingTheSource = [](const test::RecordedCall& call) { return call.method == "setSource" && !call.argument.isNull(); };
  auto playing = [](const test::RecordedCall& call) { return call.method == "play"; };
  const std::vector<Case> cases = {
      {"platform error on setSource", settingTheSource,
       std::make_exception_ptr(core::PlatformException("MPV_OPEN", "cannot open", {})), "Code: MPV_OPEN, Message: cannot open"},
      {"platform error on play", playing, std::make_exception_ptr(core::PlatformException("X", "Y", {})),
       "Code: X, Message: Y"},
      {"other error", settingTheSource, std::make_exception_ptr(std::runtime_error("sem memória")), "sem memória"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty list clears the index left by the previous case. Without it setPlaylist would find
    // an equal list and do nothing, and open(0) would return at once because entry 0 is current.
    controller->setPlaylist({});
    controller->setPlaylist(twoEpisodes());
    backend->failWhen(c.failing, c.error);
    EXPECT_NO_THROW(wait(controller->open(0)));
    EXPECT_EQ(controller->status.value(), PlayerStatus::error);
    EXPECT_EQ(controller->fatalError.value(), c.text);
  }
  EXPECT_TRUE(reports.empty()) << "nothing escapes";
}

// The rows run in order on one controller and some build on earlier ones: mediaChanged can clear
// "de novo" and keep "decoder" because the rows before it set them. A row moved or removed may
// change what a later one proves.
TEST_F(PlayerControllerTest, EventTable) {
  openAt(0);
  struct Case {
    const char* method;
    EncodableValue argument;
    std::function<void()> check;
  };
  auto& c = *controller;
  const std::vector<Case> cases = {
      {"position", 1500, [&] { EXPECT_EQ(c.position.value(), 1500ms); }},
      {"position", 2500.9, [&] { EXPECT_EQ(c.position.value(), 2500ms); }},
      {"duration", 3600000, [&] { EXPECT_EQ(c.duration.value(), 3600s); }},
      {"bufferingUpdate", 9000.5, [&] { EXPECT_EQ(c.buffered.value(), 9000ms); }},
      {"networkSpeed", 123456, [&] { EXPECT_EQ(c.networkSpeed.value(), 123456); }},
      {"renderedFrames", 30.7, [&] { EXPECT_EQ(c.renderedFrames.value(), 30); }},
      {"updateStatus", "buffering", [&] { EXPECT_EQ(c.status.value(), PlayerStatus::buffering); }},
      {"tracksChanged",
       EncodableList{EncodableMap{{"label", "Português"}, {"id", "1"}, {"type", "audio"}, {"selected", true}},
                     EncodableMap{{"id", "v1"}, {"type", "video"}, {"selected", true}},
                     EncodableMap{{"label", "English"}, {"id", "3"}, {"type", "sub"}, {"selected", false}}},
       [&] {
         // Three tracks come in but the lists hold one each: the video track goes into neither,
         // and its being selected touches neither selection.
         EXPECT_EQ(c.tracks.value().audio.size(), 1u);
         EXPECT_EQ(c.tracks.value().subtitles.size(), 1u);
         EXPECT_EQ(c.tracks.value().selectedAudioId, "1");
         // The subtitle track came with selected false, so no subtitle counts as chosen.
         EXPECT_EQ(c.tracks.value().selectedSubtitleId, std::nullopt);
       }},
      {"audioOutputsChanged",
       EncodableMap{{"list", EncodableList{EncodableMap{{"id", "auto"}, {"name", "Auto"}},
                                           EncodableMap{{"id", "pulse/hdmi"}, {"name", "HDMI"}}}},
                    {"selected", "pulse/hdmi"}},
       [&] {
         EXPECT_EQ(c.audioOutputs.value().outputs.size(), 2u);
         EXPECT_EQ(c.audioOutputs.value().selected, "pulse/hdmi");
       }},
      {"error", "rede instável", [&] { EXPECT_EQ(c.error.value(), "rede instável"); }},
      {"error", nullptr, [&] { EXPECT_EQ(c.error.value(), std::nullopt); }},
      {"fatalError", "decoder", [&] { EXPECT_EQ(c.fatalError.value(), "decoder"); }},
      {"error", "de novo", [&] { EXPECT_EQ(c.error.value(), "de novo"); }},
      {"mediaChanged", EncodableMap{{"index", 0}, {"position", 42000}},
       [&] {
         EXPECT_EQ(c.position.value(), 42s);
         EXPECT_EQ(c.error.value(), std::nullopt);
         EXPECT_EQ(c.fatalError.value(), "decoder") << "only the non-fatal error is cleared";
       }},
      {"mediaIndexChanged", 1,
       [&] {
         // The event moves the index and the texts derived from it, but opens nothing, as the
         // check on the calls after the loop confirms. The second entry has no description, so the
         // subtitle is an empty string.
         EXPECT_EQ(c.index.value(), 1);
         EXPECT_EQ(c.title.value(), "Ep 2");
         EXPECT_EQ(c.subtitle.value(), "");
         EXPECT_TRUE(c.isLast.value());
       }},
      {"mediaIndexChanged", nullptr, [&] { EXPECT_EQ(c.index.value(), std::nullopt); }},
      {"volumeChanged", 0.25, [&] { EXPECT_DOUBLE_EQ(c.volume.value(), 0.25); }},
      {"mediaInfo", EncodableMap{{"videoCodecs", "h264"}, {"videoFPS", 25}, {"audioBitrate", 128000}},
       [&] {
         ASSERT_TRUE(c.mediaInfo.value());
         EXPECT_EQ(c.mediaInfo.value()->videoCodecs, "h264");
         // The frame rate came as the integer 25, which is accepted where a double is stored.
         EXPECT_EQ(c.mediaInfo.value()->videoFPS, 25.0);
         EXPECT_EQ(c.mediaInfo.value()->audioBitrate, 128000);
       }},
      {"log", EncodableMap{{"level", 2}, {"message", "x"}}, [] {}},
      {"somethingNew", 7, [] {}},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.method);
    emit(e.method, e.argument);
    e.check();
  }
  EXPECT_TRUE(backend->calls.empty()) << "no event answers the backend";
}

// An unknown name is ignored even when it starts with a known one: "volumeChanged2" must not pass
// for volumeChanged, so names have to match whole.
TEST_F(PlayerControllerTest, LogAndUnknownEventsChangeNothing) {
  openAt(0);
  int notifications = 0;
  // The listeners are added after openAt, so the changes made by the open are not counted.
  for (auto* n : allNotifiers(*controller)) n->addListener([&] { ++notifications; });
  emit("log", EncodableMap{{"level", 1}, {"message", "m"}});
  emit("volumeChanged2", 0.5);
  emit("", nullptr);
  EXPECT_EQ(notifications, 0);
}

// Playing, buffering and paused mean that the player got past the trouble, so both errors go. Idle
// and error leave them to be read.
TEST_F(PlayerControllerTest, StatusClearsErrorsUnlessErrorOrIdle) {
  openAt(0);
  struct Case {
    const char* status;
    PlayerStatus expected;
    bool cleared;
  };
  const std::vector<Case> cases = {
      {"playing", PlayerStatus::playing, true}, {"buffering", PlayerStatus::buffering, true},
      {"paused", PlayerStatus::paused, true},   {"idle", PlayerStatus::idle, false},
      {"error", PlayerStatus::error, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Both errors are set again for each row, since the row before may have cleared them.
    emit("error", "e");
    emit("fatalError", "f");
    emit("updateStatus", c.status);
    EXPECT_EQ(controller->status.value(), c.expected);
    EXPECT_EQ(controller->error.value().has_value(), !c.cleared);
    EXPECT_EQ(controller->fatalError.value().has_value(), !c.cleared);
  }
}

TEST_F(PlayerControllerTest, BeforeMediaChangeWaitsForAKnownDuration) {
  openAt(0);
  const EncodableMap change{{"index", 0}, {"position", 5000}};
  // No duration has been reported since the open, so it is still zero and the event is dropped.
  emit("beforeMediaChange", change);
  EXPECT_EQ(controller->pendingMediaChange.value(), std::nullopt);
  emit("duration", 120000);
  emit("beforeMediaChange", change);
  ASSERT_TRUE(controller->pendingMediaChange.value());
  // The pending change pairs the announced change with the duration known when the event came:
  // position 5000 becomes 5 s, and 120000 becomes 120 s.
  EXPECT_EQ(controller->pendingMediaChange.value()->first.position, 5s);
  EXPECT_EQ(controller->pendingMediaChange.value()->second, 120s);
}

// Two identical warnings in a row must both be told. A notifier that stays silent when its value
// does not change would count one.
TEST_F(PlayerControllerTest, EachSkipWarningNotifies) {
  int warnings = 0;
  controller->skipWarning.addListener([&] { ++warnings; });
  emit("willSkip");
  emit("willSkip");
  EXPECT_EQ(warnings, 2);
}

// An event whose argument has the wrong shape is dropped whole: no exception, no notification,
// nothing reported. The duration and status set first give a bad event something to spoil.
TEST_F(PlayerControllerTest, MalformedEventsAreDroppedWithoutAnyChange) {
  openAt(0);
  emit("duration", 60000);
  emit("updateStatus", "playing");
  // Some rows are close to valid ones. The position event takes 2500.9, but mediaChanged refuses
  // 1.5 and so does networkSpeed. A null error clears the error, but a null mediaInfo is dropped.
  // One track without a type rejects the whole list, including the good track beside it.
  const std::vector<std::pair<const char*, EncodableValue>> bad = {
      {"position", "1500"},
      {"position", nullptr},
      {"duration", std::numeric_limits<double>::quiet_NaN()},
      {"bufferingUpdate", EncodableList{}},
      {"networkSpeed", 1.5},
      {"renderedFrames", "30"},
      {"updateStatus", "stopped"},
      {"updateStatus", 3},
      {"tracksChanged", "audio"},
      {"tracksChanged", EncodableList{EncodableMap{{"id", "1"}, {"type", "audio"}, {"selected", true}},
                                      EncodableMap{{"id", "2"}, {"selected", false}}}},
      {"tracksChanged", EncodableList{EncodableMap{{"id", "1"}, {"type", "audio"}, {"selected", 1}}}},
      {"tracksChanged", EncodableList{EncodableMap{{"id", 1}, {"type", "audio"}, {"selected", true}}}},
      {"tracksChanged", EncodableList{"audio"}},
      {"error", 404},
      {"fatalError", EncodableMap{}},
      {"beforeMediaChange", EncodableMap{{"index", "0"}, {"position", 1000}}},
      {"mediaChanged", EncodableMap{{"index", 0}, {"position", 1.5}}},
      {"mediaChanged", nullptr},
      {"mediaIndexChanged", "1"},
      {"volumeChanged", "alto"},
      {"mediaInfo", EncodableMap{{"videoBitrate", "5M"}}},
      {"mediaInfo", nullptr},
  };
  int notifications = 0;
  for (auto* n : allNotifiers(*controller)) n->addListener([&] { ++notifications; });
  for (const auto& [method, argument] : bad) {
    SCOPED_TRACE(std::string(method) + " " + engine::toDebugString(argument));
    EXPECT_NO_THROW(emit(method, argument));
  }
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(controller->status.value(), PlayerStatus::playing);
  // Runs the loop before looking at the reports, so an error raised in postponed work would be
  // caught as well.
  runPosted();
  EXPECT_TRUE(reports.empty());
  // The receiver still works after them.
  emit("position", 1000);
  EXPECT_EQ(controller->position.value(), 1s);
}

// The end of an entry opens the next one by itself, through the same steps as a direct open. After
// the last entry it stops there, without going back to the first.
TEST_F(PlayerControllerTest, AnEndedEntryOpensTheNextAndTheLastStaysEnded) {
  openAt(0);
  emit("updateStatus", "ended");
  // The index has moved before the loop runs, so the next open begins while the event is being
  // handled.
  EXPECT_EQ(controller->index.value(), 1);
  runPosted();
  // Two calls for one open: the null that clears the old source, then the new source, which is why
  // the checks below read element 1.
  ASSERT_EQ(backend->argumentsOf("setSource").size(), 2u);
  EXPECT_EQ(backend->argumentsOf("setSource")[1].stringOr("url", ""), "http://h/series/u/p/2.mkv");
  EXPECT_EQ(backend->argumentsOf("setSource")[1].intOr("start", -1), 0);
  backend->calls.clear();

  emit("updateStatus", "ended");
  runPosted();
  EXPECT_EQ(controller->index.value(), 1);
  EXPECT_EQ(controller->status.value(), PlayerStatus::ended);
  EXPECT_TRUE(backend->calls.empty());
}

// A playlist without an open entry has no next one. Treating the missing index as a place before
// the first would open entry 0 here.
TEST_F(PlayerControllerTest, EndedWithoutAnIndexOpensNothing) {
  controller->setPlaylist(twoEpisodes());
  // Lets the canPip question from the creation go through, then removes it, so the empty record at
  // the end speaks for the event alone.
  runPosted();
  backend->calls.clear();
  emit("updateStatus", "ended");
  runPosted();
  EXPECT_TRUE(backend->calls.empty());
}

// The target is first clamped to the range from 0 to the duration and then compared with the
// current position; equal means nothing is sent. So -5 s at position 3 s sends 0, while -5 s at
// position 0 sends nothing. A duration of 0 sets no upper limit, so 10 s goes out as 10000.
TEST_F(PlayerControllerTest, SeekClampsAndSkipsTheCurrentPosition) {
  openAt(0);
  struct Case {
    const char* what;
    std::int64_t durationMs;
    std::int64_t positionMs;
    core::Duration target;
    std::optional<std::int64_t> sentMs;
  };
  const std::vector<Case> cases = {
      {"duration unknown: unchanged", 0, 0, 10s, 10000},
      {"past the duration", 60000, 1000, 90s, 60000},
      {"inside", 60000, 1000, 30500ms, 30500},
      {"sub-millisecond target", 60000, 1000, 1500999us, 1500},
      {"negative", 60000, 3000, -5s, 0},
      {"negative at zero", 60000, 0, -5s, std::nullopt},
      {"the position itself", 60000, 4000, 4s, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    emit("duration", c.durationMs);
    emit("position", c.positionMs);
    backend->calls.clear();
    // Moves the clock so that this row's openedAt differs from the last one. The check below then
    // shows that the settling period restarts for each row, including those where no seek is sent.
    clock.advance(10s);
    controller->seekTo(c.target);
    EXPECT_EQ(controller->openedAt, clock.now());
    if (c.sentMs) {
      // Targets are cut to whole milliseconds, not rounded: 1500999 µs is sent as 1500.
      EXPECT_EQ(backend->argumentsOf("seekTo"), (std::vector<EncodableValue>{*c.sentMs}));
    } else {
      EXPECT_TRUE(backend->calls.empty());
    }
  }
}

TEST_F(PlayerControllerTest, VolumeSpeedAndTrackRules) {
  struct VolumeCase {
    double given;
    double stored;
  };
  // The volume is held between 0 and 1 before it is used, and the value stored is the value sent:
  // 1.7 becomes 1.0 in both places, and 0.35 passes unchanged.
  for (const auto& v : std::vector<VolumeCase>{{1.7, 1.0}, {-0.2, 0.0}, {0.35, 0.35}}) {
    SCOPED_TRACE(v.given);
    backend->calls.clear();
    wait(controller->setVolume(v.given));
    EXPECT_DOUBLE_EQ(controller->volume.value(), v.stored);
    EXPECT_EQ(backend->argumentsOf("setVolume"), (std::vector<EncodableValue>{v.stored}));
  }

  backend->calls.clear();
  wait(controller->setPlaybackSpeed(1.5));
  EXPECT_DOUBLE_EQ(controller->rate.value(), 1.5);
  EXPECT_EQ(backend->argumentsOf("setPlaybackSpeed"), (std::vector<EncodableValue>{1.5}));

  struct TrackCase {
    const char* type;
    std::optional<std::string> id;
    EncodableValue sentId;
  };
  // A missing id and the text "null" both mean no track and are sent as a null value. The
  // comparison takes the whole text, so "nullish" goes through as an ordinary id.
  for (const auto& t : std::vector<TrackCase>{{"audio", "null", nullptr}, {"sub", std::nullopt, nullptr},
                                              {"audio", "2", "2"}, {"video", "nullish", "nullish"}}) {
    SCOPED_TRACE(t.type + std::string(" ") + t.id.value_or("(none)"));
    backend->calls.clear();
    wait(controller->setTrack(t.type, t.id));
    // Compares the full argument, so the id key must be there even when its value is null.
    EXPECT_EQ(backend->argumentsOf("setTrack"), (std::vector<EncodableValue>{EncodableMap{{"type", t.type}, {"id", t.sentId}}}));
  }

  backend->calls.clear();
  wait(controller->pause());
  wait(controller->play());
  EXPECT_EQ(backend->methods(), (std::vector<std::string>{"pause", "play"}));
}

// The period is five seconds with the end left out: still settling at 4999 ms, no longer at 5000.
// A seek starts it anew, so 3 s after the seek it holds and at 5 s it is over.
TEST_F(PlayerControllerTest, SettlesForFiveSecondsAfterAnOpenOrASeek) {
  EXPECT_FALSE(controller->isSettling()) << "before any open";
  controller->setPlaylist(twoEpisodes());
  wait(controller->open(0));
  EXPECT_TRUE(controller->isSettling());
  clock.advance(4999ms);
  EXPECT_TRUE(controller->isSettling());
  clock.advance(1ms);
  EXPECT_FALSE(controller->isSettling());
  emit("duration", 60000);
  controller->seekTo(20s);
  clock.advance(3s);
  EXPECT_TRUE(controller->isSettling());
  clock.advance(2s);
  EXPECT_FALSE(controller->isSettling());
}

// The question is asked when a controller is created, and the flag is false until the loop has
// run. No answer and a failure both leave it false, and the failure reaches no report.
TEST_F(PlayerControllerTest, CanPipFollowsTheBackendsAnswer) {
  struct Case {
    const char* what;
    std::optional<bool> answer;
    bool fails;
    bool expected;
  };
  for (const auto& c : std::vector<Case>{{"yes", true, false, true}, {"no answer", std::nullopt, false, false},
                                         {"failure", true, true, false}}) {
    SCOPED_TRACE(c.what);
    backend->canPipAnswer = c.answer;
    if (c.fails) backend->failNext("canPip", std::make_exception_ptr(core::PlatformException("E", "no", {})));
    // A new controller for each row, created after the answer is set up, because the fixture's own
    // was created before the test could choose one.
    auto other = PlayerController::create(&clock);
    EXPECT_FALSE(other->canPip.value()) << "until the answer arrives";
    runPosted();
    EXPECT_EQ(other->canPip.value(), c.expected);
  }
  EXPECT_TRUE(reports.empty());
}

// Disposal has a fixed order: yield to the loop, stop receiving events, clear the texture, dispose
// of the backend's player, and release the notifiers last.
TEST_F(PlayerControllerTest, DisposeStopsListeningThenDisposesTheBackendThenReleases) {
  openAt(0);
  controller->textureId.setValue(7);
  struct AtDispose {
    // Each field starts with the opposite of what is expected, so the test fails if the backend's
    // dispose is not called at all.
    bool receiverSet = true;
    std::optional<std::int64_t> textureId = -1;
    bool notifiersReleased = true;
  } seen;
  // Runs inside the backend's dispose call and so catches the controller halfway, before its
  // notifiers are released.
  backend->onCall = [&](const test::RecordedCall& call) {
    if (call.method != "dispose") return;
    seen.receiverSet = static_cast<bool>(backend->eventHandler);
    seen.textureId = controller->textureId.value();
    seen.notifiersReleased = controller->status.isDisposed();
  };
  const auto disposing = controller->dispose();
  EXPECT_TRUE(static_cast<bool>(backend->eventHandler)) << "it yields to the loop first";
  wait(disposing);

  EXPECT_FALSE(seen.receiverSet);
  EXPECT_EQ(seen.textureId, std::nullopt);
  EXPECT_FALSE(seen.notifiersReleased);
  EXPECT_EQ(backend->methods(), (std::vector<std::string>{"dispose"}));
  for (auto* n : allNotifiers(*controller)) {
    // textureId is the exception: disposal sets it to empty but does not release it, so it can
    // still be listened to afterwards.
    EXPECT_EQ(n->isDisposed(), n != &controller->textureId);
  }
  // No event reaches it any more.
  emit("position", 5000);
  EXPECT_EQ(controller->position.value(), 0ms);
  // The index listener is gone.
  controller->index.setValue(1);
  EXPECT_EQ(controller->title.value(), "Ep 1");
}

TEST_F(PlayerControllerTest, AControllerDisposedAfterANewerOneLeavesTheBackendToIt) {
  // A page closing still fades out when the next player is opened: its cleanup comes later.
  openAt(0);
  // Creating the second controller takes over the backend's event handler. From here on the first
  // may neither remove that handler nor dispose of the player.
  auto newer = PlayerController::create(&clock);
  runPosted();
  backend->calls.clear();  // its canPip question
  wait(controller->dispose());
  EXPECT_TRUE(backend->methods().empty()) << "the older one disposed of the newer one's player";
  // Stops the test here if the handler is gone, since the event sent next depends on it.
  ASSERT_TRUE(static_cast<bool>(backend->eventHandler));
  emit("position", 5000);
  EXPECT_EQ(newer->position.value(), 5000ms);
  // The newer one's own dispose still ends the backend's player.
  wait(newer->dispose());
  EXPECT_EQ(backend->methods(), (std::vector<std::string>{"dispose"}));
  EXPECT_FALSE(static_cast<bool>(backend->eventHandler));
}

// The weak pointer shows that neither the event handler nor the finished canPip question keeps the
// controller alive. Running the loop first lets that question end before the check.
TEST_F(PlayerControllerTest, ADroppedControllerGetsNoEvents) {
  std::weak_ptr<PlayerController> weak = controller;
  controller.reset();
  runPosted();
  EXPECT_TRUE(weak.expired());
  // An event that arrives after the controller is gone must pass without reaching the destroyed
  // object.
  EXPECT_NO_THROW(emit("position", 1000));
}

}  // namespace
}  // namespace narvo::playback
