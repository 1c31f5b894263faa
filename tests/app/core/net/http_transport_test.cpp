/*
 * Exercises an HTTP transport end to end against scripted loopback servers. A test registers
 * replies, sends a request, then checks both the returned reply or raised error and what the
 * server recorded. Sends are either waited on directly, or watched through an outcome record that
 * is polled while the main loop runs, which lets a test act in mid-transfer. The shared transport
 * has connection reuse switched off; the test about kept connections builds its own and counts
 * sockets through /proc, so it depends on Linux.
 */
#include "app/core/net/http_transport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/core/errors/http_error.hpp"
#include "app/core/net/http_client.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

using namespace std::chrono_literals;
using narvo::test::LoopbackServer;
using narvo::test::ScriptedReply;

using narvo::test::gzipped;

class HttpTransportTest : public test::AsyncTest {
 protected:
  TransportRequest request(const std::string& path) {
    TransportRequest r;
    r.url = server.url(path);
    return r;
  }
  // Gets the error kind by waiting for the send to throw. Only HttpError is caught, so an
  // exception of another type escapes and fails the calling test. A send that succeeds records a
  // failure and yields unknown, which a caller expecting unknown would match, but the test still
  // fails through ADD_FAILURE.
  HttpErrorKind failureKind(TransportRequest r) {
    try {
      wait(transport.send(std::move(r)));
    } catch (const HttpError& e) {
      lastMessage = e.message();
      return e.kind();
    }
    ADD_FAILURE() << "the request did not fail";
    return HttpErrorKind::unknown;
  }

  std::string lastMessage;
  LoopbackServer server;
  // Declared after the server, so it is destroyed first and the server never shuts down while this
  // client still exists.
  HttpTransport transport{HttpTransport::Options{.reuseConnections = false}};
};

TEST_F(HttpTransportTest, SendsMethodHeadersAndBodyAndReturnsAnyStatus) {
  // An error status is an ordinary reply at this level: 418 must come back with its headers and
  // body instead of being thrown.
  ScriptedReply reply{.status = 418, .body = "{\"x\":1}"};
  reply.headers.emplace("x-answer", "42");
  // The reply is registered by path alone, while the recorded target further down still carries
  // the query string.
  server.on("PATCH", "/things/7", reply);
  TransportRequest r = request("/things/7?a=b");
  r.method = "PATCH";
  r.headers.set("x-custom", "yes");
  r.body = "{\"name\":\"n\"}";
  TransportReply got = wait(transport.send(r));
  EXPECT_EQ(got.status, 418);
  EXPECT_EQ(got.body, "{\"x\":1}");
  // Stored as x-answer and looked up as X-Answer, so the lookup has to ignore case.
  EXPECT_EQ(got.headers.get("X-Answer"), "42");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "PATCH");
  EXPECT_EQ(seen[0].target, "/things/7?a=b");
  EXPECT_EQ(seen[0].header("x-custom"), "yes");
  EXPECT_EQ(seen[0].body, "{\"name\":\"n\"}");
  // The request never set this header, so the transport must have added it.
  EXPECT_NE(seen[0].header("accept-encoding").find("gzip"), std::string::npos);
}

TEST_F(HttpTransportTest, DecodesGzipBodies) {
  std::string text(20000, 'a');
  ScriptedReply reply{.body = gzipped(text), .contentType = "text/plain"};
  reply.headers.emplace("content-encoding", "gzip");
  server.on("GET", "/z", reply);
  EXPECT_EQ(wait(transport.send(request("/z"))).body, text);
}

TEST_F(HttpTransportTest, FollowsRedirectsUpToTheLimit) {
  ScriptedReply hop{.status = 302};
  hop.headers.emplace("location", "/b");
  server.on("GET", "/a", hop);
  ScriptedReply hop2{.status = 302};
  hop2.headers.emplace("location", "/c");
  server.on("GET", "/b", hop2);
  server.on("GET", "/c", ScriptedReply{.body = "end"});
  TransportReply got = wait(transport.send(request("/a")));
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "end");
  EXPECT_EQ(got.effectiveUrl, server.url("/c"));

  // /a to /b uses up the single redirect allowed, so the second one, /b to /c, makes the send
  // fail.
  TransportRequest limited = request("/a");
  limited.maxRedirects = 1;
  EXPECT_EQ(failureKind(limited), HttpErrorKind::unknown);

  // Zero means redirects are not followed at all, which is no failure: the 302 itself is returned
  // with its location header.
  TransportRequest unfollowed = request("/a");
  unfollowed.maxRedirects = 0;
  TransportReply raw = wait(transport.send(unfollowed));
  EXPECT_EQ(raw.status, 302);
  EXPECT_EQ(raw.headers.get("location"), "/b");
}

TEST_F(HttpTransportTest, TimeLimitsAndConnectionFailuresHaveTheirKinds) {
  server.on("GET", "/slow-head", ScriptedReply{.body = "x", .delay = 800ms});
  TransportRequest slowHead = request("/slow-head");
  slowHead.receiveTimeout = 200ms;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failureKind(slowHead), HttpErrorKind::receiveTimeout);
  // The reply is held for 800 ms, so failing in under 700 ms shows that the 200 ms limit ended the
  // wait and not the server's answer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 700ms);

  // The limit is on idleness, not on the whole transfer: a slow but steady body passes.
  server.on("GET", "/steady", ScriptedReply{.body = std::string(10, 'b'), .chunkSize = 1, .chunkDelay = 60ms});
  // Ten one-byte chunks 60 ms apart take roughly 600 ms, well past the 250 ms limit, yet no single
  // gap comes near it.
  TransportRequest steady = request("/steady");
  steady.receiveTimeout = 250ms;
  EXPECT_EQ(wait(transport.send(steady)).body, std::string(10, 'b'));

  server.on("GET", "/cut", ScriptedReply{.body = std::string(1000, 'c'), .cutAfter = 10});
  EXPECT_EQ(failureKind(request("/cut")), HttpErrorKind::connectionError);

  // The inner scope destroys the server before its port is used, leaving a port number that was
  // just valid but has no listener.
  int closedPort = 0;
  {
    LoopbackServer gone;
    closedPort = gone.port();
  }
  TransportRequest refused;
  refused.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
  EXPECT_EQ(failureKind(refused), HttpErrorKind::connectionError);

  TransportRequest other;
  other.url = "ftp://127.0.0.1/";
  EXPECT_EQ(failureKind(other), HttpErrorKind::unknown);
}

TEST_F(HttpTransportTest, StreamsSuccessfulBodiesToTheSinkOffTheMainThread) {
  server.on("GET", "/big", ScriptedReply{.body = std::string(300000, 'q'), .contentType = "application/octet-stream"});
  server.on("GET", "/missing", ScriptedReply{.status = 404, .body = "not here"});
  // Shared ownership keeps the buffer and flag alive for as long as any copy of the sink exists,
  // even one held on another thread.
  auto received = std::make_shared<std::string>();
  auto offMain = std::make_shared<std::atomic<bool>>(true);
  auto mainId = std::this_thread::get_id();
  TransportRequest r = request("/big");
  r.sink = [received, offMain, mainId](std::string_view chunk) {
    // The flag starts true and can only be cleared, so it proves nothing if the sink never runs;
    // the check on the received size covers that case.
    if (std::this_thread::get_id() == mainId) *offMain = false;
    received->append(chunk);
  };
  TransportReply got = wait(transport.send(r));
  EXPECT_EQ(got.status, 200);
  EXPECT_TRUE(got.body.empty());
  EXPECT_EQ(received->size(), 300000u);
  EXPECT_TRUE(offMain->load());

  // The request keeps its sink, yet a 404 body must land in the reply, so an error page never
  // mixes with the streamed content.
  received->clear();
  r.url = server.url("/missing");
  got = wait(transport.send(r));
  EXPECT_EQ(got.status, 404);
  EXPECT_EQ(got.body, "not here");
  EXPECT_TRUE(received->empty());

  r.url = server.url("/big");
  // An exception thrown inside the sink must reach the waiting caller with its own type and
  // message, not wrapped as an HttpError.
  r.sink = [](std::string_view) { throw std::runtime_error("disk full"); };
  try {
    wait(transport.send(r));
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
}

TEST_F(HttpTransportTest, CancellationStopsARunningTransfer) {
  server.on("GET", "/forever", ScriptedReply{.body = "late", .delay = 5000ms});
  CancellationSource source;
  TransportRequest r = request("/forever");
  r.cancel = source.token();
  auto out = watch(transport.send(r));
  // Cancelling waits until the server has counted the request, otherwise this could test the case
  // of a send cancelled before it starts. The 5 s delay outlasts the 2 s allowed for the
  // cancellation to show.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return server.requestCount("/forever") == 1; }, 3s));
  source.cancel();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return out->done; }, 2s));
  ASSERT_TRUE(out->error);
  EXPECT_THROW(std::rethrow_exception(out->error), OperationCancelled);
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return transport.activeTransfers() == 0; }, 1s));

  // Cancelled before it starts: never sent.
  CancellationSource early;
  early.cancel();
  TransportRequest never = request("/never");
  never.cancel = early.token();
  EXPECT_THROW(wait(transport.send(never)), OperationCancelled);
  EXPECT_EQ(server.requestCount("/never"), 0u);
}

TEST_F(HttpTransportTest, ManyConcurrentRequestsShareTheNetworkThread) {
  server.onHandler("GET", "/echo", [](const narvo::test::RecordedRequest& r) {
    return ScriptedReply{.body = r.param("n"), .contentType = "text/plain", .delay = 50ms};
  });
  std::vector<std::shared_ptr<test::Outcome<TransportReply>>> outs;
  // Outcomes are kept in sending order, so outcome i must hold the text of i; replies handed to
  // the wrong request would show up below.
  for (int i = 0; i < 20; ++i) outs.push_back(watch(transport.send(request("/echo?n=" + std::to_string(i)))));
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return std::all_of(outs.begin(), outs.end(), [](auto& o) { return o->done; }); }, 5s));
  for (int i = 0; i < 20; ++i) {
    ASSERT_FALSE(outs[i]->error) << test::errorText(*outs[i]);
    EXPECT_EQ(outs[i]->value->body, std::to_string(i));
  }
}

// Sockets of this process in /proc/self/net/tcp whose remote port is `port`, in TCP state
// `state` (hex as the kernel writes it: "01" established, "08" CLOSE-WAIT).
std::size_t ownSocketsTo(int port, const std::string& state) {
  // The kernel's table can list sockets of other processes too, so the inodes behind this
  // process's own descriptors serve as the filter.
  std::set<std::string> inodes;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor may be closed between listing and reading its link; the error code lets the
    // loop skip it instead of throwing.
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    // Cuts the number out of the link text: "socket:[12345]" has 14 characters, so 5 are taken
    // from position 8, giving "12345".
    if (!ec && target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
  }
  std::ifstream table("/proc/self/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  std::size_t count = 0;
  char wanted[8];
  // The table writes ports as four upper-case hex digits after a colon, so 8080 becomes ":1F90".
  // Matching the remote column selects the connecting end; the accepting end has this port as its
  // local one.
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, st, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> st >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (remote.ends_with(wanted) && st == state && inodes.contains(inode)) ++count;
  }
  return count;
}

// A panel restarted while the client sits idle: the kept-alive connections it closed are not
// left half open, and the next request goes through at its first try.
TEST_F(HttpTransportTest, ConnectionsARestartedServerClosedAreNotLeftHalfOpen) {
  auto keeping = std::make_unique<HttpTransport>(HttpTransport::Options{.idleCheckInterval = 100ms});
  auto before = std::make_unique<LoopbackServer>();
  const int port = before->port();
  before->on("GET", "/a", ScriptedReply{.body = "before", .delay = 30ms});
  TransportRequest r;
  r.url = before->url("/a");
  std::vector<std::shared_ptr<test::Outcome<TransportReply>>> outs;
  for (int i = 0; i < 3; ++i) outs.push_back(watch(keeping->send(r)));
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return std::all_of(outs.begin(), outs.end(), [](auto& o) { return o->done; }); }, 5s));
  // Without a live connection here, the later count of zero in CLOSE-WAIT would pass without
  // testing anything.
  ASSERT_GT(ownSocketsTo(port, "01"), 0u) << "connections are kept alive";

  before.reset();  // its connections close
  // The same port is needed because the request's URL names it, so the first server has to be gone
  // before this one binds.
  LoopbackServer after(port);
  after.on("GET", "/a", ScriptedReply{.body = "after"});
  // Leaves room for about fifteen of the 100 ms idle checks.
  narvo::test::runMainLoopFor(1500ms);
  EXPECT_EQ(ownSocketsTo(port, "08"), 0u) << "sockets left in CLOSE-WAIT";

  TransportReply reply = wait(keeping->send(r));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "after");
  EXPECT_EQ(after.requestCount("/a"), 1u);
  // Declared before the second server, this transport would otherwise be destroyed after it.
  keeping.reset();  // before the server, which would wait for its kept connection
}

// TLS with an authority made for this test only.
TEST_F(HttpTransportTest, TlsIsVerifiedAgainstTheTrustedAuthority) {
  narvo::test::TempDir dir;
  auto certificates = narvo::test::makeTestCertificates(dir.path());
  LoopbackServer secure(certificates);
  secure.on("GET", "/", ScriptedReply{.body = "secure", .contentType = "text/plain"});
  TransportRequest r;
  r.url = secure.url("/");
  r.caFile = certificates.caFile;
  TransportReply got = wait(transport.send(r));
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "secure");

  TransportRequest untrusted = r;
  untrusted.caFile.clear();  // the system's authorities do not know this one
  EXPECT_EQ(failureKind(untrusted), HttpErrorKind::badCertificate);
}

}  // namespace
}  // namespace narvo::core
