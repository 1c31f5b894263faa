// The values of the player backend interface: the MIME hint, the setSource map and its key
// order, the readers of tracks, outputs, media details and media changes (through the
// channel codec, as a native player would send them), the enumerations, the creation config.
#include "app/playback/player_creation_config.hpp"
#include "app/playback/player_media_info.hpp"
#include "app/playback/player_tracks.hpp"
#include "app/playback/player_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/playback/player_controller.hpp"
#include "engine/standard_codec.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// What the other end of the channel gets.
EncodableValue overTheChannel(const EncodableValue& value) { return engine::codec::decode(engine::codec::encode(value)); }

TEST(GuessMimeTypeTest, Table) {
  const std::optional<std::string> hls = "application/x-mpegURL";
  const std::optional<std::string> none;
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"http://srv:8080/live/user/pass/12345", hls},  // no dot at all
      {"https://srv/hls/index.M3U8", hls},
      {"http://srv/get.php?username=u&password=p&type=m3u_plus", hls},
      {"http://srv/get.PHP", hls},
      {"http://srv/movie/u/p/10.mkv", none},
      {"http://srv/movie/u/p/10.MP4", none},
      {"http://srv/live/u/p/10.ts", none},
      {"http://srv/list.m3u", none},
      {"http://srv/clip.webm", none},           // four characters
      {"http://srv/clip.mpegts", hls},          // longer than four
      {"http://srv", none},                     // empty path
      {"http://srv/", none},                    // "/" is shorter than five
      {"http://srv/live.tv/u/p/1", hls},        // the dot sits in an earlier segment: kept as is
      {"file:///home/u/video.m3u8", none},      // not a web address
      {"rtmp://srv/live/stream", none},
      {"HTTP://srv/a/b/c/d", hls},
      {"not a url at all", none},
  };
  for (const auto& [url, expected] : cases) {
    // Names the failing row, as EXPECT_EQ lets the loop go on to the remaining ones.
    SCOPED_TRACE(url);
    EXPECT_EQ(guessMimeType(url), expected);
  }
}

TEST(PlayerMediaItemTest, SetSourceMapInItsKeyOrderAndThroughTheCodec) {
  PlayerMediaItem item;
  item.url = "http://srv/movie/u/p/7.mkv";
  item.title = "Filme";
  item.poster = "http://img/7.jpg";
  // 90500 ms plus 999 µs: the map carries whole milliseconds and cuts the rest off, so 90500 is
  // expected below and rounding up to 90501 would fail.
  item.start = 90500ms + 999us;
  item.end = 30s;  // never passed on
  const auto entries = item.toEntries();
  std::vector<std::string> keys;
  for (const auto& [key, value] : entries) keys.push_back(key);
  // Order is checked on toEntries, a sequence; the lookups by key below go through toMap. Unset
  // fields such as description and subtitle keep their place in the list.
  EXPECT_EQ(keys, (std::vector<std::string>{"url", "mimeType", "title", "description", "poster", "start", "end", "subtitle"}));

  const EncodableMap map = item.toMap();
  EXPECT_EQ(map.at("url"), EncodableValue("http://srv/movie/u/p/7.mkv"));
  // An .mkv path gives no hint, and the key stays in the map with null instead of being left out.
  EXPECT_TRUE(map.at("mimeType").isNull());
  EXPECT_EQ(map.at("title"), EncodableValue("Filme"));
  EXPECT_TRUE(map.at("description").isNull());
  EXPECT_EQ(map.at("start"), EncodableValue(90500));
  // The key is still sent, with 0 in place of the 30 s set above.
  EXPECT_EQ(map.at("end"), EncodableValue(0));
  // No subtitles is an empty list, not null as with the unset description.
  EXPECT_EQ(map.at("subtitle"), EncodableValue(EncodableList{}));
  EXPECT_EQ(overTheChannel(map), EncodableValue(map));

  // The hint is worked out from the url at each toMap call: the same item, now with a path without
  // a dot, gets the HLS type with nothing else changed.
  item.url = "http://srv/live/u/p/7";
  EXPECT_EQ(item.toMap().at("mimeType"), EncodableValue("application/x-mpegURL"));
}

TEST(PlayerTracksTest, KeepsAudioAndSubtitlesWithTheFirstSelectedOfEach) {
  const EncodableValue list = overTheChannel(EncodableList{
      EncodableMap{{"label", "Português"}, {"id", "1"}, {"type", "audio"}, {"selected", false}},
      EncodableMap{{"id", "v"}, {"type", "video"}, {"selected", true}},
      EncodableMap{{"label", "English"}, {"id", "2"}, {"type", "audio"}, {"selected", true}},
      EncodableMap{{"label", nullptr}, {"id", "3"}, {"type", "audio"}, {"selected", true}},
  });
  const PlayerTracks tracks = PlayerTracks::fromList(list);
  // Four tracks were sent; the video one is dropped.
  ASSERT_EQ(tracks.audio.size(), 3u);
  EXPECT_EQ(tracks.audio[0].label, "Português");
  EXPECT_EQ(tracks.audio[2].label, std::nullopt);
  // Both "2" and "3" claim to be selected. The first in list order wins, while "1" comes earlier
  // but is not selected.
  EXPECT_EQ(tracks.selectedAudioId, "2");
  EXPECT_TRUE(tracks.subtitles.empty());
  // The selected video track "v" must not end up as the subtitle choice.
  EXPECT_EQ(tracks.selectedSubtitleId, std::nullopt);

  // These maps have no label key at all, which is accepted just like the null label above.
  const PlayerTracks subs = PlayerTracks::fromList(EncodableList{
      EncodableMap{{"id", "s1"}, {"type", "sub"}, {"selected", false}},
      EncodableMap{{"id", "s2"}, {"type", "sub"}, {"selected", true}},
  });
  EXPECT_EQ(subs.selectedSubtitleId, "s2");
  // An empty list is valid and equals a default PlayerTracks; a value that is not a list throws,
  // as the next test shows.
  EXPECT_EQ(PlayerTracks::fromList(EncodableList{}), PlayerTracks{});
}

// A malformed track throws instead of being skipped. The audio output reader tested next is
// lenient and drops bad entries.
TEST(PlayerTrackTest, RejectsMalformedMaps) {
  const std::vector<EncodableValue> bad = {
      "audio",
      EncodableMap{{"id", "1"}, {"selected", true}},                      // no type
      EncodableMap{{"id", "1"}, {"type", 1}, {"selected", true}},         // type not a text
      EncodableMap{{"id", "1"}, {"type", "audio"}},                       // no selected
      EncodableMap{{"id", "1"}, {"type", "audio"}, {"selected", "yes"}},  // selected not a bool
      EncodableMap{{"id", 1}, {"type", "audio"}, {"selected", true}},     // id not a text
      EncodableMap{{"label", 2.5}, {"type", "audio"}, {"selected", true}},
  };
  for (const auto& value : bad) {
    SCOPED_TRACE(engine::toDebugString(value));
    EXPECT_THROW(PlayerTrack::fromMap(value), InvalidPlayerValue);
  }
  EXPECT_THROW(PlayerTracks::fromList(EncodableMap{}), InvalidPlayerValue);
}

TEST(AudioOutputListTest, FromValue) {
  const AudioOutputList list = AudioOutputList::fromValue(overTheChannel(EncodableMap{
      {"list", EncodableList{EncodableMap{{"id", "auto"}, {"name", "Automático"}}, EncodableMap{{"id", "pulse/usb"}, {"name", ""}},
                             EncodableMap{{"id", ""}, {"name", "sem id"}}, EncodableMap{{"name", "sem id"}},
                             EncodableMap{{"id", 5}, {"name", "id numérico"}}, "pulse/hdmi"}},
      {"selected", "auto"},
  }));
  // Of six entries two survive: an empty, missing or numeric id drops the entry, as does a bare
  // text in place of a map. An empty name is replaced by the id.
  EXPECT_EQ(list.outputs, (std::vector<AudioOutput>{{"auto", "Automático"}, {"pulse/usb", "pulse/usb"}}));
  EXPECT_EQ(list.selected, "auto");
  EXPECT_EQ(list.realOutputs(), (std::vector<AudioOutput>{{"pulse/usb", "pulse/usb"}}));
  // "auto" does not count as a real output, so two listed outputs leave one real one and nothing
  // to choose between.
  EXPECT_FALSE(list.hasChoice());

  const AudioOutputList two = AudioOutputList::fromValue(EncodableMap{
      {"list", EncodableList{EncodableMap{{"id", "a"}}, EncodableMap{{"id", "b"}, {"name", 3}}}}, {"selected", 1}});
  // A missing name and a name of the wrong type both fall back to the id, and a selected value
  // that is not a text reads as no selection.
  EXPECT_EQ(two.outputs, (std::vector<AudioOutput>{{"a", "a"}, {"b", "b"}}));
  EXPECT_EQ(two.selected, std::nullopt);
  EXPECT_TRUE(two.hasChoice());

  // Null, a text, a list, and a map whose "list" is not a list all read as the empty default,
  // without a throw.
  for (const EncodableValue& other : {EncodableValue(), EncodableValue("x"), EncodableValue(EncodableList{}),
                                      EncodableValue(EncodableMap{{"list", "x"}})}) {
    SCOPED_TRACE(engine::toDebugString(other));
    EXPECT_EQ(AudioOutputList::fromValue(other), AudioOutputList{});
  }
}

TEST(PlayerMediaInfoTest, FromMapThroughTheCodecAndEquality) {
  const EncodableMap sent{
      {"videoCodecs", "h264"}, {"videoMime", "h264 (High)"}, {"videoFPS", 29.97}, {"videoSize", "1920 * 1080"},
      {"videoBitrate", 4500000}, {"audioCodecs", "aac"}, {"audioMime", "AAC LC"}, {"audioBitrate", 128000},
  };
  const PlayerMediaInfo info = PlayerMediaInfo::fromMap(overTheChannel(sent));
  EXPECT_EQ(info.videoCodecs, "h264");
  EXPECT_EQ(info.videoMime, "h264 (High)");
  // Exact comparison is right here: both sides come from the same literal, and the codec has to
  // return the double unchanged.
  EXPECT_EQ(info.videoFPS, 29.97);
  EXPECT_EQ(info.videoSize, "1920 * 1080");
  EXPECT_EQ(info.videoBitrate, 4500000);
  EXPECT_EQ(info.audioCodecs, "aac");
  EXPECT_EQ(info.audioMime, "AAC LC");
  EXPECT_EQ(info.audioBitrate, 128000);
  EXPECT_EQ(PlayerMediaInfo::fromMap(sent), info);

  PlayerMediaInfo other = info;
  other.audioBitrate = 96000;
  EXPECT_NE(other, info);
  // A null field reads the same as a missing one.
  EXPECT_EQ(PlayerMediaInfo::fromMap(EncodableMap{{"videoFPS", nullptr}}), PlayerMediaInfo{});
  // Numbers widen one way only: the integer 25 is accepted as a frame rate, while the fractional
  // bitrate 1.5 below is refused.
  EXPECT_EQ(PlayerMediaInfo::fromMap(EncodableMap{{"videoFPS", 25}}).videoFPS, 25.0);
  for (const EncodableValue& bad : {EncodableValue(EncodableMap{{"videoBitrate", 1.5}}),
                                    EncodableValue(EncodableMap{{"videoSize", 1080}}), EncodableValue(EncodableList{})}) {
    SCOPED_TRACE(engine::toDebugString(bad));
    EXPECT_THROW(PlayerMediaInfo::fromMap(bad), InvalidPlayerValue);
  }
}

TEST(MediaChangeTest, FromMap) {
  // The position travels in milliseconds, so 61000 equals 61 s.
  EXPECT_EQ(MediaChange::fromMap(overTheChannel(EncodableMap{{"index", 2}, {"position", 61000}})).position, 61s);
  // Both index and position are required: a missing one throws, and so do a null index, a position
  // sent as text and a value that is not a map.
  for (const EncodableValue& bad : {EncodableValue(EncodableMap{{"position", 1000}}),
                                    EncodableValue(EncodableMap{{"index", nullptr}, {"position", 1000}}),
                                    EncodableValue(EncodableMap{{"index", 1}, {"position", "1000"}}),
                                    EncodableValue(EncodableMap{{"index", 1}}), EncodableValue(7)}) {
    SCOPED_TRACE(engine::toDebugString(bad));
    EXPECT_THROW(MediaChange::fromMap(bad), InvalidPlayerValue);
  }
}

TEST(PlayerEnumerationsTest, NamesAndTextForms) {
  const std::vector<std::pair<PlayerStatus, std::string>> statuses = {
      {PlayerStatus::playing, "playing"}, {PlayerStatus::buffering, "buffering"}, {PlayerStatus::paused, "paused"},
      {PlayerStatus::ended, "ended"},     {PlayerStatus::error, "error"},         {PlayerStatus::idle, "idle"},
  };
  for (const auto& [status, text] : statuses) {
    SCOPED_TRACE(text);
    EXPECT_EQ(name(status), text);
    EXPECT_EQ(playerStatusFromName(text), status);
    EXPECT_EQ(toString(status), "PlayerStatus." + text);
  }
  // Names match exactly: an empty text, a capital letter, an unknown word and a trailing space
  // each throw.
  for (const char* bad : {"", "Playing", "stopped", "playing "}) EXPECT_THROW(playerStatusFromName(bad), InvalidPlayerValue);
  EXPECT_EQ(toString(SkipEndSignal::warn), "SkipEndSignal.warn");
  // auto is a C++ keyword, hence the underscore in the enumerator; the text form drops it, while
  // the inner one of a16_9 stays.
  EXPECT_EQ(toString(AspectRatioType::auto_), "AspectRatioType.auto");
  EXPECT_EQ(name(AspectRatioType::a16_9), "a16_9");
  // The settings' reading of a stored player kind.
  EXPECT_EQ(core::playerTypeFromName("exoplayer"), PlayerType::media3);
  // Nothing stored reads as media3 without a throw, unlike the strict playerStatusFromName.
  EXPECT_EQ(core::playerTypeFromName(std::nullopt), PlayerType::media3);
}

TEST(PlayerCreationConfigTest, ToMap) {
  PlayerCreationConfig config;
  config.language = "pt";
  config.subtitleStyle = {0, 1, 2, 3, 4};
  const EncodableMap map = config.toMap();
  // Comparing the whole map also catches extra keys: bufferConfig is absent while unset, not null.
  // Apart from language and subtitleStyle, the values are the defaults.
  EXPECT_EQ(map, (EncodableMap{{"type", "media3"}, {"language", "pt"}, {"autoPip", false},
                               {"extensionRendererMode", 1}, {"enableDecoderFallback", false},
                               {"subtitleStyle", EncodableList{0, 1, 2, 3, 4}}, {"useTexture", true}, {"isTv", false}}));
  config.bufferConfig = EncodableMap{{"minMs", 15000}, {"maxMs", 50000}, {"playbackMs", 2500}, {"rebufferMs", 5000}};
  const EncodableMap withBuffer = config.toMap();
  EXPECT_EQ(withBuffer.at("bufferConfig"), EncodableValue(*config.bufferConfig));
  // The nested buffer map must survive the codec as well.
  EXPECT_EQ(overTheChannel(withBuffer), EncodableValue(withBuffer));
}

}  // namespace
}  // namespace narvo::playback
