/*
 * Checks the M3U playlist reader from raw bytes to catalogue: decoding and unzipping, parsing
 * lines into entries, sorting these into live, film and episode, and converting them into rows,
 * ids and an address table. Parsing tests look at single entries, while conversion tests compare
 * whole rows as JSON and work out the expected ids from the same hash the reader uses. Small
 * helper functions have tables of their own with accepted and rejected inputs. The last test ties
 * the paths together: reading a list in pieces must give the same catalogue as reading it in one
 * pass.
 */
#include "app/sources/leitor_da_lista_m3u.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/sources/entradas_da_lista_m3u.hpp"
#include "app/sources/identifier_set.hpp"
#include "app/core/cache/row_json_writer.hpp"
#include "app/sources/playlist_bytes.hpp"
#include "app/sources/erro_da_lista_m3u.hpp"
#include "app/core/catalogue/json_encoding.hpp"

#include <zlib.h>
#include "app/sources/stream_url_table.hpp"
#include "tests/support/gzip.hpp"

namespace narvo::sources {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;

// Returns the raw bytes, so carriage returns and byte order marks reach the parser. Without
// NARVO_TEST_DATA the path is relative to the working directory. A missing file marks the test as
// failed but still returns an empty string.
std::string fixture(const std::string& name) {
  const char* dir = std::getenv("NARVO_TEST_DATA");
  std::ifstream in(std::string(dir ? dir : "tests/data") + "/m3u/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string rowJson(const core::CatalogueRows& rows, std::size_t i) {
  core::RowJsonWriter w;
  std::string out;
  w.appendRow(out, rows[i]);
  return out;
}

// A missing or non-text field gives a visible marker, so the comparison fails with a readable
// message.
std::string text(const core::CatalogueRows& rows, std::size_t i, const char* key) {
  auto t = rows[i].get(key).asText();
  return t ? std::string(*t) : std::string("<null>");
}

// -99 stands for a missing or non-integer field, a value no test expects.
std::int64_t integer(const core::CatalogueRows& rows, std::size_t i, const char* key) {
  return rows[i].get(key).asInt().value_or(-99);
}

// Id 0 is never given out, so a hash of 0 becomes 1. This holds only for the first entry with a
// given hash; later ones move on to the next free id.
std::int64_t expectedId(std::uint32_t hash) { return hash == 0 ? 1 : hash; }

// One fixture file, the address it is resolved against (or none) and the checks on the result.
struct ParseCase {
  const char* fixture;
  std::optional<const char*> base;
  std::function<void(const ListaM3uLida&)> check;
};

class ParseRules : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRules, ReadsTheEntries) {
  const ParseCase& c = GetParam();
  // The string from fixture() is gone at the end of this statement, so the list itself must keep
  // the text its entries point into.
  ListaM3uLida list = LeitorDaListaM3u::parse(fixture(c.fixture), c.base ? std::optional<std::string_view>(*c.base) : std::nullopt);
  // The views stay valid when the list moves.
  ListaM3uLida moved = std::move(list);
  c.check(moved);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ParseRules,
    ::testing::Values(
        ParseCase{"quoted_comma.m3u", std::nullopt,
                  [](const ListaM3uLida& l) {
                    ASSERT_EQ(l.items.size(), 1u);
                    const auto& i = l.items[0];
                    EXPECT_EQ(i.tvgId, "ch.1");
                    EXPECT_EQ(i.logo, "http://img/1.png");
                    // The comma inside the quotes belongs to the group and does not start the
                    // title.
                    EXPECT_EQ(i.group, "News, World");
                    EXPECT_EQ(i.title, "Channel One");
                    EXPECT_EQ(i.duration, -1);
                  }},
        ParseCase{"no_title.m3u", std::nullopt,
                  [](const ListaM3uLida& l) {
                    ASSERT_EQ(l.items.size(), 2u);
                    EXPECT_EQ(l.items[0].title, "Named");
                    // Without a title in the list, the last part of the address serves as the
                    // name.
                    EXPECT_EQ(l.items[1].title, "Last One.ts");
                    EXPECT_EQ(l.items[1].duration, 0);
                  }},
        ParseCase{"capitals.m3u", std::nullopt,
                  [](const ListaM3uLida& l) {
                    ASSERT_EQ(l.items.size(), 1u);
                    EXPECT_EQ(l.items[0].tvgId, "abc");
                    EXPECT_EQ(l.items[0].group, "Sports");
                    EXPECT_EQ(l.items[0].title, "Title");
                  }},
        ParseCase{"extgrp.m3u", std::nullopt,
                  [](const ListaM3uLida& l) {
                    ASSERT_EQ(l.items.size(), 3u);
                    EXPECT_EQ(l.items[0].group, "Kids");
                    EXPECT_EQ(l.items[1].group, "Docs");
                    EXPECT_EQ(l.items[2].group, "");
                  }},
        ParseCase{"relative.m3u", "http://host:8080/dir/list.m3u?u=1",
                  [](const ListaM3uLida& l) {
                    // The base loses its file name and query, so a relative path lands in /dir/,
                    // while one with a leading slash starts at the host. Addresses with a scheme
                    // of their own stay as they are.
                    ASSERT_EQ(l.items.size(), 5u);
                    EXPECT_EQ(l.items[0].url, "http://host:8080/dir/streams/1.ts");
                    EXPECT_EQ(l.items[1].url, "http://host:8080/up/2.ts");
                    EXPECT_EQ(l.items[2].url, "http://host:8080/abs/3.ts?x=1");
                    EXPECT_EQ(l.items[3].url, "rtmp://r/live/4");
                    EXPECT_EQ(l.items[4].url, "udp://@239.0.0.1:1234");
                  }},
        ParseCase{"relative.m3u", std::nullopt,
                  [](const ListaM3uLida& l) {
                    // Without a base only the absolute addresses remain.
                    ASSERT_EQ(l.items.size(), 2u);
                    // The two left are the rtmp and udp entries.
                    EXPECT_EQ(l.items[0].title, "Four");
                  }},
        ParseCase{"header.m3u", std::nullopt,
                  [](const ListaM3uLida& l) {
                    EXPECT_EQ(l.guideUrl, std::optional<std::string>("http://g/1.xml"));
                    EXPECT_EQ(l.items.size(), 1u);
                  }},
        ParseCase{"bom_crlf.m3u", std::nullopt,
                  [](const ListaM3uLida& l) {
                    ASSERT_EQ(l.items.size(), 1u);
                    // Neither the byte order mark nor the carriage returns may end up in a title
                    // or address.
                    EXPECT_EQ(l.items[0].title, "A");
                    EXPECT_EQ(l.items[0].url, "http://h/a.ts");
                    EXPECT_FALSE(l.guideUrl);
                  }},
        ParseCase{"schemes.m3u", std::nullopt,
                  [](const ListaM3uLida& l) {
                    // file:, data: and javascript: never reach the player, and the next
                    // entry does not inherit the dropped one's #EXTINF.
                    ASSERT_EQ(l.items.size(), 1u);
                    EXPECT_EQ(l.items[0].url, "http://h/kept");
                    EXPECT_EQ(l.items[0].title, "kept");
                    // All three dropped entries are counted, but only the first one's scheme is
                    // kept.
                    EXPECT_EQ(l.droppedEntries, 3u);
                    EXPECT_EQ(l.firstDroppedScheme, "file");
                  }},
        ParseCase{"duration.m3u", std::nullopt, [](const ListaM3uLida& l) {
                    // A line that gives no address drops only the duration of the pending entry.
                    ASSERT_EQ(l.items.size(), 1u);
                    EXPECT_EQ(l.items[0].title, "Timed");
                    EXPECT_EQ(l.items[0].tvgId, "x");
                    EXPECT_EQ(l.items[0].duration, -1);
                  }}));

TEST(LeitorDaListaM3u, DurationAndAttributesOfTheExtinfBody) {
  // The number may follow a space, and text that is no number gives -1. An unquoted value ends at
  // the comma, so logo is "x" and the title "T". The last address counts although no line break
  // follows it.
  auto l = LeitorDaListaM3u::parse("#EXTINF: 123.5 tvg-type=\"VOD\" logo=x,T\nhttp://h/1\n#EXTINF:abc,U\nhttp://h/2");
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.items[0].duration, 123.5);
  EXPECT_EQ(l.items[0].type, "vod");
  EXPECT_EQ(l.items[0].logo, "x");
  EXPECT_EQ(l.items[1].duration, -1);
  EXPECT_EQ(l.items[1].title, "U");
}

TEST(LeitorDaListaM3u, ClassifiesByTypePathAndExtension) {
  auto cat = LeitorDaListaM3u::parse(fixture("classify.m3u"));
  ASSERT_EQ(cat.items.size(), 3u);
  EXPECT_EQ(LeitorDaListaM3u::classify(cat.items[0]), TipoM3u::filme);  // /movie/ wins over the group
  EXPECT_EQ(LeitorDaListaM3u::classify(cat.items[1]), TipoM3u::episodio);
  EXPECT_EQ(LeitorDaListaM3u::classify(cat.items[2]), TipoM3u::filme);
  // The entry only points at its texts. That works here because string literals live as long as
  // the program.
  auto one = [](const char* type, const char* url, const char* title, const char* group) {
    ItemDaListaM3u i;
    i.type = type, i.url = url, i.title = title, i.group = group;
    return LeitorDaListaM3u::classify(i);
  };
  // A stated type decides before the file extension is looked at.
  EXPECT_EQ(one("tv", "http://h/x.mp4", "", ""), TipoM3u::aoVivo);
  // A stream extension makes it live, even with an episode mark in the title.
  EXPECT_EQ(one("", "http://h/x.m3u8", "S01E01", ""), TipoM3u::aoVivo);
  // The group alone can make an episode: the accent in "Séries" is folded, and the title needs no
  // mark.
  EXPECT_EQ(one("", "http://h/x.mkv", "Anything", "Séries HD"), TipoM3u::episodio);
  // Path parts are compared without regard to case.
  EXPECT_EQ(one("", "http://h/SERIES/1", "", ""), TipoM3u::episodio);
}

TEST(LeitorDaListaM3u, ConvertsIntoServerShapedRows) {
  // The two files are joined into one text of four entries: one live channel, two films and one
  // episode.
  auto cat = LeitorDaListaM3u::convert(LeitorDaListaM3u::parse(fixture("classify.m3u") + fixture("quoted_comma.m3u")));
  ASSERT_EQ(cat.live->size(), 1u);
  ASSERT_EQ(cat.vod->size(), 2u);
  ASSERT_EQ(cat.series->size(), 1u);
  // The key is kind, guide id, title and group, folded to lower case. A change to its make-up
  // would change the ids of every live channel.
  const auto liveId = expectedId(fnv1a31("live|ch.1|channel one|news, world"));
  // Compared as one string, so field order and the choice between numbers and quoted numbers are
  // part of the check.
  EXPECT_EQ(rowJson(*cat.live, 0),
            "{\"num\":1,\"name\":\"Channel One\",\"stream_type\":\"live\",\"stream_id\":" + std::to_string(liveId) +
                ",\"stream_icon\":\"http://img/1.png\",\"epg_channel_id\":\"ch.1\",\"added\":\"0\",\"category_id\":\"1\","
                "\"custom_sid\":\"\",\"tv_archive\":0,\"direct_source\":\"\",\"tv_archive_duration\":0}");
  const auto movieId = expectedId(fnv1a31("movie|film|series"));
  EXPECT_EQ(rowJson(*cat.vod, 0),
            "{\"num\":1,\"name\":\"Film\",\"stream_type\":\"movie\",\"stream_id\":" + std::to_string(movieId) +
                ",\"stream_icon\":\"\",\"rating\":\"0\",\"rating_5based\":0,\"added\":\"0\",\"category_id\":\"1\","
                "\"container_extension\":\"mp4\",\"direct_source\":\"\"}");
  // Categories are numbered from 1 for each kind, in order of first appearance. "Filmes" is
  // therefore 2 among the films but 1 among the series.
  EXPECT_EQ(text(*cat.vod, 1, "category_id"), "2");
  const auto seriesId = expectedId(fnv1a31("series|filmes|show name"));
  EXPECT_EQ(rowJson(*cat.series, 0),
            "{\"num\":1,\"name\":\"Show Name\",\"series_id\":" + std::to_string(seriesId) +
                ",\"cover\":\"\",\"plot\":\"\",\"cast\":\"\",\"director\":\"\",\"genre\":\"Filmes\",\"releaseDate\":\"\","
                "\"last_modified\":\"0\",\"rating\":\"0\",\"rating_5based\":0,\"backdrop_path\":[],"
                "\"youtube_trailer\":\"\",\"episode_run_time\":\"\",\"category_id\":\"1\"}");
  EXPECT_EQ(rowJson(*cat.vodCategories, 1), "{\"category_id\":\"2\",\"category_name\":\"Filmes\",\"parent_id\":0}");
  EXPECT_EQ(rowJson(*cat.liveCategories, 0), "{\"category_id\":\"1\",\"category_name\":\"News, World\",\"parent_id\":0}");
  // One address for the channel, two for the films and one for the episode. The series row itself
  // has none.
  EXPECT_EQ(cat.streamUrls->size(), 4u);
  EXPECT_EQ(cat.streamUrls->find(liveId), std::optional<std::string>("http://h/live/u/p/1.ts"));
  EXPECT_FALSE(cat.streamUrls->find(liveId + 1));

  auto info = cat.seriesInfo(std::to_string(seriesId));
  ASSERT_TRUE(info);
  // Episodes are filed under the season number as text, so season 2 is found under "2".
  const auto& episodes = info->at("episodes").asMap().at("2").asList();
  ASSERT_EQ(episodes.size(), 1u);
  EXPECT_EQ(episodes[0].find("episode_num")->asInt(), 5);
  EXPECT_EQ(episodes[0].find("container_extension")->asString(), "mkv");
}

TEST(LeitorDaListaM3u, GroupsEpisodesIntoSeries) {
  auto cat = LeitorDaListaM3u::convert(LeitorDaListaM3u::parse(fixture("series.m3u")));
  ASSERT_EQ(cat.series->size(), 2u);
  EXPECT_EQ(text(*cat.series, 0, "name"), "Show");
  EXPECT_EQ(text(*cat.series, 1, "name"), "Novela");
  const auto& show = cat.seriesById.at(integer(*cat.series, 0, "series_id"));
  ASSERT_EQ(show.episodes.size(), 2u);
  EXPECT_EQ(show.episodes[1].episodeNumber, 2);
  const auto& novela = cat.seriesById.at(integer(*cat.series, 1, "series_id"));
  // These titles carry no mark, so they all go into season 1 and are numbered in playlist order.
  ASSERT_EQ(novela.episodes.size(), 2u);
  EXPECT_EQ(novela.episodes[0].season, 1);
  EXPECT_EQ(novela.episodes[0].episodeNumber, 1);
  EXPECT_EQ(novela.episodes[1].episodeNumber, 2);
  // Episode ids come from their key text, marked (number from the title) or not (from the order).
  EXPECT_EQ(show.episodes[0].id, expectedId(fnv1a31("ep|drama|show|1|1|show - s01e01")));
  // The key holds group, series, season, episode and the folded title. Without a mark the episode
  // number comes from the order, so an episode inserted earlier in the list changes the ids after
  // it.
  EXPECT_EQ(show.episodes[1].id, expectedId(fnv1a31("ep|drama|show|1|2|show s01e02")));
  EXPECT_EQ(novela.episodes[1].id, expectedId(fnv1a31("ep|novela|novela|1|2|capitulo b")));
}

TEST(LeitorDaListaM3u, CollidingIdsProbeToTheNextFreeValueAndStayStable) {
  const std::string playlist = fixture("collisions.m3u");
  auto cat = LeitorDaListaM3u::convert(LeitorDaListaM3u::parse(playlist));
  ASSERT_EQ(cat.live->size(), 2u);
  // Both channels fold to the same key and so to the same hash. The first keeps it, and the second
  // takes the next value, masked to 31 bits.
  const auto h = expectedId(fnv1a31("live|x|same|g"));
  EXPECT_EQ(integer(*cat.live, 0, "stream_id"), h);
  EXPECT_EQ(integer(*cat.live, 1, "stream_id"), (h + 1) & 0x7FFFFFFF);
  const auto m = expectedId(fnv1a31("movie|acao|filmes"));
  EXPECT_EQ(integer(*cat.vod, 0, "stream_id"), m);
  EXPECT_EQ(integer(*cat.vod, 1, "stream_id"), m + 1);
  // The result depends on the order of the list alone, so a second reading gives the same ids.
  auto again = LeitorDaListaM3u::convert(LeitorDaListaM3u::parse(playlist));
  EXPECT_EQ(rowJson(*again.live, 1), rowJson(*cat.live, 1));

  IdentifierSet ids;
  EXPECT_EQ(ids.claim(0), 1u);
  EXPECT_EQ(ids.claim(0x7FFFFFFF), 0x7FFFFFFFu);
  EXPECT_EQ(ids.claim(0x7FFFFFFF), 2u);  // wraps, skipping 0 and the taken 1
}

TEST(LeitorDaListaM3u, CatalogueLookups) {
  auto cat = LeitorDaListaM3u::convert(LeitorDaListaM3u::parse(
      "#EXTINF:-1 group-title=\"D\",Show S02E01\nhttp://h/1.mp4\n#EXTINF:7.6 group-title=\"D\",Show S01E03\nhttp://h/2.mp4\n"
      "#EXTINF:-1 group-title=\"A\",M1\nhttp://h/m1.mkv\n#EXTINF:-1 group-title=\"B\",M2\nhttp://h/m2.mp4\n"
      "#EXTINF:-1,M3\nhttp://h/m3.avi\n"));
  const std::string seriesId = std::to_string(integer(*cat.series, 0, "series_id"));
  auto info = cat.seriesInfo(seriesId);
  ASSERT_TRUE(info);
  const auto& seasons = info->at("seasons").asList();
  ASSERT_EQ(seasons.size(), 2u);
  // Sorted by number: season 1 comes first although the list names S02E01 before S01E03.
  EXPECT_EQ(seasons[0].find("season_number")->asInt(), 1);
  EXPECT_EQ(seasons[0].find("name")->asString(), "Season 1");
  const auto& s1 = info->at("episodes").asMap().at("1").asList();
  // The duration 7.6 is rounded to the nearest second; cutting it off would give 7.
  EXPECT_EQ(s1[0].find("info")->find("duration_secs")->asInt(), 8);
  // Text that is no number and a number without a series both give no result.
  EXPECT_FALSE(cat.seriesInfo("abc"));
  EXPECT_FALSE(cat.seriesInfo("12345"));

  // Row 1 is M2, in group "B", the second film category.
  const std::string movieId = std::to_string(integer(*cat.vod, 1, "stream_id"));
  auto vod = cat.vodInfo(movieId);
  ASSERT_TRUE(vod);
  EXPECT_EQ(vod->at("movie_data").find("name")->asString(), "M2");
  EXPECT_EQ(vod->at("movie_data").find("category_id")->asString(), "2");
  EXPECT_EQ(vod->at("movie_data").find("container_extension")->asString(), "mp4");
  // A leading zero does not count as the same id, although the number would be equal.
  EXPECT_FALSE(cat.vodInfo("0" + movieId));

  auto two = CatalogoM3u::streamsInCategory(cat.vod, "2");
  ASSERT_EQ(two->size(), 1u);
  EXPECT_EQ(text(*two, 0, "name"), "M2");
  // An empty category returns the same rows object, not a copy. No category at all also means no
  // filter.
  EXPECT_EQ(CatalogoM3u::streamsInCategory(cat.vod, "").get(), cat.vod.get());
  EXPECT_EQ(CatalogoM3u::streamsInCategory(cat.vod, std::nullopt)->size(), 3u);
  EXPECT_FALSE(cat.isEmpty());
  // A header and a comment give no rows of any kind.
  EXPECT_TRUE(LeitorDaListaM3u::convert(LeitorDaListaM3u::parse("#EXTM3U\n# only a comment\n")).isEmpty());
}

TEST(StreamUrlTable, FrontCodedAddressesReadBackByIdAndInOrder) {
  StreamUrlTable::Builder b;
  std::vector<std::pair<std::int64_t, std::string>> in;
  for (int i = 0; i < 40; ++i) {
    std::string url = "http://srv/live/u/p/" + std::to_string(i * 7) + (i % 3 ? ".ts" : "");
    // Shares almost nothing with its neighbours, so the run of common prefixes breaks in the
    // middle of the table.
    if (i == 20) url = "rtmp://other";
    // The ids fall from 1000 to 493, so finding them must not depend on their being added in
    // rising order.
    in.emplace_back(1000 - i * 13, url);
    b.add(in.back().first, url);
  }
  // finish consumes the builder, hence the move.
  StreamUrlTable t = std::move(b).finish();
  for (const auto& [id, url] : in) EXPECT_EQ(t.find(id), std::optional<std::string>(url)) << id;
  EXPECT_FALSE(t.find(5));
  std::size_t i = 0;
  // The walk follows the order of adding, not the order of ids. The count at the end shows that no
  // row was left out.
  t.forEach([&](std::int64_t id, std::string_view url) {
    EXPECT_EQ(id, in[i].first);
    EXPECT_EQ(url, in[i].second);
    ++i;
  });
  EXPECT_EQ(i, in.size());
  // A table written out and read back must answer the same lookups.
  StreamUrlTable back = StreamUrlTable::fromEncodable(t.toEncodable());
  EXPECT_EQ(back.find(in[33].first), std::optional<std::string>(in[33].second));
  EXPECT_EQ(back.size(), in.size());

  // A big table, ids spread over all 31 bits, every one found.
  StreamUrlTable::Builder big;
  std::vector<std::uint32_t> ids;
  // Odd entries get bit 30 set, the top one of a 31-bit id, so the upper half of the range is well
  // filled.
  for (std::uint32_t i = 0; i < 5000; ++i) ids.push_back(fnv1a31("id" + std::to_string(i)) | (i % 2 ? 0x40000000u : 0));
  for (std::size_t i = 0; i < ids.size(); ++i) big.add(ids[i], "http://srv/" + std::to_string(i));
  StreamUrlTable bigTable = std::move(big).finish();
  // Every seventh id is looked up. Two equal ids would show here too, since each must lead to its
  // own address.
  for (std::size_t i = 0; i < ids.size(); i += 7) EXPECT_EQ(bigTable.find(ids[i]), "http://srv/" + std::to_string(i)) << i;
  EXPECT_FALSE(bigTable.find(0x7FFFFFFF));
}

TEST(M3uFunctions, HashAndFolding) {
  // This is 32-bit FNV-1a with the top bit cleared. Empty input leaves the start value 0x811C9DC5,
  // which becomes 0x011C9DC5; the hash of "abc" has that bit clear already.
  EXPECT_EQ(fnv1a31(""), 0x011C9DC5u);
  EXPECT_EQ(fnv1a31("abc"), 0x1A47E90Bu);
  EXPECT_EQ(foldLatinAccents("ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåçèéêëìíîïñòóôõöùúûüýÿ"),
            "AAAAAACEEEEIIIINOOOOOUUUUYaaaaaaceeeeiiiinooooouuuuyy");
  // Letters without a plain base letter in the table stay, and so do accented letters beyond
  // Latin-1.
  EXPECT_EQ(foldLatinAccents("ÆÐ×ØÞßæð÷øþ ĀŁ"), "ÆÐ×ØÞßæð÷øþ ĀŁ");
  std::string key;
  appendFoldedKey(key, "ÉCOLE Ação");
  EXPECT_EQ(key, "ecole acao");
  // Every Latin-1 letter, and lower-case forms longer than their capital (Ⱥ, Ɽ), the same as
  // folding the full lower-case form, after what the key held already.
  for (std::string_view t : {"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ", "ȺȾ Ɽ x ᴴᴰ – Ação",
                             "ÃȺȺȺȺȺȺȺȺ"}) {
    // Ⱥ takes two bytes but its lower-case form three. The last text grows from 18 bytes to 25
    // even though its first letter shrinks to one, so the input's length is no limit for the
    // output.
    std::string folded = "k|";
    appendFoldedKey(folded, t);
    EXPECT_EQ(folded, "k|" + foldLatinAccents(toLowerFull(t))) << t;
  }
}

TEST(M3uFunctions, SeasonAndEpisodeMarks) {
  struct Case {
    const char* title;
    int season, episode;
    // A byte offset, not a count of characters: in "Série Temporada" the é takes two bytes, so the
    // mark starts at 7.
    std::size_t start;
  };
  // The forms differ in letter case, separators and language, but each must give the same three
  // values: season, episode and where the mark begins, which is where the series name ends.
  for (const Case& c : std::initializer_list<Case>{
           {"Show S01E02", 1, 2, 5},
           {"Show s1.e2", 1, 2, 5},
           {"Show S01 E02 x", 1, 2, 5},
           {"Show T01E02", 1, 2, 5},
           {"Show 1x02", 1, 2, 5},
           {"Série Temporada 1 Episódio 2", 1, 2, 7},
           {"X SEASON 3 - EP. 4", 3, 4, 2},
           {"Novela temp 2 cap 10", 2, 10, 7},
       }) {
    auto m = matchSeasonEpisode(c.title);
    ASSERT_TRUE(m) << c.title;
    EXPECT_EQ(m->season, c.season) << c.title;
    EXPECT_EQ(m->episode, c.episode) << c.title;
    EXPECT_EQ(m->start, c.start) << c.title;
  }
  // Near misses: too many digits, a letter directly before the mark, a single digit after "x", and
  // a season word without a number.
  for (const char* none : {"S123E4", "xS01E02", "Show 2x5", "S01E0001", "Season finale", "Plain"}) {
    EXPECT_FALSE(matchSeasonEpisode(none)) << none;
  }
}

TEST(M3uFunctions, AttributesUrlsAndExtensions) {
  // Names are lower-cased, and values may be quoted either way or bare. A word without "=" is no
  // attribute, "z=" gives an empty value, and the bare comma ends the list, so w is never read.
  auto a = parseM3uAttributes(R"(tvg-ID="a b" x=1 y='it"s' flag z= , w="no")");
  EXPECT_EQ(a.at("tvg-id"), "a b");
  EXPECT_EQ(a.at("x"), "1");
  EXPECT_EQ(a.at("y"), "it\"s");
  EXPECT_EQ(a.at("z"), "");
  EXPECT_FALSE(a.count("flag"));
  EXPECT_FALSE(a.count("w"));
  // Index 17 holds the quoted comma, which is passed over; the one after the closing quote is at
  // 20.
  EXPECT_EQ(findTitleComma(R"(-1 group-title="a,b",T)"), 20);
  // With no comma outside the quotes, the one inside is used after all.
  EXPECT_EQ(findTitleComma(R"(x "a,b")"), 4);
  EXPECT_EQ(findTitleComma("no comma"), -1);
  // The query is cut off first, so its dots do not count. The extension comes back in lower case.
  EXPECT_EQ(extensionOf("http://h/a/b.MKV?x=1.zzzzzzz"), "mkv");
  // A dot in a folder name makes no extension, and neither does an ending of seven letters.
  EXPECT_EQ(extensionOf("http://h/a.b/c"), "");
  EXPECT_EQ(extensionOf("http://h/a.toolong"), "");
  // An empty result means the entry has no usable address. That happens without a base and with a
  // base that is no address.
  EXPECT_EQ(resolveEntryUrl("a/../b c", std::nullopt), "");
  // An address that starts with two slashes takes only the scheme from the base.
  EXPECT_EQ(resolveEntryUrl("//cdn/x", "https://h/p"), "https://cdn/x");
  EXPECT_EQ(resolveEntryUrl("x", "not a base"), "");
}

TEST(LeitorDaListaM3u, LooksLikeAPlaylistOnlyNearTheStart) {
  EXPECT_TRUE(LeitorDaListaM3u::looksLikeM3u("#extm3u"));
  // The mark need not be on the first line, and #EXTINF is enough without a header.
  EXPECT_TRUE(LeitorDaListaM3u::looksLikeM3u("junk\n#EXTINF:-1,x"));
  EXPECT_FALSE(LeitorDaListaM3u::looksLikeM3u("<html><body>404</body></html>"));
  EXPECT_FALSE(LeitorDaListaM3u::looksLikeM3u(std::string(4096, 'x') + "#EXTM3U"));
  // The search covers the first 4096 bytes. 4089 filler bytes and the seven of the mark just fit,
  // while 4096 filler bytes push it out.
  EXPECT_TRUE(LeitorDaListaM3u::looksLikeM3u(std::string(4089, 'x') + "#EXTM3U"));
}

// Three stray bytes in a short text mean Latin-1, but a single broken sequence must not. Otherwise
// the valid two-byte é beside it would turn into two wrong characters.
TEST(PlaylistBytes, TextEncodings) {
  // Latin-1: many bytes that are no UTF-8.
  EXPECT_EQ(decodePlaylistText("Caf\xE9 Cora\xE7\xE3o"), "Café Coração");
  // One broken sequence in UTF-8 stays one U+FFFD, even a cut 4-byte one.
  EXPECT_EQ(decodePlaylistText("Café \xF0\x9F\x98 ok"), "Café \xEF\xBF\xBD ok");
  EXPECT_EQ(decodePlaylistText("ok"), "ok");
}

TEST(PlaylistBytes, GzipIsDecodedStreamedAndCapped) {
  const std::string text = "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n";
  EXPECT_EQ(gunzipIfNeeded(narvo::test::gzipped(text)), text);
  // Gzip allows several streams one after another; stopping at the first would lose half the text.
  EXPECT_EQ(gunzipIfNeeded(narvo::test::gzipped(text) + narvo::test::gzipped(text)), text + text);  // concatenated members
  EXPECT_EQ(gunzipIfNeeded("\x1F\x8B"), "\x1F\x8B");                // two bytes are never gzip
  // A gzip header alone takes at least 10 bytes, so the start is recognised but the data cannot be
  // unpacked.
  const std::string broken = narvo::test::gzipped(text).substr(0, 12);
  EXPECT_EQ(gunzipIfNeeded(broken), broken);  // undecodable: kept as it is
  // A bomb: a few kilobytes that would inflate to 8 MiB stop at the cap.
  const std::string bomb = narvo::test::gzipped(std::string(8u << 20, '\n'));
  EXPECT_LT(bomb.size(), 64u * 1024);
  // Caught by hand to check the reason as well as the type. The failure line reports the case
  // where nothing is thrown.
  try {
    gunzipIfNeeded(bomb, 1u << 20);
    ADD_FAILURE() << "no error past the cap";
  } catch (const ErroDaListaM3u& e) {
    EXPECT_EQ(e.motivo(), MotivoM3u::grandeDemais);
  }
  // The cap is inclusive: 8 MiB of output passes a cap of 8 MiB.
  EXPECT_EQ(gunzipIfNeeded(bomb, 8u << 20).size(), 8u << 20);
  // A trailer that understates the size gains nothing: the cap holds on what comes out.
  std::string lying = bomb;
  // The last four bytes of a gzip stream give the unpacked size, low byte first, so this one
  // claims 256 bytes. The length is passed because the text contains zero bytes.
  lying.replace(lying.size() - 4, 4, std::string("\x00\x01\x00\x00", 4));
  EXPECT_THROW(gunzipIfNeeded(lying, 1u << 20), ErroDaListaM3u);
}

TEST(PlaylistBytes, BigAndCompressedBodiesParseOffTheMainLoop) {
  // A body of exactly the threshold size already goes to the background. Gzip goes there at any
  // size, since its packed size says little about the work.
  EXPECT_FALSE(parsesInBackground(std::string(kBackgroundParseThreshold - 1, 'x')));
  EXPECT_TRUE(parsesInBackground(std::string(kBackgroundParseThreshold, 'x')));
  EXPECT_TRUE(parsesInBackground(narvo::test::gzipped("#EXTM3U")));
  // Either way the catalogue is the same.
  std::string small = "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n";
  // Line breaks fill the text up to the threshold without adding an entry, so both catalogues must
  // hold the same row.
  std::string big = small + std::string(kBackgroundParseThreshold - small.size(), '\n');
  auto a = parsePlaylistBytes(std::make_shared<const std::string>(small), "http://h/list");
  auto b = parsePlaylistBytes(std::make_shared<const std::string>(big), "http://h/list");
  EXPECT_EQ(rowJson(*a.live, 0), rowJson(*b.live, 0));
}

// Everything a catalogue holds, as text, to compare two of them.
std::string catalogueText(const CatalogoM3u& c) {
  std::string out = "guide " + c.guideUrl.value_or("<none>") + "\ndropped " + std::to_string(c.droppedEntries) + " " +
                    c.firstDroppedScheme + "\n";
  // The lists come in a fixed order with a divider after each, so a row that lands in the wrong
  // list changes the text.
  for (const auto* rows : {&c.liveCategories, &c.vodCategories, &c.seriesCategories, &c.live, &c.vod, &c.series}) {
    for (std::size_t i = 0; i < (*rows)->size(); ++i) out += rowJson(**rows, i) + "\n";
    out += "--\n";
  }
  c.streamUrls->forEach([&](std::int64_t id, std::string_view url) { out += std::to_string(id) + " " + std::string(url) + "\n"; });
  for (std::size_t i = 0; i < c.series->size(); ++i) {
    // Used without a check because the id comes straight from a series row, which always has its
    // details.
    out += core::encodeJson(EncodableValue(*c.seriesInfo(std::to_string(integer(*c.series, i, "series_id"))))) + "\n";
  }
  for (const auto& [id, row] : c.vodById) out += std::to_string(id) + ":" + std::to_string(row) + " ";
  return out;
}

// A list with what carries from line to line: #EXTGRP, an #EXTINF whose address gives nothing
// without a base, a second header, dropped schemes, repeated channels, episodes numbered by order.
std::string mixedPlaylist(std::size_t entries) {
  std::string out = "#EXTM3U url-tvg=\"http://g/first.xml\"\n";
  for (std::size_t i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    const std::string group = "Grupo " + std::to_string(i % 5);
    // Nine shapes of entry take turns, so a cut between pieces can fall into any of them. The
    // cycles of 5, 4, 3 and 7 vary groups, titles and episode numbers independently of the shape.
    switch (i % 9) {
      case 0: out += "#EXTGRP:" + group + "\n#EXTINF:-1 tvg-id=\"c" + n + "\",Canal " + n + "\nhttp://h/live/" + n + ".ts\n"; break;
      case 1: out += "#EXTGRP:Carried\n#EXTINF:5,Lost " + n + "\nrelative/" + n + ".ts\n#EXTINF:-1,After " + n + "\nhttp://h/live/a" + n + "\n"; break;
      // Lower-case tag and Windows line ends, mixed into a list that otherwise uses plain ones.
      case 2: out += "#extinf:-1 group-title=\"" + group + "\",Filme " + n + "\r\nhttp://h/movie/" + n + ".mkv\r\n"; break;
      // The same title and address every time, so all these entries hash alike. Their ids come out
      // equal only if the pieces are joined in list order.
      case 3: out += "#EXTM3U url-tvg=\"http://g/later.xml\"\n#EXTINF:-1,Canal 0\nhttp://h/live/0.ts\n"; break;
      case 4: out += "#EXTINF:-1,Gone\nfile:///tmp/" + n + "\n#EXTINF:-1,Data\ndata:text/plain," + n + "\n"; break;
      case 5: out += "#EXTINF:-1 group-title=\"Novelas\",Novela " + std::to_string(i % 4) + "\nhttp://h/v/" + n + ".mp4\n"; break;
      case 6: out += "#EXTINF:-1 group-title=\"Séries\",Show " + std::to_string(i % 3) + " S01E" + std::to_string(i % 7) + "\nhttp://h/series/" + n + ".mp4\n"; break;
      case 7: out += "\n  \n#EXTINF:-1 tvg-type=\"movie\",Mesmo Nome\nhttp://h/m/" + n + "\n"; break;
      default: out += "#EXTINF:-1,Relativo " + n + "\nmovies/" + n + ".mp4\n"; break;
    }
  }
  return out;
}

TEST(LeitorDaListaM3u, ReadingInPiecesGivesTheCatalogueOfOnePass) {
  const auto text = std::make_shared<const std::string>(mixedPlaylist(3000));
  // Relative addresses give entries only with a base, so both runs are needed to cover kept and
  // lost ones.
  for (std::optional<std::string_view> base : {std::optional<std::string_view>(), std::optional<std::string_view>("http://h/list.m3u")}) {
    // A piece larger than the text means a single pass, which serves as the reference for all the
    // others.
    const std::string whole = catalogueText(LeitorDaListaM3u::read(text, base, text->size() + 1));
    EXPECT_EQ(catalogueText(LeitorDaListaM3u::convert(LeitorDaListaM3u::parse(text, base))), whole);
    // From pieces that hold only a few entries to pieces of about a third of the text.
    for (std::size_t pieceSize : {std::size_t{200}, std::size_t{4096}, text->size() / 3}) {
      EXPECT_EQ(catalogueText(LeitorDaListaM3u::read(text, base, pieceSize)), whole) << pieceSize;
    }
    // Shows that the small size really split the list; with a single part the equal results above
    // would prove nothing.
    EXPECT_GT(LeitorDaListaM3u::read(text, base, 200).live->partCount(), 1u);
  }
}

}  // namespace
}  // namespace narvo::sources
