/*
 * Runs the playlist loader against an HTTP server on loopback and a temporary home folder, and
 * checks what it reuses, what it keeps on disk and which error each bad answer becomes. Tests move
 * a fake clock by hand, so the reuse window and the head limit need no real waiting. File writes
 * finish in the background, so tests run the main loop until a file appears before they age or
 * replace it. A second loader stands for a restart: its memory is empty, so the disk or the server
 * must answer, and the server's request count tells which did.
 */
#include "app/sources/carregador_da_lista_m3u.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/core/async/fake_clock.hpp"
#include "app/sources/leitor_da_lista_m3u.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/net/http_client.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/gzip.hpp"

// Whether the loader holds an account's entry, as the tests read it: test support, outside the
// product class.
namespace narvo::sources::test {

struct CarregadorDaListaM3uTestAccess {
  static bool hasEntry(const CarregadorDaListaM3u& c, const std::string& accountId) {
    // count() looks the account up without adding it, so asking does not change the answer of a
    // later call.
    return c.entries_.count(accountId) != 0;
  }
};

}  // namespace narvo::sources::test

namespace narvo::sources {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::LoopbackServer;
using narvo::test::ScriptedReply;
using LoaderAccess = narvo::sources::test::CarregadorDaListaM3uTestAccess;

// One live channel and one film, so a whole parse gives live and vod sizes of 1 each. Tests tell a
// whole list from a shortened or newer one by these sizes, so adding an entry here changes their
// expectations.
const std::string kPlaylist =
    "#EXTM3U url-tvg=\"http://guide/epg.xml\"\n"
    "#EXTINF:-1 tvg-id=\"one\" group-title=\"News\",One\nhttp://streams/live/u/p/1.ts\n"
    "#EXTINF:-1 group-title=\"Films\",Movie\nhttp://streams/movie/u/p/2.mkv\n";

ScriptedReply playlistReply(std::string body) {
  return ScriptedReply{.body = std::move(body), .contentType = "audio/x-mpegurl"};
}

mode_t modeOf(const fs::path& p) {
  // Zeroed first, so a path that cannot be read gives mode 0 and fails the comparison with 0700 or
  // 0600 instead of comparing leftover memory.
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type bits and keeps the nine permission bits.
  return st.st_mode & 0777;
}

void setAge(const fs::path& file, core::WallTime now, core::Duration age) {
  // The subtraction can give a finer time unit than the wall clock's own, hence the cast. A failed
  // ASSERT leaves only this helper, so the test that called it goes on.
  ASSERT_TRUE(narvo::test::setFileTime(file, std::chrono::time_point_cast<core::WallTime::duration>(now - age)));
}

// Members are built from top to bottom and later ones point to earlier ones: the client needs the
// server's address and the transport, and the persistent cache needs the home folder and the
// clock. The loader uses them all, so it is declared last and reset first. Keep that order when
// adding a member.
class CarregadorTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    accounts["a"] = server.url("/list.m3u");
    server.on("GET", "/list.m3u", playlistReply(kPlaylist));
    loader = makeLoader();
  }
  void TearDown() override {
    // Let the loader's background saves finish before the services they write through go.
    loader.reset();
    // The condition is never true, so the loop runs for the full 100 ms.
    narvo::test::runMainLoopUntil([] { return false; }, std::chrono::milliseconds(100));
    AsyncTest::TearDown();
  }

  // Copies the limits as they stand at the call. A test that changes maxBody, headLimit or
  // bodyLimit must call this again, since SetUp has already built a loader with the defaults. An
  // empty folder argument means the temporary home's data folder.
  std::unique_ptr<CarregadorDaListaM3u> makeLoader(fs::path support = {}) {
    CarregadorDaListaM3uOptions o;
    o.client = &client;
    // Reads the map at each lookup, so an account added after the loader was built is still found.
    // An unknown id gives nullopt, which the loader turns into an error.
    o.accountUrlOf = [this](const std::string& id) -> std::optional<std::string> {
      auto it = accounts.find(id);
      return it == accounts.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // Holds the record of stream addresses, apart from the playlist copies, which go below
    // supportFolder.
    o.persistentCache = &persistent;
    o.supportFolder = support.empty() ? home.dataHome() : support;
    o.clock = &clock;
    o.maxBodyBytes = maxBody;
    o.headLimit = headLimit;
    o.bodyLimit = bodyLimit;
    return std::make_unique<CarregadorDaListaM3u>(std::move(o));
  }

  // Matches loaders built with the default support folder only.
  fs::path copyOf(const std::string& url) const { return home.dataHome() / "narvo_m3u" / CacheDaListaM3u::fileNameFor(url); }

  // Returns the error so that tests can inspect it. Loads are forced by default, yet a forced call
  // can still be served by a network load started less than 15 s earlier, so tests advance the
  // clock after a success before they expect a failure. An exception of another type passes
  // through and fails the test.
  ErroDaListaM3u loadError(const std::string& account, bool force = true) {
    try {
      wait(loader->load(account, force));
    } catch (const ErroDaListaM3u& e) {
      return e;
    }
    // Marks the test as failed but lets it go on, so the placeholder error below is needed to
    // return something.
    ADD_FAILURE() << "the load did not fail";
    return ErroDaListaM3u(MotivoM3u::vazia, "no failure");
  }

  narvo::test::TempHome home;
  core::FakeClock clock;
  LoopbackServer server;
  core::HttpTransport transport{core::HttpTransport::Options{.reuseConnections = false}};
  core::HttpClient client{core::HttpClient::Options{.baseUrl = server.baseUrl(), .transport = &transport}};
  core::PersistentCacheService persistent{core::PersistentCacheOptions{.folder = home.dataHome() / "content_cache", .clock = &clock}};
  std::map<std::string, std::string> accounts;
  std::size_t maxBody = kMaxPlaylistBytes;
  core::Duration headLimit = kPlaylistHeadLimit;
  core::Duration bodyLimit = kPlaylistBodyLimit;
  std::unique_ptr<CarregadorDaListaM3u> loader;
};

TEST_F(CarregadorTest, SharesLoadsByTheReuseRules) {
  // All four calls are made before the first wait. The second joins the first; the forced one does
  // not accept that unforced load and starts its own; the last one joins the forced load as the
  // newest.
  auto first = loader->load("a");
  auto second = loader->load("a");
  auto forced = loader->load("a", true);
  auto later = loader->load("a");
  CatalogoM3uPtr a = wait(first), b = wait(second), f = wait(forced), l = wait(later);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(f.get(), l.get());
  EXPECT_NE(a.get(), f.get());
  EXPECT_EQ(server.requestCount("/list.m3u"), 2u);  // one download for the unforced pair, one forced
  const auto recorded = server.requests().back();
  EXPECT_EQ(recorded.header("user-agent"), "VLC/3.0.18 LibVLC/3.0.18");
  EXPECT_EQ(recorded.header("accept"), "*/*");

  // A finished network load serves forced calls for 15 s from its start.
  clock.advance(10s);
  // 10 s after the forced load began, inside the 15 s, so the same catalogue object comes back.
  EXPECT_EQ(wait(loader->load("a", true)).get(), f.get());
  // Now 20 s have passed since that start, so the next forced call downloads: request 3.
  clock.advance(10s);
  CatalogoM3uPtr refreshed = wait(loader->load("a", true));
  EXPECT_NE(refreshed.get(), f.get());
  EXPECT_EQ(server.requestCount("/list.m3u"), 3u);

  // A load answered from the disk copy is not reused by a forced call.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fs::exists(copyOf(accounts["a"])); }));
  // The new loader has nothing in memory, and the count staying at 3 proves the disk answered. The
  // forced call after it comes at the same clock time, so the 15 s rule would have served it had
  // that load come from the network; instead it makes request 4.
  loader = makeLoader();
  wait(loader->load("a"));
  EXPECT_EQ(server.requestCount("/list.m3u"), 3u);
  wait(loader->load("a", true));
  EXPECT_EQ(server.requestCount("/list.m3u"), 4u);
}

// Both accounts fail on their address alone, and the detail text tells a missing address from a
// malformed one. No entry may stay behind, or it would stand for a load that gave nothing.
TEST_F(CarregadorTest, AnAccountWithoutAddressFailsAndLeavesNoEntry) {
  ErroDaListaM3u e = loadError("nobody");
  EXPECT_EQ(e.motivo(), MotivoM3u::naoBaixou);
  EXPECT_EQ(e.detalhe(), "conta sem endereço");
  EXPECT_EQ(e.toString(), "ErroDaListaM3u(naoBaixou: conta sem endereço)");
  EXPECT_FALSE(LoaderAccess::hasEntry(*loader, "nobody"));
  accounts["bad"] = "not an address";
  EXPECT_EQ(loadError("bad").detalhe(), "endereço inválido");
  EXPECT_FALSE(LoaderAccess::hasEntry(*loader, "bad"));
}

TEST_F(CarregadorTest, ServerAnswersBecomeTheirErrors) {
  // The limits must be set before makeLoader, which copies them.
  maxBody = 4096;
  headLimit = 300ms;
  loader = makeLoader();
  // Pads the playlist with blank lines to exactly 4096 bytes. They add no entries, so this body is
  // accepted at the cap, while one more newline makes 4097 bytes and is refused.
  std::string atCap = kPlaylist + std::string(4096 - kPlaylist.size(), '\n');
  struct Case {
    const char* name;
    ScriptedReply reply;
    MotivoM3u motivo;
    std::string detalhe;  // "*": any, with a cause
  };
  ScriptedReply cut = playlistReply(kPlaylist + std::string(3000, '#'));
  // The reply ends after 100 of its more than 3000 bytes, so the transfer breaks in the middle of
  // the body.
  cut.cutAfter = 100;
  // The 5000 bytes pass the 4096 cap, and the expected reason is the size, not "HTTP 404": the cap
  // holds for error pages too and takes precedence over the status.
  ScriptedReply bigErrorPage{.status = 404, .body = std::string(5000, 'x'), .contentType = "text/html"};
  const Case cases[] = {
      {"404", ScriptedReply{.status = 404, .body = "missing", .contentType = "text/plain"}, MotivoM3u::naoBaixou, "HTTP 404"},
      {"204", ScriptedReply{.status = 204, .body = "", .contentType = "text/plain"}, MotivoM3u::naoBaixou, "HTTP 204"},
      {"html", ScriptedReply{.body = "<html><body>Welcome</body></html>", .contentType = "text/html"}, MotivoM3u::naoELista, ""},
      {"comments only", playlistReply("#EXTM3U\n# nothing here\n"), MotivoM3u::vazia, ""},
      {"past the cap", playlistReply(atCap + "\n"), MotivoM3u::grandeDemais, ""},
      {"an error page past the cap", bigErrorPage, MotivoM3u::grandeDemais, ""},
      {"cut body", cut, MotivoM3u::naoBaixou, "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/list.m3u", c.reply);
    ErroDaListaM3u e = loadError("a");
    EXPECT_EQ(e.motivo(), c.motivo);
    // The text of a broken transfer comes from the transport, so only its presence and the kept
    // cause are checked.
    if (c.detalhe == "*") {
      EXPECT_TRUE(e.causa() != nullptr);
      EXPECT_FALSE(e.detalhe().empty());
    } else {
      EXPECT_EQ(e.detalhe(), c.detalhe);
    }
    EXPECT_FALSE(LoaderAccess::hasEntry(*loader, "a"));
  }
  // The same loader succeeds after seven failures, so none of them blocks the account.
  server.on("GET", "/list.m3u", playlistReply(atCap));
  EXPECT_EQ(wait(loader->load("a", true))->live->size(), 1u);
}

TEST_F(CarregadorTest, ReadsGzipBodiesAndFollowsRedirects) {
  // The body is gzip but nothing in the headers says so: the type is a generic one, and the loader
  // has to recognise it from the bytes.
  server.on("GET", "/list.m3u", ScriptedReply{.body = narvo::test::gzipped(kPlaylist), .contentType = "application/octet-stream"});
  CatalogoM3uPtr c = wait(loader->load("a", true));
  EXPECT_EQ(c->live->size(), 1u);
  EXPECT_EQ(c->guideUrl, std::optional<std::string>("http://guide/epg.xml"));

  ScriptedReply moved{.status = 302, .body = "", .contentType = "text/plain"};
  // A relative address, which has to be resolved against the server that sent it.
  moved.headers.emplace("Location", "/elsewhere.m3u");
  server.on("GET", "/moved.m3u", moved);
  server.on("GET", "/elsewhere.m3u", playlistReply(kPlaylist));
  accounts["b"] = server.url("/moved.m3u");
  EXPECT_EQ(wait(loader->load("b", true))->vod->size(), 1u);
}

// The transport's reason stays in the error: a redirect loop and a redirect to a scheme it
// does not follow are told apart from a dead server.
TEST_F(CarregadorTest, TransportFailuresKeepTheirReason) {
  ScriptedReply loop{.status = 302, .body = "", .contentType = "text/plain"};
  // The target is the same path with a query, and the server answers it with the same redirect, so
  // the chain ends only at the limit of 5.
  loop.headers.emplace("Location", "/list.m3u?again=1");
  ScriptedReply toFtp{.status = 302, .body = "", .contentType = "text/plain"};
  toFtp.headers.emplace("Location", "ftp://127.0.0.1/list.m3u");
  const struct {
    const char* name;
    ScriptedReply reply;
    const char* reason;
  } cases[] = {
      {"a redirect loop", loop, "More than 5 redirects"},
      {"a redirect to ftp", toFtp, "ftp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/list.m3u", c.reply);
    const ErroDaListaM3u e = loadError("a");
    EXPECT_EQ(e.motivo(), MotivoM3u::naoBaixou);
    // The detail holds the transport's own message after its class name, and the second check
    // looks for the part that tells the two cases apart.
    EXPECT_TRUE(e.detalhe().starts_with("HttpFailure [")) << e.detalhe();
    EXPECT_NE(e.detalhe().find(c.reason), std::string::npos) << e.detalhe();
    EXPECT_TRUE(e.causa() != nullptr);
  }
}

// Reads the peak resident memory of this process from Linux's status file. The six characters of
// "VmHWM:" are skipped, and stol passes over the blanks and stops at the unit, so "VmHWM:  1234
// kB" gives 1234. Returns -1 if the file or the line is absent, which the caller's peak > 0 check
// turns into a failure.
long peakRssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// About 1 MiB of gzip (no Content-Encoding: the loader inflates it) that would become 1 GiB:
// refused at the playlist cap, and the process never holds more than a fraction past it. In a
// fresh process of its own, so the peak is this load's alone.
TEST_F(CarregadorTest, AGzipBombStopsAtTheCapWithoutTheMemory) {
  // This style starts the test binary anew for the child instead of only forking, so the memory
  // the parent already holds does not count in the peak.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The cap plus a fifth, in KiB: a cap of 10 MiB would give 12288. Multiplying before dividing
  // keeps the fraction.
  const long limitKb = static_cast<long>(kMaxPlaylistBytes * 12 / 10 / 1024);
  // The child reports through its exit code: 0 only if the reason is the size and the peak was
  // read and lies below the limit. The line it prints must also match the pattern, where the
  // bracket right after the reason means an empty detail. _Exit ends the child without running
  // destructors.
  EXPECT_EXIT(
      {
        server.on("GET", "/list.m3u",
                  ScriptedReply{.body = narvo::test::gzipBomb(std::size_t{1} << 30), .contentType = "application/octet-stream"});
        const ErroDaListaM3u e = loadError("a");
        const long peak = peakRssKb();
        std::fprintf(stderr, "%s, peak %ld KiB of %ld\n", e.toString().c_str(), peak, limitKb);
        std::_Exit(e.motivo() == MotivoM3u::grandeDemais && peak > 0 && peak < limitKb ? 0 : 1);
      },
      testing::ExitedWithCode(0), "ErroDaListaM3u\\(grandeDemais\\)");
}

TEST_F(CarregadorTest, TheHeadHasATimeLimitOnTheLoadersClock) {
  ScriptedReply slowHead = playlistReply(kPlaylist);
  // Real time on the server's side, while the loader's limit runs on the fake clock.
  slowHead.delay = 3s;
  server.on("GET", "/list.m3u", slowHead);
  auto out = watch(loader->load("a", true));
  // The request must have reached the server before the clock moves, so that the limit is tested
  // on a transfer under way.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return server.requestCount("/list.m3u") > 0; }));
  // One second short of the limit. The 50 ms of main loop give a timeout that fires too early the
  // chance to show itself.
  clock.advance(kPlaylistHeadLimit - 1s);
  narvo::test::runMainLoopFor(50ms);
  EXPECT_FALSE(out->done);
  clock.advance(1s);
  // The transfer is cancelled at once, before the server answers.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }, 2s));
  try {
    std::rethrow_exception(out->error);
  } catch (const ErroDaListaM3u& e) {
    EXPECT_EQ(e.motivo(), MotivoM3u::naoBaixou);
    EXPECT_EQ(e.detalhe(), "TimeoutError");
    EXPECT_TRUE(e.causa() != nullptr);
  }
  // The load must not merely stop waiting: the transfer itself has to be gone.
  EXPECT_EQ(transport.activeTransfers(), 0u);
}

TEST_F(CarregadorTest, TheWholeDownloadHasATimeLimit) {
  // The transport's own limit over head and body: real time, so it is made short.
  headLimit = 200ms;
  bodyLimit = 300ms;
  loader = makeLoader();
  ScriptedReply slow = playlistReply(kPlaylist + std::string(6000, '\n'));
  // More than 6000 bytes in pieces of 100, 50 ms apart, take over 3 s, far past the 200 ms and 300
  // ms limits together. Data keeps arriving all the while, so only a limit on the whole transfer
  // can end it.
  slow.chunkSize = 100;
  slow.chunkDelay = 50ms;
  server.on("GET", "/list.m3u", slow);
  ErroDaListaM3u e = loadError("a");
  EXPECT_EQ(e.motivo(), MotivoM3u::naoBaixou);
  // Differs from the head limit, whose detail is "TimeoutError": this one comes from the transport
  // and keeps its wording.
  EXPECT_TRUE(e.detalhe().starts_with("HttpFailure [totalTimeout]: ")) << e.detalhe();
  EXPECT_TRUE(e.causa() != nullptr);
  EXPECT_FALSE(LoaderAccess::hasEntry(*loader, "a"));
}

TEST_F(CarregadorTest, KeepsAPrivateDiskCopyForADay) {
  const std::string url = accounts["a"];
  wait(loader->load("a"));
  const fs::path copy = copyOf(url);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fs::exists(copy); }));
  // 64 hex digits of a SHA-256 digest and the four characters of ".m3u".
  EXPECT_EQ(copy.filename().string().size(), 64u + 4u);
  EXPECT_EQ(modeOf(copy.parent_path()), 0700u);
  EXPECT_EQ(modeOf(copy), 0600u);

  // An HTML answer does not replace the good copy.
  clock.advance(20s);
  server.on("GET", "/list.m3u", ScriptedReply{.body = "<html></html>", .contentType = "text/html"});
  EXPECT_EQ(loadError("a").motivo(), MotivoM3u::naoELista);

  // Exactly 24 h is still fresh. The server now has only HTML to offer, so a parsed list with the
  // count still at 2 proves that the copy was used and had not been overwritten.
  setAge(copy, clock.wallNow(), 24h);
  loader = makeLoader();
  EXPECT_EQ(wait(loader->load("a"))->live->size(), 1u);
  EXPECT_EQ(server.requestCount("/list.m3u"), 2u);

  setAge(copy, clock.wallNow(), 24h + 1min);
  // The second live entry makes the new list recognisable: size 2 can come only from this
  // download.
  const std::string newer = kPlaylist + "#EXTINF:-1,Two\nhttp://streams/live/u/p/3.ts\n";
  server.on("GET", "/list.m3u", playlistReply(newer));
  loader = makeLoader();
  EXPECT_EQ(wait(loader->load("a"))->live->size(), 2u);
  EXPECT_EQ(server.requestCount("/list.m3u"), 3u);
  // Compares the whole file, because it may exist with its old content while the new one is being
  // saved. A copy is the body, a newline and a last line with the body's length in bytes.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] {
    std::ifstream in(copy);
    return std::string(std::istreambuf_iterator<char>(in), {}) ==
           newer + "\n#narvo-copy-bytes:" + std::to_string(newer.size()) + "\n";
  }));

  // A copy that no longer parses is deleted and the list downloaded.
  narvo::test::writeFile(copy, "garbage\n#narvo-copy-bytes:7\n");
  loader = makeLoader();
  EXPECT_EQ(wait(loader->load("a"))->live->size(), 2u);
  EXPECT_EQ(server.requestCount("/list.m3u"), 4u);
}

// Collects the cache's log messages for the whole process. The first call installs the handler, so
// messages logged before it are missed; later calls return the same list, which tests clear before
// the step they watch.
std::vector<std::string>& copyWarnings() {
  static std::vector<std::string> warnings;
  // A static initialiser runs once, so repeated calls do not add a second handler that would
  // record each message twice.
  static const bool added = [] {
    core::Logger::addHandler([](const core::LogRecord& r) {
      if (r.context().starts_with("CacheDaListaM3u.")) warnings.push_back(r.context() + ": " + r.message());
    });
    return true;
  }();
  (void)added;
  return warnings;
}

TEST_F(CarregadorTest, ACopyCutShortIsNotServedAndAFailedWriteIsLogged) {
  const std::string url = accounts["a"];
  wait(loader->load("a"));
  const fs::path copy = copyOf(url);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fs::exists(copy); }));
  // Also the first use in this test, which puts the handler in place before the damaged copy is
  // read.
  copyWarnings().clear();

  // Cut after the first entry: it would still parse, as a shorter playlist.
  const std::string whole = narvo::test::readFile(copy);
  const std::size_t cut = kPlaylist.find("#EXTINF:-1 group-title");
  // The cut takes the length line away with the film entry, and that is how the loader can notice
  // it.
  narvo::test::writeFile(copy, whole.substr(0, cut));
  loader = makeLoader();
  auto catalogue = wait(loader->load("a"));
  EXPECT_EQ(catalogue->live->size(), 1u);
  // The film shows that the full list was downloaded; the shortened copy holds only the live
  // channel.
  EXPECT_EQ(catalogue->vod->size(), 1u);
  EXPECT_EQ(server.requestCount("/list.m3u"), 2u);
  EXPECT_EQ(copyWarnings(), (std::vector<std::string>{
                                "CacheDaListaM3u.read: Cópia da lista M3U incompleta descartada; a lista será baixada de novo"}));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] {
    std::ifstream in(copy);
    return std::string(std::istreambuf_iterator<char>(in), {}) == whole;
  }));

  // A folder in the copy's place: the write fails, and says so.
  copyWarnings().clear();
  fs::remove(copy);
  // A file cannot take the place of a directory, so saving the copy must fail, while the load
  // itself still succeeds.
  fs::create_directory(copy);
  // The last load came from the network, so a forced call within 15 s would not download or write
  // anything.
  clock.advance(20s);
  wait(loader->load("a", true));
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] {
    return copyWarnings() == std::vector<std::string>{"CacheDaListaM3u.write: Falha ao gravar a cópia da lista M3U"};
  }));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(copy.parent_path())) left.insert(e.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{copy.filename().string()});  // no temporary file stays
}

TEST_F(CarregadorTest, TemporaryFilesACrashLeftAreRemovedAtTheFirstUse) {
  const fs::path folder = home.dataHome() / "narvo_m3u";
  const std::string name = CacheDaListaM3u::fileNameFor(accounts["a"]);
  // Uses the system clock, not the fake one, because writeFile gives the files real times.
  const auto old = std::chrono::system_clock::now() - 2min;
  for (const std::string& leftover : {name + ".1700000000000000.tmp", name + ".narvo-Ab12Cd.tmp", name + ".narvo-Zz99zz.tmp"}) {
    narvo::test::writeFile(folder / leftover, "#EXTM3U\n");
    // Two leftovers are made two minutes old; the third keeps its fresh time and must stay, as a
    // file that another write could still be using.
    if (!leftover.ends_with("Zz99zz.tmp")) ASSERT_TRUE(narvo::test::setFileTime(folder / leftover, old));
  }
  // The clean-up belongs to a loader's first use of the folder, so a new loader is needed after
  // the files are planted.
  loader = makeLoader();
  wait(loader->load("a"));
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] {
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
    return left == std::set<std::string>{name, name + ".narvo-Zz99zz.tmp"};
  }));
}

TEST_F(CarregadorTest, PruneKeepsExactlyTheCopiesOfTheGivenAddresses) {
  wait(loader->load("a"));
  const fs::path folder = copyOf(accounts["a"]).parent_path();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fs::exists(copyOf(accounts["a"])); }));
  narvo::test::writeFile(folder / "old.m3u", "x");
  // A temporary file goes with the unlisted copy, whatever its age, unlike in the clean-up at
  // first use. The subfolder stays, since pruning removes files only.
  narvo::test::writeFile(folder / "abc.m3u.123.tmp", "x");
  fs::create_directory(folder / "sub");
  wait(loader->pruneDiskCache({accounts["a"]}));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{CacheDaListaM3u::fileNameFor(accounts["a"]), "sub"}));
  // Names come from SHA-256, so URLs that share a 31-bit hash never share a copy.
  EXPECT_EQ(CacheDaListaM3u::fileNameFor("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.m3u");

  // Goes further than pruning: the folder disappears with its subfolder, and the stream addresses
  // in memory go too.
  wait(loader->clearAll());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(loader->knowsStreamUrls("a"));
}

TEST_F(CarregadorTest, AnUnusableFolderMeansDownloadsOnly) {
  // A regular file where the support folder should be, so no cache folder can be created below it.
  narvo::test::writeFile(home.home() / "not-a-folder", "x");
  loader = makeLoader(home.home() / "not-a-folder");
  EXPECT_EQ(wait(loader->load("a"))->live->size(), 1u);
  clock.advance(20s);
  EXPECT_EQ(wait(loader->load("a", true))->live->size(), 1u);
  runPosted();
  // The cache turns itself off, and the two requests and the empty report list show that loads go
  // on by download without raising an error.
  EXPECT_TRUE(loader->cache().disabled());
  EXPECT_EQ(server.requestCount("/list.m3u"), 2u);
  EXPECT_TRUE(reports.empty());
}

TEST_F(CarregadorTest, StreamAddressesSurviveARestartWithoutNetwork) {
  CatalogoM3uPtr c = wait(loader->load("a"));
  // The id is taken from the parsed catalogue and turned into text, the form in which streamUrlFor
  // looks it up.
  const std::string liveId = std::to_string(c->live->at(0).get("stream_id").asInt().value());
  EXPECT_EQ(loader->streamUrlFor("a", liveId), std::optional<std::string>("http://streams/live/u/p/1.ts"));
  const fs::path record = persistent.fileFor("m3u_urls_a");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fs::exists(record); }));
  EXPECT_EQ(modeOf(record), 0600u);  // the addresses carry user names and passwords

  // With the server gone, the answers below can come only from the saved record.
  server.stop();
  loader = makeLoader();
  // A new loader knows no addresses until restoreStreamUrls has finished, so callers must wait for
  // it before asking.
  EXPECT_FALSE(loader->streamUrlFor("a", liveId));
  wait(loader->restoreStreamUrls("a"));
  EXPECT_EQ(loader->streamUrlFor("a", liveId), std::optional<std::string>("http://streams/live/u/p/1.ts"));
  EXPECT_EQ(loader->guideUrlFor("a"), std::optional<std::string>("http://guide/epg.xml"));

  loader->forgetAccount("a");
  EXPECT_FALSE(loader->guideUrlFor("a"));
}

TEST_F(CarregadorTest, AdoptedResultsCountAsFreshNetworkLoads) {
  // Takes an address, not an account, so the result belongs to no account until adoptResult files
  // it under "a". The forced load then gets it back without a second request, as if the loader had
  // just downloaded it.
  CatalogoM3uPtr c = wait(loader->fetchAndParse(accounts["a"]));
  loader->adoptResult("a", c);
  EXPECT_EQ(wait(loader->load("a", true)).get(), c.get());
  EXPECT_EQ(server.requestCount("/list.m3u"), 1u);
  // Drops the finished catalogue but keeps the stream addresses, so channels can still be
  // resolved.
  loader->forgetFinished();
  EXPECT_FALSE(LoaderAccess::hasEntry(*loader, "a"));
  EXPECT_TRUE(loader->knowsStreamUrls("a"));
}

}  // namespace
}  // namespace narvo::sources
