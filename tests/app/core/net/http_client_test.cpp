/*
 * Runs HttpClient, its hooks and its response cache against a scripted loopback server, turning
 * the main loop until each awaited task ends. A request passes the hooks in the order they were
 * added, goes out through the transport and comes back through onResponse or, if it failed,
 * onError, where a hook may answer instead. The cache is such a hook, driven by a fake clock so
 * that expiry needs no real wait. The last tests look at threads: big JSON must be decoded, and
 * big replies freed, without holding the main loop.
 */
#include "app/core/net/http_client.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include "app/core/net/http_failure.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_hook.hpp"
#include "app/core/net/response_cache_hook.hpp"
#include "app/core/net/response_store.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/core/async/main_thread.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::core {
namespace {

using namespace std::chrono_literals;
using engine::EncodableMap;
using engine::EncodableValue;
using narvo::test::LoopbackServer;
using narvo::test::ScriptedReply;

// Records the order hooks run in and can answer or recover.
class TraceHook : public HttpHook {
 public:
  // The trace is held by reference: the hooks of one test append to the same list, which makes
  // their relative order visible.
  TraceHook(std::string name, std::vector<std::string>& trace) : name_(std::move(name)), trace_(trace) {}
  Task<RequestStep> onRequest(HttpRequest r) override {
    trace_.push_back(name_ + ".request");
    // Marks the request on the wire too, so a test can see at the server that the changed request
    // is the one that was sent.
    r.headers.set("x-" + name_, "1");
    co_return RequestStep{std::move(r), std::nullopt};
  }
  Task<HttpReply> onResponse(HttpReply reply) override {
    trace_.push_back(name_ + ".reply");
    co_return reply;
  }
  Task<HttpReply> onError(HttpFailure failure) override {
    trace_.push_back(name_ + ".error");
    // Returning a reply turns the failure into an answer. No scripted reply in these tests uses
    // 299, so it can only come from here.
    if (recover) {
      HttpReply r;
      r.statusCode = 299;
      r.request = failure.request();
      co_return r;
    }
    // Throwing hands the failure to the next hook and, after the last one, to the caller.
    throw failure;
  }
  bool recover = false;

 private:
  std::string name_;
  std::vector<std::string>& trace_;
};

class HttpClientTest : public test::AsyncTest {
 protected:
  // The order matters: the client takes its base URL from the server and keeps a pointer to the
  // transport, so it is built last and destroyed first.
  LoopbackServer server;
  HttpTransport transport{HttpTransport::Options{.reuseConnections = false}};
  HttpClient client{HttpClient::Options{.baseUrl = server.baseUrl() + "/api/", .transport = &transport}};
};

TEST_F(HttpClientTest, JoinsPathsSendsJsonAndDecodesReplies) {
  server.on("POST", "/api/items", ScriptedReply{.status = 201, .body = "{\"id\":5,\"tags\":[\"a\",1.5,null]}"});
  // The base ends in a slash and the path begins with one, yet the server must see /api/items with
  // a single slash between them.
  HttpReply reply = wait(client.post("/items", EncodableValue(EncodableMap{{"name", "x"}, {"n", 2}})));
  EXPECT_EQ(reply.statusCode, 201);
  EXPECT_EQ(reply.data.intOr("id", 0), 5);
  EXPECT_EQ(reply.data.find("tags")->asList().size(), 3u);
  auto seen = server.requests().at(0);
  // The keys are sent in sorted order, n before name, not in the order written above.
  EXPECT_EQ(seen.body, "{\"n\":2,\"name\":\"x\"}");
  EXPECT_NE(seen.header("content-type").find("application/json"), std::string::npos);

  server.on("GET", "/api/q", ScriptedReply{.body = "plain", .contentType = "text/plain"});
  HttpReply q = wait(client.get("/q", {{"poll_secret", "a b&c"}}));
  EXPECT_EQ(q.data, EncodableValue("plain"));
  // A space goes out as %20, and the & inside the value is escaped; bare, it would begin a second
  // parameter.
  EXPECT_EQ(server.requests().back().target, "/api/q?poll_secret=a%20b%26c");
}

// Some servers put a byte order mark before their JSON: the reply is still decoded, small or big.
TEST_F(HttpClientTest, AJsonReplyAfterAByteOrderMarkIsStillDecoded) {
  // One body is far below kMainLoopJsonBytes and the other above it, because small and big bodies
  // are decoded on different threads.
  for (std::size_t padding : {std::size_t{0}, kMainLoopJsonBytes}) {
    const std::string body = "\xEF\xBB\xBF{\"id\":5,\"pad\":\"" + std::string(padding, 'x') + "\"}";
    server.on("GET", "/api/bom", ScriptedReply{.body = body, .contentType = "application/json"});
    HttpReply reply = wait(client.get("/bom"));
    EXPECT_EQ(reply.data.intOr("id", 0), 5) << padding;
    // The text keeps the mark; only the decoding skips it.
    EXPECT_EQ(reply.text, body);
  }
}

TEST_F(HttpClientTest, HooksRunInOrderAndNon2xxFailsWithTheReply) {
  std::vector<std::string> trace;
  client.addHook(std::make_shared<TraceHook>("a", trace));
  client.addHook(std::make_shared<TraceHook>("b", trace));
  server.on("GET", "/api/ok", ScriptedReply{.body = "{}"});
  wait(client.get("/ok"));
  // Replies pass the hooks in the same order as requests, not in reverse.
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.reply", "b.reply"}));
  EXPECT_EQ(server.requests().back().header("x-a"), "1");

  trace.clear();
  server.on("GET", "/api/bad", ScriptedReply{.status = 503, .body = "{\"error\":\"DOWN\"}"});
  try {
    wait(client.get("/bad"));
    ADD_FAILURE() << "no failure";
  } catch (const HttpFailure& f) {
    EXPECT_EQ(f.kind(), HttpErrorKind::badResponse);
    EXPECT_EQ(f.statusCode(), 503);
    ASSERT_TRUE(f.reply());
    EXPECT_EQ(f.reply()->data.stringOr("error", ""), "DOWN");
    EXPECT_EQ(f.request().path, "/bad");
  }
  // A status outside 2xx takes the error path alone: neither hook sees a reply.
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.error", "b.error"}));
}

TEST_F(HttpClientTest, AnErrorHookMayAnswerAndLaterHooksAreSkipped) {
  std::vector<std::string> trace;
  auto a = std::make_shared<TraceHook>("a", trace);
  a->recover = true;
  client.addHook(a);
  client.addHook(std::make_shared<TraceHook>("b", trace));
  // Nothing is scripted for this path, which gives hook a a failure to recover from.
  HttpReply r = wait(client.get("/nothing-here"));
  EXPECT_EQ(r.statusCode, 299);
  // Once a has answered, b sees neither the error nor the reply made in its place.
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.error"}));
}

class ResponseCacheTest : public test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    client.addHook(std::make_shared<ResponseCacheHook>(client, store, clock));
  }
  ScriptedReply cached(std::string body, std::string cacheControl, std::string etag = "") {
    ScriptedReply r{.body = std::move(body)};
    // An empty argument leaves the header out instead of sending it empty.
    if (!cacheControl.empty()) r.headers.emplace("cache-control", cacheControl);
    if (!etag.empty()) r.headers.emplace("etag", etag);
    return r;
  }
  LoopbackServer server;
  FakeClock clock;
  ResponseStore store{4000, 1500};
  HttpTransport transport{HttpTransport::Options{.reuseConnections = false}};
  HttpClient client{HttpClient::Options{.baseUrl = server.baseUrl(), .transport = &transport}};
};

TEST_F(ResponseCacheTest, FreshRepliesAnswerWithoutTheServerUntilTheyExpire) {
  server.on("GET", "/fresh", cached("{\"v\":1}", "max-age=60"));
  EXPECT_FALSE(wait(client.get("/fresh")).fromCache);
  HttpReply second = wait(client.get("/fresh"));
  EXPECT_TRUE(second.fromCache);
  EXPECT_EQ(second.data.intOr("v", 0), 1);
  EXPECT_EQ(server.requestCount("/fresh"), 1u);
  // One second more than max-age=60, so the entry has expired.
  clock.advance(61s);
  EXPECT_FALSE(wait(client.get("/fresh")).fromCache);
  EXPECT_EQ(server.requestCount("/fresh"), 2u);

  // The query is part of the key.
  server.on("GET", "/fresh", cached("{\"v\":2}", "max-age=60"));
  // The entry for /fresh without a query was stored again a moment ago and still holds 1. If the
  // query were not part of the key, this would give 1 instead of 2.
  EXPECT_EQ(wait(client.get("/fresh", {{"page", "2"}})).data.intOr("v", 0), 2);
  EXPECT_EQ(server.requestCount("/fresh"), 3u);
}

TEST_F(ResponseCacheTest, StaleEntriesRevalidateAnd304IsServedFromTheStore) {
  // no-cache lets the reply be stored but asks for a check with the server before each use; the
  // etag is what that check sends along.
  ScriptedReply first = cached("{\"v\":1}", "no-cache", "\"abc\"");
  ScriptedReply notModified{.status = 304};
  server.onSequence("GET", "/r", {first, notModified});
  wait(client.get("/r"));
  HttpReply again = wait(client.get("/r"));
  EXPECT_TRUE(again.fromCache);
  // The caller gets the stored 200 and its body; the 304 stays between the cache and the server.
  EXPECT_EQ(again.statusCode, 200);
  EXPECT_EQ(again.data.intOr("v", 0), 1);
  EXPECT_EQ(server.requests().back().header("if-none-match"), "\"abc\"");

  // A failure is never answered from the cache.
  server.on("GET", "/r", ScriptedReply{.status = 500});
  EXPECT_THROW(wait(client.get("/r")), HttpFailure);
}

TEST_F(ResponseCacheTest, OnlyGetsWithDirectivesAreStoredAndTheOneDayCapHolds) {
  server.on("GET", "/plain", ScriptedReply{.body = "{}"});
  wait(client.get("/plain"));
  server.on("GET", "/nostore", cached("{}", "no-store"));
  wait(client.get("/nostore"));
  server.on("POST", "/post", cached("{}", "max-age=60"));
  wait(client.post("/post"));
  // Three different reasons to store nothing: no cache-control at all, no-store, and a POST, even
  // though its reply carries max-age.
  EXPECT_EQ(store.size(), 0u);

  // 31536000 s are 365 days, cut here to one. The entry still answers after 23 h and no longer at
  // 24 h, so the limit itself already counts as expired.
  server.on("GET", "/year", cached("{}", "max-age=31536000"));
  wait(client.get("/year"));
  clock.advance(23h);
  EXPECT_TRUE(wait(client.get("/year")).fromCache);
  clock.advance(1h);
  EXPECT_FALSE(wait(client.get("/year")).fromCache);

  HttpRequest bypass;
  bypass.path = "/year";
  bypass.cachePolicy = CachePolicy{.mode = CachePolicy::Mode::bypass};
  // The refetch at 24 h has just stored a fresh entry, so only the bypass sends this request to
  // the server. That makes three: the first one, the one at 24 h and this one.
  EXPECT_FALSE(wait(client.fetch(bypass)).fromCache);
  EXPECT_EQ(server.requestCount("/year"), 3u);
}

TEST_F(ResponseCacheTest, LeastRecentlyUsedEntriesAreEvictedAndBigOnesSkipped) {
  // Store of 4000 bytes, 1500 per entry; each reply is about 1000 bytes with its headers.
  for (const char* path : {"/1", "/2", "/3", "/big"}) {
    std::string body = std::string(path) == "/big" ? std::string(2000, 'x') : std::string(900, 'x');
    // The quotes make the run of letters a valid JSON string.
    server.on("GET", path, cached("\"" + body + "\"", "max-age=600"));
  }
  wait(client.get("/1"));
  wait(client.get("/2"));
  wait(client.get("/3"));
  wait(client.get("/1"));  // /1 is now the most recently used
  wait(client.get("/big"));
  // Entries are looked up by full address, hence urlFor.
  EXPECT_FALSE(store.contains(client.urlFor(HttpRequest{.path = "/big"})));
  server.on("GET", "/4", cached("\"" + std::string(900, 'y') + "\"", "max-age=600"));
  wait(client.get("/4"));  // passes 4000 bytes: /2 goes
  EXPECT_LE(store.totalBytes(), 4000u);
  // Before /4 came, the store held /2, /3 and /1, the longest unused first. /2 is asked for last,
  // because fetching it again stores it and could push out an entry still to be checked.
  EXPECT_TRUE(wait(client.get("/1")).fromCache);
  EXPECT_TRUE(wait(client.get("/3")).fromCache);
  EXPECT_FALSE(wait(client.get("/2")).fromCache);
}

TEST_F(HttpClientTest, AClientDestroyedWhileARequestWaitsCancelsItAndTheLateReplyDoesNothing) {
  // The delay is longer than the 1000 ms given to the loop below, so a task that ends in that time
  // was ended by the client's destruction and not by the reply.
  server.on("GET", "/api/slow", ScriptedReply{.body = "{\"late\":true}", .delay = 1500ms});
  std::vector<std::string> trace;
  // Uses the fixture's transport, which lives on, so the cancellation has to come from the client
  // alone.
  auto own = std::make_unique<HttpClient>(
      HttpClient::Options{.baseUrl = server.baseUrl() + "/api/", .transport = &transport});
  own->addHook(std::make_shared<TraceHook>("a", trace));
  auto out = watch(own->get("/slow"));
  // Makes sure the transfer is really under way; destroyed earlier, the client might die before
  // anything was sent.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return server.requestCount("/api/slow") == 1; }, 5s));

  own.reset();
  // Ends well before the server answers, as cancelled, and no hook runs after the client died.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }, 1000ms));
  ASSERT_TRUE(out->error);
  EXPECT_THROW(std::rethrow_exception(out->error), OperationCancelled);
  narvo::test::runMainLoopFor(1700ms);  // past the moment the reply would have come
  // No "a.error" either: the cancellation does not pass the error hooks.
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request"}));
  EXPECT_TRUE(reports.empty());
}

// A catalogue-sized JSON list: n rows of about 70 bytes.
std::string bigJsonList(int n) {
  std::string body = "[";
  for (int i = 0; i < n; ++i) {
    if (i) body += ',';
    body += "{\"stream_id\":" + std::to_string(i) + ",\"name\":\"Filme número " + std::to_string(i) +
            "\",\"rating\":\"8.5\",\"added\":\"1700000000\"}";
  }
  return body + "]";
}

TEST_F(HttpClientTest, ABigJsonReplyIsDecodedWithoutHoldingTheMainLoop) {
  const std::string body = bigJsonList(200'000);
  // What the decode costs here, measured on this thread.
  const auto started = std::chrono::steady_clock::now();
  // The decoded value is a temporary, so the measured time covers both building the tree and
  // freeing it.
  const std::size_t rows = replyBodyValue(HttpHeaders{}, body).asList().size();
  const auto decodeTime = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(rows, 200'000u);
  // From 150 ms up, the quarter allowed below is more than 37 ms, well clear of the jitter of a 2
  // ms timer.
  ASSERT_GT(decodeTime, 150ms) << "the body is too small to tell";

  server.on("GET", "/api/big", ScriptedReply{.body = body});
  // The longest stretch the loop went without running a 2 ms timer.
  struct Ticks {
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{};
  } ticks;
  // The timer holds a bare pointer to the local ticks, so it has to be removed before this test
  // returns.
  const guint timer = g_timeout_add(
      2,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Ticks*>(data);
        const auto now = std::chrono::steady_clock::now();
        // When something holds the loop this callback runs late, and the gap since its previous
        // run is the length of the stall.
        t->longest = std::max(t->longest, now - t->last);
        t->last = now;
        return G_SOURCE_CONTINUE;
      },
      &ticks);
  HttpReply reply = wait(client.get("/big"), 60s);
  g_source_remove(timer);

  ASSERT_EQ(reply.data.asList().size(), 200'000u);
  EXPECT_EQ(reply.text, body);
  // Decoded on the loop, the stall was about the decode time itself.
  EXPECT_LT(ticks.longest, decodeTime / 4)
      << "longest stall " << std::chrono::duration_cast<std::chrono::milliseconds>(ticks.longest).count()
      << " ms, decode " << std::chrono::duration_cast<std::chrono::milliseconds>(decodeTime).count() << " ms";

  // Small replies are still decoded where they arrive, and both forms agree.
  server.on("GET", "/api/small", ScriptedReply{.body = bigJsonList(10)});
  EXPECT_EQ(wait(client.get("/small")).data.asList().size(), 10u);
}

// A big reply dropped on the main loop is freed on a worker (freeing the tree of a big JSON body
// froze the loop for as long as building it); a small one, or one dropped elsewhere, where it is.
TEST_F(HttpClientTest, ABigReplyDroppedOnTheMainLoopIsFreedOnAWorker) {
  struct Case {
    const char* what;
    std::size_t size;
    bool onMainLoop;
    bool freedOnMainThread;
  };
  const Case cases[] = {
      {"big, on the main loop", kMainLoopJsonBytes + 1, true, false},
      {"small, on the main loop", 1000, true, true},
      {"big, on a worker", kMainLoopJsonBytes + 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empty until the deleter has run, then true if it ran on the main thread. Shared with the
    // deleter, which may run after reset() has returned.
    auto freedOn = std::make_shared<std::optional<bool>>();
    std::mutex mutex;
    auto reply = std::make_unique<HttpReply>();
    // text and bytes both get the size of the case, so the result does not depend on which of them
    // is measured.
    reply->text = std::string(c.size, 'x');
    reply->data = EncodableValue(std::string("kept"));
    // The reply holds the only reference, so this custom deleter runs exactly where the reply's
    // contents are freed. That may be a worker, hence the mutex.
    reply->bytes = std::shared_ptr<PaddedBytes>(new PaddedBytes(std::string(c.size, 'y')), [&, freedOn](PaddedBytes* p) {
      std::lock_guard lock(mutex);
      *freedOn = isMainThread();
      delete p;
    });
    if (c.onMainLoop) {
      reply.reset();
    } else {
      std::thread worker([&] { reply.reset(); });
      worker.join();
    }
    // reset() may only hand the contents over to be freed, so the loop runs until the deleter has
    // reported.
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] {
      std::lock_guard lock(mutex);
      return freedOn->has_value();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(**freedOn, c.freedOnMainThread);
  }
}

}  // namespace
}  // namespace narvo::core
