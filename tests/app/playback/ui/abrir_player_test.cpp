#include "app/playback/ui/abrir_player.hpp"

#include <gtest/gtest.h>

#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "app/core/async/app_lifecycle.hpp"
#include "app/core/async/app_lifecycle_notifier.hpp"
#include "app/playback/ui/player_screen_view.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/playback/scripted_player_platform.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"

using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;

namespace narvo::playback {
namespace {

class AbrirPlayerTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    Gtk::Main::init_gtkmm_internals();
    PlayerPlatform::setInstance(backend);
    janela = std::make_unique<Gtk::Window>();
    raiz = std::make_unique<ui_kit::DesktopNavigator>(true);
    raiz->push("/", std::make_unique<Gtk::Label>("shell"), ui_kit::PageTransition::none);
    janela->add(*raiz);
    janela->show_all();
  }
  void TearDown() override {
    janela->remove();
    raiz.reset();
    janela.reset();
    narvo::test::runMainLoopFor(std::chrono::milliseconds(300));
    PlayerPlatform::setInstance(nullptr);
    AsyncTest::TearDown();
  }
  static PlaybackRequest pedido() {
    PlaybackRequest r;
    r.queue.push_back(PlaybackQueueItem{"movie_1", "F", {}, {}, "http://127.0.0.1:1/x.mp4", {}, {}, false});
    return r;
  }
  bool ate(const std::function<bool()>& f) { return narvo::test::runMainLoopUntil(f, std::chrono::seconds(5)); }

  std::shared_ptr<test::ScriptedPlayerPlatform> backend = std::make_shared<test::ScriptedPlayerPlatform>();
  shell::NavegacaoDesktop navegacao;
  std::unique_ptr<Gtk::Window> janela;
  std::unique_ptr<ui_kit::DesktopNavigator> raiz;
};

TEST_F(AbrirPlayerTest, ThePlayerCoversTheRootWhileOpenAndEachOpeningCountsOnceEitherWay) {
  for (int vez = 0; vez < 2; ++vez) {
    auto aberto = watch(openPlayer(navegacao, pedido()));
    EXPECT_EQ(navegacao.playersAbertos(), 1);
    EXPECT_EQ(NavigatorAccess::currentRoute(*raiz), kRotaDoPlayer);
    narvo::test::runMainLoopFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(aberto->done);
    ASSERT_TRUE(raiz->closePage(NavigatorAccess::currentPage(*raiz)));
    ASSERT_TRUE(ate([&] { return aberto->done; }));
    EXPECT_FALSE(aberto->error);
    EXPECT_EQ(navegacao.playersAbertos(), 0);
    EXPECT_EQ(NavigatorAccess::currentRoute(*raiz), "/");
  }
}

TEST_F(AbrirPlayerTest, WithoutARootNavigatorTheCountIsRestoredAndTheCallerGetsTheError) {
  janela->remove();
  raiz.reset();
  auto aberto = watch(openPlayer(navegacao, pedido()));
  ASSERT_TRUE(ate([&] { return aberto->done; }));
  EXPECT_TRUE(aberto->error);
  EXPECT_EQ(navegacao.playersAbertos(), 0);
  raiz = std::make_unique<ui_kit::DesktopNavigator>(true);
  janela->add(*raiz);
}

// The player page hears the window's minimise and restore through the process's notifier.
TEST(FonteDoCicloDeVidaTest, FollowsTheProcessNotifierUntilUnsubscribed) {
  auto& notificador = core::AppLifecycleNotifier::instance();
  std::vector<AppLifecycle> vistos;
  auto parar = fonteDoCicloDeVida()([&](AppLifecycle estado) { vistos.push_back(estado); });
  notificador.setValue(AppLifecycle::paused);
  notificador.setValue(AppLifecycle::resumed);
  parar();
  notificador.setValue(AppLifecycle::hidden);
  notificador.setValue(AppLifecycle::resumed);
  EXPECT_EQ(vistos, (std::vector<AppLifecycle>{AppLifecycle::paused, AppLifecycle::resumed}));
}

}  // namespace
}  // namespace narvo::playback
