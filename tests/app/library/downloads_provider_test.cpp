/*
 * Checks a download item's saved form, the stored list, the texts shown for errors, and the queue
 * that drives transfers. The queue tests use a real RangedDownloader against a loopback HTTP
 * server: an item goes from the queue to the engine, and results come back as events on the main
 * loop, so a test has to turn that loop until the status it expects appears. Free space, account
 * and parallel limit come from fixture members through callbacks. A saved list must be written to
 * the preferences before start(), which loads it.
 */
#include "app/library/downloads_provider.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/core/async/fake_clock.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/library/disk_space_service.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/download_texts.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/library/downloads_provider_test_access.hpp"
#include "tests/app/library/ranged_downloader_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::library::test {

// One saved record read back: test support, outside the product type.
struct DownloadItemTestAccess {
  static DownloadItem fromJsonText(const std::string& text) { return DownloadItem::fromJsonText(text); }
};

}  // namespace narvo::library::test

namespace narvo::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::LoopbackServer;
using narvo::test::ScriptedReply;
using QueueAccess = test::DownloadsProviderTestAccess;
using EngineAccess = test::RangedDownloaderTestAccess;
using ItemAccess = test::DownloadItemTestAccess;

// The type is 64-bit so that products such as 1000 * MiB are computed in 64 bits too; in plain
// int, 2048 times this value would already overflow.
constexpr std::int64_t MiB = 1 << 20;

// Gives the same bytes for the same size. The i / 251 term keeps the pattern from repeating every
// 256 bytes: by the product alone byte 256 would be 0 like byte 0, but 256 / 251 adds 1. The first
// byte is then set to 'G' whatever the formula gave, and the size check keeps that write off an
// empty string.
std::string media(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 251) % 256);
  if (size > 0) s[0] = 'G';
  return s;
}

// Holds the whole body in memory and adds no delay, so it suits small files whose download need
// not be caught midway; slowBody is the one for pausing or switching during a transfer.
ScriptedReply mediaReply(std::string body) {
  ScriptedReply r;
  r.body = std::move(body);
  r.contentType = "video/mp2t";
  r.ranged = true;
  return r;
}

// Makes the body piece by piece, at most 16 KiB after a 20 ms sleep, so a transfer lasts long
// enough to be interrupted: 3 MiB is 192 pieces, at least 3.84 s. Every piece restarts the media()
// pattern instead of continuing it at the offset, so the bytes depend on where pieces begin.
// Compare sizes of the finished file, not contents.
ScriptedReply slowBody(std::size_t length) {
  ScriptedReply r;
  r.contentType = "video/mp2t";
  r.ranged = true;
  r.generatedLength = length;
  r.generate = [length](std::size_t offset) {
    // An empty string marks the end. The check also has to come before length - offset, which is
    // unsigned and would wrap to a huge value past the end.
    if (offset >= length) return std::string();
    std::this_thread::sleep_for(20ms);
    return media(std::min<std::size_t>(16 << 10, length - offset));
  };
  return r;
}

// The "movie_" prefix is part of the id, and streamId() takes it off again: movie("42", ...) has
// the id "movie_42" and the stream id "42". Account, sizes and file path stay unset, so a test
// adds what it needs. The address "u" serves where nothing is fetched from it.
DownloadItem movie(const std::string& id, const std::string& title, std::string url) {
  DownloadItem item;
  item.id = "movie_" + id;
  item.contentType = "movie";
  item.title = title;
  item.streamUrl = std::move(url);
  item.fileExtension = "ts";
  return item;
}

// ---- The item and its saved form ----

TEST(DownloadItemJson, KeysComeInTheirOrderAndTheAddressIsMasked) {
  DownloadItem bare = movie("7", "Film", "http://host:8080/movie/user/secret/7.ts");
  // Parsed with ordered_json because the plain json type sorts its keys, which would hide the
  // order they were written in.
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(bare.toJsonText());
  std::vector<std::string> keys;
  for (auto& [k, v] : json.items()) keys.push_back(k);
  // Optional fields without a value leave no key at all, not a null, so the bare item has eight
  // keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "contentType", "title", "streamUrl", "fileExtension", "createdAt",
                                            "status", "progress"}));
  // The two path segments after the kind, user and password, are replaced; host, port, kind and
  // file name stay readable.
  EXPECT_EQ(json["streamUrl"], "http://host:8080/movie/***/***/7.ts");

  DownloadItem full = bare;
  full.contentType = "episode";
  full.contaId = "a";
  full.seriesTitle = "Show";
  full.seriesId = "9";
  full.taskId = "t";
  full.seasonNumber = 1;
  full.episodeNumber = 2;
  full.thumbnailUrl = "http://img";
  full.filePath = "/x/y.ts";
  full.totalBytes = 10;
  full.downloadedBytes = 5;
  full.errorMessage = "e";
  // Speed describes a running transfer and is not saved: it is missing from the 19 keys below and
  // is empty again after reading back.
  full.speed = 3.0;
  json = nlohmann::ordered_json::parse(full.toJsonText());
  keys.clear();
  for (auto& [k, v] : json.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "contentType", "title", "streamUrl", "fileExtension", "createdAt",
                                            "contaId", "seriesTitle", "seriesId", "taskId", "seasonNumber",
                                            "episodeNumber", "thumbnailUrl", "filePath", "status", "progress",
                                            "totalBytes", "downloadedBytes", "errorMessage"}));
  // The mask cannot be undone by reading, so the item comes back with an address that cannot be
  // fetched. isMaskedStreamUrl() tells such an address from a usable one.
  DownloadItem back = ItemAccess::fromJsonText(full.toJsonText());
  EXPECT_EQ(back.seasonNumber, 1);
  EXPECT_EQ(back.errorMessage, "e");
  EXPECT_FALSE(back.speed);
  EXPECT_TRUE(isMaskedStreamUrl(back.streamUrl));
}

// A missing or malformed createdAt and a value of the wrong type make the whole record invalid,
// while an unknown status name falls back to pending and a whole number is accepted as progress.
TEST(DownloadItemJson, ReadingIsStrictWhereItMustBe) {
  const std::string base =
      R"("id":"movie_1","contentType":"movie","title":"T","streamUrl":"http://h/1.ts","fileExtension":"ts")";
  struct Case {
    std::string rest;
    bool ok;
    DownloadStatus status;
    double progress;
  };
  const Case cases[] = {
      {R"(,"createdAt":"2024-05-01T10:00:00")", true, DownloadStatus::pending, 0},
      {R"(,"createdAt":"2024-05-01T10:00:00","status":"downloading","progress":1)", true, DownloadStatus::downloading, 1},
      {R"(,"createdAt":"2024-05-01T10:00:00","status":"unknown","progress":0.5)", true, DownloadStatus::pending, 0.5},
      {"", false, {}, 0},                                                      // no createdAt
      {R"(,"createdAt":"yesterday")", false, {}, 0},                           // no date-time
      {R"(,"createdAt":"2024-05-01T10:00:00","seasonNumber":"2")", false, {}, 0},  // a text for a number
      {R"(,"createdAt":"2024-05-01T10:00:00","contaId":5)", false, {}, 0},
  };
  // The rest is appended to a valid base and the brace closed here, so even the empty rest gives
  // well-formed JSON. A rejection therefore comes from a field, not from broken syntax. For
  // rejected cases the status and progress columns are not looked at.
  for (const auto& c : cases) {
    std::string text = "{" + base + c.rest + "}";
    if (!c.ok) {
      EXPECT_THROW(ItemAccess::fromJsonText(text), std::invalid_argument) << text;
      continue;
    }
    DownloadItem item = ItemAccess::fromJsonText(text);
    EXPECT_EQ(item.status, c.status) << text;
    EXPECT_DOUBLE_EQ(item.progress, c.progress) << text;
  }
}

// Season and episode are padded to two digits, so 12 and 3 give S12E03. With the episode number
// missing the name falls back to the series title alone, without half a code.
TEST(DownloadItemJson, NamesAndSeries) {
  DownloadItem e = movie("1", "Pilot", "u");
  e.contentType = "episode";
  e.seriesTitle = "Show";
  e.seasonNumber = 12;
  e.episodeNumber = 3;
  EXPECT_EQ(e.displayName(), "Show - S12E03");
  e.episodeNumber.reset();
  EXPECT_EQ(e.displayName(), "Show");
  EXPECT_EQ(movie("1", "Film", "u").displayName(), "Film");
  DownloadItem other = e;
  other.seriesTitle = "Other";
  EXPECT_TRUE(e.sameSeries(other) == false);
  // Equal series ids decide even though the titles still differ; without ids, the different titles
  // above made these two separate series.
  e.seriesId = other.seriesId = "9";
  EXPECT_TRUE(e.sameSeries(other));
  EXPECT_EQ(movie("42", "F", "u").streamId(), "42");
}

// The preferences live in a file inside the temporary folder. The folder is declared first so that
// it is destroyed last, after this fixture has let go of the preferences.
class SavedListTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    prefs = wait(core::AppPreferences::open(dir.path() / "prefs.json"));
  }
  narvo::test::TempDir dir;
  std::shared_ptr<core::AppPreferences> prefs;
};

// The old list was shared, with no account in its key. The first account that loads takes it over:
// items without an account get that account's id, items of another account are dropped, and the
// old key is removed. A second account then finds nothing to take over.
TEST_F(SavedListTest, LegacyMoveForeignItemsAndUnreadableElements) {
  DownloadItem a = movie("1", "A", "u"), foreign = movie("2", "B", "u");
  foreign.contaId = "other";
  // The third element is valid JSON but lacks required fields, so it fails alone and does not cost
  // the readable items their place.
  std::string list = "[" + a.toJsonText() + "," + foreign.toJsonText() + R"(,{"id":"broken"}])";
  prefs->setString(kLegacyDownloadsKey, list);

  auto first = DownloadStorage::instance().loadItems(*prefs, "acc");
  ASSERT_TRUE(first.isSuccess());
  auto items = first.valueOrThrow();
  ASSERT_EQ(items.size(), 1u) << "the foreign and the broken element are dropped, the rest kept";
  EXPECT_EQ(items[0].id, "movie_1");
  EXPECT_EQ(items[0].contaId, "acc");
  EXPECT_FALSE(prefs->containsKey(kLegacyDownloadsKey));
  EXPECT_EQ(prefs->getString("narvo_downloads_v1_acc.corrupt"), list) << "the original text is kept aside";
  EXPECT_TRUE(DownloadStorage::instance().loadItems(*prefs, "b").valueOrThrow().empty());

  ASSERT_TRUE(DownloadStorage::instance().saveItems(*prefs, "acc", items).isSuccess());
  // Damages the list a second time while a copy from the first load already exists. Loading still
  // succeeds with an empty list, and the earlier copy must survive because it is the one that
  // holds real items.
  prefs->setString("narvo_downloads_v1_acc", "not json");
  EXPECT_TRUE(DownloadStorage::instance().loadItems(*prefs, "acc").valueOrThrow().empty());
  EXPECT_EQ(prefs->getString("narvo_downloads_v1_acc.corrupt"), list) << "kept once, never overwritten";
  EXPECT_TRUE(DownloadStorage::instance().loadItems(*prefs, "").valueOrThrow().empty());
}

// ---- Texts without a message set ----

TEST(DownloadTexts, EngineCodesAndRefusals) {
  struct Case {
    std::optional<std::string> code;
    std::int64_t received;
    std::string text;
  };
  // The number after "sem_espaco:" goes into the text as megabytes. The received bytes choose the
  // wording: 1000 bytes are not worth mentioning, while 300 MiB adds that the partial data is kept
  // and takes up space. A status that is no number shows as "?", and an unknown code is passed
  // through with any address in it masked.
  const Case cases[] = {
      {"http:401", 0, "Credenciais Xtream inválidas (HTTP 401)."},
      {"http:403", 0, "Credenciais Xtream inválidas (HTTP 403)."},
      {"http:404", 0, "Conteúdo indisponível no servidor (HTTP 404)."},
      {"http:abc", 0, "Resposta inválida do servidor (HTTP ?)."},
      {"http:200", 0, "Resposta inválida do servidor (HTTP 200)."},
      {"http:503", 0, "Servidor Xtream com erro (HTTP 503)."},
      {"sem_espaco:12", 1000, "Sem espaço no dispositivo (apenas 12 MB livres). Libere espaço e tente novamente."},
      {"sem_espaco:12", 300 * MiB,
       "Sem espaço no dispositivo (apenas 12 MB livres). O que já foi baixado, 300 MB, fica guardado e ocupa espaço. "
       "Libere espaço para continuar ou remova este download."},
      {"timeout", 0, "Timeout — conexão lenta ou servidor instável."},
      {"sem_conexao", 0, "Sem conexão com o servidor Xtream."},
      {"certificado", 0, "Certificado SSL inválido do servidor."},
      {"arquivo_vazio", 0, "Arquivo vazio após download"},
      {"disco", 0, "Erro de rede: disco"},
      {std::nullopt, 0, "Erro de rede: ?"},
      {"see http://h:1/movie/user/pass/3.ts", 0, "Erro de rede: see http://h:1/movie/***/***/3.ts"},
  };
  for (const auto& c : cases) EXPECT_EQ(downloadErrorText(c.code, c.received), c.text) << c.code.value_or("none");

  // A text means refusal, an empty result means go ahead. A reserve is kept on top of the need:
  // 1020 MiB free is more than 1000 but still refused, while 1051 passes. An unknown need (0) or
  // unknown free space does not refuse.
  EXPECT_EQ(DiskSpaceService::fitsText(1000 * MiB, 1020 * MiB),
            "Espaço insuficiente (precisa ~1000 MB · livre 1020 MB).");
  EXPECT_EQ(DiskSpaceService::fitsText(1000 * MiB, 1051 * MiB), std::nullopt);
  EXPECT_EQ(DiskSpaceService::fitsText(0, 1), std::nullopt);
  EXPECT_EQ(DiskSpaceService::fitsText(10, std::nullopt), std::nullopt);
  EXPECT_EQ(download_texts::noSpaceForBatch(150 * MiB),
            "Sem espaço no dispositivo (apenas 150 MB livres). Libere espaço e tente novamente.");
}

// ---- The queue on the real engine ----

class DownloadsProviderTest : public core::test::AsyncTest {
 protected:
  // The callbacks read the fixture members when called, not now, so a test can change parallel or
  // engineFree after this point. The chosen folder is set on a shared instance and would leak into
  // later tests if TearDown did not clear it.
  void SetUp() override {
    AsyncTest::SetUp();
    DownloadStorage::instance().setChosenFolder(dir.path().string());
    prefs = wait(core::AppPreferences::open(dir.path() / "prefs.json"));
    RangedDownloaderOptions o;
    o.maxParallel = [this] { return parallel; };
    o.freeBytes = [this](std::string) { return core::Task<std::optional<std::int64_t>>::fromValue(engineFree); };
    // A single short delay, so that a failing transfer reaches its final status without slowing
    // the test.
    o.retryDelays = {20ms};
    o.transport = &transport;
    engine = std::make_unique<RangedDownloader>(o);
  }
  // The order matters. The queue holds a raw pointer to the engine, so it goes first, and not
  // before its pump is idle or 5 s have passed. The main loop then runs for 50 ms so that
  // callbacks already posted arrive while the fixture's members still exist.
  void TearDown() override {
    if (provider) {
      narvo::test::runMainLoopUntil([&] { return QueueAccess::pumpIdle(*provider); }, 5s);
      provider.reset();
    }
    engine.reset();
    narvo::test::runMainLoopFor(50ms);
    DownloadStorage::instance().setChosenFolder(std::nullopt);
    AsyncTest::TearDown();
  }
  // The engine and preferences are handed over as raw pointers and the clock is copied as it
  // stands: replace the engine only after the queue is gone, and set the clock before make().
  DownloadsProviderOptions options() {
    DownloadsProviderOptions o;
    o.engine = engine.get();
    o.preferences = prefs.get();
    o.lastAccountId = [this] { return lastAccount; };
    // Rebuilds a full address from kind and id, since a saved item has its address masked.
    // "movie_2" becomes /movie/user/secret/2.ts on the loopback server, the path the tests
    // register their replies under.
    o.streamUrlFor = [this](const DownloadItem& item) -> std::optional<std::string> {
      return server.url("/" + item.streamKind() + "/user/secret/" + item.streamId() + ".ts");
    };
    o.freeBytes = [this] { return core::Task<std::optional<std::int64_t>>::fromValue(queueFree); };
    o.clock = clock;
    return o;
  }
  // Can be called again to imitate a restart. Reset the old queue first: the assignment alone
  // would build the new one while the old is still alive. Notifications and messages go on
  // accumulating across calls.
  void make() {
    provider = std::make_unique<DownloadsProvider>(options());
    provider->addListener([this] { ++notifications; });
    provider->listenToMessages([this](const std::string& m) { messages.push_back(m); });
  }
  // Throws when the id is not listed, which fails the test; waitFor() accepts a missing item and
  // goes on waiting.
  DownloadStatus statusOf(const std::string& id) { return provider->findById(id).value().status; }
  // Sees a status only if it lasts until the loop checks it, so waiting for downloading needs a
  // body slow enough to be caught. Returns false at the timeout, which callers assert on.
  bool waitFor(const std::string& id, DownloadStatus status, std::chrono::milliseconds timeout = 15s) {
    return narvo::test::runMainLoopUntil(
        [&] { return provider->findById(id) && provider->findById(id)->status == status; }, timeout);
  }
  fs::path folder() const { return dir.path() / kDownloadsFolderName; }

  narvo::test::TempDir dir;
  LoopbackServer server;
  core::HttpTransport transport{core::HttpTransport::Options{.reuseConnections = false}};
  std::shared_ptr<core::AppPreferences> prefs;
  std::unique_ptr<RangedDownloader> engine;
  std::unique_ptr<DownloadsProvider> provider;
  core::Clock* clock = nullptr;
  int parallel = 2;
  std::optional<std::int64_t> engineFree;
  std::optional<std::int64_t> queueFree;
  std::optional<std::string> lastAccount = "acc";
  int notifications = 0;
  std::vector<std::string> messages;
};

TEST_F(DownloadsProviderTest, EnqueuePauseResumeCompleteAndRestart) {
  std::string body = media(3 << 20);
  server.on("GET", "/movie/user/secret/1.ts", slowBody(body.size()));
  server.on("GET", "/movie/user/secret/2.ts", slowBody(4 << 20));
  make();
  wait(provider->start());
  EXPECT_EQ(provider->accountId(), "acc");
  EXPECT_EQ(wait(provider->enqueue(movie("1", "Film", server.url("/movie/user/secret/1.ts")))), std::nullopt);
  // Waits for more than 64 KiB, not just for the status, so that the pause leaves real data behind
  // and the resume has something to continue from.
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return provider->findById("movie_1")->downloadedBytes.value_or(0) > (64 << 10); }, 15s));
  EXPECT_EQ(statusOf("movie_1"), DownloadStatus::downloading);
  EXPECT_EQ(provider->activeItems().size(), 1u);

  EXPECT_EQ(wait(provider->pause("movie_1")), std::nullopt);
  EXPECT_EQ(statusOf("movie_1"), DownloadStatus::paused);
  // An empty result means the request was accepted, a text is the refusal shown to the user. The
  // second pause is refused because the item is already paused.
  EXPECT_EQ(wait(provider->pause("movie_1")), "Download não está em andamento");
  EXPECT_EQ(wait(provider->pause("nope")), "Download não encontrado");
  // The item names the final file from the start, while the bytes are collected next to it under
  // the partial suffix. The same path is expected again once the download is complete.
  std::string path = provider->findById("movie_1")->filePath.value();
  EXPECT_EQ(fs::path(path).parent_path(), folder());
  EXPECT_TRUE(fs::exists(path + kPartialSuffix)) << "the partial stays for the resume";

  // The saved list holds the address masked.
  auto saved = prefs->getString("narvo_downloads_v1_acc").value();
  EXPECT_EQ(saved.find("secret"), std::string::npos) << saved;

  // A second running download is paused when the first resumes, and the first goes to the front.
  wait(provider->enqueue(movie("2", "Other", server.url("/movie/user/secret/2.ts"))));
  ASSERT_TRUE(waitFor("movie_2", DownloadStatus::downloading));
  EXPECT_EQ(wait(provider->resume("movie_2")), "Download não está pausado");
  // The engine would allow two transfers at once here, so it is the resume that pauses movie_2,
  // not a full engine.
  EXPECT_EQ(wait(provider->resume("movie_1")), std::nullopt);
  EXPECT_EQ(provider->items().front().id, "movie_1");
  EXPECT_EQ(statusOf("movie_2"), DownloadStatus::paused);
  ASSERT_TRUE(waitFor("movie_1", DownloadStatus::completed, 30s));
  EXPECT_EQ(provider->offlineFileFor("movie", "1"), path);
  EXPECT_EQ(fs::file_size(path), body.size());
  EXPECT_EQ(provider->findById("movie_1")->progress, 1.0);
  auto resumed = server.requests();
  bool ranged = std::any_of(resumed.begin(), resumed.end(), [](auto& r) { return !r.header("range").empty(); });
  EXPECT_TRUE(ranged) << "the resume asked for the rest only";

  // A restart: the unfinished item comes back paused and its address is rebuilt at dispatch.
  wait(provider->enqueue(movie("2", "Other", "ignored")));  // a retry of the paused one
  ASSERT_TRUE(waitFor("movie_2", DownloadStatus::downloading));
  // Imitates the end of the application in the middle of a transfer: the queue goes first because
  // it points to the engine, then the engine's job ends. The new engine has no job for movie_2,
  // which is why the item comes back paused rather than downloading.
  narvo::test::runMainLoopUntil([&] { return QueueAccess::pumpIdle(*provider); }, 5s);
  provider.reset();
  wait(engine->cancel("movie_2", false));
  engine = std::make_unique<RangedDownloader>(RangedDownloaderOptions{.maxParallel = [] { return 2; }, .transport = &transport});
  make();
  wait(provider->start());
  EXPECT_EQ(statusOf("movie_1"), DownloadStatus::completed);
  EXPECT_EQ(statusOf("movie_2"), DownloadStatus::paused);
  EXPECT_EQ(wait(provider->resume("movie_2")), std::nullopt);
  ASSERT_TRUE(waitFor("movie_2", DownloadStatus::completed, 30s));
  // The saved address had both segments masked, so this full path can only have been rebuilt by
  // streamUrlFor.
  EXPECT_EQ(server.requests().back().path, "/movie/user/secret/2.ts");

  // A completed file deleted outside the application disappears from the list.
  fs::remove(path);
  wait(provider->recheckFiles());
  EXPECT_FALSE(provider->findById("movie_1"));
}

TEST_F(DownloadsProviderTest, CollisionsNeverTouchFilesTheItemDoesNotOwn) {
  fs::create_directories(folder());
  // Another account's finished download under the name this item would take.
  narvo::test::writeFile(folder() / "Film.ts", "someone else's");
  make();
  DownloadItem a = movie("1", "Film", "u");
  DownloadItem hostile = movie("x", "Film", "u");
  hostile.id = "../../escape";
  // Film.ts exists and no listed item owns it, so the item's id is put in front of the name. The
  // hostile id must not reach the path as it is: its "../" parts would move the parent away from
  // the folder, which the parent check below would show.
  std::string pa = QueueAccess::targetPath(*provider, folder(), a);
  std::string ph = QueueAccess::targetPath(*provider, folder(), hostile);
  EXPECT_EQ(pa, (folder() / "movie_1_Film.ts").string());
  EXPECT_EQ(fs::path(ph).parent_path(), folder());
  EXPECT_TRUE(fs::path(ph).filename().string().starts_with("id")) << ph;

  server.on("GET", "/movie/user/secret/1.ts", mediaReply(media(4000)));
  wait(provider->start());
  wait(provider->enqueue(movie("1", "Film", server.url("/movie/user/secret/1.ts"))));
  ASSERT_TRUE(waitFor("movie_1", DownloadStatus::completed));
  EXPECT_EQ(narvo::test::readFile(folder() / "Film.ts"), "someone else's");
  EXPECT_EQ(provider->findById("movie_1")->filePath, pa);

  // Deleting only inside the download folder: an edited list cannot point it elsewhere.
  fs::path outside = dir.path() / "precious.txt";
  narvo::test::writeFile(outside, "keep");
  DownloadItem edited = movie("9", "Edited", "u");
  edited.status = DownloadStatus::completed;
  edited.filePath = outside.string();
  // Written before the next start(), which reads the list and takes the outside path from it.
  prefs->setString("narvo_downloads_v1_acc", "[" + edited.toJsonText() + "]");
  provider.reset();
  make();
  wait(provider->start());
  // The refusal leaves the item in the list as failed, with a text telling the user what to do,
  // instead of removing the entry as if the file were gone.
  wait(provider->excluirArquivoDoItem("movie_9"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(statusOf("movie_9"), DownloadStatus::failed);
  EXPECT_EQ(provider->findById("movie_9")->errorMessage,
            "Falha ao deletar o arquivo. Tente novamente ou apague manualmente.");
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "\"Edited\": não foi possível remover o arquivo.");
}

// Space is checked at two points. Enqueue compares the item's known size with the free space and
// refuses before the item is listed; dispatch checks again and marks items already listed as
// failed.
TEST_F(DownloadsProviderTest, SpaceGates) {
  DownloadItem a = movie("2", "A", "u"), b = movie("3", "B", "u");
  a.status = b.status = DownloadStatus::pending;
  prefs->setString("narvo_downloads_v1_acc", "[" + a.toJsonText() + "," + b.toJsonText() + "]");
  make();
  wait(provider->start());
  DownloadItem big = movie("1", "Big", "u");
  big.totalBytes = 1000 * MiB;
  queueFree = 1020 * MiB;
  EXPECT_EQ(wait(provider->enqueue(big)), "Espaço insuficiente (precisa ~1000 MB · livre 1020 MB).");
  EXPECT_FALSE(provider->findById("movie_1"));

  queueFree = 150 * MiB;
  // Neither item has a known size, so the free space alone decides. Both get the same text, and
  // nothing is handed to the engine.
  wait(QueueAccess::dispatchToEngine(*provider, {"movie_2", "movie_3"}));
  const std::string text = "Sem espaço no dispositivo (apenas 150 MB livres). Libere espaço e tente novamente.";
  EXPECT_EQ(statusOf("movie_2"), DownloadStatus::failed);
  EXPECT_EQ(provider->findById("movie_2")->errorMessage, text);
  EXPECT_EQ(provider->findById("movie_3")->errorMessage, text);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), text), 1) << "posted once, without a name";
  EXPECT_EQ(EngineAccess::runningCount(*engine), 0u);
}

TEST_F(DownloadsProviderTest, TwoTransfersThatFitAloneButNotTogether) {
  // 100 MiB free: each 30 MiB body fits with the 50 MiB reserve, both together do not.
  server.on("GET", "/movie/user/secret/1.ts", slowBody(30 << 20));
  // 30 MiB is 1920 pieces, at least 38 s, so the first transfer is still running when the second
  // is checked.
  server.on("GET", "/movie/user/secret/2.ts", slowBody(30 << 20));
  // Alone, 30 + 50 = 80 MiB fits into 100; together, 60 + 50 = 110 does not. The queue is told of
  // 500 MiB so that its own check passes and the refusal comes from the engine.
  engineFree = 100 * MiB;
  queueFree = 500 * MiB;
  make();
  wait(provider->start());
  wait(provider->enqueue(movie("1", "A", server.url("/movie/user/secret/1.ts"))));
  // The space check counts a running transfer only once its length is known.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] {
    auto item = provider->findById("movie_1");
    return item && item->status == DownloadStatus::downloading && item->totalBytes > 0;
  }, 15s));
  wait(provider->enqueue(movie("2", "B", server.url("/movie/user/secret/2.ts"))));
  ASSERT_TRUE(waitFor("movie_2", DownloadStatus::failed));
  EXPECT_EQ(provider->findById("movie_2")->errorMessage,
            "Sem espaço no dispositivo (apenas 100 MB livres). Libere espaço e tente novamente.");
  EXPECT_EQ(statusOf("movie_1"), DownloadStatus::downloading);
  wait(provider->cancel("movie_1"));
  EXPECT_EQ(statusOf("movie_1"), DownloadStatus::cancelled);
}

// Switching has to stop the running transfer and save the list under the old account before the
// new list is shown. Otherwise bytes would keep arriving for an item that is no longer listed.
TEST_F(DownloadsProviderTest, AccountSwitchPausesSavesAndComesBack) {
  server.on("GET", "/movie/user/secret/1.ts", slowBody(8 << 20));
  make();
  wait(provider->start());
  wait(provider->enqueue(movie("1", "A", server.url("/movie/user/secret/1.ts"))));
  ASSERT_TRUE(waitFor("movie_1", DownloadStatus::downloading));
  wait(provider->switchUser(std::string("other")));
  EXPECT_TRUE(provider->items().empty());
  EXPECT_EQ(EngineAccess::runningCount(*engine), 0u);
  wait(provider->enqueue(movie("5", "B", server.url("/none.ts"))));
  // The queue stamps the current account on the item, as movie() leaves it unset.
  EXPECT_EQ(provider->findById("movie_5")->contaId, "other");
  wait(provider->switchUser(std::string("acc")));
  ASSERT_EQ(provider->items().size(), 1u);
  EXPECT_EQ(statusOf("movie_1"), DownloadStatus::paused);
  // No account means an empty list in memory; the saved lists of both accounts stay in the
  // preferences.
  wait(provider->switchUser(std::nullopt));
  EXPECT_TRUE(provider->items().empty());
  EXPECT_TRUE(prefs->containsKey("narvo_downloads_v1_acc"));
  EXPECT_TRUE(prefs->containsKey("narvo_downloads_v1_other"));
}

TEST_F(DownloadsProviderTest, ReconcilesWithRunningJobsAndReplaysHeldEvents) {
  server.on("GET", "/movie/user/secret/1.ts", slowBody(2 << 20));
  fs::create_directories(folder());
  std::string path = (folder() / "A.ts").string();
  // The engine already runs the job when the list is loaded (the list was saved "downloading").
  DownloadItem saved = movie("1", "A", "u");
  saved.status = DownloadStatus::downloading;
  saved.filePath = path;
  DownloadItem stale = movie("2", "B", "u");
  stale.status = DownloadStatus::pending;
  prefs->setString("narvo_downloads_v1_acc", "[" + saved.toJsonText() + "," + stale.toJsonText() + "]");
  // The job must be in the engine before start(), under the same id and path as the saved item,
  // for the queue to find and adopt it. The 2 MiB body takes at least 2.5 s, which leaves time for
  // the list to load first.
  wait(engine->enqueue({DownloadRequest{"movie_1", server.url("/movie/user/secret/1.ts"), path}}));
  make();
  wait(provider->start());
  EXPECT_EQ(statusOf("movie_2"), DownloadStatus::paused) << "unknown to the engine";
  // Both statuses are right, since the job may or may not have begun its transfer by the time the
  // list is loaded.
  EXPECT_TRUE(statusOf("movie_1") == DownloadStatus::downloading || statusOf("movie_1") == DownloadStatus::pending);
  ASSERT_TRUE(waitFor("movie_1", DownloadStatus::completed, 30s)) << "its events keep applying";
}

TEST_F(DownloadsProviderTest, NotificationsAreThrottledAndTheSpeedTimerEnds) {
  core::FakeClock fake;
  // Set before make(), which copies the pointer into the queue's options. From then on the
  // throttle and the speed timer follow advance() and not real time.
  clock = &fake;
  server.on("GET", "/movie/user/secret/1.ts", slowBody(8 << 20));
  make();
  wait(provider->start());
  wait(provider->enqueue(movie("1", "A", server.url("/movie/user/secret/1.ts"))));
  ASSERT_TRUE(waitFor("movie_1", DownloadStatus::downloading));
  wait(engine->cancel("movie_1", true));  // the test drives the events from here

  int before = notifications;
  for (int i = 1; i <= 20; ++i) {  // 2 s of events 100 ms apart
    // Each step adds 100,000 bytes per 100 ms, hence a speed near 1,000,000 bytes per second. The
    // last event reports 2,000,000 of 4,000,000, hence progress 0.5. Two seconds at two
    // notifications a second give about four, and the bounds of 3 and 5 leave room for the edges.
    QueueAccess::handleEngineEvent(*provider, DownloadProgressEvent{.id = "movie_1", .phase = DownloadPhase::baixando,
                                                      .receivedBytes = i * 100'000, .totalBytes = 4'000'000});
    fake.advance(100ms);
  }
  EXPECT_LE(notifications - before, 5) << "at most twice a second";
  EXPECT_GE(notifications - before, 3);
  auto item = provider->findById("movie_1").value();
  ASSERT_TRUE(item.speed);
  EXPECT_NEAR(*item.speed, 1'000'000, 100'000);
  EXPECT_NEAR(item.progress, 0.5, 1e-9);
  // A download that stops reporting loses its speed within 5 to 7 s.
  fake.advance(7s);
  EXPECT_FALSE(provider->findById("movie_1")->speed);
  // The item still counts as downloading although its speed is gone, so the timer has to stay on
  // until the pause.
  EXPECT_TRUE(QueueAccess::speedTimerRunning(*provider));
  wait(provider->pause("movie_1"));
  fake.advance(2s);
  EXPECT_FALSE(QueueAccess::speedTimerRunning(*provider)) << "alive only while something downloads";
  // A paused item's job that still reports changes nothing.
  QueueAccess::handleEngineEvent(*provider, DownloadProgressEvent{.id = "movie_1", .phase = DownloadPhase::concluido,
                                                    .totalBytes = 4'000'000, .filePath = "/elsewhere.ts"});
  EXPECT_EQ(statusOf("movie_1"), DownloadStatus::paused);
  EXPECT_NE(provider->findById("movie_1")->filePath, "/elsewhere.ts");
}

TEST_F(DownloadsProviderTest, TheQueueHoldsAHundredItemsAndRetriesListedOnes) {
  fs::create_directories(folder());
  std::string list = "[";
  for (int i = 0; i < 100; ++i) {
    DownloadItem item = movie(std::to_string(i), "T" + std::to_string(i), "u");
    // The completed items get a real file below, because one whose file is missing would leave the
    // list and the count would fall short of 100.
    item.status = i == 0 ? DownloadStatus::cancelled : DownloadStatus::completed;
    item.filePath = (folder() / ("T" + std::to_string(i) + ".ts")).string();
    narvo::test::writeFile(*item.filePath, "x");
    list += (i ? "," : "") + item.toJsonText();
  }
  prefs->setString("narvo_downloads_v1_acc", list + "]");
  make();
  wait(provider->start());
  ASSERT_EQ(provider->items().size(), 100u);
  // The limit applies to new ids. An id already in the list adds no entry, so the two calls after
  // this are accepted with the queue still full.
  EXPECT_EQ(wait(provider->enqueue(movie("new", "New", "u"))), "Fila cheia (máx. 100). Aguarde alguns downloads concluírem.");
  EXPECT_EQ(wait(provider->enqueue(movie("5", "T5", "u"))), std::nullopt);
  EXPECT_EQ(statusOf("movie_5"), DownloadStatus::completed) << "a completed item is left alone";
  // Retrying the cancelled one starts from zero: its old file goes.
  EXPECT_EQ(wait(provider->enqueue(movie("0", "T0", "u"))), std::nullopt);
  // Checks just that the item left cancelled, because how far the retry has got by now depends on
  // timing.
  EXPECT_NE(statusOf("movie_0"), DownloadStatus::cancelled);
  EXPECT_FALSE(fs::exists(folder() / "T0.ts"));
  EXPECT_TRUE(fs::exists(folder() / "T1.ts"));
}

}  // namespace
}  // namespace narvo::library
