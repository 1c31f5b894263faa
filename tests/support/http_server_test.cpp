/*
 * Tests the scripted server through a real HTTP client over loopback. Each test starts its own
 * server, sets routes, sends blocking requests and then checks the replies or the recorded
 * requests. Together they cover reply order, cut bodies, delays, route precedence and handlers.
 */
#include "tests/support/http_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace narvo::test;
using namespace std::chrono_literals;

TEST(LoopbackServer, ScriptedRepliesRepeatTheLastAndRecordRequests) {
  LoopbackServer server;
  server.onSequence("GET", "/a", {{.status = 503, .body = "busy"}, {.status = 200, .body = "{\"ok\":true}"}});
  httplib::Client client("127.0.0.1", server.port());
  httplib::Headers headers{{"X-Probe", "1"}};

  EXPECT_EQ(client.Get("/a?x=1", headers)->status, 503);
  EXPECT_EQ(client.Get("/a")->body, "{\"ok\":true}");
  EXPECT_EQ(client.Get("/a")->status, 200);
  EXPECT_EQ(client.Get("/missing")->status, 404);

  auto recorded = server.requests();
  // The request answered with 404 is recorded as well, which makes four.
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(recorded[0].target, "/a?x=1");
  EXPECT_EQ(recorded[0].param("x"), "1");
  EXPECT_EQ(recorded[0].header("x-probe"), "1");
  // The query is not part of the path, so "/a?x=1" counts along with the two plain requests.
  EXPECT_EQ(server.requestCount("/a"), 3u);
}

TEST(LoopbackServer, CutBodyDropsTheConnectionShortOfTheDeclaredLength) {
  LoopbackServer server;
  server.on("GET", "/cut", {.body = std::string(10000, 'x'), .cutAfter = 100});
  httplib::Client client("127.0.0.1", server.port());
  auto res = client.Get("/cut");
  // The client may report an error or hand back a short body; either passes, and only a complete
  // body fails.
  EXPECT_FALSE(res && res->body.size() == 10000);
}

TEST(LoopbackServer, DelayHoldsTheReplyHead) {
  LoopbackServer server;
  server.on("POST", "/slow", {.body = "done", .delay = 300ms});
  httplib::Client client("127.0.0.1", server.port());
  auto start = std::chrono::steady_clock::now();
  auto res = client.Post("/slow", "payload", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(server.requests().at(0).body, "payload");
}

// An exact route first, else the last added prefix that matches; a server on a given port.
TEST(LoopbackServer, PrefixRoutesServeWhatNoExactRouteTakesOnTheGivenPort) {
  // Borrows a free port: the first server gets one from the system and stops, which frees it for
  // the second to bind by number.
  LoopbackServer any;
  const int port = any.port();
  any.stop();
  LoopbackServer server(port);
  EXPECT_EQ(server.port(), port);
  server.on("GET", "/items/chosen", {.body = "exact"});
  // "/items/" is 7 characters long, so "/items/42" leaves "42".
  server.onPrefix("GET", "/items/", [](const RecordedRequest& r) { return ScriptedReply{.body = "item " + r.path.substr(7)}; });
  server.onPrefix("GET", "/items/new/", [](const RecordedRequest&) { return ScriptedReply{.body = "new"}; });
  httplib::Client client("127.0.0.1", server.port());
  EXPECT_EQ(client.Get("/items/chosen")->body, "exact");
  EXPECT_EQ(client.Get("/items/42")->body, "item 42");
  // Both prefixes match this path, and the one added last answers.
  EXPECT_EQ(client.Get("/items/new/1")->body, "new");
  // Prefix routes are tied to their method, so a POST finds none here.
  EXPECT_EQ(client.Post("/items/42", "", "text/plain")->status, 404);
  EXPECT_EQ(client.Get("/other")->status, 404);
}

TEST(LoopbackServer, HandlerSeesTheRequest) {
  LoopbackServer server;
  server.onHandler("GET", "/echo", [](const RecordedRequest& r) {
    return ScriptedReply{.body = r.param("q"), .contentType = "text/plain"};
  });
  httplib::Client client("127.0.0.1", server.port());
  EXPECT_EQ(client.Get("/echo?q=hello")->body, "hello");
}
