/*
 * Tests the on-disk cache from both sides: what the service writes, byte for byte, and what it
 * makes of files planted as a crash, another version or damage would leave them. Most tests go
 * through the fixture, which gives each one a fresh temporary folder and a FakeClock, so ages are
 * set rather than waited for. Saves and loads are tasks driven by wait on the main loop. File
 * errors usually end in a log record instead of an exception, so many tests check three things:
 * the result, the recorded logs and the exact set of files left.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/async/fake_clock.hpp"
#include "app/core/async/system_clock.hpp"
#include "app/core/cache/cache_file.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/log/logger.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/core/cache/persistent_cache_service_test_access.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using narvo::test::readFile;
using narvo::test::writeFile;
using CacheAccess = narvo::core::test::PersistentCacheServiceTestAccess;

// A function-local static is built on first use, so a record logged during static initialisation
// already finds the vector.
std::vector<LogRecord>& logs() {
  static std::vector<LogRecord> records;
  return records;
}
// The initialiser runs once, before the tests, and installs the handler for the whole process.
// Records therefore pile up across tests until SetUp clears them.
[[maybe_unused]] const bool kRecording = [] {
  Logger::addHandler([](const LogRecord& r) { logs().push_back(r); });
  return true;
}();

bool logged(const std::string& message, const std::string& context) {
  for (const auto& r : logs())
    if (r.message() == message && r.context() == context) return true;
  return false;
}

constexpr std::int64_t kStartMs = 1704067200000;  // FakeClock's 2024-01-01 00:00:00 UTC

std::shared_ptr<const CatalogueRows> rowsOf(const std::string& json) {
  return std::make_shared<const CatalogueRows>(parseCatalogueRows(json));
}

// A realistic movie list of n rows.
std::shared_ptr<const CatalogueRows> movies(std::size_t n) {
  CatalogueRowsBuilder b;
  // Keys are interned once, outside the loop, so building 200000 rows does not repeat the lookups.
  RowKey num = internRowKey("num"), name = internRowKey("name"), id = internRowKey("stream_id"),
         icon = internRowKey("stream_icon"), rating = internRowKey("rating_5based");
  for (std::size_t i = 0; i < n; ++i) {
    b.beginRow();
    b.addInt(num, static_cast<std::int64_t>(i + 1));
    b.addText(name, "Filme número " + std::to_string(i));
    b.addInt(id, static_cast<std::int64_t>(100000 + i));
    b.addText(icon, "https://img.example.com/t/p/w600/" + std::to_string(i * 7919) + ".jpg");
    // Ratings cycle from 0.0 to 4.9: row 57 gives 57 % 50 = 7, so 0.7.
    b.addDouble(rating, static_cast<double>(i % 50) / 10.0);
    b.endRow();
  }
  return std::make_shared<const CatalogueRows>(std::move(b).finish());
}

// With the error_code overload a folder that does not exist yet yields an empty set instead of
// throwing, which lets tests poll before the first write.
std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

class CacheTest : public test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    logs().clear();
  }
  PersistentCacheOptions options() {
    PersistentCacheOptions o;
    o.folder = dir.path() / "content_cache";
    o.clock = &clock;
    o.buildLabel = [] { return std::string("42"); };
    return o;
  }
  fs::path folder() const { return dir.path() / "content_cache"; }
  // The stem is used as it stands, with no escaping. For a key with special characters the caller
  // must pass the escaped form.
  fs::path fileOf(const std::string& stem) const { return folder() / (stem + ".json"); }
  // Sets an absolute time counted from the clock's start, so calls do not add up: age(24h)
  // followed by age(25h) leaves the clock 25 h on.
  void age(Duration by) { clock.setWallTime(FakeClock::defaultWallStart() + by); }
  // A file as an earlier run (or another version) left it.
  void plant(const std::string& key, const std::string& text) { writeFile(fileOf(key), text); }

  // The order of these members matters: options() reads dir and takes the address of clock while
  // cache is being initialised. Destruction runs backwards, so the service is gone before the
  // clock and folder it uses.
  narvo::test::TempDir dir;
  FakeClock clock;
  PersistentCacheService cache{options()};
};

TEST_F(CacheTest, ListFilesAreCompactWithTheHeadFirstAndReadBackTheSame) {
  auto rows = rowsOf(R"([{"num":1,"name":"A \"b\" é","rating":7.5,"ids":[1,2]},{"x":null,"ok":true}])");
  wait(cache.save("movies_1", rows));
  // The whole text is compared because the position of timestamp matters: the quick age test reads
  // only the first bytes of a file.
  EXPECT_EQ(readFile(fileOf("movies_1")),
            R"({"timestamp":1704067200000,"schemaVersion":2,"appBuild":"42","data":)"
            R"([{"num":1,"name":"A \"b\" é","rating":7.5,"ids":[1,2]},{"x":null,"ok":true}]})");
  EXPECT_EQ(filesIn(folder()), std::set<std::string>{"movies_1.json"});
  EXPECT_FALSE(CacheAccess::hasPendingWrite(cache, "movies_1"));

  auto back = wait(cache.load("movies_1"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toEncodable(), rows->toEncodable());

  // A default-built CatalogueRows is a valid empty list and must give [] rather than a missing or
  // null data member.
  wait(cache.save("live_1", std::make_shared<const CatalogueRows>()));
  EXPECT_EQ(readFile(fileOf("live_1")), R"({"timestamp":1704067200000,"schemaVersion":2,"appBuild":"42","data":[]})");
}

TEST_F(CacheTest, MapFilesAreWrittenWholeThroughATemporaryFile) {
  // The keys are given as urls, guia but written as guia, urls: the map keeps them sorted, so the
  // output does not depend on insertion order.
  EncodableMap map{{"urls", EncodableMap{{"7", "http://s/7.ts"}}}, {"guia", nullptr}};
  wait(cache.saveMap("m3u_urls_1", map));
  EXPECT_EQ(readFile(fileOf("m3u_urls_1")),
            R"({"timestamp":1704067200000,"schemaVersion":2,"appBuild":"42","data":{"guia":null,"urls":{"7":"http://s/7.ts"}}})");
  EXPECT_EQ(filesIn(folder()), std::set<std::string>{"m3u_urls_1.json"});
  EXPECT_EQ(wait(cache.loadMap("m3u_urls_1")), map);

  // The worker's own form: "appBuild" only when there is one.
  MapCacheFileRequest request;
  // No build label is set on this request, so the member is left out entirely. The value 1.0 keeps
  // its decimal point, so it reads back as a double and not as an integer.
  request.path = dir.path() / "direct.json";
  request.timestampMs = 5;
  request.data = EncodableMap{{"a", 1.0}};
  writeMapCacheFile(request);
  EXPECT_EQ(readFile(request.path), R"({"timestamp":5,"schemaVersion":2,"data":{"a":1.0}})");

  // A value JSON cannot hold fails the write, which is logged and leaves nothing behind.
  wait(cache.saveMap("bad", EncodableMap{{"x", std::numeric_limits<double>::infinity()}}));
  // The wait above returned normally: a write error reaches the log, not the caller.
  EXPECT_TRUE(logged("Erro ao salvar mapa bad", "PersistentCacheService.saveMap"));
  EXPECT_EQ(filesIn(folder()), std::set<std::string>{"m3u_urls_1.json"});
}

TEST_F(CacheTest, AgeLimitsAcceptTheExactLimitAndKeepOldFiles) {
  wait(cache.save("movies_1", rowsOf(R"([{"a":1}])")));
  wait(cache.saveMap("xtream_vod_info_1_2", EncodableMap{{"info", EncodableMap{}}}));

  // An age equal to the limit still counts as fresh; one millisecond more does not. isFresh and
  // load must agree on that edge.
  age(24h);
  EXPECT_TRUE(wait(cache.load("movies_1")));
  EXPECT_TRUE(wait(cache.isFresh("movies_1")));
  // A limit passed by the caller replaces the default: the same file, 24 h old, fails a limit of 6
  // h.
  EXPECT_FALSE(wait(cache.isFresh("movies_1", 6h)));
  age(24h + 1ms);
  EXPECT_FALSE(wait(cache.load("movies_1")));
  EXPECT_FALSE(wait(cache.isFresh("movies_1")));
  age(25h);
  EXPECT_FALSE(wait(cache.load("movies_1")));
  EXPECT_TRUE(fs::exists(fileOf("movies_1")));  // too old is not deleted

  // Maps have a longer default limit than lists: seven days, with the same exact edge.
  age(7 * 24h);
  EXPECT_TRUE(wait(cache.loadMap("xtream_vod_info_1_2")));
  age(7 * 24h + 1ms);
  EXPECT_FALSE(wait(cache.loadMap("xtream_vod_info_1_2")));
  EXPECT_TRUE(wait(cache.loadMap("xtream_vod_info_1_2", 3650 * 24h)));

  // Written nine years before now, read with a ten-year limit.
  age(9 * 365 * 24h);
  // Nine years are 3285 days, within the 3650 allowed. The span in milliseconds is far beyond 32
  // bits, so a narrower age calculation would go wrong here.
  plant("m3u_urls_9", R"({"timestamp":1704067200000,"schemaVersion":2,"appBuild":"1","data":{"guia":"g"}})");
  EXPECT_EQ(wait(cache.loadMap("m3u_urls_9", 3650 * 24h)), (EncodableMap{{"guia", "g"}}));
  EXPECT_FALSE(wait(cache.isFresh("missing")));
  // Expired and missing entries are ordinary misses and leave no log record.
  EXPECT_TRUE(logs().empty());
}

TEST_F(CacheTest, SchemaOneAndTwoAreReadAnyOtherVersionIsDeleted) {
  // Stamped with the clock's start time, so age cannot be the reason for a refusal and only the
  // version decides.
  const std::string ts = std::to_string(kStartMs);
  plant("v1", R"({"timestamp":)" + ts + R"(,"data":[{"a":1}]})");
  plant("v1explicit", R"({"timestamp":)" + ts + R"(,"schemaVersion":1,"data":[{"a":1}]})");
  plant("v2", R"({"timestamp":)" + ts + R"(,"schemaVersion":2,"appBuild":"x","data":[{"a":1}]})");
  plant("v3", R"({"timestamp":)" + ts + R"(,"schemaVersion":3,"data":[{"a":1}]})");
  plant("m3", R"({"timestamp":)" + ts + R"(,"schemaVersion":3,"data":{"a":1}})");
  plant("m1", R"({"timestamp":)" + ts + R"(,"data":{"a":1}})");
  // A version of the wrong type is an error, not another version: it is logged and the file stays,
  // while an integer 3 gets the file deleted.
  plant("vtext", R"({"timestamp":)" + ts + R"(,"schemaVersion":"2","data":[{"a":1}]})");

  for (const char* key : {"v1", "v1explicit", "v2"}) {
    auto rows = wait(cache.load(key));
    ASSERT_TRUE(rows) << key;
    EXPECT_EQ(rows->value(0, internRowKey("a")).asInt(), 1);
  }
  EXPECT_EQ(wait(cache.loadMap("m1")), (EncodableMap{{"a", 1}}));
  EXPECT_FALSE(wait(cache.load("v3")));
  EXPECT_FALSE(wait(cache.loadMap("m3")));
  // load can return before the file is gone, so the test runs the loop until the deletion has
  // happened.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return !fs::exists(fileOf("v3")) && !fs::exists(fileOf("m3")); }));

  EXPECT_FALSE(wait(cache.load("vtext")));
  EXPECT_TRUE(logged("Erro ao carregar vtext", "PersistentCacheService.load"));
  EXPECT_TRUE(fs::exists(fileOf("vtext")));
}

TEST_F(CacheTest, TemporaryFilesACrashLeftAreRemovedAtTheFirstUse) {
  // Uses the real clock, not the FakeClock, because it is compared with file modification times.
  // Two minutes is past the one-minute grace period.
  const auto old = std::chrono::system_clock::now() - 2min;
  // What kill -9 during writes left: this version's names and those of earlier ones.
  for (const char* name : {"movies_1.json.narvo-Ab12Cd.tmp", "series_1.json.Qw3rTy.tmp", "live_1.json.narvo-Zz99zz.tmp"}) {
    writeFile(folder() / name, "{\"timestamp\":1,\"data\":[");
    if (std::string(name) != "live_1.json.narvo-Zz99zz.tmp") ASSERT_TRUE(narvo::test::setFileTime(folder() / name, old));
  }
  plant("movies_1", R"({"timestamp":)" + std::to_string(kStartMs) + R"(,"schemaVersion":2,"data":[{"a":1}]})");
  // Any first use starts the clean-up; the load itself must still succeed beside it.
  ASSERT_TRUE(wait(cache.load("movies_1")));
  // A minute has not passed for the last one: it may be a write of this run.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] {
    return filesIn(folder()) == std::set<std::string>{"movies_1.json", "live_1.json.narvo-Zz99zz.tmp"};
  }));
}

TEST_F(CacheTest, ANegativeOrUnreadableTimestampCountsAsExpired) {
  // What a damaged or hand-made file may hold; none of them is ever served as fresh.
  for (const std::string ts : {"-1", "-9223372036854775808", "-9223372036854775807", "99999999999999999999", "\"1\""}) {
    logs().clear();
    // The values hit different traps: the lowest 64-bit integer overflows when subtracted from a
    // positive time, the twenty-digit one does not fit in 64 bits, and the last is a text. A huge
    // limit of ten years must not let any of them pass.
    plant("movies_1", R"({"timestamp":)" + ts + R"(,"schemaVersion":2,"data":[{"a":1}]})");
    plant("xtream_vod_info_1_2", R"({"timestamp":)" + ts + R"(,"schemaVersion":2,"data":{"a":1}})");
    EXPECT_FALSE(wait(cache.load("movies_1"))) << ts;
    EXPECT_FALSE(wait(cache.loadMap("xtream_vod_info_1_2", 3650 * 24h))) << ts;
    EXPECT_FALSE(wait(cache.isFresh("movies_1", 3650 * 24h))) << ts;
  }
  plant("movies_1", R"({"timestamp":-5,"data":[]})");
  // The reader returns the negative number as it is; refusing it is left to the service.
  EXPECT_EQ(readCacheTimestamp(fileOf("movies_1")), -5);
}

// The head reader and the full decode agree on every head: where the head gives a stamp, it is
// the one the decode reads (the first one, an integer); where its window cannot tell, none.
TEST_F(CacheTest, TheHeadReaderAgreesWithTheFullDecode) {
  const std::string stamp = "1734567890123";
  // The window's 64 bytes end in the middle of the stamp.
  const std::string cutAt = R"({"appBuild":")" + std::string(64 - 13 - 14 - 5, 'b') + R"(","timestamp":)" + stamp + R"(,"data":[]})";
  // The stamp starts at byte 59: 13 for the opening, 32 letters b, 14 for the next key. Only its
  // digits 17345 fall inside the window, and reading those as a complete number would give a
  // false, very old stamp.
  ASSERT_EQ(cutAt.find(stamp) + 5, 64u);
  const struct {
    const char* name;
    std::string file;
    std::optional<std::int64_t> head;
  } cases[] = {
      {"as written", R"({"timestamp":)" + stamp + R"(,"schemaVersion":2,"data":[]})", 1734567890123},
      {"the window ends inside the number", cutAt, std::nullopt},
      {"two stamps: the first", R"({"timestamp":1,"timestamp":2,"data":[]})", 1},
      {"two stamps, the first no integer", R"({"timestamp":2.5,"timestamp":1,"data":[]})", std::nullopt},
      {"two stamps, the first a text", R"({"timestamp":"2","timestamp":1,"data":[]})", std::nullopt},
      {"a second stamp past the window", R"({"timestamp":1,"appBuild":")" + std::string(80, 'b') + R"(","timestamp":2,"data":[]})", 1},
      {"an escaped key before it", R"({"\u0074imestamp":5,"timestamp":1,"data":[]})", std::nullopt},
      {"blanks around the colon", R"({ "timestamp" : 6 ,"data":[]})", 6},
      {"a value that reads timestamp", R"({"appBuild":"timestamp","timestamp":8,"data":[]})", 8},
      {"after the top-level object", R"({"data":[]} {"timestamp":9})", std::nullopt},
      {"a fraction", R"({"timestamp":12.5,"data":[]})", std::nullopt},
      {"an exponent", R"({"timestamp":1e3,"data":[]})", std::nullopt},
      {"a stamp inside a text", R"({"appBuild":"\"timestamp\":7","timestamp":3,"data":[]})", 3},
      {"a stamp inside the data", R"({"timestamp":4,"data":{"timestamp":9}})", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plant("head_case", c.file);
    EXPECT_EQ(readCacheTimestamp(fileOf("head_case")), c.head);
    // No stamp from the head is a legitimate answer, whatever the full decode would find, so there
    // is nothing to compare.
    if (!c.head) continue;
    // The expected kind is taken from the text: an object after the data key is decoded as a map,
    // the rest as lists.
    const auto full = decodeCacheFile(fileOf("head_case"), c.file.find("\"data\":{") == std::string::npos
                                                              ? CacheDataKind::list : CacheDataKind::map);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->timestamp, CacheFileContents::Member::integer);
    EXPECT_EQ(full->timestampMs, *c.head);
  }
}

TEST_F(CacheTest, TheQuickAgeTestReadsOnlyTheHead) {
  // 48 h before the clock's start is 172800000 ms, twice the default limit for lists.
  const std::string old = std::to_string(kStartMs - 48 * 3600 * 1000);
  const std::string fresh = std::to_string(kStartMs);
  // 70 letters after the 13 bytes of the opening put the timestamp key beyond byte 83, clear of
  // the 64-byte window.
  const std::string padding(70, 'p');
  // "timestamp" past the first 64 bytes: the head test passes, the full decode judges.
  plant("late_old", R"({"appBuild":")" + padding + R"(","timestamp":)" + old + R"(,"data":[{"a":1}]})");
  plant("late_fresh", R"({"appBuild":")" + padding + R"(","timestamp":)" + fresh + R"(,"data":[{"a":1}]})");
  // An old head is rejected before decoding: the broken rest is never read.
  plant("old_broken", R"({"timestamp":)" + old + R"(,"schemaVersion":2,"data":[{"a":)");

  EXPECT_EQ(readCacheTimestamp(fileOf("late_old")), std::nullopt);
  EXPECT_EQ(readCacheTimestamp(fileOf("old_broken")), kStartMs - 48 * 3600 * 1000);
  // isFresh relies on the head alone, so it answers no for a file that load accepts two lines
  // below. The mistake is on the cautious side.
  EXPECT_FALSE(wait(cache.isFresh("late_fresh")));  // no timestamp in the head
  EXPECT_FALSE(wait(cache.load("late_old")));
  EXPECT_TRUE(wait(cache.load("late_fresh")));
  EXPECT_FALSE(wait(cache.load("old_broken")));
  // The silence is the proof that old_broken was refused on its head: decoding it would have
  // logged an error, as the same broken text with a fresh stamp does next.
  EXPECT_TRUE(logs().empty());

  plant("broken", R"({"timestamp":)" + fresh + R"(,"data":[{"a":)");
  EXPECT_FALSE(wait(cache.load("broken")));
  EXPECT_TRUE(logged("Erro ao ler arquivo de cache", "PersistentCacheService._readCacheFile"));
}

TEST_F(CacheTest, WrongShapesAreLoggedOrIgnoredAsEachReaderSays) {
  const std::string ts = std::to_string(kStartMs);
  plant("list_as_map", R"({"timestamp":)" + ts + R"(,"data":{"a":1}})");
  plant("map_as_list", R"({"timestamp":)" + ts + R"(,"data":[{"a":1}]})");
  plant("no_timestamp", R"({"schemaVersion":2,"data":[]})");
  // The data is a list, as load expects, but its items are numbers where rows must be objects.
  plant("not_rows", R"({"timestamp":)" + ts + R"(,"data":[1,2]})");

  EXPECT_FALSE(wait(cache.load("list_as_map")));
  EXPECT_TRUE(logged("Erro ao carregar list_as_map", "PersistentCacheService.load"));
  EXPECT_FALSE(wait(cache.load("no_timestamp")));
  EXPECT_TRUE(logged("Erro ao carregar no_timestamp", "PersistentCacheService.load"));
  EXPECT_FALSE(wait(cache.load("not_rows")));
  EXPECT_TRUE(logged("Erro ao carregar not_rows", "PersistentCacheService.load"));
  logs().clear();
  EXPECT_FALSE(wait(cache.loadMap("map_as_list")));  // not a map: nothing, silently
  EXPECT_TRUE(logs().empty());
}

TEST_F(CacheTest, MalformedTextIsAFormatErrorWhetherItIsReadOrNot) {
  struct Case {
    std::string text;
    CacheDataKind kind;
  };
  // 100000 nested brackets would exhaust the stack of a reader that recurses without a depth
  // limit. They must end in a FormatError like other bad text.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Several cases put the damage where the decoder does not keep the value: in an unknown member,
  // in the build label, or in data of the other kind. Skipped text has to be checked as strictly
  // as text that is read.
  for (const Case& c : std::vector<Case>{
           {R"({"timestamp":1,"data":{"a":)" + deep + "}}", CacheDataKind::map},
           {R"({"timestamp":1,"data":[{"a":)" + deep + "}]}", CacheDataKind::list},
           {R"({"timestamp":1,"data":[{"a":"b":"c":"d"]}]})", CacheDataKind::list},
           {R"({"timestamp":1,"data":[{"a":"b":], "z":3}]})", CacheDataKind::list},
           {R"({"timestamp":1,"data":[{"a":[1,2 x y]}]})", CacheDataKind::list},
           {R"({"timestamp":1,"data":[1,{"a":"b":2}]})", CacheDataKind::list},  // after an item that is no row
           {R"({"timestamp":1,"data":{"a":-q}})", CacheDataKind::map},
           {R"({"timestamp":1,"data":{"a":[1,-]}})", CacheDataKind::map},
           {R"({"timestamp":1,"data":{"a":-nan}})", CacheDataKind::map},
           {R"({"timestamp":1,"data":{"a":"b":"c"}})", CacheDataKind::list},  // the shape not read
           {R"({"timestamp":1,"data":[{"a":1]]})", CacheDataKind::map},
           {R"({"timestamp":1,"appBuild":"a":"b","data":[]})", CacheDataKind::list},
           {R"({"timestamp":-,"data":[]})", CacheDataKind::list},
           {R"({"timestamp":1,"other":{"x":]},"data":[]})", CacheDataKind::list},
       }) {
    SCOPED_TRACE(c.text);
    plant("bad", c.text);
    // decodeCacheFile is called directly because the service catches this error and turns it into
    // a log record and an empty result.
    EXPECT_THROW(decodeCacheFile(fileOf("bad"), c.kind), FormatError);
  }
}

TEST_F(CacheTest, SavesOfOneKeyRunInOrderAndTheLastOneWins) {
  // The first save is large so that, run side by side, the small second one would finish first and
  // then be overwritten.
  Task<void> first = cache.save("series_1", movies(20000));
  Task<void> second = cache.save("series_1", rowsOf(R"([{"last":true}])"));
  EXPECT_TRUE(CacheAccess::hasPendingWrite(cache, "series_1"));
  wait(second);
  // Only the second task was waited for, so a finished first one shows that the saves of a key run
  // in turn.
  EXPECT_TRUE(first.isReady());
  EXPECT_FALSE(CacheAccess::hasPendingWrite(cache, "series_1"));
  auto rows = wait(cache.load("series_1"));
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
  EXPECT_EQ(filesIn(folder()), std::set<std::string>{"series_1.json"});
}

TEST_F(CacheTest, ADeletionCancelsQueuedAndStreamingWritesWithoutLeavingTemporaryFiles) {
  // Queued: the write has not started when the account's files are cleared.
  Task<void> queued = cache.save("movies_7", movies(10));
  Task<void> cleared = cache.clearAccountCache("7");
  // A cancelled save completes without an exception; its caller cannot tell it from one that was
  // written.
  wait(queued);
  wait(cleared);
  EXPECT_TRUE(filesIn(folder()).empty());

  // Streaming: cleared while the temporary file is being written.
  Task<void> streaming = cache.save("movies_7", movies(200000));
  // The random part of a temporary name is unknown, so it is recognised by its beginning and its
  // ending. 200000 rows keep the write going long enough to be seen.
  auto temporaryExists = [&] {
    for (const auto& name : filesIn(folder()))
      if (name.starts_with("movies_7.json.") && name.ends_with(".tmp")) return true;
    return false;
  };
  ASSERT_TRUE(narvo::test::runMainLoopUntil(temporaryExists));
  Task<void> all = cache.clearAll();
  wait(streaming);
  wait(all);
  EXPECT_TRUE(filesIn(folder()).empty());
  // Looks in the parent too, in case the folder was moved aside or a temporary file was put next
  // to it.
  EXPECT_TRUE(filesIn(dir.path()) == std::set<std::string>{"content_cache"});

  // Later saves take the new generation and are written.
  wait(cache.save("movies_7", movies(3)));
  EXPECT_EQ(filesIn(folder()), std::set<std::string>{"movies_7.json"});
  EXPECT_TRUE(logs().empty());
}

TEST_F(CacheTest, DeletionsMatchTheAccountsKeysExactly) {
  const std::string ts = std::to_string(kStartMs);
  const std::string body = R"({"timestamp":)" + ts + R"(,"schemaVersion":2,"data":{}})";
  for (const char* key : {"movies_cat_1_7", "series_cat_1_7", "xtream_vod_info_7_100", "xtream_series_info_7_200",
                          "movies_7", "series_7", "xtream_vod_info_77_1", "movies_17", "m3u_urls_7",
                          "movies_a_7", "movies_u%2B1%2Ex"})
    plant(key, body);

  // With both flags off the call deletes nothing: all 11 planted files remain.
  wait(cache.limparDerivadosDaConta("7", false, false));
  EXPECT_EQ(filesIn(folder()).size(), 11u);

  Task<void> pending = cache.save("movies_cat_2_7", movies(5));
  // The first flag covers the film side of the account. It removes movies_cat_1_7 and
  // xtream_vod_info_7_100, and cancels the pending movies_cat_2_7, so 11 files become 9.
  wait(cache.limparDerivadosDaConta("7", true, false));
  wait(pending);
  EXPECT_EQ(filesIn(folder()),
            (std::set<std::string>{"series_cat_1_7.json", "xtream_series_info_7_200.json", "movies_7.json",
                                   "series_7.json", "xtream_vod_info_77_1.json", "movies_17.json",
                                   "m3u_urls_7.json", "movies_a_7.json", "movies_u%2B1%2Ex.json"}));

  // Account "7" is not account "a_7" nor "17"; "u+1.x" is written escaped and still matched.
  wait(cache.clearAccountCache("7"));
  wait(cache.clearAccountCache("u+1.x"));
  // Nine files become four: account 7 loses series_cat_1_7, movies_7, series_7 and m3u_urls_7, and
  // the escaped account loses its one list. The xtream_series_info_7_200 file is outside what this
  // call clears.
  EXPECT_EQ(filesIn(folder()), (std::set<std::string>{"xtream_series_info_7_200.json", "xtream_vod_info_77_1.json",
                                                       "movies_17.json", "movies_a_7.json"}));
  EXPECT_TRUE(logs().empty());
}

TEST_F(CacheTest, KeysCannotReachOutsideTheCacheFolder) {
  wait(cache.save("../escape", rowsOf(R"([{"a":1}])")));
  wait(cache.saveMap("a/../../b", EncodableMap{{"k", "v"}}));
  EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"content_cache"});
  // Dots and slashes become %2E and %2F, so a key is a single file name and cannot climb out:
  // ../escape turns into %2E%2E%2Fescape.
  EXPECT_EQ(filesIn(folder()), (std::set<std::string>{"%2E%2E%2Fescape.json", "a%2F%2E%2E%2F%2E%2E%2Fb.json"}));
  EXPECT_TRUE(wait(cache.load("../escape")));
  EXPECT_EQ(wait(cache.loadMap("a/../../b")), (EncodableMap{{"k", "v"}}));
}

TEST_F(CacheTest, AFailedListWriteIsLoggedAndKeepsThePreviousFile) {
  wait(cache.save("live_1", rowsOf(R"([{"v":1}])")));
  const std::string before = readFile(fileOf("live_1"));
  CatalogueRowsBuilder b;
  b.beginRow();
  // JSON has no form for NaN, so the write fails after the row has been started, not before the
  // file is opened for the test's purposes.
  b.addDouble(internRowKey("v"), std::numeric_limits<double>::quiet_NaN());
  b.endRow();
  wait(cache.save("live_1", std::make_shared<const CatalogueRows>(std::move(b).finish())));
  EXPECT_TRUE(logged("Erro ao salvar live_1", "PersistentCacheService.save"));
  // The finished file replaces the old one only at the end, so a write that fails on the way
  // leaves the earlier bytes untouched.
  EXPECT_EQ(readFile(fileOf("live_1")), before);
  EXPECT_EQ(filesIn(folder()), std::set<std::string>{"live_1.json"});
}

TEST_F(CacheTest, FilesArePrivateAndSoIsTheFolderEvenOneAnEarlierRunLeftOpen) {
  fs::create_directories(folder());
  // Opens the folder to other users first, so the save has to tighten a folder it finds as well as
  // one it creates.
  fs::permissions(folder(), fs::perms(0755), fs::perm_options::replace);
  wait(cache.save("movies_1", movies(3)));
  wait(cache.saveMap("m3u_urls_1", EncodableMap{{"a", "b"}}));
  EXPECT_EQ(narvo::test::modeOf(folder()), 0700u);
  EXPECT_EQ(narvo::test::modeOf(fileOf("movies_1")), 0600u);
  EXPECT_EQ(narvo::test::modeOf(fileOf("m3u_urls_1")), 0600u);
  wait(cache.clearAll());
  EXPECT_EQ(narvo::test::modeOf(folder()), 0700u);
}

TEST_F(CacheTest, AWriteThatRunsOutOfSpaceKeepsThePreviousFileWhole) {
  wait(cache.save("movies_1", movies(2)));
  wait(cache.saveMap("m3u_urls_1", EncodableMap{{"a", "b"}}));
  const std::string list = readFile(fileOf("movies_1"));
  const std::string map = readFile(fileOf("m3u_urls_1"));
  {
    // Stands in for a full disk, within this block only. Both new contents are far larger than
    // 4096 bytes: the map's values alone take 500 x 64 = 32000.
    narvo::test::FileSizeLimit full(4096);
    wait(cache.save("movies_1", movies(5000)));
    EncodableMap big;
    for (int i = 0; i < 500; ++i) big.emplace(std::to_string(i), std::string(64, 'x'));
    wait(cache.saveMap("m3u_urls_1", big));
  }
  EXPECT_TRUE(logged("Erro ao salvar movies_1", "PersistentCacheService.save"));
  EXPECT_TRUE(logged("Erro ao salvar mapa m3u_urls_1", "PersistentCacheService.saveMap"));
  EXPECT_EQ(readFile(fileOf("movies_1")), list);
  EXPECT_EQ(readFile(fileOf("m3u_urls_1")), map);
  EXPECT_EQ(filesIn(folder()), (std::set<std::string>{"movies_1.json", "m3u_urls_1.json"}));
}

TEST_F(CacheTest, AFolderThatCannotBeCreatedFailsTheCallers) {
  // A regular file as the parent makes creating the folder fail whatever the user's rights, so the
  // test also works as root.
  writeFile(dir.path() / "blocker", "a file, not a folder");
  PersistentCacheOptions o = options();
  o.folder = dir.path() / "blocker" / "content_cache";
  PersistentCacheService broken(o);
  Task<void> first = broken.save("movies_1", movies(1));
  // Issued before the first save has failed, so both depend on the same attempt to create the
  // folder and both must receive its error.
  Task<void> queued = broken.save("movies_1", movies(1));
  EXPECT_THROW(wait(first), std::filesystem::filesystem_error);
  EXPECT_THROW(wait(queued), std::filesystem::filesystem_error);
  // Not tried again: later calls go on and their own file errors are handled as usual.
  EXPECT_FALSE(wait(broken.load("movies_1")));
  EXPECT_FALSE(wait(broken.isFresh("movies_1")));
}

TEST_F(CacheTest, ALargeListWriteLetsTheLoopRun) {
  int ticks = 0;
  bool saving = true;
  std::function<void()> tick = [&] {
    ++ticks;
    // The tick schedules itself again only while the save runs, so the chain ends once saving is
    // false.
    if (saving) systemClock().schedule(1ms, tick);
  };
  systemClock().schedule(1ms, tick);
  auto rows = movies(100000);
  // Started after the rows are built: building them blocks the loop and must not count as write
  // time.
  auto started = std::chrono::steady_clock::now();
  wait(cache.save("movies_big", rows), 60s);
  // The check below scales with this time: a write of 500 ms calls for at least 20 ticks, however
  // fast the machine is.
  auto took = std::chrono::steady_clock::now() - started;
  saving = false;
  // Lets the last scheduled tick run while the locals it refers to still exist.
  narvo::test::runMainLoopFor(5ms);
  // At least one timer tick for every 25 ms the write took: it never held the loop for long.
  EXPECT_GE(ticks, static_cast<int>(took / 25ms)) << "write took " << took / 1ms << " ms";
  auto back = wait(cache.load("movies_big"), 60s);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), 100000u);
  // Reading the last row shows that the list is complete and still in order, and that the accented
  // letter survived the trip.
  EXPECT_EQ(back->value(99999, internRowKey("name")).asText(), "Filme número 99999");
}

}  // namespace
}  // namespace narvo::core
