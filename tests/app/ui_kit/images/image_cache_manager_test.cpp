#include "app/ui_kit/images/image_cache_manager.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/core/async/with_timeout.hpp"
#include "app/ui_kit/images/imagem_decodificada.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::ui_kit {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using narvo::test::LoopbackServer;
using narvo::test::ScriptedReply;

// A real picture of the given size, encoded by gdk-pixbuf ("png" or "jpeg").
std::string encodedImage(int width, int height, const char* type) {
  std::string bytes = narvo::test::solidImage(width, height, 0x3366ccff, type);
  EXPECT_FALSE(bytes.empty());
  return bytes;
}

ScriptedReply imageReply(std::string body, const char* type = "image/png") {
  ScriptedReply reply;
  reply.body = std::move(body);
  reply.contentType = type;
  return reply;
}

class ImageCacheTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
  }
  void TearDown() override {
    manager.reset();
    AsyncTest::TearDown();
  }

  std::shared_ptr<ImageCacheManager> makeManager(std::size_t objectLimit = 100,
                                                 ImageDownloadLimits limits = fastLimits()) {
    limits.transport = &transport;
    ImageCacheOptions options;
    options.directory = dir.path() / "images";
    options.objectLimit = objectLimit;
    options.downloads = limits;
    manager = std::make_shared<ImageCacheManager>(options);
    return manager;
  }

  static ImageDownloadLimits fastLimits() {
    ImageDownloadLimits limits;
    limits.headLimit = 400ms;
    limits.stallLimit = 600ms;
    return limits;
  }

  std::size_t filesInCache() {
    std::size_t n = 0;
    std::error_code ec;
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
  EXPECT_EQ(gdk_pixbuf_get_height(decoded.get()), 64);

  PixbufRef jpeg = wait(decodeImageFile(wait(cache->getSingleFile(server.url("/p.jpg"))), 1000));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(gdk_pixbuf_get_width(jpeg.get()), 300);  // never scaled up
}

TEST_F(ImageCacheTest, ConcurrentCallsForOneAddressShareOneDownload) {
  auto reply = imageReply(encodedImage(10, 10, "png"));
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
  ScriptedReply huge = imageReply(encodedImage(10, 10, "png") + std::string(64 * 1024, '\0'));
  server.on("GET", "/huge.png", huge);
  auto limits = fastLimits();
  limits.maxBodyBytes = 16 * 1024;
  auto cache = makeManager(100, limits);

  EXPECT_THROW(wait(cache->getSingleFile(server.url("/html.png"))), ImageDownloadError);
  EXPECT_THROW(wait(cache->getSingleFile(server.url("/missing.png"))), core::HttpFailure);  // 404
  EXPECT_THROW(wait(cache->getSingleFile(server.url("/huge.png"))), ImageDownloadError);
  EXPECT_THROW(wait(cache->getSingleFile("ftp://127.0.0.1/p.png")), ImageDownloadError);
  EXPECT_THROW(wait(cache->getSingleFile("http:///p.png")), ImageDownloadError);
  EXPECT_EQ(filesInCache(), 0u);

  // A file that claims to be a PNG but is not: the decoder reports it, nothing crashes.
  fs::path fake = dir.path() / "fake.png";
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
  slowBody.chunkSize = body.size() / 3 + 1;
  slowBody.chunkDelay = 450ms;
  server.on("GET", "/slow-body.png", slowBody);

  ScriptedReply stall = imageReply(body);
  stall.chunkSize = body.size() / 2 + 1;
  stall.chunkDelay = 1200ms;  // past the 600 ms stall limit
  server.on("GET", "/stall.png", stall);

  auto cache = makeManager();
  EXPECT_THROW(wait(cache->downloadFile(server.url("/slow-head.png"))), core::TimeoutError);
  EXPECT_NO_THROW(wait(cache->downloadFile(server.url("/slow-body.png"))));
  try {
    wait(cache->downloadFile(server.url("/stall.png")));
    ADD_FAILURE() << "a stalled body was accepted";
  } catch (const ImageDownloadError& e) {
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
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(150ms);
    --running;
    return imageReply(body);
  };
  std::vector<std::string> urls;
  for (int i = 0; i < 14; ++i) {
    std::string path = "/many/" + std::to_string(i) + ".png";
    server.onHandler("GET", path, handler);
    urls.push_back(server.url(path));
  }
  auto limits = fastLimits();
  limits.headLimit = 5s;
  auto cache = makeManager(100, limits);
  std::vector<std::shared_ptr<core::test::Outcome<fs::path>>> outs;
  for (const auto& url : urls) outs.push_back(watch(cache->downloadFile(url)));
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return std::all_of(outs.begin(), outs.end(), [](auto& o) { return o->done; }); }, 20s));
  for (auto& o : outs) EXPECT_FALSE(o->error) << core::test::errorText(*o);
  EXPECT_EQ(cache->fileService().peakDownloads(), 10u);
  EXPECT_LE(most.load(), 10);
  EXPECT_EQ(cache->fileService().activeDownloads(), 0u);
  EXPECT_EQ(filesInCache(), 14u);
}

TEST_F(ImageCacheTest, FileLimitDropsTheOldestAndStaleFilesAreFetchedAgain) {
  const std::string body = encodedImage(8, 8, "png");
  for (int i = 0; i < 5; ++i) server.on("GET", "/f" + std::to_string(i) + ".png", imageReply(body));
  auto cache = makeManager(3);
  for (int i = 0; i < 5; ++i) {
    fs::path file = wait(cache->downloadFile(server.url("/f" + std::to_string(i) + ".png")));
    // Distinct ages, oldest first, whatever the file system's time resolution.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(10 - i));
  }
  EXPECT_EQ(filesInCache(), 3u);
  EXPECT_FALSE(wait(cache->getFileFromCache(server.url("/f0.png"))));
  EXPECT_FALSE(wait(cache->getFileFromCache(server.url("/f1.png"))));
  EXPECT_TRUE(wait(cache->getFileFromCache(server.url("/f4.png"))));

  fs::path aging = cache->fileFor(server.url("/f3.png"));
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
  EXPECT_NE(first, ImageCacheManager::instance());
  resetImageCacheManager();
}

TEST(DecodedImageCache, BoundedByCountAndBytes) {
  DecodedImageCache cache;
  auto image = [](int side) { return adoptPixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side)); };
  cache.configure(2, 1u << 20);
  cache.put("a", image(10));
  cache.put("b", image(10));
  ASSERT_TRUE(cache.find("a"));  // a is now the most recent
  cache.put("c", image(10));
  EXPECT_TRUE(cache.find("a"));
  EXPECT_FALSE(cache.find("b"));
  EXPECT_EQ(cache.size(), 2u);
  cache.configure(10, 100 * 100 * 4 + 10);
  cache.put("big", image(100));
  EXPECT_EQ(cache.size(), 1u);  // the small ones went to make room
  EXPECT_LE(cache.bytes(), 100u * 100 * 4 + 10);
}

}  // namespace
}  // namespace narvo::ui_kit
