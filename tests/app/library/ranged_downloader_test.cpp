#include "app/library/ranged_downloader.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/core/async/fake_clock.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/errors/socket_error.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/library/download_cancelled.hpp"
#include "app/library/download_error.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/library/ranged_downloader_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::LoopbackServer;
using narvo::test::readFile;
using narvo::test::RecordedRequest;
using narvo::test::ScriptedReply;
using narvo::test::writeFile;
using EngineAccess = test::RangedDownloaderTestAccess;

// Bytes that look like an MPEG-TS stream (0x47 first), different at every offset.
std::string media(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 251) % 256);
  if (size > 0) s[0] = 'G';
  return s;
}

ScriptedReply mediaReply(std::string body, bool ranged = true) {
  ScriptedReply r;
  r.body = std::move(body);
  r.contentType = "video/mp2t";
  r.ranged = ranged;
  return r;
}

ScriptedReply status(int code, std::string body = "error", std::string type = "text/plain") {
  ScriptedReply r;
  r.status = code;
  r.body = std::move(body);
  r.contentType = std::move(type);
  return r;
}

// An endless-looking slow body of blocks, so jobs stay running while a test looks at them.
ScriptedReply slowBody(std::size_t length, std::chrono::milliseconds pause) {
  ScriptedReply r;
  r.contentType = "video/mp2t";
  r.generatedLength = length;
  r.generate = [length, pause](std::size_t offset) {
    if (offset >= length) return std::string();
    std::this_thread::sleep_for(pause);
    std::string piece = media(std::min<std::size_t>(64 << 10, length - offset));
    return piece;
  };
  return r;
}

class RangedDownloaderTest : public core::test::AsyncTest {
 protected:
  void TearDown() override {
    engine.reset();
    narvo::test::runMainLoopFor(50ms);
    AsyncTest::TearDown();
  }

  RangedDownloaderOptions options() {
    RangedDownloaderOptions o;
    o.maxParallel = [this] { return parallel; };
    o.freeBytes = [this](std::string path) {
      asked.push_back(path);
      return core::Task<std::optional<std::int64_t>>::fromValue(freeSpace);
    };
    o.retryDelays = {20ms, 20ms, 20ms};
    o.stallLimit = 2s;
    o.transport = &transport;
    return o;
  }
  void start(RangedDownloaderOptions o) {
    engine = std::make_unique<RangedDownloader>(std::move(o));
    engine->subscribe([this](const DownloadProgressEvent& e) {
      events.push_back(e);
      eventTimes.push_back(std::chrono::steady_clock::now());
    });
  }
  void start() { start(options()); }

  fs::path target(const std::string& name = "Film.ts") const { return dir.path() / "NarvoDownloads" / name; }
  fs::path partial(const std::string& name = "Film.ts") const { return target(name).string() + ".parcial"; }

  void enqueue(const std::string& id, const std::string& path, const fs::path& file, bool atFront = false) {
    std::vector<DownloadRequest> requests{DownloadRequest{id, server.url(path), file.string()}};
    wait(engine->enqueue(std::move(requests), atFront));
  }

  std::optional<DownloadProgressEvent> last(const std::string& id) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->id == id) return *it;
    }
    return std::nullopt;
  }
  // The job's final event (concluido or falhou).
  DownloadProgressEvent finish(const std::string& id, std::chrono::milliseconds timeout = 15s) {
    bool ended = narvo::test::runMainLoopUntil(
        [&] {
          auto e = last(id);
          return e && (e->phase == DownloadPhase::concluido || e->phase == DownloadPhase::falhou);
        },
        timeout);
    if (!ended) throw std::runtime_error("the job did not end");
    return *last(id);
  }
  std::vector<RecordedRequest> requestsTo(const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : server.requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }

  narvo::test::TempDir dir;
  LoopbackServer server;
  core::HttpTransport transport{core::HttpTransport::Options{.reuseConnections = false}};
  int parallel = 2;
  std::optional<std::int64_t> freeSpace;
  std::vector<std::string> asked;
  std::unique_ptr<RangedDownloader> engine;
  std::vector<DownloadProgressEvent> events;
  std::vector<std::chrono::steady_clock::time_point> eventTimes;
};

TEST_F(RangedDownloaderTest, DownloadsAFileWithTheFixedHeadersAndEvents) {
  std::string body = media(300'000);
  server.on("GET", "/movie.ts", mediaReply(body));
  start();
  enqueue("m1", "/movie.ts", target());
  auto end = finish("m1");
  ASSERT_EQ(end.phase, DownloadPhase::concluido) << end.errorCode.value_or("");
  EXPECT_EQ(end.receivedBytes, 300'000);
  EXPECT_EQ(end.totalBytes, 300'000);
  EXPECT_EQ(end.filePath, target().string());
  EXPECT_EQ(readFile(target()), body);
  EXPECT_FALSE(fs::exists(partial()));
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].phase, DownloadPhase::fila);
  EXPECT_EQ(events[0].totalBytes, -1);
  EXPECT_EQ(events[1].phase, DownloadPhase::baixando);
  auto req = requestsTo("/movie.ts");
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].header("user-agent"), "VLC/3.0.18 LibVLC/3.0.18");
  EXPECT_EQ(req[0].header("accept"), "*/*");
  EXPECT_EQ(req[0].header("range"), "");
  // The job stays known until it is forgotten.
  auto snap = wait(engine->snapshot());
  ASSERT_EQ(snap.size(), 1u);
  EXPECT_EQ(snap[0].phase, DownloadPhase::concluido);
  EXPECT_EQ(snap[0].filePath, target().string());
  wait(engine->forget("m1"));
  EXPECT_TRUE(wait(engine->snapshot()).empty());
}

TEST_F(RangedDownloaderTest, ResumesAPartialFileWithARange) {
  std::string body = media(5000);
  writeFile(partial(), body.substr(0, 1000));
  server.on("GET", "/movie.ts", mediaReply(body));
  start();
  enqueue("m1", "/movie.ts", target());
  auto end = finish("m1");
  ASSERT_EQ(end.phase, DownloadPhase::concluido) << end.errorCode.value_or("");
  EXPECT_EQ(end.totalBytes, 5000);
  EXPECT_EQ(readFile(target()), body);
  EXPECT_FALSE(fs::exists(partial()));
  EXPECT_EQ(requestsTo("/movie.ts").at(0).header("range"), "bytes=1000-");
}

ScriptedReply partialReply(std::string body, std::string contentRange) {
  ScriptedReply r = mediaReply(std::move(body), false);
  r.status = 206;
  r.headers.emplace("content-range", std::move(contentRange));
  return r;
}

TEST_F(RangedDownloaderTest, ARangeThatStartsElsewhereRestartsFromZeroOnce) {
  std::string body = media(5000);
  writeFile(partial(), body.substr(0, 1000));
  // The server answers the range from 0, then sends the whole file to the plain request.
  server.onSequence("GET", "/movie.ts", {partialReply(body, "bytes 0-4999/5000"), mediaReply(body, false)});
  start();
  enqueue("m1", "/movie.ts", target());
  auto end = finish("m1");
  ASSERT_EQ(end.phase, DownloadPhase::concluido) << end.errorCode.value_or("");
  EXPECT_EQ(readFile(target()), body);
  auto req = requestsTo("/movie.ts");
  ASSERT_EQ(req.size(), 2u);
  EXPECT_EQ(req[0].header("range"), "bytes=1000-");
  EXPECT_EQ(req[1].header("range"), "");

  // A second mismatch after the restart fails for good.
  server.on("GET", "/bad.ts", partialReply(body.substr(7), "bytes 7-4999/5000"));
  writeFile(partial("Bad.ts"), body.substr(0, 1000));
  enqueue("m2", "/bad.ts", target("Bad.ts"));
  end = finish("m2");
  EXPECT_EQ(end.errorCode, "http:206");
  EXPECT_EQ(requestsTo("/bad.ts").size(), 2u);  // not retried
  // A Content-Range that does not parse counts as a mismatch too.
  server.on("GET", "/odd.ts", partialReply(body, "bytes=oops"));
  enqueue("m3", "/odd.ts", target("Odd.ts"));
  EXPECT_EQ(finish("m3").errorCode, "http:206");
}

TEST_F(RangedDownloaderTest, ARangePastTwoToTheSixtyThreeIsABadReply) {
  std::string body = media(5000);
  const char* ranges[] = {"bytes 1000-4999/9223372036854775808", "bytes 1000-4999/18446744073709551000",
                          "bytes 1000-9223372036854775808/*"};
  start();
  int n = 0;
  for (const char* range : ranges) {
    SCOPED_TRACE(range);
    const std::string name = "Big" + std::to_string(++n) + ".ts", path = "/big" + std::to_string(n) + ".ts";
    writeFile(partial(name), body.substr(0, 1000));
    server.on("GET", path, partialReply(body.substr(1000), range));
    enqueue("b" + std::to_string(n), path, target(name));
    auto end = finish("b" + std::to_string(n));
    EXPECT_EQ(end.phase, DownloadPhase::falhou);
    EXPECT_EQ(end.errorCode, "http:206");
    EXPECT_EQ(requestsTo(path).size(), 1u);  // not retried
    EXPECT_FALSE(fs::exists(target(name)));
  }
}

TEST_F(RangedDownloaderTest, A416ThatConfirmsTheWholeFileFinishesWithoutTransfer) {
  std::string body = media(1000);
  writeFile(partial(), body);
  ScriptedReply done = status(416, "", "text/plain");
  done.headers.emplace("content-range", "bytes */1000");
  server.on("GET", "/movie.ts", done);
  start();
  enqueue("m1", "/movie.ts", target());
  auto end = finish("m1");
  ASSERT_EQ(end.phase, DownloadPhase::concluido) << end.errorCode.value_or("");
  EXPECT_EQ(end.receivedBytes, 1000);
  EXPECT_EQ(readFile(target()), body);
  EXPECT_EQ(requestsTo("/movie.ts").size(), 1u);

  // Another total: the partial goes, the plain request gets 416 again, and the job fails.
  ScriptedReply other = done;
  other.headers = {{"content-range", "bytes */9000"}};
  server.on("GET", "/other.ts", other);
  writeFile(partial("Other.ts"), body);
  enqueue("m2", "/other.ts", target("Other.ts"));
  end = finish("m2");
  EXPECT_EQ(end.errorCode, "http:416");
  EXPECT_EQ(requestsTo("/other.ts").size(), 2u);
  EXPECT_FALSE(fs::exists(partial("Other.ts")));
}

TEST_F(RangedDownloaderTest, AServerThatIgnoresRangeOverwritesThePartial) {
  std::string body = media(4000);
  writeFile(partial(), std::string(3000, 'x'));
  server.on("GET", "/movie.ts", mediaReply(body, false));
  start();
  enqueue("m1", "/movie.ts", target());
  auto end = finish("m1");
  ASSERT_EQ(end.phase, DownloadPhase::concluido) << end.errorCode.value_or("");
  EXPECT_EQ(readFile(target()), body);
}

TEST_F(RangedDownloaderTest, AnUnknownTotalWithoutLengthStaysUnknown) {
  std::string body = media(5000);
  writeFile(partial(), body.substr(0, 1000));
  ScriptedReply r;
  r.status = 206;
  r.contentType = "video/mp2t";
  r.headers.emplace("content-range", "bytes 1000-4999/*");
  r.generate = [body](std::size_t offset) {  // chunked: no Content-Length
    std::this_thread::sleep_for(5ms);
    return offset >= 4000 ? std::string() : body.substr(1000 + offset, 400);
  };
  server.on("GET", "/movie.ts", r);
  auto o = options();
  o.eventInterval = 1ms;
  start(o);
  enqueue("m1", "/movie.ts", target());
  auto end = finish("m1");
  ASSERT_EQ(end.phase, DownloadPhase::concluido) << end.errorCode.value_or("");
  EXPECT_EQ(readFile(target()), body);
  for (const auto& e : events) {
    if (e.phase == DownloadPhase::baixando) EXPECT_EQ(e.totalBytes, -1) << e.receivedBytes;
  }
}

TEST_F(RangedDownloaderTest, StatusFailuresAndRetries) {
  struct Case {
    const char* name;
    std::vector<ScriptedReply> replies;
    std::string code;
    std::size_t requests;
  };
  std::string page = "<!DOCTYPE html><html><body>" + std::string(2000, ' ') + "Conta expirada</body></html>";
  const Case cases[] = {
      {"404 at once", {status(404)}, "http:404", 1},
      {"503 four times", {status(503)}, "http:503", 4},
      {"429 then fine", {status(429), mediaReply(media(2000))}, "", 2},
      {"500 not retried", {status(500)}, "http:500", 1},
      {"empty 200", {mediaReply("", false)}, "arquivo_vazio", 1},
      {"html page", {status(200, page, "text/html; charset=utf-8")}, "http:200", 1},
      {"json error", {status(200, "{\"user_info\":{\"auth\":0}}" + std::string(900, ' '), "application/json")}, "http:200", 1},
      {"page sent as video", {status(200, "\xEF\xBB\xBF  " + page, "video/mp4")}, "http:200", 1},
      {"xml sent as bytes", {status(200, "<?xml version=\"1.0\"?><error/>" + std::string(900, ' '), "application/octet-stream")},
       "http:200", 1},
      {"a few hundred bytes", {mediaReply(media(300), false)}, "http:200", 1},
  };
  start();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = "/case" + std::to_string(++n) + ".ts";
    server.onSequence("GET", path, c.replies);
    enqueue(c.name, path, target("case" + std::to_string(n) + ".ts"));
    auto end = finish(c.name);
    if (c.code.empty()) EXPECT_EQ(end.phase, DownloadPhase::concluido) << end.errorCode.value_or("");
    else EXPECT_EQ(end.errorCode, c.code);
    EXPECT_EQ(requestsTo(path).size(), c.requests);
    if (!c.code.empty()) EXPECT_FALSE(fs::exists(target("case" + std::to_string(n) + ".ts")));
  }
}

TEST_F(RangedDownloaderTest, RetriesWaitThreeTenAndThirtySeconds) {
  core::FakeClock clock;
  server.on("GET", "/busy.ts", status(503));
  auto o = options();
  o.clock = &clock;
  o.retryDelays = {3s, 10s, 30s};
  start(o);
  enqueue("m1", "/busy.ts", target());
  auto waitRequests = [&](std::size_t n) {
    return narvo::test::runMainLoopUntil([&] { return requestsTo("/busy.ts").size() == n && clock.pendingTimers() == 1; });
  };
  ASSERT_TRUE(waitRequests(1));
  for (auto delay : {3s, 10s, 30s}) {
    clock.advance(delay - 100ms);
    narvo::test::runMainLoopFor(50ms);
    std::size_t before = requestsTo("/busy.ts").size();
    EXPECT_EQ(clock.pendingTimers(), 1u);
    clock.advance(100ms);
    if (delay != 30s) ASSERT_TRUE(waitRequests(before + 1));
  }
  EXPECT_EQ(finish("m1").errorCode, "http:503");
  EXPECT_EQ(requestsTo("/busy.ts").size(), 4u);

  // A cancel during the wait ends it at once, with no further event.
  enqueue("m2", "/busy.ts", target("Two.ts"));
  ASSERT_TRUE(waitRequests(5));
  std::size_t seen = events.size();
  wait(engine->cancel("m2", false));
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_EQ(EngineAccess::runningCount(*engine), 0u);
  EXPECT_EQ(events.size(), seen);
}

TEST_F(RangedDownloaderTest, AStalledOrCutTransferResumesWhereItStopped) {
  std::string body = media(200'000);
  ScriptedReply stall = mediaReply(body);
  stall.chunkSize = 50'000;
  stall.chunkDelay = 3s;  // longer than the stall limit after the first chunk
  ScriptedReply cut = mediaReply(body);
  cut.cutAfter = 30'000;
  server.onSequence("GET", "/movie.ts", {stall, cut, mediaReply(body)});
  auto o = options();
  o.stallLimit = 500ms;
  o.flushBytes = 1 << 20;
  start(o);
  enqueue("m1", "/movie.ts", target());
  auto end = finish("m1", 20s);
  ASSERT_EQ(end.phase, DownloadPhase::concluido) << end.errorCode.value_or("");
  EXPECT_EQ(readFile(target()), body);
  auto req = requestsTo("/movie.ts");
  ASSERT_EQ(req.size(), 3u);
  EXPECT_EQ(req[1].header("range"), "bytes=50000-");  // what the stalled attempt wrote, flushed
  EXPECT_EQ(req[2].header("range"), "bytes=80000-");

  // Without retries the codes show: a stall is "timeout", a cut is "interrompido".
  o = options();
  o.stallLimit = 500ms;
  o.retryDelays = {};
  start(o);
  server.on("GET", "/stall.ts", stall);
  enqueue("s", "/stall.ts", target("Stall.ts"));
  EXPECT_EQ(finish("s").errorCode, "timeout");
  EXPECT_EQ(fs::file_size(partial("Stall.ts")), 50'000u);
  server.on("GET", "/cut.ts", cut);
  enqueue("c", "/cut.ts", target("Cut.ts"));
  EXPECT_EQ(finish("c").errorCode, "interrompido");
  EXPECT_EQ(fs::file_size(partial("Cut.ts")), 30'000u);
}

TEST_F(RangedDownloaderTest, ChecksTheFreeSpaceOfEveryRunningJobPlusTheReserve) {
  constexpr std::int64_t MiB = 1 << 20;
  // 20 MiB needed, 60 MiB free: short of the 50 MiB reserve; nothing is written.
  freeSpace = 60 * MiB;
  server.on("GET", "/big.ts", slowBody(20 * MiB, 1ms));
  start();
  enqueue("m1", "/big.ts", target());
  auto end = finish("m1");
  EXPECT_EQ(end.errorCode, "sem_espaco:60");
  EXPECT_FALSE(fs::exists(partial()));
  EXPECT_EQ(requestsTo("/big.ts").size(), 1u);  // not retried
  EXPECT_EQ(asked.at(0), target().parent_path().string());

  // Two jobs of 30 MiB with 100 MiB free: one fits beside the reserve, both do not.
  freeSpace = 100 * MiB;
  server.on("GET", "/a.ts", slowBody(30 * MiB, 20ms));
  server.on("GET", "/b.ts", slowBody(30 * MiB, 20ms));
  enqueue("a", "/a.ts", target("A.ts"));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fs::exists(partial("A.ts")); }));
  enqueue("b", "/b.ts", target("B.ts"));
  EXPECT_EQ(finish("b").errorCode, "sem_espaco:100");
  EXPECT_EQ(last("a")->phase, DownloadPhase::baixando);
  wait(engine->cancel("a", true));

  // Unknown free space lets the transfer go on.
  freeSpace = std::nullopt;
  server.on("GET", "/small.ts", mediaReply(media(4000)));
  enqueue("m3", "/small.ts", target("Small.ts"));
  EXPECT_EQ(finish("m3").phase, DownloadPhase::concluido);
}

TEST_F(RangedDownloaderTest, RechecksTheSpaceWhileTheBodyArrives) {
  constexpr std::int64_t MiB = 1 << 20;
  freeSpace = 200 * MiB;
  server.on("GET", "/big.ts", slowBody(8 * MiB, 2ms));
  auto o = options();
  o.spaceCheckBytes = 1 * MiB;
  o.eventInterval = 10ms;
  start(o);
  enqueue("m1", "/big.ts", target());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return last("m1")->receivedBytes > 1 * MiB; }));
  freeSpace = 10 * MiB;  // someone else filled the disk
  auto end = finish("m1");
  EXPECT_EQ(end.errorCode, "sem_espaco:10");
  EXPECT_GE(asked.size(), 2u);
}

TEST_F(RangedDownloaderTest, FileSystemFailuresAreDiscoOrAFullDisk) {
  server.on("GET", "/movie.ts", mediaReply(media(100'000)));
  start();
  // The target's folder cannot be made: a plain file stands where it should be.
  writeFile(dir.path() / "blocked", "x");
  enqueue("m1", "/movie.ts", dir.path() / "blocked/Film.ts");
  EXPECT_EQ(finish("m1").errorCode, "disco");
  // A partial that is a symbolic link is never followed (here to /dev/full).
  fs::create_directories(target().parent_path());
  fs::create_symlink("/dev/full", partial());
  enqueue("m2", "/movie.ts", target());
  EXPECT_EQ(finish("m2").errorCode, "disco");
  EXPECT_TRUE(fs::is_symlink(partial()));
  EXPECT_FALSE(fs::exists(target()));
  if (::geteuid() != 0) {  // a read-only folder binds everyone but root
    fs::path ro = dir.path() / "ro";
    fs::create_directories(ro);
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
    enqueue("m3", "/movie.ts", ro / "Film.ts");
    EXPECT_EQ(finish("m3").errorCode, "disco");
  }
}

TEST_F(RangedDownloaderTest, AFullDiskWhileWritingIsSemEspacoZero) {
  fs::path small = dir.path() / "small";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
    GTEST_SKIP() << "no tmpfs to fill here; the free-space callback covers the shortage codes";
  }
  struct Unmount {
    fs::path p;
    ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
  } unmount{small};
  server.on("GET", "/movie.ts", mediaReply(media(3 << 20)));
  auto o = options();
  o.flushBytes = 256 << 10;
  start(o);  // free space unknown: only the write can tell
  enqueue("m1", "/movie.ts", small / "Film.ts");
  EXPECT_EQ(finish("m1").errorCode, "sem_espaco:0");
  EXPECT_EQ(requestsTo("/movie.ts").size(), 1u);
}

TEST_F(RangedDownloaderTest, CancelKeepsOrDropsThePartial) {
  server.on("GET", "/slow.ts", slowBody(50 << 20, 20ms));
  start();
  enqueue("m1", "/slow.ts", target());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fs::exists(partial()) && fs::file_size(partial()) > 0; }, 10s));
  std::size_t seen = events.size();
  wait(engine->cancel("m1", false));
  EXPECT_EQ(EngineAccess::runningCount(*engine), 0u);
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(events.size(), seen);  // nothing after the cancel
  ASSERT_TRUE(fs::exists(partial()));
  auto kept = fs::file_size(partial());
  EXPECT_GT(kept, 0u);
  EXPECT_TRUE(wait(engine->snapshot()).empty());

  // Enqueued again, it resumes from the kept bytes; cancelled with deletePartial it is gone.
  enqueue("m1", "/slow.ts", target());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return requestsTo("/slow.ts").size() == 2; }));
  EXPECT_EQ(requestsTo("/slow.ts")[1].header("range"), "bytes=" + std::to_string(kept) + "-");
  wait(engine->cancel("m1", true));
  EXPECT_FALSE(fs::exists(partial()));

  // A queued job: its partial stays unless asked otherwise.
  parallel = 1;
  writeFile(partial("Q1.ts"), "abc");
  writeFile(partial("Q2.ts"), "abc");
  enqueue("busy", "/slow.ts", target("Busy.ts"));
  enqueue("q1", "/slow.ts", target("Q1.ts"));
  enqueue("q2", "/slow.ts", target("Q2.ts"));
  EXPECT_EQ(EngineAccess::runningCount(*engine), 1u);
  wait(engine->cancel("q1", false));
  wait(engine->cancel("q2", true));
  EXPECT_TRUE(fs::exists(partial("Q1.ts")));
  EXPECT_FALSE(fs::exists(partial("Q2.ts")));
  wait(engine->cancel("busy", true));
  wait(engine->cancel("unknown", true));
}

TEST_F(RangedDownloaderTest, RunsAtMostTheClampedParallelLimit) {
  server.on("GET", "/slow.ts", slowBody(50 << 20, 50ms));
  start();
  auto fill = [&](int count) {
    std::vector<DownloadRequest> requests;
    for (int i = 0; i < count; ++i) {
      std::string id = "j" + std::to_string(i);
      requests.push_back({id, server.url("/slow.ts"), target(id + ".ts").string()});
    }
    wait(engine->enqueue(std::move(requests)));
  };
  auto cancelAll = [&](int count) {
    for (int i = 0; i < count; ++i) wait(engine->cancel("j" + std::to_string(i), true));
  };
  parallel = 0;
  fill(3);
  EXPECT_EQ(EngineAccess::runningCount(*engine), 1u);
  parallel = 2;  // read again at the next scheduling
  wait(engine->kick());
  EXPECT_EQ(EngineAccess::runningCount(*engine), 2u);
  cancelAll(3);
  parallel = 12;
  fill(10);
  EXPECT_EQ(EngineAccess::runningCount(*engine), 8u);
  // atFront puts resumed jobs first.
  std::vector<DownloadRequest> front{{"front", server.url("/slow.ts"), target("Front.ts").string()}};
  wait(engine->enqueue(std::move(front), true));
  wait(engine->cancel("j0", true));
  // Its start event follows the look at what its partial file holds.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return last("front")->phase == DownloadPhase::baixando; }));
  EXPECT_EQ(last("j9")->phase, DownloadPhase::fila);
  cancelAll(10);
  wait(engine->cancel("front", true));
}

TEST_F(RangedDownloaderTest, SkipsAnActiveIdAndRefusesASharedTarget) {
  server.on("GET", "/slow.ts", slowBody(50 << 20, 20ms));
  start();
  enqueue("m1", "/slow.ts", target());
  std::size_t seen = events.size();
  enqueue("m1", "/slow.ts", target());  // already transferring: nothing
  EXPECT_EQ(events.size(), seen);
  enqueue("m2", "/slow.ts", target());  // the same file under another id
  auto refused = last("m2");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->phase, DownloadPhase::falhou);
  EXPECT_EQ(refused->errorCode, "destino_em_uso");
  EXPECT_EQ(EngineAccess::runningCount(*engine), 1u);
  wait(engine->cancel("m1", true));
}

TEST_F(RangedDownloaderTest, ProgressEventsAreAtLeastTheIntervalApart) {
  std::string body = media(2'000'000);
  ScriptedReply slow = mediaReply(body);
  slow.chunkSize = 40'000;
  slow.chunkDelay = 25ms;  // about 1.25 s in all
  server.on("GET", "/movie.ts", slow);
  start();
  enqueue("m1", "/movie.ts", target());
  ASSERT_EQ(finish("m1").phase, DownloadPhase::concluido);
  std::vector<std::size_t> progress;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].phase == DownloadPhase::baixando) progress.push_back(i);
  }
  ASSERT_GE(progress.size(), 3u);  // the start and some progress
  for (std::size_t k = 1; k < progress.size(); ++k) {
    auto gap = eventTimes[progress[k]] - eventTimes[progress[k - 1]];
    EXPECT_GE(gap, 245ms) << k;
    EXPECT_GT(events[progress[k]].receivedBytes, events[progress[k - 1]].receivedBytes);
  }
  EXPECT_LE(progress.size(), 8u);
}

TEST_F(RangedDownloaderTest, TransportFailuresGetFixedCodes) {
  // Nothing listens on a closed port: sem_conexao, retried.
  LoopbackServer closed;
  std::string url = closed.url("/x.ts");
  closed.stop();
  start();
  std::vector<DownloadRequest> requests{{"c", url, target("C.ts").string()}};
  wait(engine->enqueue(std::move(requests)));
  EXPECT_EQ(finish("c").errorCode, "sem_conexao");

  auto certificates = narvo::test::makeTestCertificates(dir.path());
  LoopbackServer tls(certificates);
  ScriptedReply down = status(302, "");
  down.headers.emplace("location", server.url("/movie.ts?user=me&pass=secret"));
  tls.on("GET", "/movie.ts", down);
  server.on("GET", "/movie.ts", mediaReply(media(4000)));
  // Without the test authority the certificate is not trusted.
  requests = {{"t", tls.url("/movie.ts"), target("T.ts").string()}};
  wait(engine->enqueue(std::move(requests)));
  EXPECT_EQ(finish("t").errorCode, "certificado");
  // Trusted, the https address redirects to plain http: refused, not retried.
  auto o = options();
  o.caFile = certificates.caFile;
  start(o);
  requests = {{"r", tls.url("/movie.ts"), target("R.ts").string()}};
  wait(engine->enqueue(std::move(requests)));
  EXPECT_EQ(finish("r").errorCode, "redirecionamento_inseguro");
  EXPECT_EQ(tls.requestCount("/movie.ts"), 1u);
  EXPECT_EQ(server.requestCount("/movie.ts"), 0u);
}

TEST(RangedDownloaderRules, MapsFailuresToCodes) {
  auto codeOf = [](std::exception_ptr e, bool cancelled = false) -> std::pair<std::string, bool> {
    try {
      std::rethrow_exception(mapTransportError(e, cancelled));
    } catch (const DownloadCancelled&) {
      return {"cancelled", false};
    } catch (const DownloadError& d) {
      return {d.code(), d.retryable()};
    }
  };
  using core::HttpError;
  using core::HttpErrorKind;
  struct Case {
    std::exception_ptr error;
    std::string code;
    bool retryable;
  };
  const std::string secret = "http://user:hunter2@panel.example/movie/user/hunter2/1.mkv";
  const Case cases[] = {
      {std::make_exception_ptr(HttpError(HttpErrorKind::receiveTimeout, "idle")), "timeout", true},
      {std::make_exception_ptr(HttpError(HttpErrorKind::connectionTimeout, "slow")), "timeout", true},
      {std::make_exception_ptr(HttpError(HttpErrorKind::connectionError, "reset")), "sem_conexao", true},
      {std::make_exception_ptr(core::SocketError("reset")), "sem_conexao", true},
      {std::make_exception_ptr(HttpError(HttpErrorKind::badCertificate, "bad")), "certificado", false},
      {std::make_exception_ptr(HttpError(HttpErrorKind::refused, "https to http")), "redirecionamento_inseguro", false},
      {std::make_exception_ptr(HttpError(HttpErrorKind::badResponse, "x", 502)), "http:502", true},
      {std::make_exception_ptr(HttpError(HttpErrorKind::badResponse, "x", 504)), "http:504", true},
      {std::make_exception_ptr(HttpError(HttpErrorKind::badResponse, "x", 403)), "http:403", false},
      {std::make_exception_ptr(HttpError(HttpErrorKind::unknown, "Failed " + secret)), "rede", false},
      {std::make_exception_ptr(HttpError(HttpErrorKind::unknown, "")), "rede", false},
      {std::make_exception_ptr(DownloadError("interrompido", true)), "interrompido", true},
      {std::make_exception_ptr(core::OperationCancelled()), "cancelled", false},
      {std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category())), "sem_espaco:0", false},
      {std::make_exception_ptr(std::system_error(EIO, std::generic_category())), "disco", false},
  };
  for (const Case& c : cases) {
    auto [code, retryable] = codeOf(c.error);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(retryable, c.retryable) << c.code;
  }
  EXPECT_EQ(codeOf(std::make_exception_ptr(HttpError(HttpErrorKind::connectionError, "x")), true).first, "cancelled");
  // Any other text is masked before it becomes a code.
  auto [masked, _] = codeOf(std::make_exception_ptr(std::runtime_error("boom at " + secret)));
  EXPECT_EQ(masked.find("hunter2"), std::string::npos) << masked;

  EXPECT_EQ(fileSystemFailure(ENOSPC).code(), "sem_espaco:0");
  EXPECT_EQ(fileSystemFailure(112).code(), "sem_espaco:0");
  EXPECT_EQ(fileSystemFailure(EACCES).code(), "disco");
  EXPECT_FALSE(fileSystemFailure(ENOSPC).retryable());

  constexpr std::int64_t MiB = 1 << 20;
  EXPECT_EQ(freeSpaceShortage(std::nullopt, 1 << 30, 50 * MiB), std::nullopt);
  EXPECT_EQ(freeSpaceShortage(70 * MiB, 20 * MiB, 50 * MiB), std::nullopt);
  EXPECT_EQ(freeSpaceShortage(70 * MiB - 1, 20 * MiB, 50 * MiB), "sem_espaco:69");
  EXPECT_EQ(freeSpaceShortage(60 * MiB, 20 * MiB, 50 * MiB), "sem_espaco:60");
  EXPECT_EQ(freeSpaceShortage(10 * MiB, 0, 50 * MiB), "sem_espaco:10");

  EXPECT_EQ(parseRangeTotal("bytes */1000"), 1000);
  EXPECT_EQ(parseRangeTotal("bytes 0-9/ 77 "), 77);
  EXPECT_EQ(parseRangeTotal("bytes 0-9/*"), std::nullopt);
  EXPECT_EQ(parseRangeTotal("nonsense"), std::nullopt);
}

}  // namespace
}  // namespace narvo::library
