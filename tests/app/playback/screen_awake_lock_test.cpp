// The keep-awake lock against a fake screensaver service on the test's own session bus: one
// inhibition per holder, its cookie released on every path (release, destruction, a release
// before the cookie arrived); the account switch's playback reset.
#include "app/playback/screen_awake_lock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/playback/playback_state.hpp"
#include "app/ui_kit/images/decoded_image_cache.hpp"
#include "tests/app/playback/fake_screen_saver.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;

using ::narvo::test::FakeScreenSaver;

TEST(ScreenAwakeLock, OneInhibitionReleasedOnEveryPath) {
  FakeScreenSaver saver;
  {
    ScreenAwakeLock lock;
    lock.manterTelaAcesa();
    lock.manterTelaAcesa();  // the same holder: still one
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return lock.cookie().has_value(); }, 5s));
    EXPECT_EQ(saver.calls, std::vector<std::string>{"Inhibit Narvo Player / Reproduzindo vídeo"});
    EXPECT_EQ(saver.held, std::vector<std::uint32_t>{42});
    lock.liberarTelaAcesa();
    lock.liberarTelaAcesa();  // idempotent
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saver.held.empty(); }, 5s));
    EXPECT_EQ(saver.calls.back(), "UnInhibit 42");

    lock.manterTelaAcesa();
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return lock.cookie().has_value(); }, 5s));
  }  // destroyed while holding
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return saver.held.empty(); }, 5s)) << "released on destruction";

  {
    ScreenAwakeLock lock;
    lock.manterTelaAcesa();
    lock.liberarTelaAcesa();  // before the cookie came back
  }
  narvo::test::runMainLoopFor(300ms);
  EXPECT_TRUE(saver.held.empty()) << "a cookie that arrives after the release is given back";
  EXPECT_EQ(saver.calls.size(), 6u);
}

// An account switch's reset: the now-playing state cleared and told once, the lock given back,
// the decoded pictures gone.
TEST(ResetPlaybackState, ClearsTheStateReleasesTheLockAndEmptiesTheImages) {
  FakeScreenSaver saver;
  ScreenAwakeLock lock;
  ReproducaoAtual estado;
  estado.item = "http://tv.example/live/u/p/1.ts";
  estado.pausadaEmSegundoPlano = true;
  int told = 0;
  estado.addListener([&] { ++told; });
  lock.manterTelaAcesa();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return lock.cookie().has_value(); }, 5s));
  auto& images = ui_kit::DecodedImageCache::shared();
  images.put("logo", ui_kit::adoptPixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, 4, 4)));
  ASSERT_EQ(images.size(), 1u);

  bool done = false;
  core::detach([](ReproducaoAtual* e, ScreenAwakeLock* l, bool* d) -> core::Task<void> {
    co_await resetPlaybackState(e, l);
    *d = true;
  }(&estado, &lock, &done), "test");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return done && saver.held.empty(); }, 5s));
  EXPECT_EQ(estado.item, std::nullopt);
  EXPECT_FALSE(estado.pausadaEmSegundoPlano);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(images.size(), 0u);
  EXPECT_EQ(saver.calls.back(), "UnInhibit 42");
}

}  // namespace
}  // namespace narvo::playback
