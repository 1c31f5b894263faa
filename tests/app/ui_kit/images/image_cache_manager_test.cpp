/*
 * Drives the picture cache against a loopback server and a temporary folder. An address goes
 * through a cache lookup, then the download queue, then a store into the folder, and
 * decodeImageFile turns the stored file into a pixbuf. wait() runs one task to its end, while
 * watch() lets several be in flight as the test turns the main loop itself, which the tests on
 * joining, queue order and cancelling need. Server handlers answer off the main thread, so what
 * they change is atomic or under a mutex. The last test takes the in-memory cache of decoded
 * pictures alone.
 */
#include "app/ui_kit/images/image_cache_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/ui_kit/images/decoded_image_cache.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/app/ui_kit/images/image_cache_manager_test_access.hpp"
#include "tests/app/ui_kit/images/image_file_service_test_access.hpp"

using FileServiceAccess = narvo::ui_kit::test::ImageFileServiceTestAccess;
using CacheManagerAccess = narvo::ui_kit::test::ImageCacheManagerTestAccess;

namespace narvo::ui_kit {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using narvo::test::LoopbackServer;
using narvo::test::ScriptedReply;

// A real picture of the given size, encoded by gdk-pixbuf ("png" or "jpeg").
std::string encodedImage(int width, int height, const char* type) {
  std::string bytes = narvo::test::solidImage(width, height, 0x3366ccff, type);
  // An ASSERT needs a function that returns void, so a failed encoding is only recorded here and
  // the empty bytes still go back to the caller.
  EXPECT_FALSE(bytes.empty());
  return bytes;
}

ScriptedReply imageReply(std::string body, const char* type = "image/png") {
  ScriptedReply reply;
  reply.body = std::move(body);
  reply.contentType = type;
  return reply;
}

// Holds one folder, one server and one transport per test. The manager is not built in SetUp
// because the tests want different limits; each calls makeManager, which replaces the one held
// here.
class ImageCacheTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
  }
  void TearDown() override {
    // The manager's limits hold the plain address of transport, so it goes first, while the
    // transport and the base fixture are still up.
    manager.reset();
    AsyncTest::TearDown();
  }

  std::shared_ptr<ImageCacheManager> makeManager(std::size_t objectLimit = 100,
                                                 ImageDownloadLimits limits = fastLimits()) {
    // Set after the caller's limits are taken over, so a test that passes its own limits still
    // uses the fixture's transport.
    limits.transport = &transport;
    ImageCacheOptions options;
    options.directory = dir.path() / "images";
    options.objectLimit = objectLimit;
    options.downloads = limits;
    manager = std::make_shared<ImageCacheManager>(options);
    return manager;
  }

  static ImageDownloadLimits fastLimits() {
    // Short limits let the timeout test run into them quickly. Tests that hold replies back on
    // purpose raise headLimit, or the wait itself would end their requests.
    ImageDownloadLimits limits;
    limits.headLimit = 400ms;
    limits.stallLimit = 600ms;
    return limits;
  }

  std::size_t filesInCache() {
    std::size_t n = 0;
    std::error_code ec;
    // With the error code a folder that does not exist yet counts as 0 files instead of throwing.
    // Temporary files are regular files too, so leftovers of a failed store are counted.
    for (const auto& entry : fs::directory_iterator(dir.path() / "images", ec)) n += entry.is_regular_file() ? 1 : 0;
    return n;
  }

  narvo::test::TempDir dir;
  LoopbackServer server;
  core::HttpTransport transport{core::HttpTransport::Options{.reuseConnections = false}};
  std::shared_ptr<ImageCacheManager> manager;
};

TEST_F(ImageCacheTest, DownloadsCachesAndDecodesPngAndJpegAtTheDecodeWidth) {
  server.on("GET", "/p.png", imageReply(encodedImage(400, 200, "png")));
  server.on("GET", "/p.jpg", imageReply(encodedImage(300, 600, "jpeg"), "image/jpeg"));
  auto cache = makeManager();

  fs::path png = wait(cache->getSingleFile(server.url("/p.png")));
  EXPECT_EQ(wait(cache->getSingleFile(server.url("/p.png"))), png);
  EXPECT_EQ(server.requestCount("/p.png"), 1u);  // the second came from the folder

  PixbufRef decoded = wait(decodeImageFile(png, 128));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(gdk_pixbuf_get_width(decoded.get()), 128);
  // The height follows the width: 200 * 128 / 400 = 64.
  EXPECT_EQ(gdk_pixbuf_get_height(decoded.get()), 64);

  PixbufRef jpeg = wait(decodeImageFile(wait(cache->getSingleFile(server.url("/p.jpg"))), 1000));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(gdk_pixbuf_get_width(jpeg.get()), 300);  // never scaled up
}

TEST_F(ImageCacheTest, ConcurrentCallsForOneAddressShareOneDownload) {
  auto reply = imageReply(encodedImage(10, 10, "png"));
  // The delay keeps the first transfer open while the second call comes in. Without it the second
  // could be answered from the folder, and a count of 1 would say nothing about sharing.
  reply.delay = 150ms;
  server.on("GET", "/once.png", reply);
  auto cache = makeManager();
  auto a = watch(cache->getSingleFile(server.url("/once.png")));
  auto b = watch(cache->getSingleFile(server.url("/once.png")));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return a->done && b->done; }, 5s));
  EXPECT_FALSE(a->error);
  EXPECT_FALSE(b->error);
  EXPECT_EQ(server.requestCount("/once.png"), 1u);
}

TEST_F(ImageCacheTest, RefusesWhatIsNotAPicture) {
  ScriptedReply html;
  html.body = "<html><body>login</body></html>";
  html.contentType = "text/html";
  server.on("GET", "/html.png", html);
  // A real PNG with 64 KiB of zeros behind it: its type and first bytes are right, so the 16 KiB
  // body limit is what refuses it.
  ScriptedReply huge = imageReply(encodedImage(10, 10, "png") + std::string(64 * 1024, '\0'));
  server.on("GET", "/huge.png", huge);
  auto limits = fastLimits();
  limits.maxBodyBytes = 16 * 1024;
  auto cache = makeManager(100, limits);

  EXPECT_THROW(wait(cache->getSingleFile(server.url("/html.png"))), ImageDownloadError);
  EXPECT_THROW(wait(cache->getSingleFile(server.url("/missing.png"))), core::HttpFailure);  // 404
  EXPECT_THROW(wait(cache->getSingleFile(server.url("/huge.png"))), ImageDownloadError);
  EXPECT_THROW(wait(cache->getSingleFile("ftp://127.0.0.1/p.png")), ImageDownloadError);
  // A usable scheme but no host: refused with the same error as the ftp address.
  EXPECT_THROW(wait(cache->getSingleFile("http:///p.png")), ImageDownloadError);
  // None of the refusals above left a file behind, not even a temporary one.
  EXPECT_EQ(filesInCache(), 0u);

  // A file that claims to be a PNG but is not: the decoder reports it, nothing crashes.
  fs::path fake = dir.path() / "fake.png";
  // The eight bytes are the PNG signature, so the format is recognised and the failure comes from
  // what follows it. The second content, below, has no picture signature at all.
  narvo::test::writeFile(fake, std::string("\x89PNG\r\n\x1a\n", 8) + "garbage garbage garbage");
  EXPECT_THROW(wait(decodeImageFile(fake, 100)), ImageDownloadError);
  narvo::test::writeFile(fake, "<html></html>");
  EXPECT_THROW(wait(decodeImageFile(fake, 100)), ImageDownloadError);
}

TEST_F(ImageCacheTest, TimeLimitsOnTheHeadAndOnStalls) {
  const std::string body = encodedImage(64, 64, "png");
  ScriptedReply slowHead = imageReply(body);
  slowHead.delay = 900ms;  // past the 400 ms head limit
  server.on("GET", "/slow-head.png", slowHead);

  // Head just inside its limit, then chunks slower than the head limit but inside the stall limit.
  ScriptedReply slowBody = imageReply(body);
  slowBody.delay = 300ms;
  // Rounds up to three chunks: 100 bytes would go out as 34, 34 and 32. The two pauses alone take
  // 900 ms, past the stall limit of 600 ms, so the download passes only if that limit starts anew
  // with the data that arrives.
  slowBody.chunkSize = body.size() / 3 + 1;
  slowBody.chunkDelay = 450ms;
  server.on("GET", "/slow-body.png", slowBody);

  ScriptedReply stall = imageReply(body);
  stall.chunkSize = body.size() / 2 + 1;
  stall.chunkDelay = 1200ms;  // past the 600 ms stall limit
  server.on("GET", "/stall.png", stall);

  auto cache = makeManager();
  // A late head and a stalled body fail with different types: TimeoutError here,
  // ImageDownloadError for the stall below.
  EXPECT_THROW(wait(CacheManagerAccess::downloadFile(*cache, server.url("/slow-head.png"))), core::TimeoutError);
  EXPECT_NO_THROW(wait(CacheManagerAccess::downloadFile(*cache, server.url("/slow-body.png"))));
  try {
    wait(CacheManagerAccess::downloadFile(*cache, server.url("/stall.png")));
    ADD_FAILURE() << "a stalled body was accepted";
  } catch (const ImageDownloadError& e) {
    // The 600 ms limit reads as 1s: the text has whole seconds and a part of one is rounded up,
    // never shown as 0s.
    EXPECT_EQ(std::string(e.what()), "download de imagem parado por 1s");
  }
  EXPECT_EQ(stallErrorText(25s), "download de imagem parado por 25s");
}

TEST_F(ImageCacheTest, AtMostTenDownloadsAtOnce) {
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  const std::string body = encodedImage(8, 8, "png");
  auto handler = [&](const narvo::test::RecordedRequest&) {
    int now = ++running;
    int seen = most.load();
    // Raises the maximum without a lock. A failed exchange loads the current value into seen, so
    // the loop tries again only while this thread's count is still the higher one.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Keeps the replies overlapping; if they returned at once, the count could stay low even
    // without a limit.
    std::this_thread::sleep_for(150ms);
    --running;
    return imageReply(body);
  };
  std::vector<std::string> urls;
  for (int i = 0; i < 14; ++i) {
    std::string path = "/many/" + std::to_string(i) + ".png";
    server.onHandler("GET", path, handler);
    // Two host names for one server: the twelve newest from one, which may take 8 of the 10 slots.
    urls.push_back(i >= 2 ? server.url(path) : "http://localhost:" + std::to_string(server.port()) + path);
  }
  auto limits = fastLimits();
  // The replies take 150 ms each under load, too close to the 400 ms of fastLimits for a test that
  // is not about time.
  limits.headLimit = 5s;
  auto cache = makeManager(100, limits);
  std::vector<std::shared_ptr<core::test::Outcome<fs::path>>> outs;
  for (const auto& url : urls) outs.push_back(watch(CacheManagerAccess::downloadFile(*cache, url)));
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return std::all_of(outs.begin(), outs.end(), [](auto& o) { return o->done; }); }, 20s));
  for (auto& o : outs) EXPECT_FALSE(o->error) << core::test::errorText(*o);
  // Newest first, the twelve addresses of one host fill 8 slots and stop at the host limit; the
  // two localhost ones take the 2 left, which makes 10.
  EXPECT_EQ(FileServiceAccess::peakDownloads(CacheManagerAccess::fileService(*cache)), 10u);
  EXPECT_EQ(FileServiceAccess::peakPerHost(CacheManagerAccess::fileService(*cache)), 8u);
  // Only an upper bound: the server counts requests inside the handler, so it may see fewer at
  // once than the service has open.
  EXPECT_LE(most.load(), 10);
  EXPECT_EQ(FileServiceAccess::activeDownloads(CacheManagerAccess::fileService(*cache)), 0u);
  EXPECT_EQ(filesInCache(), 14u);
}

// Replies that wait until released, recording the order the server saw the requests in.
struct HeldReplies {
  std::mutex mutex;
  std::condition_variable cv;
  // Guarded by the mutex and never set back: a request that arrives after release() is answered
  // without waiting.
  bool open = false;
  std::vector<std::string> order;

  void release() {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  }
  narvo::test::ReplyHandler handler(std::string body) {
    // The lambda keeps this object's address, so a HeldReplies must outlive each request it
    // answers.
    return [this, body](const narvo::test::RecordedRequest& request) {
      std::unique_lock lock(mutex);
      // Noted before the wait, so the order is that of arrival and not that of the replies.
      order.push_back(request.path);
      // The cap ends the wait even if a test fails before release(); the reply is then sent all
      // the same.
      cv.wait_for(lock, 10s, [&] { return open; });
      return imageReply(body);
    };
  }
};

TEST_F(ImageCacheTest, TheQueueServesTheNewestRequestFirstAndAJoinMovesATransferForward) {
  const std::string body = encodedImage(8, 8, "png");
  HeldReplies held;
  for (const char* path : {"/busy.png", "/a.png", "/b.png", "/c.png", "/d.png"}) server.onHandler("GET", path, held.handler(body));
  auto limits = fastLimits();
  limits.headLimit = 10s;
  // With a single slot the transfers run one after another, so the order the server sees is the
  // order the queue chose.
  limits.maxConcurrent = 1;
  auto cache = makeManager(100, limits);
  auto& service = CacheManagerAccess::fileService(*cache);
  auto busy = watch(service.get(server.url("/busy.png")));
  std::vector<std::shared_ptr<core::test::Outcome<ImageDownloadResponse>>> outs;
  for (const char* path : {"/a.png", "/b.png", "/c.png", "/d.png"}) outs.push_back(watch(service.get(server.url(path))));
  outs.push_back(watch(service.get(server.url("/b.png"))));  // asked again: newest now
  // Five requests wait but only four addresses: the second one for /b.png joined the transfer
  // already queued.
  EXPECT_EQ(FileServiceAccess::queuedTransfers(service), 4u);
  held.release();
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return busy->done && std::all_of(outs.begin(), outs.end(), [](auto& o) { return o->done; }); }, 10s));
  for (auto& o : outs) EXPECT_FALSE(o->error) << core::test::errorText(*o);
  // The queue holds a, b, c, d; asking for b again makes it a, c, d, b. Taken from the newest end
  // this gives b, d, c, a, after the busy one that already had the slot.
  EXPECT_EQ(held.order, (std::vector<std::string>{"/busy.png", "/b.png", "/d.png", "/c.png", "/a.png"}));
  // Six requests, five transfers.
  EXPECT_EQ(FileServiceAccess::startedTransfers(service), 5u);
}

TEST_F(ImageCacheTest, CancelledRequestsEndAtOnceAndATransferNobodyWantsStops) {
  const std::string body = encodedImage(8, 8, "png");
  HeldReplies held;
  server.onHandler("GET", "/busy.png", held.handler(body));
  server.on("GET", "/queued.png", imageReply(body));
  server.on("GET", "/shared.png", imageReply(body));
  ScriptedReply slow = imageReply(body + std::string(4000, '\0'));
  slow.chunkSize = 100;
  slow.chunkDelay = 100ms;  // about four seconds in all
  server.on("GET", "/slow.png", slow);
  auto limits = fastLimits();
  limits.headLimit = 10s;
  // Longer than any pause in this test, so nothing here ends by a time limit and each failure
  // comes from a cancellation.
  limits.stallLimit = 10s;
  limits.maxConcurrent = 1;
  auto cache = makeManager(100, limits);
  auto& service = CacheManagerAccess::fileService(*cache);

  // Queued, then cancelled: it fails at once and is never sent.
  auto busy = watch(service.get(server.url("/busy.png")));
  core::CancellationSource queuedCancel;
  auto queued = watch(service.get(server.url("/queued.png"), {}, queuedCancel.token()));
  // Two askers of one address; one leaves, the other still gets the picture.
  core::CancellationSource leaving;
  auto left = watch(cache->getSingleFile(server.url("/shared.png"), leaving.token()));
  // Joins the transfer of the caller above although it enters by another way: the cache lookup is
  // skipped, the queue is the same.
  auto stays = watch(CacheManagerAccess::downloadFile(*cache, server.url("/shared.png")));
  // Turns the loop once before cancelling, so that getSingleFile can get past its cache lookup and
  // the cancellation meets a waiting request.
  narvo::test::runMainLoopFor(20ms);
  queuedCancel.cancel();
  leaving.cancel();
  // The only slot is still held at this point, so both can end only by leaving the queue, not by
  // getting their turn.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return queued->done && left->done; }, 2s));
  EXPECT_THROW(std::rethrow_exception(queued->error), core::OperationCancelled);
  EXPECT_THROW(std::rethrow_exception(left->error), core::OperationCancelled);
  held.release();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return busy->done && stays->done; }, 5s));
  EXPECT_FALSE(stays->error) << core::test::errorText(*stays);
  EXPECT_EQ(server.requestCount("/queued.png"), 0u);
  EXPECT_EQ(server.requestCount("/shared.png"), 1u);

  // Running, then cancelled by its only asker: the request ends at once, the transfer soon
  // after, and the slot goes to the next request.
  core::CancellationSource running;
  auto slowOut = watch(service.get(server.url("/slow.png"), {}, running.token()));
  // Waits until the server has the request; cancelled earlier, it would still be in the queue and
  // the case of a running transfer would go untested.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return server.requestCount("/slow.png") == 1; }, 2s));
  auto next = watch(service.get(server.url("/queued.png")));
  auto before = std::chrono::steady_clock::now();
  running.cancel();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return slowOut->done; }, 1s));
  EXPECT_THROW(std::rethrow_exception(slowOut->error), core::OperationCancelled);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return next->done; }, 3s));
  EXPECT_FALSE(next->error) << core::test::errorText(*next);
  // The whole slow body takes about four seconds, so ending under two shows that the slot was
  // given back before the transfer could have finished.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s) << "the cancelled transfer held its slot";
  EXPECT_EQ(FileServiceAccess::activeDownloads(service), 0u);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ImageCacheTest, PicturesArePrivateAndAFailedStoreKeepsTheOldFile) {
  const std::string small = encodedImage(8, 8, "png");
  const std::string large = encodedImage(8, 8, "png") + std::string(256 * 1024, '\0');
  server.onSequence("GET", "/p.png", {imageReply(small), imageReply(large)});
  auto cache = makeManager();
  fs::path file = wait(CacheManagerAccess::downloadFile(*cache, server.url("/p.png")));
  EXPECT_EQ(narvo::test::modeOf(file), 0600u);
  EXPECT_EQ(narvo::test::modeOf(dir.path() / "images"), 0700u);
  {
    // Lasts to the end of this block. It comes after the first store, so only the second picture,
    // over 256 KiB against 64 KiB allowed, fails to be written.
    narvo::test::FileSizeLimit full(64 * 1024);
    EXPECT_ANY_THROW(wait(CacheManagerAccess::downloadFile(*cache, server.url("/p.png"))));
  }
  // The old picture has to stay whole, so a store may not write into the existing file; it may
  // replace it only once the new bytes are complete.
  EXPECT_EQ(narvo::test::readFile(file), small);
  EXPECT_EQ(filesInCache(), 1u);  // no temporary file left
}

TEST_F(ImageCacheTest, TheFirstStoreOfARunRemovesTemporaryFilesACrashLeft) {
  const fs::path folder = dir.path() / "images";
  fs::create_directories(folder);
  const auto old = std::chrono::system_clock::now() - 2min;
  for (const char* name : {"a.png.narvo-Ab12Cd.tmp", "b.png.Qw3rTy.tmp", "c.png.narvo-Zz99zz.tmp"}) {
    narvo::test::writeFile(folder / name, "x");
    // The first two are two minutes old and go, with or without narvo- in the name. The third
    // keeps its fresh time and stays, as it could belong to a store still under way.
    if (std::string(name) != "c.png.narvo-Zz99zz.tmp") ASSERT_TRUE(narvo::test::setFileTime(folder / name, old));
  }
  server.on("GET", "/p.png", imageReply(encodedImage(8, 8, "png")));
  auto cache = makeManager();
  fs::path file = wait(CacheManagerAccess::downloadFile(*cache, server.url("/p.png")));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{file.filename().string(), "c.png.narvo-Zz99zz.tmp"}));
}

TEST_F(ImageCacheTest, FileLimitDropsTheOldestAndStaleFilesAreFetchedAgain) {
  const std::string body = encodedImage(8, 8, "png");
  for (int i = 0; i < 5; ++i) server.on("GET", "/f" + std::to_string(i) + ".png", imageReply(body));
  auto cache = makeManager(3);
  for (int i = 0; i < 5; ++i) {
    // File i is set to 10 - i minutes old, so f0 has 10 minutes and f4 has 6. With a limit of 3,
    // storing f3 pushes out f0 and storing f4 pushes out f1.
    fs::path file = wait(CacheManagerAccess::downloadFile(*cache, server.url("/f" + std::to_string(i) + ".png")));
    // Distinct ages, oldest first, whatever the file system's time resolution.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(10 - i));
  }
  EXPECT_EQ(filesInCache(), 3u);
  EXPECT_FALSE(wait(cache->getFileFromCache(server.url("/f0.png"))));
  EXPECT_FALSE(wait(cache->getFileFromCache(server.url("/f1.png"))));
  EXPECT_TRUE(wait(cache->getFileFromCache(server.url("/f4.png"))));

  fs::path aging = cache->fileFor(server.url("/f3.png"));
  // The limit is 30 days: at 29 the file is still served, at 31 the lookup finds nothing and
  // getSingleFile asks the server a second time.
  fs::last_write_time(aging, fs::file_time_type::clock::now() - std::chrono::hours(24 * 29));
  EXPECT_TRUE(wait(cache->getFileFromCache(server.url("/f3.png"))));
  fs::last_write_time(aging, fs::file_time_type::clock::now() - std::chrono::hours(24 * 31));
  EXPECT_FALSE(wait(cache->getFileFromCache(server.url("/f3.png"))));
  wait(cache->getSingleFile(server.url("/f3.png")));
  EXPECT_EQ(server.requestCount("/f3.png"), 2u);

  wait(cache->emptyCache());
  EXPECT_EQ(filesInCache(), 0u);
}

TEST_F(ImageCacheTest, InstanceFollowsTheProfileAndIsRecreatedAfterReset) {
  ImageCacheOptions defaults;
  defaults.directory = dir.path() / "images";
  setImageCacheDefaults(defaults);
  auto first = ImageCacheManager::instance();
  EXPECT_EQ(first, ImageCacheManager::instance());
  EXPECT_EQ(first->options().objectLimit, 3000u);  // midRange while no profile is known
  EXPECT_EQ(first->options().maxAge, std::chrono::hours(24 * 30));
  resetImageCacheManager();
  // first still owns the old manager, so the new one cannot happen to get the same address.
  EXPECT_NE(first, ImageCacheManager::instance());
  resetImageCacheManager();
}

TEST(DecodedImageCache, BoundedByCountAndBytes) {
  DecodedImageCache cache;
  // RGBA at 8 bits: side 10 takes 400 bytes and side 100 takes 40,000. The pixels are never set,
  // as only the sizes matter.
  auto image = [](int side) { return adoptPixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side)); };
  // 1 MiB is far more than two small pictures need, so the count of 2 is what evicts here.
  cache.configure(2, 1u << 20);
  cache.put("a", image(10));
  cache.put("b", image(10));
  ASSERT_TRUE(cache.find("a"));  // a is now the most recent
  cache.put("c", image(10));
  EXPECT_TRUE(cache.find("a"));
  EXPECT_FALSE(cache.find("b"));
  EXPECT_EQ(cache.size(), 2u);
  // Now the bytes decide: 40,010 allowed and 40,000 for the big one leave 10, less than the 400 of
  // one small picture, so both small ones go.
  cache.configure(10, 100 * 100 * 4 + 10);
  cache.put("big", image(100));
  EXPECT_EQ(cache.size(), 1u);  // the small ones went to make room
  EXPECT_LE(cache.bytes(), 100u * 100 * 4 + 10);
}

}  // namespace
}  // namespace narvo::ui_kit
