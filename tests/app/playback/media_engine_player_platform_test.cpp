// The media engine backend over real libmpv (no picture: vo and ao "null") playing media made
// at test time and served from 127.0.0.1: the option mapping, the per-source protocol list,
// the events in their order and rates, tracks and media information, commands read back from
// mpv, the refusal and open-failure texts, the early end, and create/release cycles.
#include "app/playback/media_engine_player_platform.hpp"

#include <gtest/gtest.h>
#include <mpv/client.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/core/channels/platform_channel.hpp"
#include "app/playback/picture_fit.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/playback/media_engine_player_platform_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_media.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using EngineAccess = test::MediaEnginePlayerPlatformTestAccess;

// maxMs sets both the cache and the read-ahead, in whole seconds: 15500 gives 16 and 1999.9 gives
// 2. playbackMs keeps its fraction, so 2500 becomes 2.5. Zero values, a number given as text,
// minMs and rebufferMs add no option.
TEST(BufferConfigToEngineOptions, MapsMaxAndPlaybackOnly) {
  struct Case {
    EncodableMap config;
    EngineOptions expected;
  } cases[] = {
      {{{"maxMs", 30000}, {"playbackMs", 2500}},
       {{"cache-secs", "30"}, {"demuxer-readahead-secs", "30"}, {"cache-pause-initial", "yes"}, {"cache-pause-wait", "2.5"}}},
      {{{"maxMs", 15500}}, {{"cache-secs", "16"}, {"demuxer-readahead-secs", "16"}}},
      {{{"maxMs", 0}, {"playbackMs", 800}}, {{"cache-pause-initial", "yes"}, {"cache-pause-wait", "0.8"}}},
      {{{"playbackMs", 0}, {"minMs", 5000}, {"rebufferMs", 4000}}, {}},
      {{{"maxMs", 1999.9}, {"playbackMs", "2000"}}, {{"cache-secs", "2"}, {"demuxer-readahead-secs", "2"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(bufferConfigToEngineOptions(c.config), c.expected) << toDebugString(c.config);
}

// The scheme is matched whatever its case. udp adds itself to the network list and rtp adds both
// rtp and udp, while a local file gets file alone, with no network protocol beside it.
TEST(ProtocolWhitelist, PerSourceAndNeverData) {
  EXPECT_EQ(protocolWhitelistFor("http://h/a.m3u8", false), "protocol_whitelist=[http,https,tcp,tls,crypto]");
  EXPECT_EQ(protocolWhitelistFor("HTTPS://h/a", false), "protocol_whitelist=[http,https,tcp,tls,crypto]");
  EXPECT_EQ(protocolWhitelistFor("udp://239.0.0.1:1234", false), "protocol_whitelist=[http,https,tcp,tls,crypto,udp]");
  EXPECT_EQ(protocolWhitelistFor("rtp://239.0.0.1:1234", false), "protocol_whitelist=[http,https,tcp,tls,crypto,rtp,udp]");
  EXPECT_EQ(protocolWhitelistFor("/home/u/a.mkv", true), "protocol_whitelist=[file]");
  for (const char* url : {"http://h/a", "udp://h:1", "rtsp://h/a"})
    EXPECT_EQ(protocolWhitelistFor(url, false).find("data"), std::string::npos);
}

struct Recorded {
  std::string method;
  EncodableValue argument;
};

class MediaEngineTest : public core::test::AsyncTest {
 protected:
  // The media is made once and shared, since the tests only read it. The results are optionals,
  // empty when making them failed: SetUp checks the MKV and the HLS stream, and the AVI is checked
  // by the test that needs it.
  static void SetUpTestSuite() {
    media_ = new narvo::test::TempDir();
    mkv_ = narvo::test::makeTestMkv(media_->path(), 10);
    hls_ = narvo::test::makeTestHls(media_->path(), 6);
    avi_ = narvo::test::makeTestAvi(media_->path(), 10);
  }
  static void TearDownTestSuite() {
    delete media_;
    media_ = nullptr;
  }

  void SetUp() override {
    AsyncTest::SetUp();
    // A failed assertion here skips the test's body but not TearDown, which is why TearDown checks
    // for a null platform.
    ASSERT_TRUE(mkv_ && hls_) << "ffmpeg could not make the test media";
    MediaEnginePlayerOptions options;
    options.videoOutput = "null";
    options.audioOutput = "null";
    options.pictureOptions = MediaEnginePlayerPlatform::defaultPictureOptions();
    platform = std::make_shared<MediaEnginePlayerPlatform>(std::move(options));
    // Copies the method and argument, so the record does not depend on the event after the handler
    // returns.
    platform->eventHandler = [this](const PlayerEvent& e) { events.push_back({e.method, e.arguments}); };
    server.on("GET", "/movie/u/p/1.mkv", mkvReply());
  }
  void TearDown() override {
    // The release is awaited while the fixture still exists, because the event handler writes into
    // it.
    if (platform) wait(platform->dispose());
    platform.reset();
    AsyncTest::TearDown();
  }

  static narvo::test::ScriptedReply mkvReply() {
    narvo::test::ScriptedReply r;
    r.file = *mkv_;
    // Lets the server answer requests for part of the file, as seeking over HTTP needs.
    r.ranged = true;
    r.contentType = "video/x-matroska";
    return r;
  }

  std::string property(const char* name) {
    char* v = mpv_get_property_string(EngineAccess::engineHandle(*platform), name);
    std::string s = v ? v : "<none>";
    mpv_free(v);
    return s;
  }
  // Returns copies in order of arrival, so front() is the earliest report and back() the latest.
  std::vector<Recorded> named(const std::string& method) const {
    std::vector<Recorded> out;
    for (const Recorded& r : events)
      if (r.method == method) out.push_back(r);
    return out;
  }
  bool saw(const std::string& method, const EncodableValue& argument) const {
    return std::any_of(events.begin(), events.end(), [&](const Recorded& r) { return r.method == method && r.argument == argument; });
  }
  // Looks through everything recorded so far, so an old event satisfies it at once. Tests that
  // wait for a second "playing" or "ended" clear events first.
  bool waitFor(const std::string& method, const EncodableValue& argument, std::chrono::milliseconds limit = 20s) {
    return narvo::test::runMainLoopUntil([&] { return saw(method, argument); }, limit);
  }
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const Recorded& r : named("updateStatus")) out.push_back(r.argument.asString());
    return out;
  }
  void create(EncodableMap config = {}) { wait(platform->create(std::move(config))); }
  // Returns when the source has been handed over, not when it plays; callers wait for a status of
  // their own.
  void open(std::string url, std::int64_t startMs = 0, std::int64_t endMs = 0) {
    wait(platform->setSource(EncodableMap{{"url", std::move(url)}, {"start", startMs}, {"end", endMs}}));
  }

  static inline narvo::test::TempDir* media_ = nullptr;
  static inline std::optional<std::filesystem::path> mkv_, hls_, avi_;
  narvo::test::LoopbackServer server;
  std::shared_ptr<MediaEnginePlayerPlatform> platform;
  std::vector<Recorded> events;
};

TEST_F(MediaEngineTest, AServedMkvPlaysWithTheConfiguredAgentOptionsAndEvents) {
  // The fractional colour 2147483648.7 is cut to 2147483648, and all three values are kept in
  // order.
  create({{"bufferConfig", EncodableMap{{"maxMs", 30000}, {"playbackMs", 2500}}},
          {"subtitleStyle", EncodableList{4294967295LL, 2147483648.7, 0}}});
  EXPECT_EQ(platform->textureId.value(), std::nullopt) << "no surface without a picture";
  EXPECT_EQ(platform->subtitleStyle.value(), (std::vector<std::int64_t>{4294967295LL, 2147483648LL, 0}));
  EXPECT_EQ(property("user-agent"), kMediaEngineUserAgent);
  // mpv prints these values with six decimals, so the configured 30 reads back as 30.000000.
  EXPECT_EQ(property("cache-secs"), "30.000000");
  EXPECT_EQ(property("demuxer-readahead-secs"), "30.000000");
  EXPECT_EQ(property("cache-pause-initial"), "yes");
  EXPECT_EQ(property("cache-pause-wait"), "2.500000");
  // 32 MiB (32 * 1048576), which applies without being part of the configuration passed above.
  EXPECT_EQ(property("demuxer-max-bytes"), "33554432");
  EXPECT_EQ(property("ytdl"), "no");

  open(server.url("/movie/u/p/1.mkv"), 1500);
  // The brackets in the option text keep its commas from splitting mpv's key and value list; they
  // are gone when the value is read back.
  EXPECT_EQ(property("demuxer-lavf-o"), "protocol_whitelist=http,https,tcp,tls,crypto");
  ASSERT_TRUE(waitFor("updateStatus", "playing")) << ::testing::PrintToString(statuses());
  // Gathers enough playing time for the checks on rate and position below.
  narvo::test::runMainLoopFor(2200ms);

  // The server saw the agent on every request.
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& r : requests) EXPECT_EQ(r.header("User-Agent"), kMediaEngineUserAgent);

  // Order: the open's notice first, then buffering before playing; no repeated status text.
  ASSERT_FALSE(events.empty());
  auto first = std::find_if(events.begin(), events.end(), [](const Recorded& r) { return r.method == "mediaChanged"; });
  ASSERT_NE(first, events.end());
  // The notice carries the start offset as its position, before any playback has taken place.
  EXPECT_EQ(first->argument, EncodableValue(EncodableMap{{"index", 0}, {"position", 1500}}));
  const std::vector<std::string> s = statuses();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0], "buffering");
  EXPECT_EQ(s.back(), "playing");
  for (std::size_t i = 1; i < s.size(); ++i) EXPECT_NE(s[i], s[i - 1]);

  // At most four positions a second (2.2 s of play plus the start), started past the offset.
  const auto positions = named("position");
  ASSERT_FALSE(positions.empty());
  // 2.2 s at four a second is about 9, which leaves room for a few more around the start.
  EXPECT_LE(positions.size(), 12u);
  // Playing 2.2 s from 1500 would reach about 3700; the lower bound tolerates a slow start but
  // still lies a second past the offset.
  EXPECT_GE(positions.back().argument.asInt(), 2500);
  EXPECT_FALSE(named("duration").empty());
  EXPECT_NEAR(named("duration").back().argument.asInt(), 10000, 100);

  // Tracks: video, two audio, one subtitle; the first audio resolves the "auto" selection.
  ASSERT_FALSE(named("tracksChanged").empty());
  // Reports may arrive while tracks are still being found, so the last one is taken.
  const EncodableList tracks = named("tracksChanged").back().argument.asList();
  std::vector<std::string> summary;
  // Writes each track as type:label, with a star on the selected ones. Both the set of tracks and
  // the selection are thus compared in one step.
  for (const EncodableValue& t : tracks)
    summary.push_back(t.stringOr("type", "") + ":" + t.stringOr("label", "") + (t.boolOr("selected", false) ? "*" : ""));
  EXPECT_EQ(summary, (std::vector<std::string>{"video:Faixa 1*", "audio:Português*", "audio:English", "sub:Legendas"}));

  ASSERT_FALSE(named("mediaInfo").empty());
  const PlayerMediaInfo info = PlayerMediaInfo::fromMap(named("mediaInfo").back().argument);
  EXPECT_EQ(info.videoSize, "320 * 240");
  EXPECT_EQ(info.videoCodecs, "h264");
  EXPECT_EQ(info.audioCodecs, "aac");

  // The subtitle line arrives as text while mpv draws none itself.
  wait(platform->setTrack("sub", "1"));
  EXPECT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return platform->subtitleLines.value() == std::vector<std::string>{"Legenda de teste"}; }, 5s));
  // The text is delivered through subtitleLines, so drawing by mpv as well would show it twice.
  EXPECT_EQ(property("sub-visibility"), "no");

  // Commands read back from mpv.
  wait(platform->setTrack("audio", "2"));
  EXPECT_EQ(property("aid"), "2");
  wait(platform->setTrack("audio", "99"));  // unknown: the automatic choice, the first track
  EXPECT_EQ(property("aid"), "1");
  wait(platform->setTrack("sub", std::nullopt));
  EXPECT_EQ(property("sid"), "no");
  wait(platform->setVolume(0.5));
  // The player's 0 to 1 scale becomes mpv's percentage, and the event below reports it back as
  // 0.5.
  EXPECT_EQ(property("volume"), "50.000000");
  EXPECT_TRUE(waitFor("volumeChanged", 0.5, 5s));
  // An unknown device falls back to the automatic one.
  wait(platform->setAudioDevice("no-such-device"));
  EXPECT_EQ(property("audio-device"), "auto");
  wait(platform->setPlaybackSpeed(1.5));
  EXPECT_EQ(property("speed"), "1.500000");
  // The same mapping as at creation, now applied to a running engine.
  wait(platform->setPlayerOption("bufferConfig", EncodableMap{{"maxMs", 60000}, {"playbackMs", 4000}}));
  EXPECT_EQ(property("cache-secs"), "60.000000");
  EXPECT_EQ(property("cache-pause-wait"), "4.000000");
}

TEST_F(MediaEngineTest, MediaInfoIsSentOnlyWhenABatchOfReportsChangesIt) {
  create();
  open(server.url("/movie/u/p/1.mkv"));
  ASSERT_TRUE(waitFor("updateStatus", "playing"));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !named("mediaInfo").empty(); }, 10s));
  // Paused, nothing of the engine's own moves the value any more.
  wait(platform->pause());
  // Lets reports already under way arrive before the list is taken as the baseline.
  narvo::test::runMainLoopFor(700ms);
  auto infos = [&] {
    std::vector<std::string> sizes;
    for (const Recorded& r : named("mediaInfo")) sizes.push_back(PlayerMediaInfo::fromMap(r.argument).videoSize.value_or("-"));
    return sizes;
  };
  ASSERT_EQ(infos().back(), "320 * 240");
  // Engine reports of the video size, each case handed over in one turn as mpv's queue does.
  struct Case {
    const char* name;
    std::vector<std::pair<MediaEnginePlayerPlatform::ObservedProperty, std::int64_t>> reports;
    std::vector<std::string> sent;
  } cases[] = {
      {"the same size again, repeatedly", {{MediaEnginePlayerPlatform::kWidth, 320}, {MediaEnginePlayerPlatform::kHeight, 240},
                                           {MediaEnginePlayerPlatform::kWidth, 320}}, {}},
      {"away and back within one batch", {{MediaEnginePlayerPlatform::kWidth, 640}, {MediaEnginePlayerPlatform::kHeight, 480},
                                          {MediaEnginePlayerPlatform::kWidth, 320}, {MediaEnginePlayerPlatform::kHeight, 240}}, {}},
      {"a new size, width before height", {{MediaEnginePlayerPlatform::kWidth, 640}, {MediaEnginePlayerPlatform::kHeight, 480}},
       {"640 * 480"}},
      {"the new size repeated", {{MediaEnginePlayerPlatform::kHeight, 480}, {MediaEnginePlayerPlatform::kWidth, 640}}, {}},
  };
  // Delivers a property change straight to the platform, bypassing mpv's queue. The event points
  // at the local value, so it is valid only during the call.
  auto report = [&](MediaEnginePlayerPlatform::ObservedProperty id, std::int64_t value) {
    mpv_event_property change{};
    change.name = id == MediaEnginePlayerPlatform::kWidth ? "width" : "height";
    change.format = MPV_FORMAT_INT64;
    change.data = &value;
    mpv_event event{};
    event.event_id = MPV_EVENT_PROPERTY_CHANGE;
    event.reply_userdata = id;
    event.data = &change;
    EngineAccess::deliverEngineEvent(*platform, event);
  };
  // The audio bitrate may have moved before the pause: one report takes it in first.
  report(MediaEnginePlayerPlatform::kWidth, 320);
  narvo::test::runMainLoopFor(200ms);
  for (const Case& c : cases) {
    const std::size_t before = named("mediaInfo").size();
    // The main loop does not run between these reports, so they form one batch. Sending at every
    // report would let the half-changed size 640 * 240 out in the third case.
    for (auto [id, value] : c.reports) report(id, value);
    narvo::test::runMainLoopFor(200ms);
    const std::vector<std::string> all = infos();
    // Only what was sent after before counts, so earlier cases do not show up here.
    EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.sent) << c.name;
  }
}

TEST_F(MediaEngineTest, AnExternalHttpSubtitleIsAddedOnceTheFileIsLoadedWithoutAnError) {
  server.on("GET", "/sub/pt.srt",
            narvo::test::ScriptedReply{.body = "1\n00:00:00,000 --> 00:00:09,000\nLegenda externa\n\n",
                                       .contentType = "application/x-subrip"});
  create();
  // The first entry has a refused scheme and must be left out without an error; the second has to
  // load all the same.
  const EncodableList subtitles{
      EncodableMap{{"url", "ftp://127.0.0.1/x.srt"}, {"label", "Recusada"}},
      EncodableMap{{"url", server.url("/sub/pt.srt")}, {"label", "Externa"}, {"language", "pt"}, {"selected", true}},
  };
  wait(platform->setSource(EncodableMap{{"url", server.url("/movie/u/p/1.mkv")}, {"subtitle", subtitles}}));
  auto hasExternal = [&] {
    // Searches every report rather than the last, since the selected track may appear in any of
    // them.
    for (const Recorded& r : named("tracksChanged"))
      for (const EncodableValue& t : r.argument.asList())
        if (t.stringOr("type", "") == "sub" && t.stringOr("label", "") == "Externa" && t.boolOr("selected", false))
          return true;
    return false;
  };
  ASSERT_TRUE(narvo::test::runMainLoopUntil(hasExternal, 20s)) << ::testing::PrintToString(statuses());
  ASSERT_TRUE(waitFor("updateStatus", "playing"));
  narvo::test::runMainLoopFor(300ms);
  // One request shows that the subtitle was added a single time.
  EXPECT_EQ(server.requestCount("/sub/pt.srt"), 1u);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(named("error").empty()) << toDebugString(named("error").front().argument);
  EXPECT_TRUE(named("fatalError").empty());
  const std::vector<std::string> s = statuses();
  EXPECT_EQ(std::count(s.begin(), s.end(), "error"), 0);
}

TEST_F(MediaEngineTest, ALocalFileGetsOnlyTheFileProtocolAndEndsThenRestartsAtItsStart) {
  create();
  open(mkv_->string(), 2000);
  EXPECT_EQ(property("demuxer-lavf-o"), "protocol_whitelist=file");
  EXPECT_EQ(property("http-header-fields"), "") << "no headers for a file";
  ASSERT_TRUE(waitFor("updateStatus", "playing"));
  // Leaves 0.3 s of the 10 s file, so the real end comes quickly.
  wait(platform->seekTo(9700ms));
  ASSERT_TRUE(waitFor("updateStatus", "ended")) << ::testing::PrintToString(statuses());
  EXPECT_TRUE(named("fatalError").empty()) << "a completion after playing is an end, not a failure";

  // Without this, the first run's "playing" and positions would satisfy the waits below at once.
  events.clear();
  wait(platform->play());
  ASSERT_TRUE(waitFor("updateStatus", "playing"));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !named("position").empty(); }, 5s));
  const std::int64_t p = named("position").front().argument.asInt();
  // The start offset is 2000; 100 ms are allowed for landing slightly before it.
  EXPECT_GE(p, 1900);
  EXPECT_LT(p, 4000) << "again from the start offset, not from zero";
}

TEST_F(MediaEngineTest, RefusedAddressesAndFailedOpensGiveTheirTexts) {
  create();
  // This first refusal changes the status to "error". The refusals in the loop find it there
  // already, so they send the fatal error again but need no further status.
  open("ftp://h/a.mkv");
  EXPECT_EQ(statuses(), std::vector<std::string>{"error"});
  for (const std::string url : {"ftp://h/a.mkv", "/no/such/file.mkv", "file:///no/such/file.mkv", "javascript:x"}) {
    events.clear();
    open(url);
    EXPECT_EQ(named("fatalError").size(), 1u) << url;
    EXPECT_TRUE(saw("fatalError", kBlockedUrlMessage)) << url;
    // The status text is sent on a change only: once, for the first refusal.
    EXPECT_LE(statuses().size(), 1u) << url;
    EXPECT_EQ(EngineAccess::lastStatus(*platform), "error");
  }

  events.clear();
  open(server.url("/missing.mkv"));  // 404
  ASSERT_TRUE(waitFor("fatalError", kOpenFailedMessage));
  EXPECT_FALSE(named("error").empty()) << "the engine's own text first";
  EXPECT_EQ(named("fatalError").back().argument, EncodableValue(kOpenFailedMessage));
  // Unlike a refused address, this one is really tried, so "buffering" comes before the error.
  EXPECT_EQ(statuses(), (std::vector<std::string>{"buffering", "error"}));
}

TEST_F(MediaEngineTest, AnHlsStreamPlaysAndItsPlaylistCannotReachLocalFiles) {
  const std::filesystem::path folder = hls_->parent_path();
  // Serves the playlist and each segment under /live/, with the type chosen by extension.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    narvo::test::ScriptedReply r;
    r.file = entry.path();
    r.contentType = entry.path().extension() == ".m3u8" ? "application/vnd.apple.mpegurl" : "video/mp2t";
    server.on("GET", "/live/" + entry.path().filename().string(), r);
  }
  // The same playlist, but its segments named as local files.
  std::ifstream in(*hls_);
  std::string playlist((std::istreambuf_iterator<char>(in)), {});
  std::string hostile;
  std::istringstream lines(playlist);
  for (std::string line; std::getline(lines, line);)
    hostile += (line.rfind("seg", 0) == 0 ? "file://" + (folder / line).string() : line) + "\n";
  narvo::test::ScriptedReply evil;
  evil.body = hostile;
  evil.contentType = "application/vnd.apple.mpegurl";
  server.on("GET", "/evil/index.m3u8", evil);

  create();
  open(server.url("/live/index.m3u8"));
  ASSERT_TRUE(waitFor("updateStatus", "playing"));
  EXPECT_GE(server.requestCount("/live/seg000.ts"), 1u);

  // Drops the first stream's "playing", which would otherwise fail the check below.
  events.clear();
  open(server.url("/evil/index.m3u8"));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !named("fatalError").empty(); }, 20s)) << [&] {
    std::string all;
    for (const Recorded& r : events) all += r.method + "=" + toDebugString(r.argument).substr(0, 120) + "\n";
    return all;
  }();
  // The segments are playable, so reaching "playing" would mean that the local files had been
  // opened.
  EXPECT_FALSE(saw("updateStatus", "playing"));
  EXPECT_TRUE(named("position").empty() || named("position").back().argument.asInt() == 0);
}

TEST_F(MediaEngineTest, AServerGoneMidQueueIsAnErrorNotTheItemsEnd) {
  // The first item plays; then the server answers 503 to everything.
  std::atomic<bool> gone{false};
  // Both items share one handler, which looks at gone on every request. The change to 503
  // therefore takes effect without registering anything again.
  for (const char* path : {"/series/u/p/1.mkv", "/series/u/p/2.mkv"})
    server.onHandler("GET", path, [&](const narvo::test::RecordedRequest&) {
      if (!gone) return mkvReply();
      narvo::test::ScriptedReply r;
      r.status = 503;
      r.body = "busy";
      r.contentType = "text/plain";
      return r;
    });
  create();
  open(server.url("/series/u/p/1.mkv"));
  ASSERT_TRUE(waitFor("updateStatus", "playing"));
  gone = true;
  // Through its end, as a queue does: the next item cannot open.
  wait(platform->seekTo(9700ms));
  ASSERT_TRUE(waitFor("updateStatus", "ended"));
  events.clear();
  // As the controller opens the next item: no source first, then the item.
  wait(platform->setSource(std::nullopt));
  open(server.url("/series/u/p/2.mkv"));
  wait(platform->play());
  // Stops at either outcome, so a wrong "ended" is found by the checks below instead of after a 20
  // s timeout.
  narvo::test::runMainLoopUntil([&] { return !named("fatalError").empty() || saw("updateStatus", "ended"); }, 20s);
  // Later reports of the engine (the player asks to play again, pauses) leave the failure standing.
  wait(platform->play());
  wait(platform->pause());
  wait(platform->play());
  // Gives the engine time to react to the three commands, so a status they wrongly changed would
  // be seen.
  narvo::test::runMainLoopFor(1500ms);
  std::string all;
  for (const Recorded& r : events) all += r.method + "=" + toDebugString(r.argument).substr(0, 120) + "\n";
  EXPECT_FALSE(saw("updateStatus", "ended")) << all;
  EXPECT_TRUE(saw("fatalError", kOpenFailedMessage)) << all;
  EXPECT_EQ(EngineAccess::lastStatus(*platform), "error") << all;
}

TEST_F(MediaEngineTest, TheEndOffsetWarnsOnceThenEndsEarlyOnce) {
  create();
  // 10 s less the end offset of 3 s puts the early end at 7 s.
  open(mkv_->string(), 0, 3000);  // ends at 7 s: the warning is due at once
  ASSERT_TRUE(waitFor("updateStatus", "playing"));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !named("willSkip").empty(); }, 5s));
  // Lands half a second before the early end, which must then be reached by playing.
  wait(platform->seekTo(6500ms));
  ASSERT_TRUE(waitFor("updateStatus", "ended", 5s));
  // Keeps playing past the first "ended", so a second warning or end would be recorded.
  narvo::test::runMainLoopFor(700ms);
  EXPECT_EQ(named("willSkip").size(), 1u);
  {
    const auto s = statuses();
    EXPECT_EQ(std::count(s.begin(), s.end(), std::string("ended")), 1);
  }
  EXPECT_TRUE(named("fatalError").empty());
}

// A 10 s AVI sought back to 0:02 plays on from there: its end is the end of the media, not a
// report of the engine's from before the seek, nor the end it had reached.
TEST_F(MediaEngineTest, AnAviSoughtBackToTwoSecondsEndsOnlyAtItsEnd) {
  ASSERT_TRUE(avi_);
  narvo::test::ScriptedReply avi;
  avi.file = *avi_;
  avi.ranged = true;
  avi.contentType = "video/x-msvideo";
  server.on("GET", "/movie/u/p/3.avi", avi);
  // mpv's report that playback reached the end, as it was queued before the seek was carried out.
  auto staleEnd = [&] {
    int reached = 1;
    mpv_event_property change{};
    change.name = "eof-reached";
    change.format = MPV_FORMAT_FLAG;
    change.data = &reached;
    mpv_event event{};
    event.event_id = MPV_EVENT_PROPERTY_CHANGE;
    event.reply_userdata = MediaEnginePlayerPlatform::kEofReached;
    event.data = &change;
    EngineAccess::deliverEngineEvent(*platform, event);
  };
  struct Case {
    const char* name;
    bool fromTheEnd;  // else from 0:06, with the end's report arriving after the seek back
  } cases[] = {{"a report of the end queued behind a seek back", false}, {"back from the end, then play", true}};
  // Every case creates and disposes its own player on the same platform object, so the end reached
  // in one case does not carry over to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    create();
    open(server.url("/movie/u/p/3.avi"));
    ASSERT_TRUE(waitFor("updateStatus", "playing"));
    if (c.fromTheEnd) {
      wait(platform->seekTo(9800ms));
      ASSERT_TRUE(waitFor("updateStatus", "ended", 10s)) << ::testing::PrintToString(statuses());
    } else {
      wait(platform->seekTo(6000ms));
      // Waits for a position of at least 6000, so the seek forward is known to have taken effect
      // before the seek back.
      ASSERT_TRUE(narvo::test::runMainLoopUntil(
          [&] { return !named("position").empty() && named("position").back().argument.asInt() >= 6000; }, 10s));
    }
    // From here only events after the seek back count, for the "ended" check as well as for the
    // first position.
    events.clear();
    wait(platform->seekTo(2000ms));
    if (c.fromTheEnd) {
      // Playback stopped at the end, so it has to be asked for again; in the other case it is
      // still running.
      wait(platform->play());
    } else {
      staleEnd();
    }
    ASSERT_TRUE(narvo::test::runMainLoopUntil(
        [&] { return !named("position").empty() && named("position").back().argument.asInt() >= 4500; }, 10s))
        << ::testing::PrintToString(statuses());
    EXPECT_FALSE(saw("updateStatus", "ended")) << ::testing::PrintToString(statuses());
    EXPECT_EQ(EngineAccess::lastStatus(*platform), "playing");
    const auto positions = named("position");
    EXPECT_GE(positions.front().argument.asInt(), 1900) << "on from 0:02, not from the start";
    wait(platform->dispose());
  }
}

// The directory iterator holds a descriptor of its own, which is in every count and so cancels out
// when two counts are compared.
std::size_t openDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(MediaEngineTest, CreateAndReleaseCyclesLeaveNoDescriptorsAndNoLateEvents) {
  // A first full cycle comes before the baseline, so descriptors that the libraries open once and
  // keep are not taken for a leak.
  create();
  open(mkv_->string());
  ASSERT_TRUE(waitFor("updateStatus", "playing"));
  wait(platform->dispose());
  narvo::test::runMainLoopFor(200ms);
  const std::size_t before = openDescriptors();
  for (int i = 0; i < 8; ++i) {
    create();
    open(mkv_->string());
    // Short enough to release players that may still be opening, as well as ones that already
    // play.
    narvo::test::runMainLoopFor(100ms);
    wait(platform->dispose());
    // Events up to the end of the release are allowed; whatever arrives after this line is late.
    events.clear();
    narvo::test::runMainLoopFor(50ms);
    EXPECT_TRUE(events.empty()) << "an event of a released player";
  }
  narvo::test::runMainLoopFor(200ms);
  // Two more are tolerated, but one leaked descriptor per cycle would add eight.
  EXPECT_LE(openDescriptors(), before + 2);
  // Operations without a player do nothing.
  EXPECT_NO_THROW(wait(platform->play()));
  EXPECT_NO_THROW(wait(platform->setSource(EncodableMap{{"url", "http://h/a"}})));
  EXPECT_TRUE(events.empty());
}

// Sizes are read with either "*" or "x" between the numbers, and a missing or unreadable part
// gives no value rather than zero.
TEST(PictureFit, SizesAspectsAndSubtitleRules) {
  EXPECT_EQ(parseVideoWidth("1280 * 720"), 1280);
  EXPECT_EQ(parseVideoHeight("1280 * 720"), 720);
  EXPECT_EQ(parseVideoWidth("1280x720"), 1280);
  EXPECT_EQ(parseVideoHeight("1280x720"), 720);
  EXPECT_EQ(parseVideoHeight("1280"), std::nullopt);
  EXPECT_EQ(parseVideoWidth("abc x 720"), std::nullopt);

  auto info = [](const char* size) {
    PlayerMediaInfo i;
    i.videoSize = size;
    return std::optional<PlayerMediaInfo>(i);
  };
  EXPECT_DOUBLE_EQ(autoAspectRatio(info("1280 * 720")), 16.0 / 9.0);
  // 720 / 576 = 1.25. The shape comes from the pixel counts alone.
  EXPECT_DOUBLE_EQ(autoAspectRatio(info("720 * 576")), 1.25);
  EXPECT_DOUBLE_EQ(autoAspectRatio(std::nullopt), 16.0 / 9.0);
  // A zero height falls back to 16:9 just as missing information does, instead of being divided
  // by.
  EXPECT_DOUBLE_EQ(autoAspectRatio(info("720 * 0")), 16.0 / 9.0);

  // The height limits: 400 * 1.25 = 500 wide, and (800 - 500) / 2 = 150 centres it.
  EXPECT_EQ(fitPicture(AspectRatioType::auto_, info("720 * 576"), 800, 400), (PictureRect{150, 0, 500, 400}));
  EXPECT_EQ(fitPicture(AspectRatioType::fill, std::nullopt, 800, 400), (PictureRect{0, 0, 800, 400}));
  // 450 * 4 / 3 = 600 wide, which leaves 100 on each side.
  EXPECT_EQ(fitPicture(AspectRatioType::a4_3, std::nullopt, 800, 450), (PictureRect{100, 0, 600, 450}));
  EXPECT_EQ(fitPicture(AspectRatioType::a1_1, std::nullopt, 400, 800), (PictureRect{0, 200, 400, 400}));
  // The width limits here: 320 * 9 / 16 = 180 high, and (400 - 180) / 2 = 110 above and below.
  EXPECT_EQ(fitPicture(AspectRatioType::a16_9, std::nullopt, 320, 400), (PictureRect{0, 110, 320, 180}));

  EXPECT_EQ(readSubtitleStyle(std::nullopt),
            (std::vector<std::int64_t>{4294967295LL, 4278190080LL, 0, 0, 4294967295LL}));
  const auto style = readSubtitleStyle("4294967295,2147483648,0,0");
  const SubtitleLook look = subtitleLookFor(style);
  EXPECT_EQ(look.text, 0xFFFFFFFFu);
  // 2147483648 is 0x80000000, so the top byte, the opacity, is 128: a half-transparent box.
  EXPECT_EQ(look.box >> 24, 128u);
  EXPECT_EQ(look.outline, 0u);
  // An unreadable entry is dropped, not kept as 0, so the values after it move up one place.
  EXPECT_EQ(readSubtitleStyle("1, x ,3"), (std::vector<std::int64_t>{1, 3}));

  // Lines that are empty or hold only white space vanish, and the rest are joined with one line
  // break each.
  EXPECT_EQ(subtitleText({"", "  ", "Olá", "\t", "mundo"}), "Olá\nmundo");
  EXPECT_EQ(subtitleText({" ", ""}), "");
  // 45 for 1000 is 4.5 percent. At that rate 200 would give 9 and 2000 would give 90, so the
  // results 14 and 64 show a lower and an upper bound.
  EXPECT_DOUBLE_EQ(subtitleFontSize(200, 64), 14);
  EXPECT_DOUBLE_EQ(subtitleFontSize(1000, 64), 45);
  EXPECT_DOUBLE_EQ(subtitleFontSize(2000, 64), 64);
}

}  // namespace
}  // namespace narvo::playback
