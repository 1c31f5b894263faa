#include "tests/app/playback/ui/player_screen_view_fixture.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;

class PlayerScreenViewRetryTest : public PlayerScreenViewTest {};

TEST_F(PlayerScreenViewRetryTest, AServerCutMidQueueShowsTheErrorLayerAndRetryPlaysAgain) {
  auto& v = abrir(doisEpisodios());
  auto& c = *v.screen().controller();
  ASSERT_TRUE(ate([&] { return c.status.value() == PlayerStatus::playing; }, 40s));
  // The server goes away while episode 1 plays: episode 2 cannot open.
  narvo::test::FakeFault fora;
  fora.status = 503;
  server.setFault("/series/", fora);
  // The engine reports an address it cannot open as the end of that item; the item's failure
  // text then comes as the engine's fatal error, which the error layer shows.
  ASSERT_TRUE(ate([&] { return v.screen().currentIndex() == 1u; }, 30s));
  PlayerPlatform::instance()->emitEvent(player_events::kFatalError, engine::EncodableValue(std::string("HTTP error 503")));
  ASSERT_TRUE(v.screen().errorText().has_value());
  narvo::test::runMainLoopFor(300ms);
  foto("error");
  server.clearFaults();
  auto reaberto = watch(v.screen().retry(true));
  // While the item opens again the buffering indicator is up (a shot before the first frame
  // would disturb the video surface's creation).
  narvo::test::runMainLoopFor(520ms);
  foto("buffering");
  ASSERT_TRUE(ate([&] { return reaberto->done; }, 20s));
  ASSERT_TRUE(ate([&] { return c.position.value() > 300ms && !v.screen().errorText(); }, 40s))
      << toString(c.status.value()) << " " << c.fatalError.value().value_or("");
  EXPECT_EQ(v.screen().currentIndex(), 1u);
  v.screen().close();
  ASSERT_TRUE(ate([&] { return fechada->done; }, 5s));
}

}  // namespace
}  // namespace narvo::playback
