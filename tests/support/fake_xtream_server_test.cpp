/*
 * Runs the fake server on a local port and talks to it over real HTTP, checking replies against
 * the account, the seed and the fault that was set. Each server test builds its own server and
 * client, so accounts, faults and request logs don't leak between tests. Bodies fetched through
 * the client are often compared with actionBody, which skips the network and the faults and so
 * gives the expected bytes. Faults are set on a running server and affect later requests, which
 * makes the order of setFault and Get calls matter. Damage to JSON is tested directly on strings,
 * without a server.
 */
#include "tests/support/fake_xtream_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tests/support/gzip.hpp"

namespace narvo::test {
namespace {

// An empty action gives the login request. The action is appended unescaped, so a caller can carry
// more parameters in it, such as "get_vod_info&vod_id=200002".
std::string api(const std::string& action, const std::string& creds = "username=user&password=pass") {
  return "/player_api.php?" + creds + (action.empty() ? "" : "&action=" + action);
}

// The server starts without configured accounts, so user/pass exists by default and stays valid
// after the two added ones. The empty expDate of "velho" must come back as null.
TEST(FakeXtreamServer, LoginReplyFollowsTheAccount) {
  FakeXtreamServer server;
  server.addAccount({"velho", "s3", "Expired", AuthForm::text, ""});
  server.addAccount({"bool", "b", "Banned", AuthForm::boolean});
  httplib::Client client("127.0.0.1", server.port());
  struct Case {
    std::string creds;
    nlohmann::json auth;
    // Empty means the status is not checked, as for the wrong password, where only auth 0 matters.
    std::string status;
  } cases[] = {{"username=user&password=pass", 1, "Active"},
               {"username=velho&password=s3", "1", "Expired"},
               {"username=bool&password=b", true, "Banned"},
               {"username=user&password=wrong", 0, ""}};
  for (const auto& c : cases) {
    auto res = client.Get(api("", c.creds));
    // Stops the test here when the transfer failed, since res-> below needs a response.
    ASSERT_TRUE(res) << c.creds;
    auto body = nlohmann::json::parse(res->body);
    EXPECT_EQ(body["user_info"]["auth"], c.auth) << c.creds;
    if (!c.status.empty()) {
      EXPECT_EQ(body["user_info"]["status"], c.status);
    }
  }
  EXPECT_TRUE(nlohmann::json::parse(client.Get(api("", "username=velho&password=s3"))->body)["user_info"]["exp_date"].is_null());
}

TEST(FakeXtreamServer, ListsAreSeededAndSpelledLikePhp) {
  FakeXtreamServer::Options options;
  options.vodRows = 300;
  // Two servers with equal options: one answers over HTTP, the other through actionBody, so equal
  // bytes show that the seed decides the content and that the HTTP path adds nothing.
  FakeXtreamServer a(options), b(options);
  httplib::Client client("127.0.0.1", a.port());
  auto res = client.Get(api("get_vod_streams"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, b.actionBody("get_vod_streams"));
  auto rows = nlohmann::json::parse(res->body);
  ASSERT_EQ(rows.size(), 300u);
  EXPECT_NE(res->body.find("https:\\/\\/image"), std::string::npos);
  EXPECT_NE(res->body.find("\\u00"), std::string::npos);  // accents escaped
  // The unsigned type matters: where char is signed, a raw UTF-8 byte would be negative and pass
  // the check.
  for (unsigned char c : res->body) ASSERT_LT(c, 0x80);
  // The category filter gives exactly the rows of that category.
  std::string category = rows[0]["category_id"];
  auto filtered = nlohmann::json::parse(client.Get(api("get_vod_streams&category_id=" + category))->body);
  std::size_t expected = 0;
  for (const auto& row : rows) expected += row["category_id"] == category;
  EXPECT_EQ(filtered.size(), expected);
  auto categories = nlohmann::json::parse(client.Get(api("get_vod_categories"))->body);
  EXPECT_EQ(categories.size(), 8u);
  EXPECT_EQ(categories[0]["category_name"], "Ação");

  options.seed = 2;
  FakeXtreamServer other(options);
  EXPECT_NE(other.actionBody("get_vod_streams"), res->body);

  // Adult categories come last and mark their rows.
  options.adultCategories = 1;
  // The options still hold seed 2 and 300 rows. The adult category takes the last of the 8 places
  // instead of adding a ninth, so index 7 changes and index 6 keeps the name it had with seed 1.
  FakeXtreamServer adult(options);
  auto adultCategories = nlohmann::json::parse(adult.actionBody("get_vod_categories"));
  ASSERT_EQ(adultCategories.size(), 8u);
  EXPECT_EQ(adultCategories[7]["category_name"], "Adultos XXX");
  EXPECT_EQ(adultCategories[6]["category_name"], categories[6]["category_name"]);
  std::size_t adultRows = 0;
  for (const auto& row : nlohmann::json::parse(adult.actionBody("get_vod_streams"))) {
    // The comparison binds tighter than the conditional, so it picks the expected text: "1" for
    // rows of the adult category, "0" for the others.
    EXPECT_EQ(row["is_adult"], row["category_id"] == adultCategories[7]["category_id"] ? "1" : "0");
    adultRows += row["is_adult"] == "1";
  }
  EXPECT_GT(adultRows, 0u);
}

TEST(FakeXtreamServer, DetailsAndGuideActions) {
  FakeXtreamServer server;
  httplib::Client client("127.0.0.1", server.port());
  auto info = nlohmann::json::parse(client.Get(api("get_series_info&series_id=30001"))->body);
  EXPECT_EQ(info["episodes"]["1"].size(), 3u);
  auto vod = nlohmann::json::parse(client.Get(api("get_vod_info&vod_id=200002"))->body);
  EXPECT_EQ(vod["movie_data"]["stream_id"], 200002);
  auto epg = nlohmann::json::parse(client.Get(api("get_short_epg&stream_id=10001&limit=2"))->body);
  EXPECT_EQ(epg["epg_listings"].size(), 2u);
  // An action the server doesn't know gets an empty array, not an error status.
  EXPECT_EQ(client.Get(api("unknown_action"))->body, "[]");
}

TEST(FakeXtreamServer, FaultsPerActionAndAccount) {
  FakeXtreamServer server;
  server.addAccount({"other", "pw"});
  server.setFault("get_vod_streams", parseFakeFault("status:503"));
  server.setFault("get_series", parseFakeFault("html"));
  server.setFault("get_live_streams", parseFakeFault("gzip,redirect:2"));
  // The empty target covers every request, but only for the account "other"; user/pass still gets
  // 200 for the same action below.
  server.setFault("", parseFakeFault("status:403"), "other");
  httplib::Client client("127.0.0.1", server.port());
  // Needed for redirect:2, otherwise the client would hand back the first 302.
  client.set_follow_location(true);
  EXPECT_EQ(client.Get(api("get_vod_streams"))->status, 503);
  auto html = client.Get(api("get_series"));
  EXPECT_EQ(html->status, 200);
  EXPECT_EQ(html->get_header_value("Content-Type").rfind("text/html", 0), 0u);
  auto live = client.Get(api("get_live_streams"));
  EXPECT_EQ(live->status, 200);
  EXPECT_EQ(live->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(live->body, server.actionBody("get_live_streams"));  // the client library decodes gzip
  // With decoding off the body arrives still compressed, which proves that the server really sent
  // gzip and not just the header.
  client.set_decompress(false);
  EXPECT_EQ(gunzipped(client.Get(api("get_live_streams"))->body), server.actionBody("get_live_streams"));
  client.set_decompress(true);
  EXPECT_EQ(client.Get(api("get_vod_categories", "username=other&password=pw"))->status, 403);
  EXPECT_EQ(client.Get(api("get_vod_categories"))->status, 200);

  // A body cut after N bytes: the client sees a broken transfer with exactly N bytes.
  server.setFault("get_vod_categories", parseFakeFault("cut:100"));
  std::string got;
  // The receiver keeps what arrived before the connection dropped; the result itself only reports
  // the failure.
  auto cut = client.Get(api("get_vod_categories"), [&](const char* d, std::size_t n) {
    got.append(d, n);
    return true;
  });
  EXPECT_FALSE(cut);
  EXPECT_EQ(got, server.actionBody("get_vod_categories").substr(0, 100));

  auto log = server.requests();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().param("action"), "get_vod_categories");
  EXPECT_FALSE(log.back().header("User-Agent").empty());
  std::size_t hops = 0;
  for (const auto& r : log) hops += r.param("action") == "get_live_streams";
  // Each request is logged once per hop and once for the final answer: 2 * (2 + 1) = 6. This
  // relies on the redirects keeping the action parameter.
  EXPECT_EQ(hops, 6u);  // two requests, each redirected twice
}

TEST(FakeXtreamServer, DamagedBodies) {
  std::string json = R"([{"num":1,"name":"A"},{"num":2,"name":"B"},{"num":3,"name":"C"}])";
  EXPECT_EQ(FakeXtreamServer::damage(json, BodyDamage::bom).rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_EQ(nlohmann::json::parse(FakeXtreamServer::damage(json, BodyDamage::jsonInString)).get<std::string>(), json);
  std::string commas = FakeXtreamServer::damage(json, BodyDamage::trailingCommas);
  EXPECT_NE(commas.find(",\n}"), std::string::npos);
  // This text is not in the input; the damage adds it. The ",]" and ",}" inside it belong to a
  // string, so a repair that strips commas blindly would change the name.
  EXPECT_NE(commas.find("\"lista [a, b,] e {c,}\""), std::string::npos);
  EXPECT_FALSE(nlohmann::json::accept(commas));
  std::string raw = FakeXtreamServer::damage(json, BodyDamage::rawControlChars);
  EXPECT_NE(raw.find("Linha\nQuebrada"), std::string::npos);
  // In the C++ literal this is one backslash followed by a space, which is not a valid JSON
  // escape.
  EXPECT_NE(raw.find("C:\\ Filmes"), std::string::npos);
  EXPECT_THROW(parseFakeFault("nonsense"), std::invalid_argument);
}

TEST(FakeXtreamServer, MediaWithRangeAndEndlessLive) {
  FakeXtreamServer server;
  std::string media = generatedTransportStream(100);
  server.setMedia(media);
  httplib::Client client("127.0.0.1", server.port());
  // Range ends are inclusive: 188 to 375 is 188 bytes, exactly the second packet.
  auto part = client.Get("/movie/user/pass/200001.mp4", {{"Range", "bytes=188-375"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, media.substr(188, 188));
  // A wrong password on a media path is refused by status, unlike the login reply, which carries
  // auth 0 in its body.
  EXPECT_EQ(client.Get("/movie/user/wrong/200001.mp4")->status, 401);

  std::string live;
  auto res = client.Get("/live/user/pass/10001.ts", [&](const char* d, std::size_t n) {
    live.append(d, n);
    // Returning false ends the transfer; the stream is endless, so Get would not return by itself.
    // The piece is appended first, so live can pass 18800 bytes and end inside a packet, which the
    // loop below leaves out.
    return live.size() < 188 * 100;
  });
  EXPECT_GE(live.size(), 188u * 100);
  for (std::size_t at = 0; at + 188 <= live.size(); at += 188) ASSERT_EQ(live[at], 0x47) << at;
}

TEST(FakeXtreamServer, GuideIsStreamedPlainOrGzip) {
  FakeXtreamServer::Options options;
  options.guideProgrammes = 3000;
  FakeXtreamServer server(options);
  httplib::Client client("127.0.0.1", server.port());
  auto plain = client.Get("/xmltv.php?username=user&password=pass");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->get_header_value("Transfer-Encoding"), "chunked");
  EXPECT_NE(plain->body.find("<programme "), std::string::npos);
  // The closing tag and its line break are 6 characters, so finding them at the end shows that the
  // streamed guide arrived whole.
  EXPECT_EQ(plain->body.substr(plain->body.size() - 6), "</tv>\n");
  server.setFault("/xmltv.php", parseFakeFault("gzip"));
  client.set_decompress(false);
  auto zipped = client.Get("/xmltv.php?username=user&password=pass");
  EXPECT_EQ(gunzipped(zipped->body), plain->body);
  auto m3u = client.Get("/get.php?username=user&password=pass&type=m3u_plus&output=ts");
  EXPECT_EQ(m3u->body.rfind("#EXTM3U url-tvg=\"" + server.baseUrl() + "/xmltv.php?", 0), 0u);
  EXPECT_NE(m3u->body.find("group-title=\""), std::string::npos);
}

}  // namespace
}  // namespace narvo::test
