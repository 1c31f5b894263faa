/*
 * Runs the TV guide service against loopback HTTP servers, with a fake clock and a temporary home
 * folder, and checks how a guide address becomes a cache file, parsed channels and programme
 * lookups. A typical fixture test starts a load, lets the main loop run until the task ends, then
 * reads the service state, the server's request count, the cache file or the captured log lines.
 * The service takes its time from the fake clock, so the tests set file ages relative to it. The
 * log capture belongs to the whole process and is emptied before each fixture test.
 */
#include "app/sources/epg_service.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "app/core/async/fake_clock.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/net/http_client.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/sources/epg_service_test_access.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/gzip.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::sources {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::FakeFault;
using narvo::test::FakeXtreamServer;
using narvo::test::LoopbackServer;
using narvo::test::ScriptedReply;
using GuideAccess = narvo::sources::test::EpgServiceTestAccess;

// The error records logged while the process runs (the logger has no removal).
struct LoggedLine {
  std::string message;
  std::string context;
  std::string error;
};
std::mutex logMutex;
// The static initialiser registers the handler on the first call only. The vector is never freed,
// because the handler keeps pointing at it until the process ends.
std::vector<LoggedLine>& logged() {
  static std::vector<LoggedLine>* lines = [] {
    auto* v = new std::vector<LoggedLine>();
    core::Logger::addHandler([v](const core::LogRecord& r) {
      // The mutex is not recursive, so code that holds logMutex must not log an error itself.
      std::lock_guard lock(logMutex);
      v->push_back({r.message(), r.context(), r.error().value_or("")});
    });
    return v;
  }();
  return *lines;
}

mode_t modeOf(const fs::path& p) {
  // lstat reports on the path itself, not on a link's target. If the call fails, the zeroed struct
  // gives mode 0, which no caller expects, so the comparison fails.
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// An ASSERT in a helper returns from the helper only: the test is marked as failed, but the caller
// runs on.
void setAge(const fs::path& file, core::WallTime now, core::Duration age) {
  ASSERT_TRUE(narvo::test::setFileTime(file, std::chrono::time_point_cast<core::WallTime::duration>(now - age)));
}

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

FakeXtreamServer::Options guideServer() {
  FakeXtreamServer::Options o;
  o.liveRows = 3;
  o.guideProgrammes = 60;  // 20 half-hour slots per channel
  // Integer division rounds down to the half hour, then one hour is taken off. At 10:47 the guide
  // starts at 09:30, and its 20 slots run to 19:30, so a programme is on air at any moment of the
  // test.
  o.guideStart = unixNow() / 1800 * 1800 - 3600;
  return o;
}

TEST(GuideUrlTest, ServerAndLinkAccounts) {
  // Outer spaces and trailing slashes go before the path is added. Both credentials are
  // form-encoded: a space becomes "+", "/" becomes "%2F".
  EXPECT_EQ(buildXmltvUrl(" http://srv.example:8080// ", "ana maria", "p/a?s&"),
            "http://srv.example:8080/xmltv.php?username=ana+maria&password=p%2Fa%3Fs%26");
  EXPECT_EQ(guideUrlFor(GuideAccount{.url = "https://srv.example/", .username = "u", .password = "p"}),
            "https://srv.example/xmltv.php?username=u&password=p");  // the stored scheme stays
  // A link account has no guide address of its own to build. It uses the one its playlist named,
  // and without that there is no guide.
  EXPECT_EQ(guideUrlFor(GuideAccount{.url = "http://cdn/list.m3u", .isLinkAccount = true}), std::nullopt);
  EXPECT_EQ(guideUrlFor(GuideAccount{.url = "http://cdn/list.m3u", .isLinkAccount = true, .playlistGuideUrl = "http://g/e.xml"}),
            "http://g/e.xml");

  // A get.php address is rewritten only when it holds both username and password. The two are
  // decoded, encoded again and put in a fixed order, and the other parameters are dropped.
  // Anything else comes back unchanged, even a malformed or empty address.
  const std::pair<const char*, const char*> sources[] = {
      {"http://h:8080/get.php?username=u%20s&password=p%2F1&type=m3u_plus&output=ts",
       "http://h:8080/xmltv.php?username=u+s&password=p%2F1"},
      {"http://h/a/get.php/get.php?password=p&username=u", "http://h/a/xmltv.php/xmltv.php?username=u&password=p"},
      {"http://h:8080/get.php?username=u&type=m3u", "http://h:8080/get.php?username=u&type=m3u"},
      {"http://guide.example/epg.xml.gz", "http://guide.example/epg.xml.gz"},
      {"http://h/xmltv.php?username=u&password=p", "http://h/xmltv.php?username=u&password=p"},
      {"http://[::1", "http://[::1"},
      {"", ""},
  };
  for (const auto& [in, out] : sources) EXPECT_EQ(EpgService::buildEpgUrl(in), out) << in;
}

// The name uses the first 16 hex digits of the address's SHA-256. The same address finds its file
// again, and the credentials inside it do not show in the folder.
TEST(GuideUrlTest, CacheFileName) {
  // SHA-256("abc") = ba7816bf8f01cfea...
  EXPECT_EQ(EpgService::guideCacheFileName("abc"), "epg_cache_ba7816bf8f01cfea.xml");
}

// Gives each test its own home folder, guide server, clock and running service. The service holds
// raw pointers to its neighbours here, so it must be destroyed before them.
class EpgServiceTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    // This call installs the log handler if no earlier test did. The clear below then drops what
    // earlier tests logged.
    logged();
    std::lock_guard lock(logMutex);
    logged().clear();
  }
  void TearDown() override {
    // The service goes first, then the loop runs for the full 50 ms, since the condition is never
    // true. Callbacks still queued by the service get their turn while the rest of the fixture is
    // alive.
    service.reset();
    narvo::test::runMainLoopUntil([] { return false; }, 50ms);
    AsyncTest::TearDown();
  }

  // The cap is copied from maxDownload at the time of the call, so a test that changes it has to
  // make a new service.
  std::unique_ptr<EpgService> makeService() {
    EpgServiceOptions o;
    o.transport = &transport;
    o.clock = &clock;
    o.network = &network;
    o.maxDownloadBytes = maxDownload;
    return std::make_unique<EpgService>(std::move(o));
  }
  std::string guideUrl() const { return server.baseUrl() + "/xmltv.php?username=user&password=pass"; }
  fs::path cacheFile() const { return home.cacheHome() / "com.narvo.player" / EpgService::guideCacheFileName(guideUrl()); }
  std::size_t guideRequests() const {
    std::size_t n = 0;
    // Adds the comparison result, 0 or 1. Failed and cancelled downloads count too, because the
    // server lists what it received.
    for (const auto& r : server.requests()) n += r.path == "/xmltv.php";
    return n;
  }
  // Only records from the loading code count. An empty errorPart is found in every string, so it
  // accepts whatever error was logged.
  bool loggedLine(const std::string& message, const std::string& errorPart = {}) {
    std::lock_guard lock(logMutex);
    for (const auto& l : logged())
      if (l.message == message && l.context == "EpgService.loadEpg" && l.error.find(errorPart) != std::string::npos) return true;
    return false;
  }
  std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Members are built in this order and destroyed in reverse, so the home folder is in place
  // before the service is made and outlives it.
  narvo::test::TempHome home;
  // Whole seconds, as guide times are.
  core::FakeClock clock{std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
  FakeXtreamServer server{guideServer()};
  core::HttpTransport transport{core::HttpTransport::Options{.reuseConnections = false}};
  NetworkTypeMonitor network;
  std::uint64_t maxDownload = kMaxGuideDownloadBytes;
  // Has to stay the last member: makeService reads the transport, clock, network and cap declared
  // above.
  std::unique_ptr<EpgService> service = makeService();
};

TEST_F(EpgServiceTest, LoadsIntoAPrivateCacheFileAndNotifies) {
  int notes = 0;
  service->addListener([&] { ++notes; });
  wait(service->loadEpg(guideUrl()));
  EXPECT_EQ(notes, 2);  // started, ended
  EXPECT_TRUE(service->isLoaded());
  EXPECT_FALSE(service->isLoading());
  EXPECT_EQ(service->source(), guideUrl());
  ASSERT_EQ(service->channels().size(), 3u);
  EXPECT_EQ(service->channels()[0]->id, "ch10001.fake");
  EXPECT_EQ(service->channelsById().count("ch10001.fake"), 1u);
  // 60 programmes over 3 channels make 20 for each, so 10 is a loose lower bound.
  EXPECT_GE(service->channels()[0]->programmes.size(), 10u);

  ASSERT_TRUE(fs::is_regular_file(cacheFile()));
  // Only the owner may read the guide or list its folder.
  EXPECT_EQ(modeOf(cacheFile()), 0600u);
  EXPECT_EQ(modeOf(cacheFile().parent_path()), 0700u);
  // Nothing else is left beside it (the temporary file was renamed).
  EXPECT_EQ(std::distance(fs::directory_iterator(cacheFile().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(EpgServiceTest, TheFirstDownloadOfARunRemovesTheGuidesCrashLeftovers) {
  const fs::path folder = cacheFile().parent_path();
  fs::create_directories(folder);
  // The clean-up goes by age as well as by name. A temporary file two minutes old counts as
  // abandoned, while a new one may belong to a download that is still running.
  const auto old = std::chrono::system_clock::now() - 2min;
  for (const char* name : {"epg_cache_0123456789abcdef.xml.narvo-Ab12Cd.tmp", "epg_cache_0123456789abcdef.xml.Qw3rTy.tmp",
                           "epg_cache_0123456789abcdef.xml.narvo-Zz99zz.tmp", "other.json.narvo-Ab12Cd.tmp"}) {
    narvo::test::writeFile(folder / name, "<tv>");
    // The Zz99zz file keeps its fresh time, so it must survive although its name fits the pattern.
    if (!std::string(name).ends_with("Zz99zz.tmp")) ASSERT_TRUE(narvo::test::setFileTime(folder / name, old));
  }
  wait(service->loadEpg(guideUrl()));
  // A set, because directory iteration has no fixed order.
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
  // Another owner's file in the shared folder stays.
  EXPECT_EQ(left, (std::set<std::string>{cacheFile().filename().string(), "epg_cache_0123456789abcdef.xml.narvo-Zz99zz.tmp",
                                         "other.json.narvo-Ab12Cd.tmp"}));
}

TEST_F(EpgServiceTest, CacheAgesAndTheSixHourRule) {
  wait(service->loadEpg(guideUrl()));
  ASSERT_EQ(guideRequests(), 1u);
  // The same source within 6 h: nothing at all.
  clock.advance(5h);
  wait(service->loadEpg(guideUrl()));
  EXPECT_EQ(guideRequests(), 1u);
  // After 6 h the fresh cache file (under 48 h) is parsed again without the network.
  clock.advance(2h);
  // The file's age is set from the fake clock, now 7 hours ahead. At 47 hours it is just inside
  // the 48 hour limit, so a second request would mean the file was passed over.
  setAge(cacheFile(), clock.wallNow(), 47h);
  int notes = 0;
  service->addListener([&] { ++notes; });
  wait(service->loadEpg(guideUrl()));
  EXPECT_EQ(guideRequests(), 1u);
  EXPECT_EQ(notes, 2);
  EXPECT_TRUE(service->isLoaded());
  // A new service (a new run) with a 49 h old file downloads.
  setAge(cacheFile(), clock.wallNow(), 49h);
  // A new service remembers no earlier load, so the six-hour rule cannot skip this one and only
  // the file's age decides.
  service = makeService();
  wait(service->loadEpg(guideUrl()));
  EXPECT_EQ(guideRequests(), 2u);
  // refreshIfStale: only once the last load is 6 h old.
  service->refreshIfStale();
  EXPECT_FALSE(service->isLoading());
  // Exactly six hours is already old enough. The fake clock is now 13 hours ahead of real time (5
  // + 2 + 6), still well under the limit for the cache file.
  clock.advance(6h);
  service->refreshIfStale();
  EXPECT_TRUE(service->isLoading());
  narvo::test::runMainLoopUntil([&] { return !service->isLoading(); });
  EXPECT_EQ(guideRequests(), 2u);  // the cache file is fresh
}

TEST_F(EpgServiceTest, AFailedOrCutDownloadKeepsThePreviousGuide) {
  wait(service->loadEpg(guideUrl()));
  const std::string before = fileText(cacheFile());
  ASSERT_EQ(service->channels().size(), 3u);

  struct Case {
    const char* fault;
    const char* logLine;
    // Empty when any error text will do.
    const char* errorPart;
  };
  // A 500 fails as an HTTP error, while a 204 is a success status without a guide. The service
  // therefore reports the two through different log lines.
  const Case cases[] = {
      {"status:500", "Erro no download do EPG", "HttpFailure"},
      {"status:204", "Erro ao carregar EPG", "Falha no download do EPG: HTTP 204"},
      {"cut:300", "Erro no download do EPG", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    server.setFault("/xmltv.php", narvo::test::parseFakeFault(c.fault));
    // Must be reload: loadEpg would skip a source that was loaded less than six hours ago, and the
    // fault would never be met.
    wait(service->reload(guideUrl()));
    // isLoaded speaks of the last load, not of the data. It turns false here while the channels of
    // the earlier load stay readable.
    EXPECT_FALSE(service->isLoaded());
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(service->channels().size(), 3u);
    EXPECT_EQ(fileText(cacheFile()), before);
    EXPECT_TRUE(loggedLine(c.logLine, c.errorPart));
  }
  // The logged texts never carry the credentials.
  std::lock_guard lock(logMutex);
  // The lock is held for the whole loop, so loggedLine, which takes the same mutex, cannot be
  // called from here.
  for (const auto& l : logged()) EXPECT_EQ(l.error.find("password=pass"), std::string::npos) << l.error;
}

TEST_F(EpgServiceTest, PlainGzipAndGzipFileGuides) {
  for (const char* fault : {"gzip", "gzip-file", "slow-body:4096:2"}) {
    SCOPED_TRACE(fault);
    server.setFault("/xmltv.php", narvo::test::parseFakeFault(fault));
    // A plain load would be skipped after the first round, so the reload makes each body pass
    // through the download.
    wait(service->reload(guideUrl()));
    EXPECT_TRUE(service->isLoaded());
    EXPECT_EQ(service->channels().size(), 3u);
  }
}

TEST_F(EpgServiceTest, StopsADownloadPastItsCap) {
  wait(service->loadEpg(guideUrl()));
  const std::string before = fileText(cacheFile());
  // Far less than the guide's size. The service made in SetUp's time keeps the old cap, hence the
  // new one below.
  maxDownload = 4096;
  service = makeService();
  wait(service->reload(guideUrl()));
  EXPECT_TRUE(loggedLine("Erro ao carregar EPG", "EPG maior que o limite"));
  EXPECT_FALSE(service->isLoaded());
  EXPECT_EQ(fileText(cacheFile()), before);
}

TEST_F(EpgServiceTest, ACachedFileWithoutChannelsLeadsToOneDownload) {
  fs::create_directories(cacheFile().parent_path());
  // Well-formed and fresh, but it parses to no channels. The service treats that as having no
  // cache and goes to the network once.
  std::ofstream(cacheFile()) << "<tv>" << std::string(200, ' ') << "</tv>";
  wait(service->loadEpg(guideUrl()));
  EXPECT_EQ(guideRequests(), 1u);
  EXPECT_TRUE(service->isLoaded());

  // A downloaded guide without channels: loaded false, the time set.
  LoopbackServer empty;
  empty.on("GET", "/e.xml", ScriptedReply{.body = "<tv>" + std::string(200, ' ') + "</tv>", .contentType = "text/xml"});
  wait(service->loadEpg(empty.url("/e.xml")));
  EXPECT_FALSE(service->isLoaded());
  // The time records that a load finished, not that it found something.
  EXPECT_TRUE(service->lastLoadTime());
}

TEST_F(EpgServiceTest, ForcedLoadsReplaceARunningOneAndAccountSwitchClearsEverything) {
  server.setFault("/xmltv.php", narvo::test::parseFakeFault("slow-body:512:30"));
  // watch starts the task and returns a handle at once, where wait would block until the slow
  // download ended.
  auto first = watch(service->loadEpg(guideUrl()));
  // Waiting for the server to see the request makes sure the next calls meet a load that is really
  // running.
  narvo::test::runMainLoopUntil([&] { return guideRequests() == 1; });
  // Unforced during a load: returns at once.
  auto again = watch(service->loadEpg(guideUrl()));
  narvo::test::runMainLoopUntil([&] { return again->done; }, 1s);
  EXPECT_TRUE(again->done);
  EXPECT_EQ(guideRequests(), 1u);
  // Forced: cancels and starts over.
  server.clearFaults();
  wait(service->loadEpg(guideUrl(), true));
  // The replaced load must also come to an end, so that its caller is not left waiting.
  narvo::test::runMainLoopUntil([&] { return first->done; });
  EXPECT_EQ(guideRequests(), 2u);
  EXPECT_TRUE(service->isLoaded());
  EXPECT_FALSE(service->isLoading());
  // The guide has to answer here, or the same lookup after the account switch would prove nothing.
  // It also fills the memos, which the switch must drop.
  ASSERT_TRUE(service->currentProgrammeFor("Canal", std::string("ch10001.fake")));

  // Switch during a slow download: cleared at once, nothing comes back.
  server.setFault("/xmltv.php", narvo::test::parseFakeFault("slow-body:512:30"));
  const std::string before = fileText(cacheFile());
  auto running = watch(service->reload(guideUrl()));
  narvo::test::runMainLoopUntil([&] { return guideRequests() == 3; });
  int notes = 0;
  // Added after the reload has announced its start, so only the notice from the switch is counted.
  service->addListener([&] { ++notes; });
  service->onAccountSwitch();
  EXPECT_EQ(notes, 1);
  EXPECT_TRUE(service->channels().empty());
  EXPECT_FALSE(service->source());
  EXPECT_FALSE(service->isLoading());
  EXPECT_FALSE(service->isLoaded());
  EXPECT_FALSE(service->lastLoadTime());
  EXPECT_FALSE(service->currentProgrammeFor("Canal", std::string("ch10001.fake")));
  // Lets the cancelled download finish first. Checking earlier would miss a late result that fills
  // the guide again.
  narvo::test::runMainLoopUntil([&] { return running->done; });
  EXPECT_TRUE(service->channels().empty());
  EXPECT_EQ(fileText(cacheFile()), before);
  // The next unforced load of the old source is not skipped (the cache file serves it).
  server.clearFaults();
  wait(service->loadEpg(guideUrl()));
  EXPECT_EQ(service->channels().size(), 3u);
}

TEST_F(EpgServiceTest, LookupsAndTheirMemos) {
  // Programmes on a channel named like a catalogue row; "Globo" for the name match.
  const auto at = [](std::int64_t t) {
    char buf[32];
    const std::time_t tt = t;
    std::tm tm{};
    // UTC, to agree with the "+0000" written after it. The text takes 20 characters and a
    // terminator, within the 32 bytes.
    gmtime_r(&tt, &tm);
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S +0000", &tm);
    return std::string(buf);
  };
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock.wallNow().time_since_epoch()).count();
  std::string xml = "<tv><channel id=\"Globo.br\"><display-name>Globo</display-name></channel>";
  // Nine programmes of ten minutes each. P0 runs from five minutes before now to five after, P1
  // follows it, and P1 to P7 are upcoming, one more than the limit of 6 asked for below.
  for (int i = -1; i < 8; ++i) {
    xml += "<programme start=\"" + at(now - 300 + i * 600) + "\" stop=\"" + at(now + 300 + i * 600) +
           "\" channel=\"Globo.br\"><title>P" + std::to_string(i) + "</title></programme>";
  }
  xml += "</tv>";
  LoopbackServer host;
  host.on("GET", "/g.xml", ScriptedReply{.body = xml, .contentType = "text/xml"});
  wait(service->loadEpg(host.url("/g.xml")));
  ASSERT_TRUE(service->isLoaded());

  // The quality word and the bracketed region are dropped before matching, so this name, "Globo
  // HD" and "Globo" share one memo key.
  EXPECT_EQ(service->currentProgrammeFor("Globo HD [BR]", std::nullopt)->title.str(), "P0");
  EXPECT_EQ(service->currentProgrammeFor("Qualquer", std::string("GLOBO.BR"))->title.str(), "P0");  // the hint, any case
  const auto next = service->programmesFor("Globo HD", std::nullopt, 6);
  ASSERT_EQ(next.size(), 6u);
  EXPECT_EQ(next[0].title.str(), "P1");  // the one on air is not upcoming
  EXPECT_TRUE(service->programmesFor("Globo", std::nullopt, 0).empty());
  EXPECT_FALSE(service->currentProgrammeFor("G", std::nullopt));  // one character: no match, not memoised
  EXPECT_FALSE(service->currentProgrammeFor("Sem Guia", std::nullopt));
  const std::size_t matches = GuideAccess::matchMemoSize(*service);
  EXPECT_EQ(matches, 3u);  // "globo_null", "qualquer_globo.br", "sem guia_null"

  // Programme answers live 5 whole minutes; matches (a miss included) until the next parse.
  clock.advance(5min + 59s);
  EXPECT_EQ(service->currentProgrammeFor("Globo", std::nullopt)->title.str(), "P0");  // memo
  // 5:59 counts as 5 whole minutes, so P0 was still served although it ended at 5:00. At 6:01 the
  // answer is worked out again and P1 is on air.
  clock.advance(2s);
  EXPECT_EQ(service->currentProgrammeFor("Globo", std::nullopt)->title.str(), "P1");
  EXPECT_EQ(GuideAccess::matchMemoSize(*service), matches);

  // Past 200 entries a memo loses its 40 oldest.
  for (int i = 0; i < 230; ++i) service->currentProgrammeFor("Canal " + std::to_string(i), std::nullopt);
  EXPECT_LE(GuideAccess::matchMemoSize(*service), 201u);
  EXPECT_GE(GuideAccess::matchMemoSize(*service), 160u);
}

}  // namespace
}  // namespace narvo::sources
