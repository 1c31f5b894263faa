// Big and hostile bodies, headers checks, back-pressure, ranges, redirect rules and
// cancellation, against real loopback servers.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/core/async/cancellation.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_hook.hpp"
#include "app/core/net/http_transport.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

using namespace std::chrono_literals;
using narvo::test::LoopbackServer;
using narvo::test::RecordedRequest;
using narvo::test::ScriptedReply;

// Bytes whose value follows their offset, so order and completeness show.
std::string patterned(std::size_t offset, std::size_t n) {
  // The letter depends on the absolute offset alone: patterned(26, 3) is "abc" again, and
  // patterned(100, 2) starts with 'w' because 100 % 26 is 22. A receiver can therefore check a
  // piece knowing only how many bytes came before it.
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (offset + i) % 26);
  return s;
}

// Builds a body while it is sent, at most piece bytes at a time, so even a big one is never held
// whole by the server side. An empty string ends it: 3 MiB in pieces of 64 KiB take 48 calls with
// data and one without. With no length given, the reply does not declare its size.
ScriptedReply generated(std::size_t total, std::size_t piece, std::optional<std::size_t> length) {
  ScriptedReply reply;
  reply.contentType = "application/octet-stream";
  reply.generate = [total, piece](std::size_t offset) {
    return offset >= total ? std::string() : patterned(offset, std::min(piece, total - offset));
  };
  reply.generatedLength = length;
  return reply;
}

// Sends single requests through a transport without a client. failureOf turns a failed request
// into a value, and kindOf reduces that to the kind of an HttpError, keeping its text in
// lastMessage for a closer look; lastMessage changes only when an HttpError came.
class TransportStreamTest : public test::AsyncTest {
 protected:
  TransportRequest request(const std::string& path) {
    TransportRequest r;
    r.url = server.url(path);
    return r;
  }
  // The failure of r, rethrown as it came.
  std::exception_ptr failureOf(TransportRequest r) {
    try {
      wait(transport.send(std::move(r)), 30s);
    } catch (...) {
      return std::current_exception();
    }
    ADD_FAILURE() << "the request did not fail";
    return nullptr;
  }
  HttpErrorKind kindOf(TransportRequest r) {
    std::exception_ptr e = failureOf(std::move(r));
    try {
      // Null means that failureOf has already recorded the missing failure; rethrowing a null
      // pointer would be undefined.
      if (e) std::rethrow_exception(e);
    } catch (const HttpError& h) {
      lastMessage = h.message();
      return h.kind();
    } catch (const std::exception& other) {
      ADD_FAILURE() << "not an HttpError: " << other.what();
    }
    // Reached only after a test failure was recorded, so a caller that expects unknown does not
    // pass by accident.
    return HttpErrorKind::unknown;
  }

  std::string lastMessage;
  LoopbackServer server;
  HttpTransport transport{HttpTransport::Options{.reuseConnections = false}};
};

TEST_F(TransportStreamTest, ByteCapsHoldForBufferedSunkAndDecodedBodies) {
  server.on("GET", "/declared", ScriptedReply{.body = patterned(0, 2 << 20), .contentType = "application/octet-stream"});
  // Compressed on the way (httplib gzips text): small on the wire, big once decoded.
  server.on("GET", "/text", ScriptedReply{.body = std::string(2 << 20, 'x'), .contentType = "text/plain"});
  server.on("GET", "/chunked", generated(3 << 20, 64 << 10, std::nullopt));
  // Sent as it is with its own content-encoding, so the client has to decode it and stop at the
  // limit on decoded bytes, 8 MiB in the case below.
  ScriptedReply bomb{.body = narvo::test::gzipBomb(256 << 20), .contentType = "text/plain"};
  bomb.headers.emplace("content-encoding", "gzip");
  server.on("GET", "/bomb", bomb);

  struct Case {
    const char* name;
    const char* path;
    std::optional<std::uint64_t> maxBody, maxDecoded;
    bool sink;
  };
  const Case cases[] = {
      {"declared length over the cap", "/declared", 1 << 20, std::nullopt, false},
      {"chunked body over the cap", "/chunked", 1 << 20, std::nullopt, false},
      {"sunk body over the cap", "/chunked", 1 << 20, std::nullopt, true},
      {"gzip bomb over the decoded cap", "/bomb", 16 << 20, 8 << 20, false},
      {"compressed text over the body cap once decoded", "/text", 1 << 20, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Atomic and shared, since a sink can run on another thread than the test and be kept by the
    // transport for longer than this round.
    auto sunk = std::make_shared<std::atomic<std::size_t>>(0);
    TransportRequest r = request(c.path);
    r.maxBodyBytes = c.maxBody;
    r.maxDecodedBytes = c.maxDecoded;
    if (c.sink) r.sink = [sunk](std::string_view piece) { *sunk += piece.size(); };
    EXPECT_EQ(kindOf(r), HttpErrorKind::tooLarge);
    EXPECT_NE(lastMessage.find("larger than"), std::string::npos) << lastMessage;
    // A sink may have received the 1 MiB allowed plus one 64 KiB piece of the generated body, but
    // no more. In the cases without a sink the count stays 0.
    EXPECT_LE(sunk->load(), (1u << 20) + (64u << 10));
  }

  // The counter-check: the same 2 MiB body passes with 4 MiB allowed, so it was the cap that
  // refused it above.
  TransportRequest fits = request("/declared");
  fits.maxBodyBytes = 4 << 20;
  EXPECT_EQ(wait(transport.send(fits)).body.size(), 2u << 20);
}

TEST_F(TransportStreamTest, TheHeadersCheckSeesTheReplyFirstAndMayRefuseIt) {
  server.on("GET", "/page", ScriptedReply{.body = "<html>login</html>", .contentType = "text/html"});
  auto sunk = std::make_shared<std::atomic<std::size_t>>(0);
  auto seenType = std::make_shared<std::string>();
  TransportRequest r = request("/page");
  r.sink = [sunk](std::string_view piece) { *sunk += piece.size(); };
  // Notes the status, the type and the bytes sunk so far. The expected "200 text/html 0" thus
  // proves that the check ran before any of the body reached the sink.
  r.onHeaders = [seenType, sunk](int status, const HttpHeaders& headers) {
    *seenType = std::to_string(status) + " " + headers.get("content-type").value_or("") + " " +
                std::to_string(sunk->load());
    return headers.get("content-type").value_or("").starts_with("video/");
  };
  EXPECT_EQ(kindOf(r), HttpErrorKind::refused);
  EXPECT_EQ(*seenType, "200 text/html 0");
  // Still nothing after the refusal: no part of the unwanted page was handed on later.
  EXPECT_EQ(sunk->load(), 0u);

  // Throwing refuses with the caller's own failure; buffered bodies are checked the same way.
  TransportRequest buffered = request("/page");
  buffered.onHeaders = [](int, const HttpHeaders&) -> bool { throw std::invalid_argument("not a video"); };
  std::exception_ptr e = failureOf(buffered);
  try {
    std::rethrow_exception(e);
  } catch (const std::invalid_argument& thrown) {
    EXPECT_STREQ(thrown.what(), "not a video");
  }
}

TEST_F(TransportStreamTest, ASlowSinkPausesItsTransferWhileAnotherCompletes) {
  // The body is 96 times the queue. A transfer that did not pause would pile up far more than the
  // 2.25 MiB allowed at the end.
  constexpr std::size_t total = 24 << 20;
  constexpr std::size_t queue = 256 << 10;
  server.on("GET", "/big", generated(total, 64 << 10, total));
  server.on("GET", "/small", ScriptedReply{.body = "small", .contentType = "text/plain"});

  struct Seen {
    std::atomic<std::size_t> consumed{0};
    std::atomic<bool> inOrder{true};
    std::atomic<std::uint64_t> worstBacklog{0};
  };
  auto seen = std::make_shared<Seen>();
  TransportRequest big = request("/big");
  big.sinkQueueBytes = queue;
  big.sink = [seen](std::string_view piece) {
    // The bytes consumed so far are the offset of this piece, so a lost, repeated or swapped piece
    // no longer matches its pattern.
    std::size_t at = seen->consumed.load();
    if (piece != patterned(at, piece.size())) seen->inOrder = false;
    seen->consumed += piece.size();
    std::this_thread::sleep_for(1ms);  // about 16 MB/s at most: far slower than loopback
  };
  big.onProgress = [seen](std::uint64_t received, std::optional<std::uint64_t>) {
    // A progress report can be older than the sink's count. Without the min the unsigned
    // subtraction would wrap: with 100 received and 150 consumed it gives 100 - 100 = 0.
    std::uint64_t backlog = received - std::min<std::uint64_t>(received, seen->consumed.load());
    if (backlog > seen->worstBacklog) seen->worstBacklog = backlog;
  };
  auto bigOut = watch(transport.send(big));
  // 1 MiB is four times the queue, so the big transfer is well under way when the small request
  // starts.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return seen->consumed.load() > (1u << 20); }, 10s));

  auto smallStarted = std::chrono::steady_clock::now();
  TransportReply small = wait(transport.send(request("/small")));
  EXPECT_EQ(small.body, "small");
  EXPECT_LT(std::chrono::steady_clock::now() - smallStarted, 1s);
  // If the small request had been held back until the big one was through, the big one would be
  // done by now.
  EXPECT_FALSE(bigOut->done) << "the slow transfer should still be running";

  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return bigOut->done; }, 60s));
  ASSERT_FALSE(bigOut->error) << test::errorText(*bigOut);
  EXPECT_EQ(seen->consumed.load(), total);
  EXPECT_TRUE(seen->inOrder.load());
  // Received but not yet consumed: the queue plus what curl holds while paused, never the body.
  EXPECT_LT(seen->worstBacklog.load(), queue + (2u << 20));
}

TEST_F(TransportStreamTest, ASinkThatFailsWhilePausedEndsItsTransfer) {
  server.on("GET", "/big", generated(32 << 20, 64 << 10, std::nullopt));
  auto calls = std::make_shared<std::atomic<int>>(0);
  TransportRequest r = request("/big");
  r.sinkQueueBytes = 64 << 10;
  // At 20 ms a piece the sink falls behind and its 64 KiB queue fills, so the third call throws
  // while the transfer is paused. The failure has to end it without waiting for more data to
  // arrive.
  r.sink = [calls](std::string_view) {
    std::this_thread::sleep_for(20ms);
    if (++*calls == 3) throw std::bad_alloc();
  };
  std::exception_ptr e = failureOf(r);
  EXPECT_THROW(std::rethrow_exception(e), std::bad_alloc);
  // The task may fail a little before its transfer leaves the count, hence a wait and not a direct
  // check.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return transport.activeTransfers() == 0; }, 5s));
  // The transport goes on.
  server.on("GET", "/after", ScriptedReply{.body = "ok", .contentType = "text/plain"});
  EXPECT_EQ(wait(transport.send(request("/after"))).body, "ok");
}

TEST_F(TransportStreamTest, AnInlineSinkTakesTheBodyOnTheNetworkThreadAndMayStopIt) {
  constexpr std::size_t total = 8 << 20;
  server.on("GET", "/big", generated(total, 256 << 10, total));
  // Both flags start true and are only ever cleared, so one bad piece anywhere in the 8 MiB still
  // shows at the end.
  struct Seen {
    std::atomic<std::size_t> consumed{0};
    std::atomic<bool> inOrder{true};
    std::atomic<bool> onNetworkThread{true};
  };
  auto seen = std::make_shared<Seen>();
  TransportRequest r = request("/big");
  r.sinkInline = true;
  // Seven sleeps of 50 ms in the sink already add up to more than this. A limit that also counted
  // the time spent in the sink would end the transfer.
  r.receiveTimeout = 300ms;
  r.sink = [seen](std::string_view piece) {
    // Linux thread names have at most 15 characters and a terminating null.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    if (std::string_view(name) != "narvo-net") seen->onNetworkThread = false;
    std::size_t at = seen->consumed.load();
    if (piece != patterned(at, piece.size())) seen->inOrder = false;
    seen->consumed += piece.size();
    // Slow pieces (a busy disk) are no idle connection, though together they outlast the limit.
    if (seen->consumed.load() < (256u << 10)) std::this_thread::sleep_for(50ms);
  };
  TransportReply reply = wait(transport.send(r), 30s);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(seen->consumed.load(), total);
  EXPECT_TRUE(seen->inOrder.load());
  EXPECT_TRUE(seen->onNetworkThread.load());

  // A throwing sink ends its transfer with its exception; the transport goes on.
  TransportRequest failing = request("/big");
  failing.sinkInline = true;
  failing.sink = [](std::string_view) { throw std::bad_alloc(); };
  // The exception arrives with its own type and not wrapped in an HttpError.
  EXPECT_THROW(std::rethrow_exception(failureOf(failing)), std::bad_alloc);
  server.on("GET", "/after", ScriptedReply{.body = "ok", .contentType = "text/plain"});
  EXPECT_EQ(wait(transport.send(request("/after"))).body, "ok");
}

TEST_F(TransportStreamTest, ProgressComesAboutTenTimesASecondAndEndsAtTheTotal) {
  // 150 pieces of 1 KiB at 10 ms each. Ten reports a second make about 15, against 150 if each
  // piece were reported.
  constexpr std::size_t total = 150 * 1024;
  server.onHandler("GET", "/slow", [total](const RecordedRequest&) {
    ScriptedReply r;
    r.contentType = "application/octet-stream";
    r.generate = [total](std::size_t offset) {
      if (offset >= total) return std::string();
      std::this_thread::sleep_for(10ms);  // about 1.5 s in all
      return patterned(offset, 1024);
    };
    r.generatedLength = total;
    return r;
  });
  auto reports = std::make_shared<std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>>>();
  TransportRequest r = request("/slow");
  r.onProgress = [reports](std::uint64_t received, std::optional<std::uint64_t> declared) {
    // Reports come on the main thread, where the test reads them too, so the vector needs no lock.
    EXPECT_TRUE(isMainThread());
    reports->emplace_back(received, declared);
  };
  auto started = std::chrono::steady_clock::now();
  TransportReply got = wait(transport.send(r));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(got.body.size(), total);
  ASSERT_GE(reports->size(), 3u);
  // For 1.5 s this allows 17 reports: ten a second and two to spare for the two ends.
  EXPECT_LE(static_cast<double>(reports->size()), seconds * 10 + 2) << "over " << seconds << " s";
  // Strictly increasing: no amount is reported twice, not even the total at the end.
  for (std::size_t i = 1; i < reports->size(); ++i) EXPECT_GT((*reports)[i].first, (*reports)[i - 1].first);
  EXPECT_EQ(reports->back().first, total);
  EXPECT_EQ(reports->back().second, total);
}

TEST_F(TransportStreamTest, RangedRequestsAcceptOnlyTheRangeAskedFor) {
  std::string body = patterned(0, 1000);
  ScriptedReply ranged{.body = body, .contentType = "application/octet-stream", .ranged = true};
  ranged.headers.emplace("etag", "\"v1\"");
  server.on("GET", "/file", ranged);

  TransportRequest part = request("/file");
  // Both ends are included, so 100 to 199 are 100 bytes, the same as substr(100, 100).
  withRange(part, 100, 199, "\"v1\"");
  TransportReply got = wait(transport.send(part));
  EXPECT_EQ(got.status, 206);
  EXPECT_EQ(got.body, body.substr(100, 100));
  EXPECT_EQ(server.requests().back().header("range"), "bytes=100-199");
  EXPECT_EQ(server.requests().back().header("if-range"), "\"v1\"");

  TransportRequest rest = request("/file");
  // Without a last byte the range runs to the end of the file, here bytes 900 to 999.
  withRange(rest, 900);
  EXPECT_EQ(wait(transport.send(rest)).body, body.substr(900));

  // The file changed: the server sends it whole, which a resume must not append.
  TransportRequest stale = request("/file");
  withRange(stale, 100, std::nullopt, "\"v0\"");
  EXPECT_EQ(kindOf(stale), HttpErrorKind::refused);

  // Status 206 alone is not enough: this reply names byte 0 although the request starts at 100,
  // and its content must not be taken for that part.
  ScriptedReply wrong{.status = 206, .body = "x"};
  wrong.headers.emplace("content-range", "bytes 0-0/1000");
  server.on("GET", "/wrong", wrong);
  TransportRequest misplaced = request("/wrong");
  withRange(misplaced, 100);
  EXPECT_EQ(kindOf(misplaced), HttpErrorKind::refused);

  // first also tells whether the text is valid: where it is unset, parseContentRange must return
  // nothing.
  struct Case {
    const char* text;
    std::optional<std::uint64_t> first, last, size;
  };
  // A "*" leaves the size unknown. Refused are an end before the start (9-3), a last byte outside
  // the size (10 bytes end at 9), another unit than bytes, and anything after the size.
  const Case cases[] = {{"bytes 0-99/1000", 0, 99, 1000}, {"bytes 5-5/*", 5, 5, std::nullopt},
                        {"bytes 9-3/10", std::nullopt, {}, {}}, {"bytes 0-10/10", std::nullopt, {}, {}},
                        {"items 0-1/2", std::nullopt, {}, {}},   {"bytes 0-1/2x", std::nullopt, {}, {}}};
  for (const Case& c : cases) {
    auto range = parseContentRange(c.text);
    ASSERT_EQ(range.has_value(), c.first.has_value()) << c.text;
    if (!range) continue;
    EXPECT_EQ(range->first, *c.first);
    EXPECT_EQ(range->last, *c.last);
    EXPECT_EQ(range->size, c.size);
  }
}

TEST_F(TransportStreamTest, RedirectsChangeTheMethodOnlyWhereTheyShould) {
  server.onHandler("POST", "/target", [](const RecordedRequest& r) {
    return ScriptedReply{.body = "POST " + r.body, .contentType = "text/plain"};
  });
  server.onHandler("PUT", "/target", [](const RecordedRequest& r) {
    return ScriptedReply{.body = "PUT " + r.body, .contentType = "text/plain"};
  });
  // Echoes the body and content type it received, so an answer of exactly "GET " proves that both
  // were dropped along with the old method.
  server.onHandler("GET", "/target", [](const RecordedRequest& r) {
    return ScriptedReply{.body = "GET " + r.body + r.header("content-type"), .contentType = "text/plain"};
  });
  struct Case {
    int status;
    const char* method;
    const char* expected;
  };
  // 303 turns POST and PUT into GET, and 301 and 302 do the same to a POST; 307 and 308 repeat the
  // method with its body.
  const Case cases[] = {
      {303, "POST", "GET "}, {303, "PUT", "GET "},        {302, "POST", "GET "},
      {301, "POST", "GET "}, {307, "POST", "POST data"}, {308, "PUT", "PUT data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
    ScriptedReply hop{.status = c.status};
    hop.headers.emplace("location", "/target");
    // Replaces the hop of an earlier round with the same method; if the old one stayed, the 307
    // case would still answer as a GET.
    server.on(c.method, "/from", hop);
    TransportRequest r = request("/from");
    r.method = c.method;
    r.body = "data";
    r.headers.set("content-type", "text/plain");
    TransportReply got = wait(transport.send(r));
    EXPECT_EQ(got.body, c.expected);
  }
}

TEST_F(TransportStreamTest, AnHttpsRedirectToHttpIsRefused) {
  // Declared before the server that uses its certificates, so the directory is removed after that
  // server is gone.
  narvo::test::TempDir dir;
  auto certificates = narvo::test::makeTestCertificates(dir.path());
  LoopbackServer secure(certificates);
  ScriptedReply down{.status = 302};
  // An absolute address on the fixture's plain server, while "/secure-end" below is relative and
  // therefore stays on https.
  down.headers.emplace("location", server.url("/plain"));
  secure.on("GET", "/down", down);
  ScriptedReply across{.status = 302};
  across.headers.emplace("location", "/secure-end");
  secure.on("GET", "/across", across);
  secure.on("GET", "/secure-end", ScriptedReply{.body = "secure", .contentType = "text/plain"});
  server.on("GET", "/plain", ScriptedReply{.body = "plain", .contentType = "text/plain"});

  TransportRequest r;
  r.url = secure.url("/down");
  r.caFile = certificates.caFile;
  EXPECT_EQ(kindOf(r), HttpErrorKind::refused);
  // Shows that the hop was never made, not just that its reply was thrown away.
  EXPECT_EQ(server.requestCount("/plain"), 0u);

  r.url = secure.url("/across");
  EXPECT_EQ(wait(transport.send(r)).body, "secure");

  // Plain http on a TLS address is its own kind; curl's own detail stays in the text.
  TransportRequest mismatch;
  mismatch.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/plain";
  mismatch.caFile = certificates.caFile;
  EXPECT_EQ(kindOf(mismatch), HttpErrorKind::protocolMismatch);
  // This is OpenSSL's wording for a peer that answers a TLS handshake with something else.
  EXPECT_NE(lastMessage.find("wrong version number"), std::string::npos) << lastMessage;
}

TEST_F(TransportStreamTest, TheTotalLimitEndsASteadyButEndlessTransfer) {
  server.onHandler("GET", "/drip", [](const RecordedRequest&) {
    ScriptedReply r;
    // 16 bytes every 20 ms: the full 1 MiB would need 65536 pieces, or about 22 minutes.
    r.generate = [](std::size_t offset) {
      std::this_thread::sleep_for(20ms);
      return offset < (1u << 20) ? std::string(16, 'd') : std::string();
    };
    return r;
  });
  TransportRequest r = request("/drip");
  // Longer than the total limit, and bytes arrive far more often than this, so only totalTimeout
  // can end the transfer.
  r.receiveTimeout = 500ms;
  r.totalTimeout = 400ms;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(kindOf(r), HttpErrorKind::totalTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(TransportStreamTest, AFailedStartFailsItsTaskAndNothingElse) {
  // curl refuses URLs longer than 8 MB at setup.
  TransportRequest huge;
  huge.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/" + std::string(9 << 20, 'u');
  EXPECT_EQ(kindOf(huge), HttpErrorKind::unknown);
  // Checked without running the loop again: a start that failed must leave nothing behind in the
  // count.
  EXPECT_EQ(transport.activeTransfers(), 0u);
  server.on("GET", "/fine", ScriptedReply{.body = "fine", .contentType = "text/plain"});
  EXPECT_EQ(wait(transport.send(request("/fine"))).body, "fine");
}

TEST_F(TransportStreamTest, ConnectionsPerHostAreCapped) {
  // A transport of its own, as the fixture's sets no limit for a host.
  HttpTransport capped{HttpTransport::Options{.reuseConnections = false, .maxHostConnections = 2}};
  auto now = std::make_shared<std::atomic<int>>(0);
  auto most = std::make_shared<std::atomic<int>>(0);
  server.onHandler("GET", "/busy", [now, most](const RecordedRequest&) {
    int n = ++*now;
    // Raises the maximum without a lock. When another thread was faster, compare_exchange_weak
    // reloads m, and the loop ends as soon as n is stored or m is at least n.
    for (int m = most->load(); n > m && !most->compare_exchange_weak(m, n);) {
    }
    std::this_thread::sleep_for(100ms);
    // Counted out before the reply leaves, so a request that can start only because this one ended
    // is never counted beside it.
    --*now;
    return ScriptedReply{.body = "b", .contentType = "text/plain"};
  });
  std::vector<std::shared_ptr<test::Outcome<TransportReply>>> outs;
  for (int i = 0; i < 6; ++i) outs.push_back(watch(capped.send(request("/busy"))));
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return std::all_of(outs.begin(), outs.end(), [](auto& o) { return o->done; }); }, 10s));
  for (auto& o : outs) EXPECT_FALSE(o->error) << test::errorText(*o);
  // Exactly 2, not just at most 2: the six requests must also use the parallelism they are
  // allowed.
  EXPECT_EQ(most->load(), 2);
}

// Cancellation is one thing everywhere: OperationCancelled, from the transport and the client,
// never an error hook's business and never an uncaught failure.
TEST_F(TransportStreamTest, ACancelledTransferIsACancellationEverywhere) {
  server.on("GET", "/api/forever", ScriptedReply{.body = "late", .delay = 3000ms});
  class CountingHook : public HttpHook {
   public:
    Task<HttpReply> onError(HttpFailure failure) override {
      ++errors;
      throw failure;
    }
    int errors = 0;
  };
  auto hook = std::make_shared<CountingHook>();
  HttpClient client{HttpClient::Options{.baseUrl = server.baseUrl() + "/api/", .transport = &transport}};
  client.addHook(hook);

  CancellationSource source;
  HttpRequest request;
  request.path = "/forever";
  request.cancel = source.token();
  auto out = watch(client.fetch(request));
  // The same request and token, but nobody awaits this one. If a cancellation counted as an
  // uncaught failure, it would show up in reports.
  detach(client.fetch(request), "a detached fetch");
  // Both fetches have reached the server, so the cancel below meets two running transfers.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return server.requestCount("/api/forever") == 2; }, 3s));
  source.cancel();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done && transport.activeTransfers() == 0; }, 3s));
  EXPECT_THROW(std::rethrow_exception(out->error), OperationCancelled);
  EXPECT_EQ(hook->errors, 0);
  // Lets work already posted to the main thread run first, so that a late report would be in the
  // list by now.
  runPosted();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(reports.empty()) << reports.front().what;

  // The local request hides the fixture's helper, hence this->. Here the token is cancelled before
  // the send, which must fail in the same way as a cancel halfway.
  TransportRequest direct = this->request("/api/forever");
  CancellationSource early;
  early.cancel();
  direct.cancel = early.token();
  EXPECT_THROW(std::rethrow_exception(failureOf(direct)), OperationCancelled);
}

TEST_F(TransportStreamTest, ReplyBodiesAreTheRequestsChoice) {
  std::string list = R"([{"stream_id":1,"name":"A"},{"stream_id":2,"name":"B"}])";
  server.on("GET", "/api/list", ScriptedReply{.body = list});
  server.on("GET", "/api/gone", ScriptedReply{.status = 404, .body = "{\"error\":\"no\"}"});
  HttpClient client{HttpClient::Options{.baseUrl = server.baseUrl() + "/api/", .transport = &transport}};

  HttpRequest bytes;
  bytes.path = "/list";
  bytes.replyBody = ReplyBody::bytes;
  HttpReply raw = wait(client.fetch(bytes));
  ASSERT_TRUE(raw.bytes);
  EXPECT_EQ(raw.bytes->view(), list);
  // At least kPadding bytes of room follow the content; size() and view() do not count them.
  EXPECT_GE(raw.bytes->capacity(), raw.bytes->size() + PaddedBytes::kPadding);
  // Only the form asked for is filled; the others stay empty.
  EXPECT_TRUE(raw.text.empty());
  EXPECT_TRUE(raw.data.isNull());
  CatalogueRows rows = parseCatalogueRows(*raw.bytes);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].get("name").asText(), "B");

  // A copy, so the path stays the same and only the form of the body changes.
  HttpRequest text = bytes;
  text.replyBody = ReplyBody::text;
  HttpReply plain = wait(client.fetch(text));
  EXPECT_EQ(plain.text, list);
  EXPECT_TRUE(plain.data.isNull());
  EXPECT_FALSE(plain.bytes);

  // A failed reply keeps its text for the error, whatever was asked.
  HttpRequest gone = bytes;
  // Still asks for bytes, as copied, which is the form that left text empty for the successful
  // reply above.
  gone.path = "/gone";
  try {
    wait(client.fetch(gone));
    ADD_FAILURE() << "no failure";
  } catch (const HttpFailure& f) {
    EXPECT_EQ(f.responseBody(), "{\"error\":\"no\"}");
  }
}

}  // namespace
}  // namespace narvo::core
