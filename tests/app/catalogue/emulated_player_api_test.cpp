/*
 * Checks that a link account, whose only source is an M3U playlist, can be asked the same
 * player_api.php questions as an Xtream server. A request goes through XtreamHttpClient to a
 * handler that calls answerFromPlaylist, and that uses the real loader to find the account's URL
 * and download the playlist from a local fake server. The row counts the tests expect come from
 * the options given to that server in SetUp. The server, cache, HTTP client and loader are rebuilt
 * for each test, so nothing loaded in one is left for the next.
 */
#include "app/catalogue/emulated_player_api.hpp"

#include <gtest/gtest.h>

#include "app/catalogue/player_api_urls.hpp"
#include "app/catalogue/xtream_response.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/sources/catalogo_m3u.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/net/http_client.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::catalogue {
namespace {

using test::FakeXtreamServer;

// A link account whose playlist is the fake server's get.php, answered through the real loader.
class EmulatedPlayerApi : public core::test::AsyncTest {
 protected:
  // Builds the chain from the far end: the server first, because playlistUrl needs its base URL,
  // then the cache and HTTP client, because the loader's options take raw pointers to them, and
  // the client last.
  void SetUp() override {
    AsyncTest::SetUp();
    FakeXtreamServer::Options options;
    options.vodRows = 40;
    options.liveRows = 10;
    options.seriesRows = 5;
    server = std::make_unique<FakeXtreamServer>(options);
    playlistUrl = server->baseUrl() + "/get.php?username=user&password=pass&type=m3u_plus&output=ts";
    cacheOptions.folder = home.home() / "cache";
    cacheOptions.buildLabel = [] { return std::string("test"); };
    cache = std::make_unique<core::PersistentCacheService>(cacheOptions);
    http = std::make_unique<core::HttpClient>(core::HttpClient::Options{});
    sources::CarregadorDaListaM3uOptions o;
    o.client = http.get();
    // Looks up playlistUrl at the time of the call. An id other than "acc" has no URL, which the
    // loader receives as nullopt.
    o.accountUrlOf = [this](const std::string& id) -> std::optional<std::string> {
      if (id == "acc") return playlistUrl;
      return std::nullopt;
    };
    o.persistentCache = cache.get();
    o.supportFolder = home.home();
    loader = std::make_unique<sources::CarregadorDaListaM3u>(std::move(o));
    // The handler holds this and dereferences loader on each request, so loader must be set for as
    // long as client can call it.
    client = std::make_unique<XtreamHttpClient>(
        transport, [this](std::string id, std::map<std::string, std::string> params, bool forced) {
          return answerFromPlaylist(*loader, std::move(id), std::move(params), forced);
        });
  }
  // The client goes before the loader its handler dereferences, and both go before the base class
  // tears down.
  void TearDown() override {
    client.reset();
    loader.reset();
    AsyncTest::TearDown();
  }
  // The query is appended straight after "password=", so a non-empty one must start with "&". The
  // credentials stay empty because the account is named by the pseudo base. Blocks in wait() until
  // the reply is in.
  XtreamResponse ask(const std::string& query, core::HttpHeaders headers = {}) {
    return wait(client->get(linkAccountPseudoBase("acc") + "/player_api.php?username=&password=" + query,
                            std::move(headers)));
  }

  // Declared first and so destroyed last, after the cache whose folder lies inside it.
  narvo::test::TempHome home;
  std::unique_ptr<FakeXtreamServer> server;
  std::string playlistUrl;
  core::PersistentCacheOptions cacheOptions;
  std::unique_ptr<core::PersistentCacheService> cache;
  std::unique_ptr<core::HttpClient> http;
  std::unique_ptr<sources::CarregadorDaListaM3u> loader;
  core::HttpTransport transport{core::HttpTransport::Options{false}};
  std::unique_ptr<XtreamHttpClient> client;
};

// A request with no action, or an empty one, is a login. An unknown action gets an empty list, and
// details that cannot be found get an empty object, all with status 200 rather than an error.
TEST_F(EmulatedPlayerApi, AnswersLikeAServer) {
  struct Case {
    std::string query;
    std::string body;
  } cases[] = {
      {"", emulatedLoginReply()},
      {"&action=", emulatedLoginReply()},
      {"&action=get_short_epg&stream_id=1", "{\"epg_listings\":[]}"},
      {"&action=get_simple_data_table", "{\"epg_listings\":[]}"},
      {"&action=get_something_else", "[]"},
      {"&action=get_vod_info&vod_id=999999999", "{}"},
      {"&action=get_series_info", "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    XtreamResponse reply = ask(c.query);
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.headers.get("content-type"), "application/json; charset=utf-8");
  }
  // The loop compares the login body with the function's own output, so only this literal catches
  // a change in the text itself.
  EXPECT_EQ(emulatedLoginReply(),
            "{\"user_info\":{\"username\":\"\",\"password\":\"\",\"message\":\"\",\"auth\":1,\"status\":\"Active\","
            "\"exp_date\":null,\"is_trial\":\"0\",\"active_cons\":\"0\",\"created_at\":\"0\",\"max_connections\":"
            "\"1\",\"allowed_output_formats\":[\"m3u8\",\"ts\"]},\"server_info\":{\"url\":\"\",\"port\":\"\","
            "\"https_port\":\"\",\"server_protocol\":\"http\",\"timezone\":\"UTC\"}}");
  // One playlist download for all of them.
  std::size_t downloads = 0;
  for (const auto& r : server->requests()) downloads += r.path == "/get.php";
  EXPECT_EQ(downloads, 1u);
}

TEST_F(EmulatedPlayerApi, ListsAndCategoryFilter) {
  core::CatalogueRows all = core::parseCatalogueRows(ask("&action=get_vod_streams&category_id=").body);
  EXPECT_EQ(all.size(), 40u);
  core::CatalogueRows categories = core::parseCatalogueRows(ask("&action=get_vod_categories").body);
  ASSERT_FALSE(categories.empty());
  std::string category(*categories[0].get("category_id").asText());
  core::CatalogueRows some = core::parseCatalogueRows(ask("&action=get_vod_streams&category_id=" + category).body);
  // The expected count is taken from the unfiltered rows, so the test does not depend on how the
  // server spreads movies over categories. Requiring more than 0 keeps an empty filter result from
  // passing as 0 == 0.
  std::size_t expected = 0;
  for (std::size_t i = 0; i < all.size(); ++i) expected += all[i].get("category_id").asText() == category;
  EXPECT_EQ(some.size(), expected);
  EXPECT_GT(expected, 0u);
  EXPECT_EQ(core::parseCatalogueRows(ask("&action=get_live_streams").body).size(), 10u);
  // A movie the index has is answered with its details.
  std::string id = std::to_string(*all[0].get("stream_id").asInt());
  EXPECT_NE(ask("&action=get_vod_info&vod_id=" + id).body, "{}");
}

// Failures to load the playlist become a 502 whose body names the reason: naoBaixou when the list
// could not be fetched, naoELista when what came back is not a playlist.
TEST_F(EmulatedPlayerApi, APlaylistThatCannotLoadGives502) {
  XtreamResponse noAccount = wait(client->get("http://m3u.narvo.invalid/player_api.php?action=get_vod_streams"));
  EXPECT_EQ(noAccount.statusCode, 502);
  EXPECT_EQ(noAccount.body, "{\"error\":\"naoBaixou\"}");
  server->setFault("/get.php", test::parseFakeFault("html"));
  XtreamResponse notAList = ask("&action=get_series", {{"Cache-Control", "no-cache"}});
  EXPECT_EQ(notAList.statusCode, 502);
  EXPECT_EQ(notAList.body, "{\"error\":\"naoELista\"}");
}

}  // namespace
}  // namespace narvo::catalogue
