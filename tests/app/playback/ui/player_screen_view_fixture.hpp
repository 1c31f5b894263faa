#pragma once
// The player page under Xvfb with openbox (the shared fixture), inside the engine view as the
// program hosts it, over the real media engine: a generated two-episode
// queue served by the fake Xtream server's stream paths plays through, full screen and the
// mini-player take and leave the window, Escape and the back button close, a stream cut
// mid-way shows the error layer and retry plays it again. Screenshots go to
// NARVO_SCREENSHOT_DIR when it is set.
#include "app/playback/progresso_do_player.hpp"
#include "app/playback/ui/player_screen_view.hpp"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <fstream>
#include <sstream>

#include "app/core/async/main_thread.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/ui/janela_do_player_gtk.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/playback/player_screen_test_access.hpp"
#include "tests/app/playback/ui/player_screen_view_test_access.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_media.hpp"

namespace narvo::playback {

using namespace std::chrono_literals;
using ViewAccess = test::PlayerScreenViewTestAccess;
using ScreenAccess = test::PlayerScreenTestAccess;

class Progresso : public ProgressoDoPlayer {
 public:
  core::Task<void> updateProgress(library::ProgressUpdate u) override {
    salvos.push_back(u);
    return core::Task<void>::fromValue();
  }
  core::Task<void> flushAllPending() override { return core::Task<void>::fromValue(); }
  core::Task<void> refreshContinueWatching() override { return core::Task<void>::fromValue(); }
  std::vector<library::ProgressUpdate> salvos;
};

class PlayerScreenViewTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    prefs = wait(core::AppPreferences::open(dir.path() / "preferences.json"));
    auto mp4 = narvo::test::makeTestMkv(dir.path(), 5);
    ASSERT_TRUE(mp4);
    std::ifstream in(*mp4, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    server.setMedia(bytes.str());
    motor = std::make_unique<engine::View>(engine::Project("/tmp"));
    plugins::registerVideoOutputPlugin(*motor->registrarForPlugin(plugins::kVideoOutputPluginName));
    MediaEnginePlayerOptions o;
    o.audioOutput = "null";
    o.pictureOptions = MediaEnginePlayerPlatform::defaultPictureOptions();
    PlayerPlatform::setInstance(std::make_shared<MediaEnginePlayerPlatform>(std::move(o)));
    janela = std::make_unique<Gtk::Window>();
    janela->set_title("Narvo Player");
    janela->set_default_size(640, 360);
    raiz = std::make_unique<ui_kit::DesktopNavigator>(true);
    raiz->push("/", std::make_unique<Gtk::Label>("shell"), ui_kit::PageTransition::none);
    // As the program stands: the page stack inside the engine view, the view in the window.
    motor->setContent(GTK_WIDGET(raiz->gobj()));
    gtk_container_add(GTK_CONTAINER(janela->gobj()), motor->widget());
    janela->show_all();
    janelaDoPlayer = std::make_unique<JanelaDoPlayerGtk>(*janela);
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return janela->get_mapped(); }));
  }
  void TearDown() override {
    if (janela) janela->remove();
    if (motor) motor->setContent(nullptr);
    raiz.reset();
    narvo::test::runMainLoopFor(300ms);
    janela.reset();
    PlayerPlatform::setInstance(nullptr);
    motor.reset();
    AsyncTest::TearDown();
  }

  PlaybackRequest doisEpisodios() {
    PlaybackRequest r;
    r.kind = ContentType::episode;
    r.seriesTitle = "Série";
    for (int i = 1; i <= 2; ++i) {
      PlaybackQueueItem item;
      item.id = "ep" + std::to_string(i);
      item.title = "Episódio " + std::to_string(i);
      item.source = server.baseUrl() + "/series/user/pass/" + std::to_string(1000 + i) + ".mkv";
      item.seasonNumber = 1;
      item.episodeNumber = i;
      r.queue.push_back(item);
    }
    return r;
  }
  // saidaMs: how long the closed page fades out, and so how long it lives after the close.
  PlayerScreenView& abrir(PlaybackRequest r, int saidaMs = 220) {
    PlayerScreenViewOptions o;
    o.deps.window = janelaDoPlayer.get();
    o.deps.progress = std::shared_ptr<ProgressoDoPlayer>(std::shared_ptr<void>(), &progresso);
    o.deps.autoPlayNext = [this] { return autoProximo; };
    o.deps.keepScreenOn = [] {};
    o.deps.releaseScreenOn = [] {};
    o.scopePreferences = false;
    o.platform.openPreferences = [p = prefs.get()]() -> core::Task<core::AppPreferences*> { co_return p; };
    auto pagina = std::make_unique<PlayerScreenView>(std::move(r), std::move(o));
    auto* v = pagina.get();
    ui_kit::PageOptions op;
    op.transition = ui_kit::PageTransition::fade;
    op.enterDurationMs = 160;
    op.exitTransition = ui_kit::PageTransition::fade;
    op.exitDurationMs = saidaMs;
    fechada = watch(raiz->openPage("/player", std::move(pagina), std::move(op)));
    return *v;
  }
  bool ate(const std::function<bool()>& f, std::chrono::milliseconds limite = 20s) {
    return narvo::test::runMainLoopUntil(f, limite);
  }
  // What the display shows (the window's pixels, as composited), not a fresh drawing.
  void foto(const std::string& nome) {
    const char* out = std::getenv("NARVO_SCREENSHOT_DIR");
    if (!out) return;
    gdk_display_sync(gdk_display_get_default());
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(janela->get_window()->gobj(), 0, 0, janela->get_width(), janela->get_height());
    if (!shot) return;
    auto caminho = (std::filesystem::path(out) / ("player_screen_" + nome + ".png")).string();
    gdk_pixbuf_save(shot, caminho.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
  }
  // A press and its release (the player tells a held key's repeats by the missing release).
  void tecla(Gtk::Widget& alvo, guint keyval, guint estado = 0) {
    for (auto tipo : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent* ev = gdk_event_new(tipo);
      ev->key.window = GDK_WINDOW(g_object_ref(janela->get_window()->gobj()));
      ev->key.keyval = keyval;
      ev->key.state = estado;
      ev->key.send_event = TRUE;
      gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
      gtk_widget_event(alvo.gobj(), ev);
      gdk_event_free(ev);
    }
  }
  bool telaCheiaDaJanela() const {
    return janela->get_window() && (janela->get_window()->get_state() & Gdk::WINDOW_STATE_FULLSCREEN);
  }

  narvo::test::TempDir dir;
  narvo::test::FakeXtreamServer server;
  std::shared_ptr<core::AppPreferences> prefs;
  std::unique_ptr<engine::View> motor;
  std::unique_ptr<Gtk::Window> janela;
  std::unique_ptr<ui_kit::DesktopNavigator> raiz;
  std::unique_ptr<JanelaDoPlayerGtk> janelaDoPlayer;
  Progresso progresso;
  bool autoProximo = true;
  std::shared_ptr<core::test::Outcome<std::any>> fechada;
};

}  // namespace narvo::playback
