/*
 * Checks the client that speaks to a player_api server, from the text of the URLs to the reply the
 * caller gets. The first test calls the URL and header helpers alone; the others send real
 * requests through one HttpTransport to a FakeXtreamServer on this machine. There the usual path
 * is to build a URL, set a fault under the action's name, wait for the task, then compare the
 * reply or the error with what actionBody() gives. Addresses on the pseudo host take another way:
 * the client hands them to a callback and opens no connection.
 */
#include "app/catalogue/xtream_http_client.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "app/catalogue/http_status_error.hpp"
#include "app/catalogue/player_api_urls.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/log/logger.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/fake_xtream_server.hpp"

namespace narvo::catalogue {
namespace {

using ::narvo::test::FakeAccount;
using ::narvo::test::FakeXtreamServer;
using ::narvo::test::parseFakeFault;

TEST(PlayerApiUrls, EncodingAndForms) {
  // In the query a space becomes "+", and "ã" becomes two escapes because it is two bytes in
  // UTF-8. An unescaped "&" would end the password after "p", and "#" would cut off the rest of
  // the URL.
  EXPECT_EQ(credentialsQuery("joão silva", "p&w?#/+"),
            "username=jo%C3%A3o+silva&password=p%26w%3F%23%2F%2B");
  // The stored scheme and port stay: an https server is asked over https.
  EXPECT_EQ(xtreamApiBase("https://tv.example:8443"), "https://tv.example:8443");
  // The base is joined as it is, so one that ends in "/" gives a double slash. Dropping the slash
  // is left to whoever stores the address.
  EXPECT_EQ(playerApiUrl("http://h:80/", "u", "p", "get_vod_streams"),
            "http://h:80//player_api.php?username=u&password=p&action=get_vod_streams");
  // The id is escaped like the credentials: "12&x=1#y" must stay one value and add neither a
  // parameter nor a fragment.
  EXPECT_EQ(seriesInfoUrl("http://h", "u", "p", "12&x=1#y"),
            "http://h/player_api.php?username=u&password=p&action=get_series_info&series_id=12%26x%3D1%23y");
  EXPECT_EQ(vodInfoUrl("http://h", "u", "p", "7"), "http://h/player_api.php?username=u&password=p&action=get_vod_info&vod_id=7");
  EXPECT_EQ(playerApiUrl("http://h", "u", "p"), "http://h/player_api.php?username=u&password=p");

  // The account id is a path segment here, so its space becomes "%20" and not the "+" used in
  // queries.
  EXPECT_EQ(linkAccountPseudoBase("conta 1"), "http://m3u.narvo.invalid/conta%201");
  EXPECT_TRUE(isLinkAccountPseudoHost("http://M3U.narvo.invalid/x/player_api.php"));
  EXPECT_TRUE(isLinkAccountPseudoHost("http://m3u.narvo.invalid"));
  // The host has to match whole, in either case of letters. A longer name that starts with it, or
  // the same text in the path, must still go to the network.
  EXPECT_FALSE(isLinkAccountPseudoHost("http://m3u.narvo.invalid.evil.com/x"));
  EXPECT_FALSE(isLinkAccountPseudoHost("http://tv.example/m3u.narvo.invalid"));
  // Parameters are split before they are decoded, so "c%26" ends as "c&" and does not open another
  // one. An empty value is kept as a key with empty text, and "+" is decoded in names too.
  auto parsed = parsePseudoHostUrl("http://m3u.narvo.invalid/conta%201/player_api.php?action=get_vod_streams&category_id=&a+b=c%26");
  EXPECT_EQ(parsed.accountId, "conta 1");
  EXPECT_EQ(parsed.params, (std::map<std::string, std::string>{{"action", "get_vod_streams"}, {"category_id", ""}, {"a b", "c&"}}));
  EXPECT_EQ(parsePseudoHostUrl("http://m3u.narvo.invalid?action=x").accountId, "");

  EXPECT_TRUE(hasNoCacheHeader({{"Cache-Control", "max-age=0, No-Cache"}}));
  EXPECT_FALSE(hasNoCacheHeader({{"Pragma", "no-cache"}}));
  // Trailing white space is skipped, then the last character has to be "]". Text that is only
  // white space has no such character and is refused.
  EXPECT_TRUE(looksLikeCompleteJsonArray("[1]\r\n\t "));
  EXPECT_FALSE(looksLikeCompleteJsonArray("[1]x"));
  EXPECT_FALSE(looksLikeCompleteJsonArray(" \n"));
}

class XtreamHttpClientTest : public core::test::AsyncTest {
 protected:
  core::HttpTransport transport{core::HttpTransport::Options{false}};
  // Built from transport, so it must stay declared after it. It has no local answerer, which the
  // last test uses.
  XtreamHttpClient client{transport, nullptr};
};

TEST_F(XtreamHttpClientTest, SpecialCharactersInThePasswordReachTheServerIntact) {
  FakeXtreamServer server;
  server.addAccount(FakeAccount{"joão silva", "p&w?#/+ x"});
  auto reply = wait(client.get(playerApiUrl(server.baseUrl(), "joão silva", "p&w?#/+ x", "get_vod_categories")));
  EXPECT_EQ(reply.statusCode, 200);
  EXPECT_EQ(reply.body, server.actionBody("get_vod_categories"));
  auto log = server.requests();
  ASSERT_EQ(log.size(), 1u);
  // The server compares and records decoded values, so equality here means the password was
  // escaped exactly once.
  EXPECT_EQ(log[0].param("password"), "p&w?#/+ x");
  EXPECT_EQ(log[0].param("action"), "get_vod_categories");
}

// An https account stays https: against the plain-HTTP server the TLS handshake fails, where a
// silent downgrade would have sent the password in clear and succeeded.
TEST_F(XtreamHttpClientTest, AnHttpsAccountIsNeverAskedOverHttp) {
  FakeXtreamServer server;
  std::string https = "https://127.0.0.1:" + std::to_string(server.port());
  EXPECT_THROW(wait(client.get(playerApiUrl(xtreamApiBase(https), "user", "pass"))), core::HttpError);
  for (const auto& r : server.requests()) EXPECT_NE(r.path, "/player_api.php");
}

TEST_F(XtreamHttpClientTest, ABrokenListIsAcceptedOnlyWhenItEndsLikeAnArray) {
  FakeXtreamServer::Options options;
  options.vodRows = 5500;  // about 2 MB
  FakeXtreamServer server(options);
  // Damaged here the same way as the server's "bom" fault does it, so both sides can be compared
  // byte by byte.
  std::string body = FakeXtreamServer::damage(server.actionBody("get_vod_streams"), ::narvo::test::BodyDamage::bom);
  ASSERT_GT(body.size(), 2'000'000u);
  // The cut at size - 1 below relies on this: it may remove only the line break, leaving "]" as
  // the last byte.
  ASSERT_EQ(body.back(), '\n');
  std::string url = playerApiUrl(server.baseUrl(), "user", "pass", "get_vod_streams");

  // A whole list arrives in the padded buffer, not in body.
  server.setFault("get_vod_streams", parseFakeFault("bom"));
  auto whole = wait(client.getCatalogBody(url));
  ASSERT_TRUE(whole.bytes);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of about 2 MB.
  EXPECT_TRUE(whole.bytes->view() == body);
  EXPECT_TRUE(whole.body.empty());
  EXPECT_EQ(whole.contentLength, body.size());
  const auto contentType = whole.headers.get("content-type");
  ASSERT_TRUE(contentType);

  // Dropped after the final "]" (only the line break after it is missing): the reply keeps its
  // own status and headers.
  server.setFault("get_vod_streams", parseFakeFault("bom,cut:" + std::to_string(body.size() - 1)));
  auto accepted = wait(client.getCatalogBody(url));
  EXPECT_EQ(accepted.statusCode, 200);
  EXPECT_TRUE(accepted.bodyText() == std::string_view(body).substr(0, body.size() - 1));
  // This header is how a caller can tell an accepted cut list from a whole one, since the status
  // is 200 for both.
  EXPECT_EQ(accepted.headers.get(kTruncatedBodyHeader), "HttpError");
  EXPECT_EQ(accepted.headers.get("content-type"), contentType);

  // Both cuts lose the final "]": one stops after 500 bytes, the other 10 bytes before the end.
  // Being nearly complete is not enough.
  for (std::size_t cut : {std::size_t(500), body.size() - 10}) {
    SCOPED_TRACE(cut);
    server.setFault("get_vod_streams", parseFakeFault("bom,cut:" + std::to_string(cut)));
    EXPECT_THROW(wait(client.getCatalogBody(url)), core::HttpError);
  }
  // Another status than 200 keeps its text in body, and a cut one is never accepted.
  server.setFault("get_vod_streams", parseFakeFault("status:503"));
  auto refused = wait(client.getCatalogBody(url));
  EXPECT_EQ(refused.statusCode, 503);
  EXPECT_FALSE(refused.bytes);
  EXPECT_FALSE(refused.body.empty());
  // A category body that breaks is always a failure.
  server.setFault("get_vod_categories", parseFakeFault("cut:50"));
  EXPECT_THROW(wait(client.get(playerApiUrl(server.baseUrl(), "user", "pass", "get_vod_categories"))),
               core::HttpError);
}

TEST_F(XtreamHttpClientTest, BodiesPastTheCapFail) {
  FakeXtreamServer server;
  std::string url = playerApiUrl(server.baseUrl(), "user", "pass", "get_vod_streams");
  std::size_t size = server.actionBody("get_vod_streams").size();
  // The cap is inclusive: a body of exactly size bytes passes, and one byte less of room fails.
  EXPECT_EQ(wait(client.get(url, {}, size)).body.size(), size);
  try {
    wait(client.get(url, {}, size - 1));
    FAIL();
  } catch (const core::HttpError& e) {
    EXPECT_EQ(e.kind(), core::HttpErrorKind::tooLarge);
    EXPECT_NE(std::string(e.what()).find("limite"), std::string::npos) << e.what();
  }
  // The cap holds for the decoded bytes: a gzip body counts as what it unpacks to.
  server.setFault("get_vod_streams", parseFakeFault("gzip"));
  // If the bytes on the wire were counted, a compressed body could slip under the cap and still
  // unpack to more than the caller allowed.
  try {
    wait(client.get(url, {}, size - 1));
    FAIL();
  } catch (const core::HttpError& e) {
    EXPECT_EQ(e.kind(), core::HttpErrorKind::tooLarge);
  }
  // An error page is capped too, and a list past its cap is not taken for a cut list.
  server.setFault("get_vod_streams", parseFakeFault("status:500"));
  // Without the small cap a 500 comes back as a normal reply with its status; here its text is
  // longer than 10 bytes, so the call throws.
  EXPECT_THROW(wait(client.get(url, {}, 10)), core::HttpError);
  EXPECT_EQ(kListBodyCap, 256u << 20);
  EXPECT_EQ(kDetailBodyCap, 32u << 20);
}

TEST_F(XtreamHttpClientTest, FetchBytesAsksForIdentityAndFailsOnStatus) {
  FakeXtreamServer server;
  std::string url = vodInfoUrl(server.baseUrl(), "user", "pass", "200001");
  // Unlike get(), fetchBytes() returns only the bytes, so it has to report a bad status by
  // throwing.
  EXPECT_EQ(wait(client.fetchBytes(url, std::chrono::seconds(5))), server.actionBody("get_vod_info", {{"vod_id", "200001"}}));
  EXPECT_EQ(server.requests().back().header("accept-encoding"), "identity");
  server.setFault("get_vod_info", parseFakeFault("status:404"));
  try {
    wait(client.fetchBytes(url, std::chrono::seconds(5)));
    FAIL();
  } catch (const HttpStatusError& e) {
    EXPECT_EQ(e.statusCode(), 404);
    EXPECT_EQ(e.uri(), url);
    // The exception keeps the full address in uri(), but its message may not. Searching for "pass"
    // rules out both the value and the parameter name "password".
    EXPECT_EQ(std::string(e.what()).find("pass"), std::string::npos);
  }
  // Every piece must come within the limit of the previous one.
  server.setFault("get_vod_info", parseFakeFault("stall:100"));
  EXPECT_THROW(wait(client.fetchBytes(url, std::chrono::milliseconds(300))), core::HttpError);
}

TEST_F(XtreamHttpClientTest, AFailedRequestIsLoggedWithoutThePassword) {
  // The handler stays registered after the test ends, so what it writes to must be static. The
  // flag keeps a repeated run in the same process from registering it twice.
  static std::mutex mutex;
  static std::vector<std::string> records;
  static bool installed = false;
  if (!installed) {
    core::Logger::addHandler([](const core::LogRecord& r) {
      std::lock_guard lock(mutex);
      records.push_back(r.message() + " | " + r.context() + " | " + r.error().value_or(""));
    });
    installed = true;
  }
  // The server picks a free port and is gone at the end of the block, so the request finds nobody
  // listening and fails at once.
  int port;
  {
    FakeXtreamServer closed;
    port = closed.port();
  }
  std::string url = playerApiUrl("http://127.0.0.1:" + std::to_string(port), "joao", "S3gr3d0-x", "get_series");
  EXPECT_THROW(wait(client.get(url)), core::HttpError);
  std::lock_guard lock(mutex);
  // Must come first: back() needs a record, and the loop below would prove nothing on an empty
  // list.
  ASSERT_FALSE(records.empty());
  EXPECT_NE(records.back().find("XtreamHttpClient.send"), std::string::npos);
  EXPECT_NE(records.back().find("get_series"), std::string::npos);
  for (const auto& r : records) EXPECT_EQ(r.find("S3gr3d0"), std::string::npos) << r;
}

TEST_F(XtreamHttpClientTest, PseudoHostRequestsNeverReachTheNetwork) {
  std::vector<std::tuple<std::string, std::map<std::string, std::string>, bool>> asked;
  // The parameters are taken by value because a coroutine may resume after the caller's arguments
  // are gone.
  XtreamHttpClient local(transport, [&](std::string id, std::map<std::string, std::string> params, bool forced)
                                        -> core::Task<XtreamHttpClient::LocalAnswer> {
    asked.emplace_back(id, params, forced);
    co_return XtreamHttpClient::LocalAnswer{200, "[]"};
  });
  auto reply = wait(local.get(linkAccountPseudoBase("acc") + "/player_api.php?username=&password=&action=get_series",
                              {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}}));
  EXPECT_EQ(reply.statusCode, 200);
  EXPECT_EQ(reply.body, "[]");
  EXPECT_EQ(reply.contentLength, 2u);
  EXPECT_EQ(reply.headers.get("content-type"), "application/json; charset=utf-8");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(std::get<0>(asked[0]), "acc");
  EXPECT_EQ(std::get<1>(asked[0]).at("action"), "get_series");
  // The third argument comes from the Cache-Control: no-cache header, the caller's wish for a
  // fresh answer.
  EXPECT_TRUE(std::get<2>(asked[0]));
  // With no answerer the client makes up a 502 with a JSON error, where a lookup of the reserved
  // ".invalid" name could only fail.
  auto none = wait(client.getCatalogBody("http://m3u.narvo.invalid"));
  EXPECT_EQ(none.statusCode, 502);
  EXPECT_EQ(none.body, "{\"error\":\"naoBaixou\"}");
}

}  // namespace
}  // namespace narvo::catalogue
