#include "tests/app/playback/ui/player_screen_view_fixture.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;

class PlayerScreenViewRetryTest : public PlayerScreenViewTest {};

TEST_F(PlayerScreenViewRetryTest, AServerCutMidQueueShowsTheErrorLayerAndRetryPlaysAgain) {
  auto& v = abrir(doisEpisodios());
  auto& c = *ViewAccess::screen(v).controller();
  ASSERT_TRUE(ate([&] { return c.status.value() == PlayerStatus::playing; }, 40s));
  // The server goes away while episode 1 plays: episode 2 cannot open.
  narvo::test::FakeFault fora;
  fora.status = 503;
  server.setFault("/series/", fora);
  // Episode 2 cannot open: the engine's failure, not the item's end, so the error layer shows
  // and the queue stays on it.
  ASSERT_TRUE(ate([&] { return ViewAccess::screen(v).currentIndex() == 1u; }, 30s));
  ASSERT_TRUE(ate([&] { return ViewAccess::screen(v).errorText().has_value(); }, 20s))
      << toString(c.status.value()) << " " << c.fatalError.value().value_or("");
  EXPECT_EQ(c.status.value(), PlayerStatus::error);
  narvo::test::runMainLoopFor(300ms);
  foto("error");
  server.clearFaults();
  auto reaberto = watch(ViewAccess::screen(v).retry(true));
  // While the item opens again the buffering indicator is up (a shot before the first frame
  // would disturb the video surface's creation).
  narvo::test::runMainLoopFor(520ms);
  foto("buffering");
  ASSERT_TRUE(ate([&] { return reaberto->done; }, 20s));
  ASSERT_TRUE(ate([&] { return c.position.value() > 300ms && !ViewAccess::screen(v).errorText(); }, 40s))
      << toString(c.status.value()) << " " << c.fatalError.value().value_or("");
  EXPECT_EQ(ViewAccess::screen(v).currentIndex(), 1u);
  ViewAccess::screen(v).close();
  ASSERT_TRUE(ate([&] { return fechada->done; }, 5s));
}

}  // namespace
}  // namespace narvo::playback
