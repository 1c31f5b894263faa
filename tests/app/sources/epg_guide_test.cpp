/*
 * Checks the TV guide from raw XMLTV bytes to the programme on air. Dates are parsed first, then
 * whole guides, plain and gzipped, against a fixed present so that the time window is the same on
 * each run. Parsed channels are turned into one line of text each, which lets a table case state
 * its full result as a string. The last tests build channels by hand and check how names are
 * normalised and matched and how programmes are picked by time.
 */
#include "app/sources/epg_guide.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/sources/guide_text.hpp"
#include "tests/support/gzip.hpp"

namespace narvo::sources {
namespace {

using namespace std::chrono_literals;

// 2026-12-16 12:00:00 UTC.
const GuideTime kNow = GuideTime(std::chrono::seconds(1797422400));

// timegm reads the fields as UTC whatever TZ says, so expected values hold while LocalZone is
// active. Years count from 1900 and months from 0: December 2026 is stored as 126 and 11.
GuideTime utc(int y, int mo, int d, int h, int mi, int s = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return GuideTime(std::chrono::seconds(timegm(&tm)));
}

// "HH:MM" of a UTC time on the test's day.
std::string hm(GuideTime t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[16];
  // The day of the month is part of the text, because the guide window reaches into later days:
  // its upper edge prints as "18 00:00".
  std::strftime(buf, sizeof buf, "%d %H:%M", &tm);
  return buf;
}

// One line per channel: "id|name|ambiguous: title@start-stop{desc}; ...".
std::string dump(const std::vector<EpgChannelPtr>& channels) {
  std::string out;
  for (const auto& c : channels) {
    out += c->id + "|" + c->displayName + (c->isAmbiguous ? "|amb:" : "|:");
    for (const auto& p : c->programmes) {
      out += " " + p.title.str() + "@" + hm(p.start) + "-" + hm(p.stop);
      // Braces appear only for a description that is present, so a missing one is visible in the
      // expected text.
      if (p.description) out += "{" + p.description.str() + "}";
      out += ";";
    }
    out += "\n";
  }
  return out;
}

// Changes the time zone of the whole process for one scope. The end of the scope sets UTC,
// whatever the zone was before.
class LocalZone {
 public:
  explicit LocalZone(const char* tz) {
    setenv("TZ", tz, 1);
    // The C library may keep the old zone until tzset reads the variable again.
    tzset();
  }
  ~LocalZone() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST(XmltvDateTest, ReadsBothOffsetFormsAndLocalTime) {
  LocalZone zone("BRT3");  // UTC-3 without summer time, so local time differs from UTC
  struct Case {
    const char* text;
    std::optional<GuideTime> expected;
  };
  // An offset is subtracted to reach UTC: 12:00 +0300 is 09:00, and 12:00 -0130 is 13:30. With no
  // offset, or a rest of another form, the digits are local time, so 12:00 becomes 15:00 in this
  // zone. A rest shaped like an offset but with a letter, 60 minutes or 15 hours refuses the whole
  // date. So do 13 digits and 30 February, which does not roll over into March.
  const Case cases[] = {
      {"20261216120000 +0300", utc(2026, 12, 16, 9, 0)},
      {"20261216120000 +03:00", utc(2026, 12, 16, 9, 0)},
      {"20261216120000 -0130", utc(2026, 12, 16, 13, 30)},
      {"20261216120000-01:30", utc(2026, 12, 16, 13, 30)},
      {"20261216120000 +0000", utc(2026, 12, 16, 12, 0)},
      {"20261216120000", utc(2026, 12, 16, 15, 0)},         // local
      {"20261216120000 +03", utc(2026, 12, 16, 15, 0)},     // a rest of another form: local
      {"20261216120000 UTC", utc(2026, 12, 16, 15, 0)},
      {"2026121612000", std::nullopt},
      {"2026x216120000 +0000", std::nullopt},
      {"20260230120000 +0000", std::nullopt},
      {"20261216120000 +0a00", std::nullopt},
      {"20261216120000 +9999", std::nullopt},  // no zone is 100 hours away
      {"20261216120000 -99:99", std::nullopt},
      {"20261216120000 +0060", std::nullopt},
      {"20261216120000 +1500", std::nullopt},
      {"20261216120000 +1400", utc(2026, 12, 15, 22, 0)},
      {"20261216120000 -12:00", utc(2026, 12, 17, 0, 0)},
      {"99991216120000 +0000", std::nullopt},  // past what the time type holds
      {"00011216120000 +0000", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseXmltvDate(c.text), c.expected);
  }
}

// Programmes around kNow; every fixture shares the same header.
std::string guide(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"t\">" + body + "</tv>\n";
}

// Each case compares the complete dump, so a programme that should have been dropped fails it as
// surely as one that is missing.
TEST(XmltvParseTest, FollowsTheRules) {
  struct Case {
    const char* name;
    std::string xml;
    std::string expected;
  };
  // With the present at 12:00 on the 16th the window runs from 10:00 that day to 00:00 on the
  // 18th. The lower edge is held against a programme's stop and the upper one against its start: a
  // stop at 10:00 stays and 09:59:59 goes, a start at 00:00:00 stays and 00:00:01 goes. In the
  // ambiguity case, four names without a common word mark a channel, while four that share
  // "Globo", or only three unrelated ones, do not.
  const Case cases[] = {
      {"one line",
       guide("<channel id=\"a\"><display-name>Canal A</display-name></channel><programme start=\"20261216110000 +0000\" "
             "stop=\"20261216130000 +0000\" channel=\"a\"><title>Jornal</title><desc>Notícias</desc></programme>"),
       "a|Canal A|: Jornal@16 11:00-16 13:00{Notícias};\n"},
      {"several lines, description over lines",
       guide("\n  <channel id=\"a\">\n    <display-name lang=\"pt\">\n Canal A \n</display-name>\n  </channel>\n"
             "  <programme start=\"20261216110000 +0000\" stop=\"20261216130000 +0000\" channel=\"a\">\n"
             "    <title lang=\"pt\">Jornal</title>\n    <desc>linha um\nlinha dois</desc>\n  </programme>\n"),
       "a|Canal A|: Jornal@16 11:00-16 13:00{linha um\nlinha dois};\n"},
      {"entities, character references and CDATA as XML decodes them",
       guide("<channel id=\"a&amp;b\"><display-name>A &amp; B</display-name></channel>"
             "<programme start=\"20261216110000 +0000\" stop=\"20261216130000 +0000\" channel=\"a&amp;b\">"
             "<title>&amp;lt; &#233;&#x00E7; &quot;x&quot;</title><desc><![CDATA[<b>cru</b> & mais]]></desc></programme>"),
       "a&b|A & B|: &lt; éç \"x\"@16 11:00-16 13:00{<b>cru</b> & mais};\n"},
      {"both offset forms",
       guide("<channel id=\"a\"><display-name>A</display-name></channel>"
             "<programme start=\"20261216140000 +03:00\" stop=\"20261216160000 +0300\" channel=\"a\"><title>T</title></programme>"),
       "a|A|: T@16 11:00-16 13:00;\n"},
      {"the window: -2 h to +36 h, edges kept, sorted by start",
       guide("<channel id=\"a\"><display-name>A</display-name></channel>"
             "<programme start=\"20261218000000 +0000\" stop=\"20261218010000 +0000\" channel=\"a\"><title>at upper</title></programme>"
             "<programme start=\"20261216090000 +0000\" stop=\"20261216100000 +0000\" channel=\"a\"><title>at lower</title></programme>"
             "<programme start=\"20261216080000 +0000\" stop=\"20261216095959 +0000\" channel=\"a\"><title>too early</title></programme>"
             "<programme start=\"20261218000001 +0000\" stop=\"20261218010000 +0000\" channel=\"a\"><title>too late</title></programme>"
             "<programme start=\"20261216120000 +0000\" stop=\"20261216130000 +0000\" channel=\"a\"><title>now</title></programme>"),
       "a|A|: at lower@16 09:00-16 10:00; now@16 12:00-16 13:00; at upper@18 00:00-18 01:00;\n"},
      {"missing fields drop the programme; a channel without a name drops with its programmes",
       guide("<channel id=\"a\"><display-name>A</display-name></channel><channel id=\"n\"><icon src=\"x\"/></channel>"
             "<programme start=\"20261216110000 +0000\" channel=\"a\"><title>no stop</title></programme>"
             "<programme start=\"20261216110000 +0000\" stop=\"20261216130000 +0000\"><title>no channel</title></programme>"
             "<programme start=\"20261216110000 +0000\" stop=\"20261216130000 +0000\" channel=\"a\"><desc>no title</desc></programme>"
             "<programme start=\"2026\" stop=\"20261216130000 +0000\" channel=\"a\"><title>bad time</title></programme>"
             "<programme start=\"20261216110000 +0000\" stop=\"20261216130000 +0000\" channel=\"n\"><title>nameless</title></programme>"
             "<programme start=\"20261216110000 +0000\" stop=\"20261216130000 +0000\" channel=\"A\"><title>other case</title></programme>"),
       "a|A|:\n"},
      {"programmes before their channel, channels in the order of their first name, names once",
       guide("<programme start=\"20261216110000 +0000\" stop=\"20261216130000 +0000\" channel=\"b\"><title>early</title></programme>"
             "<channel id=\"b\"><display-name>B</display-name><display-name>B</display-name><display-name></display-name></channel>"
             "<channel id=\"a\"><display-name>A</display-name></channel>"
             "<channel id=\"b\"><display-name>B2</display-name></channel>"),
       "b|B|: early@16 11:00-16 13:00;\na|A|:\n"},
      {"ambiguity",
       guide("<channel id=\"j\"><display-name>Canal Um</display-name><display-name>Globo</display-name>"
             "<display-name>TV Dois</display-name><display-name>Rede Tres</display-name></channel>"
             "<channel id=\"g\"><display-name>Globo</display-name><display-name>Globo HD</display-name>"
             "<display-name>TV Globo</display-name><display-name>GLOBO SP</display-name></channel>"
             "<channel id=\"t\"><display-name>Um</display-name><display-name>Dois</display-name>"
             "<display-name>Tres</display-name></channel>"),
       "j|Canal Um|amb:\ng|Globo|:\nt|Um|:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dump(parseXmltvBytes(c.xml, kNow)), c.expected);
    // Gzip reads the same.
    EXPECT_EQ(dump(parseXmltvBytes(test::gzipped(c.xml), kNow)), c.expected);
  }
}

// An empty title element differs from a missing one, which would drop the programme.
TEST(XmltvParseTest, AnEmptyFirstTitleIsStillATitle) {
  // The first text the parse stores is empty: it gets its storage like any other.
  const std::string xml = guide(
      "<channel id=\"a\"><display-name>A</display-name></channel>"
      "<programme start=\"20261216110000 +0000\" stop=\"20261216120000 +0000\" channel=\"a\"><title/></programme>"
      "<programme start=\"20261216120000 +0000\" stop=\"20261216130000 +0000\" channel=\"a\"><title>B</title></programme>");
  const auto channels = parseXmltvBytes(xml, kNow);
  ASSERT_EQ(channels.size(), 1u);
  ASSERT_EQ(channels[0]->programmes.size(), 2u);
  // Tests presence, not length: the title exists although its text is empty.
  EXPECT_TRUE(static_cast<bool>(channels[0]->programmes[0].title));
  EXPECT_EQ(channels[0]->programmes[0].title.view(), "");
  EXPECT_EQ(channels[0]->programmes[1].title.view(), "B");
}

TEST(XmltvParseTest, TwentyOneNamesAreAmbiguousAndRepeatedTitlesAreShared) {
  std::string names;
  // All 21 names share the word "Globo", so here it is their number that makes the channel
  // ambiguous, not their difference.
  for (int i = 0; i < 21; ++i) names += "<display-name>Globo " + std::to_string(i) + "</display-name>";
  const std::string xml = guide(
      "<channel id=\"a\">" + names + "</channel><channel id=\"b\"><display-name>B</display-name></channel>" +
      "<programme start=\"20261216110000 +0000\" stop=\"20261216120000 +0000\" channel=\"b\"><title>Jornal</title></programme>"
      "<programme start=\"20261216120000 +0000\" stop=\"20261216130000 +0000\" channel=\"b\"><title>Jornal</title></programme>");
  const auto channels = parseXmltvBytes(xml, kNow);
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_TRUE(channels[0]->isAmbiguous);
  ASSERT_EQ(channels[1]->programmes.size(), 2u);
  // Compares addresses, not text: both programmes must point to the same stored title.
  EXPECT_EQ(channels[1]->programmes[0].title.view().data(), channels[1]->programmes[1].title.view().data());
}

TEST(XmltvParseTest, ACutFileKeepsWhatItHoldsAndJunkGivesNothing) {
  const std::string xml = guide(
      "<channel id=\"a\"><display-name>A</display-name></channel><channel id=\"b\"><display-name>B</display-name></channel>"
      "<programme start=\"20261216110000 +0000\" stop=\"20261216130000 +0000\" channel=\"a\"><title>whole</title></programme>"
      "<programme start=\"20261216110000 +0000\" stop=\"20261216130000 +0000\" channel=\"b\"><title>cut</title></programme>");
  // Ends the file inside the second title, after "cu". The programme never closes and is dropped,
  // while its channel, complete by then, stays with an empty list.
  const std::string cut = xml.substr(0, xml.find("cut") + 2);
  EXPECT_EQ(dump(parseXmltvBytes(cut, kNow)), "a|A|: whole@16 11:00-16 13:00;\nb|B|:\n");
  const std::string gz = test::gzipped(xml);
  // Removes the 8-byte gzip trailer and the last 4 bytes of compressed data. How much of the end
  // survives is left open, so only the start is compared; the blank after the colon shows that
  // channel a kept a programme.
  EXPECT_EQ(dump(parseXmltvBytes(gz.substr(0, gz.size() - 12), kNow)).substr(0, 6), "a|A|: ");
  EXPECT_TRUE(parseXmltvBytes("<html><body>Servidor em manutenção</body></html>", kNow).empty());
  EXPECT_TRUE(parseXmltvBytes("", kNow).empty());
}

TEST(XmltvParseTest, StopsPastTheDecompressedCap) {
  std::string body = "<channel id=\"a\"><display-name>A</display-name></channel>";
  // 2000 programmes of 108 bytes each make about 216,000 bytes, over three times the 65,536
  // allowed below.
  for (int i = 0; i < 2000; ++i)
    body += "<programme start=\"20261216110000 +0000\" stop=\"20261216130000 +0000\" channel=\"a\"><title>x</title></programme>";
  const std::string xml = guide(body);
  // The repeated text compresses to far less than the cap, so this throws only if the inflated
  // bytes are counted.
  EXPECT_THROW(parseXmltvBytes(test::gzipped(xml), kNow, 64 * 1024), GuideTooLarge);
  EXPECT_THROW(parseXmltvBytes(xml, kNow, 64 * 1024), GuideTooLarge);
  // A guide exactly as long as the cap is still accepted.
  EXPECT_NO_THROW(parseXmltvBytes(xml, kNow, xml.size()));
}

// Names are lowercased, lose their accents and symbols, and drop bracketed parts and marker words
// such as HD, FHD, 4K and 24h. An opening bracket without its partner loses only the sign, so the
// words after it stay.
TEST(ChannelNameTest, Normalises) {
  const std::pair<const char*, const char*> cases[] = {
      {"Globo HD [BR]", "globo"},
      {"ESPN Brasil (Alt) FHD", "espn brasil"},
      {"TV Cultura São Paulo", "tv cultura sao paulo"},
      {"ÁGUIA 24h", "aguia"},
      {"Canal+ Séries", "canal"},
      {"globo_hd", "globo hd"},       // "_" is a word character: no whole marker word
      {"Globo[x]HD", "globohd"},      // the removed part leaves no space behind
      {"[unclosed Globo", "unclosed globo"},
      {"  ", ""},
      {"", ""},
      {"Rede Minas™ 4K", "rede minas"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeChannelName(in), out) << in;
}

// Makes a channel without programmes, since matching works on the id, the name and the ambiguity
// mark.
EpgChannelPtr channel(std::string id, std::string name, bool ambiguous = false) {
  auto c = std::make_shared<EpgChannel>();
  c->id = std::move(id);
  c->displayName = std::move(name);
  c->isAmbiguous = ambiguous;
  return c;
}

TEST(GuideMatchTest, WordAndSimilarityMatches) {
  // The order matters, because equal scores go to the earlier channel. The ambiguous "Sport TV 1"
  // comes before its plain twin to prove that it is passed over, and "SPORT TV 1" comes after it
  // as the equal that must lose.
  const EpgGuidePtr guide = buildEpgGuide({channel("e2", "ESPN2"), channel("en", "ESPNews"), channel("amb", "Sport TV 1", true),
                                           channel("s1", "Sport TV 1"), channel("s1b", "Sport TV 1 Extra"),
                                           channel("s1c", "SPORT TV 1"), channel("m", "Mega Canal")});
  // espn and espn2: a word score of 0.3 only, similarity 88; espnews (3 longer) stays out.
  EXPECT_EQ(matchByTokens(*guide, "espn", std::nullopt), nullptr);
  // ASSERT rather than EXPECT, since the next line reads through the pointer.
  ASSERT_NE(matchBySimilarity(*guide, "espn"), nullptr);
  EXPECT_EQ(matchBySimilarity(*guide, "espn")->id, "e2");
  // ESPN2 is out here, as "espne" is not part of it.
  EXPECT_EQ(matchBySimilarity(*guide, "espne")->id, "en");  // contained, 2 longer: 86
  EXPECT_EQ(matchBySimilarity(*guide, "nomatch"), nullptr);
  // Words: the earlier of two equal scores wins; an ambiguous channel never does.
  EXPECT_EQ(matchByTokens(*guide, "sport tv 1", std::nullopt)->id, "s1");
  // The words count as a set, so their order makes no difference.
  EXPECT_EQ(matchByTokens(*guide, "tv sport", std::nullopt)->id, "s1");
  EXPECT_EQ(matchByTokens(*guide, "canal mega", std::nullopt)->id, "m");  // the same words
  EXPECT_EQ(matchByTokens(*guide, "mega", std::nullopt)->id, "m");        // 0.5 + contained 0.2 + prefix 0.1
  // 0.5 alone misses; an empty hint is in every id, so its bonus lifts it to 0.65.
  EXPECT_EQ(matchByTokens(*guide, "mega tv canal extra", std::nullopt), nullptr);
  // Two of the four words are in "Mega Canal", which gives the 0.5. The pass mark therefore lies
  // above 0.5 and no higher than 0.65. No hint and an empty hint are different inputs.
  EXPECT_EQ(matchByTokens(*guide, "mega tv canal extra", std::string())->id, "m");
  EXPECT_EQ(matchByTokens(*guide, "x", std::nullopt), nullptr);
}

TEST(GuideMatchTest, OnAirAndUpcoming) {
  auto c = std::make_shared<EpgChannel>();
  // Uses the start hour as the title, so a result names the slot it came from.
  auto p = [](int h1, int h2) {
    return EpgProgramme{GuideText(std::to_string(h1)), utc(2026, 12, 16, h1, 0),
                        utc(2026, 12, 16, h2, 0), GuideText()};
  };
  // Leaves gaps from 11 to 12 and from 14 to 15; the slots at 12 and 13 touch.
  c->programmes = {p(10, 11), p(12, 13), p(13, 14), p(15, 16)};
  EXPECT_EQ(programmeOnAir(*c, utc(2026, 12, 16, 10, 30))->title.str(), "10");
  EXPECT_FALSE(programmeOnAir(*c, utc(2026, 12, 16, 11, 30)));  // a gap
  EXPECT_FALSE(programmeOnAir(*c, utc(2026, 12, 16, 12, 0)));   // starts exactly now: not on air yet
  // Asks for up to 6 and gets the two that start later than 12:00, at 13 and 15. At the exact
  // start of a programme neither call returns it.
  const auto next = programmesAfter(*c, utc(2026, 12, 16, 12, 0), 6);
  ASSERT_EQ(next.size(), 2u);  // the one starting now is not upcoming either
  EXPECT_EQ(next[0].title.str(), "13");
  EXPECT_TRUE(programmesAfter(*c, utc(2026, 12, 16, 9, 0), 0).empty());
}

}  // namespace
}  // namespace narvo::sources
