// The full-window player's controls over the real media engine under Xvfb with openbox: a
// generated file with two audio and two subtitle tracks, keys, wheel and buttons through
// synthesised events and through xdotool, the menus, the overlays and the compact bar.
// Screenshots go to NARVO_SCREENSHOT_DIR when it is set.
#include <cstdlib>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/ui/player_top_bar.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/playback/ui/player_bottom_bar_test_access.hpp"
#include "tests/app/playback/ui/player_screen_view_fixture.hpp"
#include "tests/app/playback/ui/pointer_batch.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/process.hpp"

// What the tests read of PlayerTopBar: test support, outside the product class.
namespace narvo::playback::test {

struct PlayerTopBarTestAccess {
  static const Gtk::Label& titleLabel(const PlayerTopBar& t) { return t.title_; }
  static const Gtk::Label& subtitleLabel(const PlayerTopBar& t) { return t.subtitle_; }
};

}  // namespace narvo::playback::test

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;
using ui_kit::test::widgetNamed;
using BarAccess = test::PlayerBottomBarTestAccess;
using TopBarAccess = test::PlayerTopBarTestAccess;

class PlayerControlsViewTest : public PlayerScreenViewTest {
 protected:
  void SetUp() override {
    PlayerScreenViewTest::SetUp();
    if (HasFatalFailure()) return;
    core::ensureScaledBinding(core::globalUiZoomProvider());
    ui_kit::instalarTemaDoKit();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    // 40 s, two audio tracks and two subtitle tracks.
    auto srt = [&](const std::string& nome, const std::string& texto) {
      std::ofstream out(dir.path() / nome);
      out << "1\n00:00:00,000 --> 00:00:40,000\n" << texto << "\n\n";
      return (dir.path() / nome).string();
    };
    auto arquivo = dir.path() / "faixas.mkv";
    narvo::test::ChildProcess ffmpeg({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                      "testsrc2=size=640x360:rate=25:duration=40", "-f", "lavfi", "-i",
                                      "sine=frequency=440:duration=40", "-f", "lavfi", "-i",
                                      "sine=frequency=660:duration=40", "-i", srt("pt.srt", "Legenda em português"), "-i",
                                      srt("en.srt", "English subtitle"), "-map", "0:v", "-map", "1:a", "-map", "2:a",
                                      "-map", "3:s", "-map", "4:s", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                                      "-pix_fmt", "yuv420p", "-c:a", "aac", "-c:s", "srt", "-metadata:s:a:0",
                                      "title=Português", "-metadata:s:a:1", "title=English", "-metadata:s:s:0",
                                      "title=Português", "-metadata:s:s:1", "title=English", arquivo.string()});
    ASSERT_EQ(ffmpeg.waitFor(120s), 0) << ffmpeg.stderrText();
    std::ifstream in(arquivo, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    server.setMedia(bytes.str());
    janela->move(0, 0);
  }
  void TearDown() override {
    core::setGlobalUiZoom(1.0);
    if (auto* b = core::ScaledAppBinding::instanceOrNull()) b->setScaleProvider(core::globalUiZoomProvider());
    PlayerScreenViewTest::TearDown();
    l10n::setCurrentLocalizations(nullptr);
  }
  void tamanho(int w, int h, double zoom = 1.0) {
    core::setGlobalUiZoom(zoom);
    core::ScaledAppBinding::instanceOrNull()->setScaleProvider(core::globalUiZoomProvider());
    janela->resize(w, h);
    ate([&] { return janela->get_allocated_width() == w && janela->get_allocated_height() == h; }, 5s);
    narvo::test::runMainLoopFor(300ms);
  }
  PlaybackRequest filme() {
    PlaybackRequest r;
    PlaybackQueueItem item;
    item.id = "m1";
    item.title = "Filme de teste com um título comprido";
    item.source = server.baseUrl() + "/movie/user/pass/77.mkv";
    r.queue.push_back(item);
    return r;
  }
  PlayerScreenView& tocando(PlaybackRequest r) {
    auto& v = abrir(std::move(r));
    auto& c = *ViewAccess::screen(v).controller();
    EXPECT_TRUE(ate([&] { return c.status.value() == PlayerStatus::playing && c.duration.value() > 0s; }, 60s))
        << toString(c.status.value()) << " " << c.fatalError.value().value_or("");
    ate([&] { return c.tracks.value().subtitles.size() == 2; }, 10s);
    janela->present();
    ate([&] { return janela->has_toplevel_focus(); }, 5s);
    v.grab_focus();
    narvo::test::runMainLoopFor(300ms);
    return v;
  }
  // xdotool, relative to the window.
  void xdo(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
    narvo::test::runMainLoopFor(150ms);
  }
  void apontar(int x, int y) {
    int ox = 0, oy = 0;
    janela->get_window()->get_origin(ox, oy);
    xdo("mousemove " + std::to_string(ox + x) + " " + std::to_string(oy + y));
  }
  void apontarPara(Gtk::Widget& w, double fx = 0.5, double fy = 0.5) {
    int x = 0, y = 0;
    w.translate_coordinates(*janela, int(w.get_allocated_width() * fx), int(w.get_allocated_height() * fy), x, y);
    apontar(x, y);
  }
  bool cursorEmBranco() const {
    auto* c = gdk_window_get_cursor(view_->get_window()->gobj());
    return c && gdk_cursor_get_cursor_type(c) == GDK_BLANK_CURSOR;
  }
  std::size_t menus() const { return raiz->modalCount(); }
  void fecharMenu() {
    xdo("key Escape");
    ate([&] { return menus() == 0; }, 3s);
  }

  PlayerScreenView* view_ = nullptr;
};

TEST_F(PlayerControlsViewTest, BarsKeysWheelMenusAndOverlaysOverARealFile) {
  tamanho(980, 620);
  auto& v = tocando(filme());
  view_ = &v;
  auto& s = ViewAccess::screen(v);
  auto& c = *s.controller();
  ASSERT_EQ(c.status.value(), PlayerStatus::playing);
  EXPECT_EQ(c.tracks.value().audio.size(), 2u);
  auto& barra = ViewAccess::bottomBar(v);
  // The pointer over the picture shows the bars; resting on the bottom bar keeps them.
  apontar(490, 300);
  apontar(500, 310);
  EXPECT_TRUE(s.controlsShown());
  EXPECT_FALSE(BarAccess::compact(barra));
  auto itens = BarAccess::items(barra);
  EXPECT_NE(std::find(itens.begin(), itens.end(), BottomBarItem::tracks), itens.end());
  EXPECT_NE(std::find(itens.begin(), itens.end(), BottomBarItem::skipBack), itens.end());
  apontarPara(barra, 0.5, 0.85);
  EXPECT_TRUE(ScreenAccess::pointerOverBar(s));
  narvo::test::runMainLoopFor(4s);
  EXPECT_TRUE(s.controlsShown());
  foto("bar_980");
  // Away from the bars: hidden within one more firing of the 3 s timer, with the pointer blank.
  apontar(490, 250);
  EXPECT_FALSE(ScreenAccess::pointerOverBar(s));
  ASSERT_TRUE(ate([&] { return !s.controlsShown(); }, 7s));
  // The fade runs on the frame clock, which a busy machine slows.
  EXPECT_TRUE(ate([&] { return !ViewAccess::bottomAutoHide(v).get_sensitive(); }, 3s));
  EXPECT_TRUE(cursorEmBranco());
  foto("hidden");

  // Keys through the real input path.
  auto antes = c.position.value();
  xdo("key Right");
  EXPECT_TRUE(s.controlsShown());
  EXPECT_TRUE(ate([&] { return c.position.value() >= antes + 8s; }, 5s));
  EXPECT_EQ(s.message.value()->text.rfind("+10s   ", 0), 0u);
  foto("message");
  // Holding Space toggles once.
  xdo("keydown space");
  narvo::test::runMainLoopFor(1200ms);
  xdo("keyup space");
  ASSERT_TRUE(ate([&] { return c.status.value() == PlayerStatus::paused; }, 3s));
  narvo::test::runMainLoopFor(500ms);
  EXPECT_EQ(c.status.value(), PlayerStatus::paused);
  xdo("key space");
  ASSERT_TRUE(ate([&] { return c.status.value() == PlayerStatus::playing; }, 3s));
  // Holding Left repeats the skip.
  xdo("key Home");
  ASSERT_TRUE(ate([&] { return c.position.value() < 3s; }, 5s));
  xdo("key End");
  ASSERT_TRUE(ate([&] { return c.position.value() > 30s; }, 5s));
  antes = c.position.value();
  xdo("keydown Left");
  narvo::test::runMainLoopFor(1500ms);
  xdo("keyup Left");
  EXPECT_TRUE(ate([&] { return c.position.value() + 15s < antes; }, 5s)) << c.position.value().count();
  xdo("key 5");
  EXPECT_TRUE(ate([&] { return c.position.value() > 19s && c.position.value() < 23s; }, 5s));
  // Ctrl+3 is not the player's: nothing seeks.
  antes = c.position.value();
  xdo("key ctrl+3");
  narvo::test::runMainLoopFor(400ms);
  EXPECT_LT(c.position.value(), antes + 2s);
  // Subtitles and audio cycle through the real tracks.
  xdo("key c");
  EXPECT_TRUE(ate([&] { return c.tracks.value().selectedSubtitleId.has_value(); }, 3s));
  auto primeira = c.tracks.value().selectedSubtitleId;
  xdo("key c");
  EXPECT_TRUE(ate([&] { return c.tracks.value().selectedSubtitleId != primeira; }, 3s));
  auto audio = c.tracks.value().selectedAudioId;
  xdo("key a");
  EXPECT_TRUE(ate([&] { return c.tracks.value().selectedAudioId != audio; }, 3s));
  // The track switch may still be buffering; the checks below are about the wheel and Space.
  ASSERT_TRUE(ate([&] { return c.status.value() == PlayerStatus::playing; }, 20s)) << toString(c.status.value());
  // The wheel: up raises the volume, sideways changes nothing.
  apontar(490, 300);
  s.setVolume(0.5, false);
  xdo("click 4");
  EXPECT_NEAR(s.volume(), 0.55, 1e-9);
  xdo("click 6");
  xdo("click 7");
  EXPECT_NEAR(s.volume(), 0.55, 1e-9);
  xdo("click 5");
  xdo("click 5");
  EXPECT_NEAR(s.volume(), 0.45, 1e-9);
  // Over the buffering spinner, which stands at the centre while the stream refills, the wheel
  // still turns the volume.
  auto& spinner = ViewAccess::bufferIndicator(v);
  spinner.show();
  ASSERT_TRUE(ate([&] { return spinner.get_mapped(); }, 3s));
  apontarPara(spinner);
  xdo("click 4");
  EXPECT_NEAR(s.volume(), 0.5, 1e-9);
  spinner.hide();
  // The info panel.
  xdo("key i");
  ASSERT_TRUE(ate([&] { return ViewAccess::infoPanel(v).get_visible() && !ViewAccess::infoPanel(v).lines().empty(); }, 5s));
  foto("info_panel");
  xdo("key i");
  EXPECT_FALSE(ViewAccess::infoPanel(v).get_visible());

  // The seek bar: hover shows the time; a drag seeks once, at its end.
  // A refill under way (a busy machine starves the stream) reads as buffering until it ends.
  xdo("key space");
  ASSERT_TRUE(ate([&] { return c.status.value() == PlayerStatus::paused; }, 10s))
      << toString(c.status.value()) << " message: " << (s.message.value() ? s.message.value()->text : "none")
      << " focus: " << (janela->get_focus() ? janela->get_focus()->get_name() : "none");
  auto& barraDeBusca = BarAccess::seekBar(barra);
  apontarPara(barraDeBusca, 0.5, 0.8);
  EXPECT_TRUE(barraDeBusca.model().active());
  EXPECT_TRUE(barraDeBusca.model().hoverTime().has_value());
  narvo::test::runMainLoopFor(300ms);
  foto("seek_hover");
  apontarPara(barraDeBusca, 0.25, 0.8);
  xdo("mousedown 1");
  apontarPara(barraDeBusca, 0.4, 0.8);
  apontarPara(barraDeBusca, 0.6, 0.8);
  EXPECT_TRUE(barraDeBusca.model().dragging());
  EXPECT_NEAR(barraDeBusca.model().playedFraction(), 0.6, 0.05);
  foto("seek_drag");
  xdo("mouseup 1");
  EXPECT_FALSE(barraDeBusca.model().dragging());
  EXPECT_TRUE(ate([&] { return c.position.value() > 22s && c.position.value() < 26s; }, 5s)) << c.position.value().count();

  // The context menu at a right click, and its sub-menus.
  apontar(300, 200);
  xdo("click 3");
  ASSERT_TRUE(ate([&] { return menus() == 1; }, 3s));
  narvo::test::runMainLoopFor(300ms);
  foto("context_menu");
  fecharMenu();
  s.openSpeedMenu();
  ASSERT_TRUE(ate([&] { return menus() == 1; }, 3s));
  narvo::test::runMainLoopFor(300ms);
  foto("speed_menu");
  fecharMenu();
  s.openTracksMenu();
  ASSERT_TRUE(ate([&] { return menus() == 1; }, 3s));
  narvo::test::runMainLoopFor(300ms);
  foto("tracks_menu");
  fecharMenu();
  s.openAspectMenu(ui_kit::Ponto{300, 200});
  ASSERT_TRUE(ate([&] { return menus() == 1; }, 3s));
  narvo::test::runMainLoopFor(300ms);
  foto("aspect_menu");
  fecharMenu();
  // A speed other than 1.0 highlights the speed button and labels it.
  s.setSpeed(1.5);
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(BarAccess::button(barra, BottomBarItem::speed)->options().label, "1.5x");
  EXPECT_TRUE(BarAccess::button(barra, BottomBarItem::speed)->options().highlighted);

  // Narrower than the compact width: the compact row.
  tamanho(600, 420);
  s.showControls(true);
  ASSERT_TRUE(ate([&] { return BarAccess::compact(barra); }, 3s));
  narvo::test::runMainLoopFor(300ms);
  EXPECT_EQ(BarAccess::items(barra), (std::vector<BottomBarItem>{BottomBarItem::playPause, BottomBarItem::volume,
                                                        BottomBarItem::time, BottomBarItem::tracks,
                                                        BottomBarItem::speed, BottomBarItem::miniPlayer}));
  EXPECT_EQ(BarAccess::button(barra, BottomBarItem::speed)->options().label, "");
  foto("bar_compact");
  tamanho(1920, 1080);
  ASSERT_TRUE(ate([&] { return !BarAccess::compact(barra); }, 3s));
  narvo::test::runMainLoopFor(300ms);
  foto("bar_1920");

  // The end overlay, then the error overlay.
  s.setSpeed(1.0);
  xdo("key End");
  // A paused player reports buffering while it seeks, and Space then pauses: wait for the seek.
  ASSERT_TRUE(ate([&] { return c.position.value() > 35s && c.status.value() == PlayerStatus::paused; }, 5s));
  narvo::test::runMainLoopFor(300ms);
  xdo("key space");
  ASSERT_TRUE(ate([&] { return s.endOverlayShown(); }, 15s))
      << toString(c.status.value()) << " " << c.position.value().count() << " focus "
      << (janela->get_focus() ? G_OBJECT_TYPE_NAME(janela->get_focus()->gobj()) : "-") << " " << menus();
  narvo::test::runMainLoopFor(400ms);
  foto("ended");
  c.fatalError.setValue(std::string("falha de teste"));
  narvo::test::runMainLoopFor(400ms);
  foto("error");
  xdo("key Escape");
  ASSERT_TRUE(ate([&] { return fechada->done; }, 5s));
}

TEST_F(PlayerControlsViewTest, EpisodesAtZoomOneAndAHalfWithTheNextCard) {
  tamanho(1920, 1080, 1.5);
  auto& v = tocando(doisEpisodios());
  view_ = &v;
  auto& s = ViewAccess::screen(v);
  // 40 s episodes: the next card shows from the start.
  ASSERT_TRUE(ate([&] { return s.nextCardShown(); }, 5s));
  s.showControls(true);
  narvo::test::runMainLoopFor(500ms);
  EXPECT_TRUE(TopBarAccess::subtitleLabel(ViewAccess::topBar(v)).get_visible());
  EXPECT_NE(TopBarAccess::subtitleLabel(ViewAccess::topBar(v)).get_text().find("Episódio 1"), std::string::npos);
  const auto items = BarAccess::items(ViewAccess::bottomBar(v));
  EXPECT_NE(std::find(items.begin(), items.end(), BottomBarItem::next), items.end());
  foto("episode_zoom15");
  // The card's close button dismisses it.
  auto* fechar = widgetNamed<Gtk::Widget>(&v, "player_dispensar_proximo");
  ASSERT_NE(fechar, nullptr);
  apontarPara(*fechar);
  xdo("click 1");
  EXPECT_TRUE(ate([&] { return !s.nextCardShown(); }, 3s));
  tamanho(980, 620, 1.5);
  s.showControls(true);
  narvo::test::runMainLoopFor(500ms);
  foto("episode_980_zoom15");
  // N opens the next episode.
  xdo("key n");
  EXPECT_TRUE(ate([&] { return s.currentIndex() == 1; }, 10s));
  s.close();
  ASSERT_TRUE(ate([&] { return fechada->done; }, 5s));
}

// With the controls hidden or fading out, a move onto a control with its press in the same batch:
// the press belongs to the control (a seek, the tracks menu), never to the picture's pause; on
// the bare picture it only shows the controls. Only a press on the bare picture with the
// controls settled pauses.
TEST_F(PlayerControlsViewTest, APressWhileTheControlsAppearOrFadeBelongsToTheControl) {
  tamanho(980, 620);
  auto& v = tocando(filme());
  view_ = &v;
  auto& s = ViewAccess::screen(v);
  auto& c = *s.controller();
  auto& barra = ViewAccess::bottomBar(v);
  auto& sumico = ViewAccess::bottomAutoHide(v);
  test::PointerBatch ponteiro;
  ASSERT_TRUE(ponteiro.connected());
  // Where the controls stand while shown, on the root window.
  s.showControls();
  narvo::test::runMainLoopFor(400ms);
  auto naTela = [&](Gtk::Widget& w, double fx, double fy) {
    int ox = 0, oy = 0, x = 0, y = 0;
    janela->get_window()->get_origin(ox, oy);
    w.translate_coordinates(*janela, int(w.get_allocated_width() * fx), int(w.get_allocated_height() * fy), x, y);
    return std::pair<int, int>{ox + x, oy + y};
  };
  auto* faixas = BarAccess::button(barra, BottomBarItem::tracks);
  ASSERT_NE(faixas, nullptr);
  const auto naBarra = naTela(BarAccess::seekBar(barra), 0.75, 0.8);
  const auto noBotao = naTela(*faixas, 0.5, 0.5);
  const auto noMeio = naTela(v, 0.5, 0.4);
  const auto noCanto = naTela(v, 0.3, 0.3);
  int pausas = 0;
  auto ouvinte = c.status.addListener([&] { pausas += c.status.value() == PlayerStatus::paused; });

  enum class Espera { busca, menu, controles, pausa };
  struct Caso {
    const char* nome;
    std::pair<int, int> alvo;
    bool sumindo;  // pressed during the fade-out, else once it has finished
    Espera espera;
  } casos[] = {
      {"the seek bar, hidden", naBarra, false, Espera::busca},
      {"the tracks button, hidden", noBotao, false, Espera::menu},
      {"the seek bar, fading out", naBarra, true, Espera::busca},
      {"the tracks button, fading out", noBotao, true, Espera::menu},
      {"the bare picture, as the controls appear", noCanto, false, Espera::controles},
      {"the bare picture under the resting pointer, hidden", noMeio, false, Espera::pausa},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Playing from 0:05, the pointer resting on the picture until the bars go.
    s.seekTo(5s);
    ASSERT_TRUE(ate([&] { return c.position.value() < 8s && c.status.value() == PlayerStatus::playing; }, 5s));
    ponteiro.move(noMeio.first, noMeio.second);
    ASSERT_TRUE(ate([&] { return !sumico.shown() && (caso.sumindo || sumico.opacity() == 0); }, 8s));
    if (!caso.sumindo) narvo::test::runMainLoopFor(100ms);
    const int pausasAntes = pausas;
    if (caso.alvo == noMeio) {
      ponteiro.click();
    } else {
      ponteiro.moveAndClick(caso.alvo.first, caso.alvo.second);
    }
    switch (caso.espera) {
      case Espera::busca:
        EXPECT_TRUE(ate([&] { return c.position.value() > 28s && c.position.value() < 33s; }, 3s))
            << c.position.value().count();
        break;
      case Espera::menu:
        EXPECT_TRUE(ate([&] { return menus() == 1; }, 3s));
        break;
      case Espera::controles:
        EXPECT_TRUE(ate([&] { return s.controlsShown() && sumico.opacity() == 1; }, 3s));
        break;
      case Espera::pausa:
        EXPECT_TRUE(ate([&] { return c.status.value() == PlayerStatus::paused; }, 3s));
        break;
    }
    narvo::test::runMainLoopFor(300ms);
    if (caso.espera != Espera::pausa) {
      EXPECT_EQ(pausas, pausasAntes) << "the press paused the film";
      EXPECT_EQ(c.status.value(), PlayerStatus::playing);
    }
    if (menus() > 0) fecharMenu();
    if (c.status.value() == PlayerStatus::paused) s.togglePlayPause();
  }
  c.status.removeListener(ouvinte);
  s.close();
  ASSERT_TRUE(ate([&] { return fechada->done; }, 5s));
}

// A subtitle track picked in the tracks menu by real clicks draws its cues within 3 s, from a web
// server that honours Range and from one that ignores it (there the engine cannot seek).
TEST_F(PlayerControlsViewTest, APickedSubtitleTrackDrawsItsCuesWithAndWithoutRange) {
  auto mkv = narvo::test::makeTwoSubtitleMkv(dir.path(), 60);
  ASSERT_TRUE(mkv);
  tamanho(980, 620);
  test::PointerBatch ponteiro;
  ASSERT_TRUE(ponteiro.connected());
  auto plataforma = std::dynamic_pointer_cast<MediaEnginePlayerPlatform>(PlayerPlatform::instance());
  ASSERT_TRUE(plataforma);
  auto centro = [&](Gtk::Widget& w) {
    int ox = 0, oy = 0, x = 0, y = 0;
    janela->get_window()->get_origin(ox, oy);
    w.translate_coordinates(*janela, w.get_allocated_width() / 2, w.get_allocated_height() / 2, x, y);
    return std::pair<int, int>{ox + x, oy + y};
  };
  auto clicar = [&](Gtk::Widget& w) {
    auto [x, y] = centro(w);
    ponteiro.move(x, y);
    narvo::test::runMainLoopFor(200ms);
    ponteiro.click();
  };
  auto entradaDoMenu = [&](const std::string& rotulo) -> Gtk::Widget* {
    std::function<Gtk::Widget*(Gtk::Widget*)> achar = [&](Gtk::Widget* w) -> Gtk::Widget* {
      if (auto* l = dynamic_cast<Gtk::Label*>(w); l && l->get_mapped() && l->get_text() == rotulo) return l;
      if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (auto* f : c->get_children())
          if (auto* achado = achar(f)) return achado;
      return nullptr;
    };
    return achar(raiz.get());
  };
  auto mostra = [&](const std::string& inicio) {
    for (const std::string& linha : plataforma->subtitleLines.value())
      if (linha.rfind(inicio, 0) == 0) return true;
    return false;
  };
  for (bool comRange : {true, false}) {
    SCOPED_TRACE(comRange ? "with Range" : "without Range");
    narvo::test::LoopbackServer web;
    narvo::test::ScriptedReply filme;
    filme.file = *mkv;
    filme.ranged = comRange;
    filme.contentType = "video/x-matroska";
    web.on("GET", "/filme.mkv", filme);
    PlaybackRequest r;
    PlaybackQueueItem item;
    item.id = "legendas";
    item.title = "Duas legendas";
    item.source = web.url("/filme.mkv");
    r.queue.push_back(item);
    auto& v = tocando(std::move(r));
    view_ = &v;
    auto& s = ViewAccess::screen(v);
    auto& c = *s.controller();
    ASSERT_EQ(c.tracks.value().subtitles.size(), 2u);
    auto escolher = [&](const std::string& rotulo) {
      auto* faixas = BarAccess::button(ViewAccess::bottomBar(v), BottomBarItem::tracks);
      ASSERT_NE(faixas, nullptr);
      clicar(*faixas);
      ASSERT_TRUE(ate([&] { return menus() == 1; }, 3s));
      narvo::test::runMainLoopFor(300ms);
      Gtk::Widget* entrada = entradaDoMenu(rotulo);
      ASSERT_NE(entrada, nullptr) << rotulo;
      clicar(*entrada);
      ASSERT_TRUE(ate([&] { return menus() == 0; }, 3s));
    };
    escolher("Português");
    ASSERT_TRUE(ate([&] { return mostra("Legenda "); }, 3s));
    const auto antes = c.position.value();
    escolher("English");
    EXPECT_TRUE(ate([&] { return mostra("English "); }, 3s));
    // Where it was, still playing.
    EXPECT_TRUE(ate([&] { return c.status.value() == PlayerStatus::playing; }, 3s));
    EXPECT_GE(c.position.value(), antes);
    EXPECT_LT(c.position.value(), antes + 8s);
    s.close();
    ASSERT_TRUE(ate([&] { return fechada->done; }, 5s));
    // The closed player's engine is released before the next one is made.
    ASSERT_TRUE(ate([&] { return !plataforma->textureId.value(); }, 5s));
    narvo::test::runMainLoopFor(500ms);
  }
}

}  // namespace
}  // namespace narvo::playback
