#include "app/core/net/http_client.hpp"

#include <gtest/gtest.h>

#include "app/core/net/response_cache.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"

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
  TraceHook(std::string name, std::vector<std::string>& trace) : name_(std::move(name)), trace_(trace) {}
  Task<RequestStep> onRequest(HttpRequest r) override {
    trace_.push_back(name_ + ".request");
    r.headers.set("x-" + name_, "1");
    co_return RequestStep{std::move(r), std::nullopt};
  }
  Task<HttpReply> onResponse(HttpReply reply) override {
    trace_.push_back(name_ + ".reply");
    co_return reply;
  }
  Task<HttpReply> onError(HttpFailure failure) override {
    trace_.push_back(name_ + ".error");
    if (recover) {
      HttpReply r;
      r.statusCode = 299;
      r.request = failure.request();
      co_return r;
    }
    throw failure;
  }
  bool recover = false;

 private:
  std::string name_;
  std::vector<std::string>& trace_;
};

class HttpClientTest : public test::AsyncTest {
 protected:
  LoopbackServer server;
  HttpTransport transport{HttpTransport::Options{.reuseConnections = false}};
  HttpClient client{HttpClient::Options{.baseUrl = server.baseUrl() + "/api/", .transport = &transport}};
};

TEST_F(HttpClientTest, JoinsPathsSendsJsonAndDecodesReplies) {
  server.on("POST", "/api/items", ScriptedReply{.status = 201, .body = "{\"id\":5,\"tags\":[\"a\",1.5,null]}"});
  HttpReply reply = wait(client.post("/items", EncodableValue(EncodableMap{{"name", "x"}, {"n", 2}})));
  EXPECT_EQ(reply.statusCode, 201);
  EXPECT_EQ(reply.data.intOr("id", 0), 5);
  EXPECT_EQ(reply.data.find("tags")->asList().size(), 3u);
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.body, "{\"n\":2,\"name\":\"x\"}");
  EXPECT_NE(seen.header("content-type").find("application/json"), std::string::npos);

  server.on("GET", "/api/q", ScriptedReply{.body = "plain", .contentType = "text/plain"});
  HttpReply q = wait(client.get("/q", {{"poll_secret", "a b&c"}}));
  EXPECT_EQ(q.data, EncodableValue("plain"));
  EXPECT_EQ(server.requests().back().target, "/api/q?poll_secret=a%20b%26c");
}

TEST_F(HttpClientTest, HooksRunInOrderAndNon2xxFailsWithTheReply) {
  std::vector<std::string> trace;
  client.addHook(std::make_shared<TraceHook>("a", trace));
  client.addHook(std::make_shared<TraceHook>("b", trace));
  server.on("GET", "/api/ok", ScriptedReply{.body = "{}"});
  wait(client.get("/ok"));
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
  EXPECT_EQ(trace, (std::vector<std::string>{"a.request", "b.request", "a.error", "b.error"}));
}

TEST_F(HttpClientTest, AnErrorHookMayAnswerAndLaterHooksAreSkipped) {
  std::vector<std::string> trace;
  auto a = std::make_shared<TraceHook>("a", trace);
  a->recover = true;
  client.addHook(a);
  client.addHook(std::make_shared<TraceHook>("b", trace));
  HttpReply r = wait(client.get("/nothing-here"));
  EXPECT_EQ(r.statusCode, 299);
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
  clock.advance(61s);
  EXPECT_FALSE(wait(client.get("/fresh")).fromCache);
  EXPECT_EQ(server.requestCount("/fresh"), 2u);

  // The query is part of the key.
  server.on("GET", "/fresh", cached("{\"v\":2}", "max-age=60"));
  EXPECT_EQ(wait(client.get("/fresh", {{"page", "2"}})).data.intOr("v", 0), 2);
  EXPECT_EQ(server.requestCount("/fresh"), 3u);
}

TEST_F(ResponseCacheTest, StaleEntriesRevalidateAnd304IsServedFromTheStore) {
  ScriptedReply first = cached("{\"v\":1}", "no-cache", "\"abc\"");
  ScriptedReply notModified{.status = 304};
  server.onSequence("GET", "/r", {first, notModified});
  wait(client.get("/r"));
  HttpReply again = wait(client.get("/r"));
  EXPECT_TRUE(again.fromCache);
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
  EXPECT_EQ(store.size(), 0u);

  server.on("GET", "/year", cached("{}", "max-age=31536000"));
  wait(client.get("/year"));
  clock.advance(23h);
  EXPECT_TRUE(wait(client.get("/year")).fromCache);
  clock.advance(1h);
  EXPECT_FALSE(wait(client.get("/year")).fromCache);

  HttpRequest bypass;
  bypass.path = "/year";
  bypass.cachePolicy = CachePolicy{.mode = CachePolicy::Mode::bypass};
  EXPECT_FALSE(wait(client.fetch(bypass)).fromCache);
  EXPECT_EQ(server.requestCount("/year"), 3u);
}

TEST_F(ResponseCacheTest, LeastRecentlyUsedEntriesAreEvictedAndBigOnesSkipped) {
  // Store of 4000 bytes, 1500 per entry; each reply is about 1000 bytes with its headers.
  for (const char* path : {"/1", "/2", "/3", "/big"}) {
    std::string body = std::string(path) == "/big" ? std::string(2000, 'x') : std::string(900, 'x');
    server.on("GET", path, cached("\"" + body + "\"", "max-age=600"));
  }
  wait(client.get("/1"));
  wait(client.get("/2"));
  wait(client.get("/3"));
  wait(client.get("/1"));  // /1 is now the most recently used
  wait(client.get("/big"));
  EXPECT_FALSE(store.contains(client.urlFor(HttpRequest{.path = "/big"})));
  server.on("GET", "/4", cached("\"" + std::string(900, 'y') + "\"", "max-age=600"));
  wait(client.get("/4"));  // passes 4000 bytes: /2 goes
  EXPECT_LE(store.totalBytes(), 4000u);
  EXPECT_TRUE(wait(client.get("/1")).fromCache);
  EXPECT_TRUE(wait(client.get("/3")).fromCache);
  EXPECT_FALSE(wait(client.get("/2")).fromCache);
}

}  // namespace
}  // namespace narvo::core
