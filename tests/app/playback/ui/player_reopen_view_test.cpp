// A player closed and another opened at once, as a user does it under Xvfb with openbox: Escape
// closes the film, a click on the page under it opens the next title while the closed page is
// still fading out, or just after it went while its core's release still waits on the I/O pool.
// Both orders are held, not timed: the fade is made long, the pool is kept busy. The closed
// player's cleanup must leave the new player's engine, surface and events alone.
// Its own process: the engine's kept core starts empty.
#include <gtkmm/button.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "app/core/async/worker_pool.hpp"

#include "tests/app/playback/ui/player_screen_view_fixture.hpp"

namespace narvo::playback {
namespace {

using namespace std::chrono_literals;

// The window's pixels (as composited) in the band between the player's bars, where the test
// picture's counter turns every second.
struct Faixa {
  explicit Faixa(Gtk::Window& w) {
    gdk_display_sync(gdk_display_get_default());
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(w.get_window()->gobj(), 0, 0, w.get_width(), w.get_height());
    if (!shot) return;
    const int canais = gdk_pixbuf_get_n_channels(shot), linha = gdk_pixbuf_get_rowstride(shot);
    for (int y = w.get_height() / 6; y < w.get_height() * 2 / 3; y += 2)
      for (int x = 0; x < w.get_width(); x += 2) {
        const guchar* p = gdk_pixbuf_get_pixels(shot) + y * linha + x * canais;
        pixels.push_back((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
      }
    g_object_unref(shot);
  }
  std::size_t cores() const { return std::set<int>(pixels.begin(), pixels.end()).size(); }
  std::size_t diferentes(const Faixa& outra) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < pixels.size() && i < outra.pixels.size(); ++i) n += pixels[i] != outra.pixels[i];
    return n;
  }
  std::vector<int> pixels;
};

// The picture is there and moving: many colours, and a second later other pixels.
bool desenhando(Gtk::Window& w) {
  Faixa antes(w);
  narvo::test::runMainLoopFor(1200ms);
  Faixa depois(w);
  return antes.cores() >= 6 && depois.cores() >= 6 && depois.diferentes(antes) >= 50;
}

// When the closed page's cleanup runs against the next title's open.
enum class Ordem {
  depoisDoNovo,    // the closed page fades out for 4 s: it goes while the next title plays
  presaNoPoolIo,   // it goes at once, its core's release held on the I/O pool while the next opens
  semNucleoGuardado,  // as depoisDoNovo, with an engine that keeps no core: the next gets a new surface
};

class PlayerReopenViewTest : public PlayerScreenViewTest {
 protected:
  void SetUp() override {
    PlayerScreenViewTest::SetUp();
    if (HasFatalFailure()) return;
    // Long enough to outlive the closed page's fade.
    std::filesystem::create_directories(dir.path() / "longo");
    auto mkv = narvo::test::makeTestMkv(dir.path() / "longo", 40);
    ASSERT_TRUE(mkv);
    std::ifstream in(*mkv, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    server.setMedia(bytes.str());
    janela->move(0, 0);
  }
  PlaybackRequest titulo(const std::string& id) {
    PlaybackRequest r;
    PlaybackQueueItem item;
    item.id = id;
    item.title = "Título " + id;
    item.source = server.baseUrl() + "/movie/user/pass/" + id + ".mkv";
    r.queue.push_back(item);
    return r;
  }
  void xdo(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }
  void reabrir(Ordem ordem);
};

// Every thread of the I/O pool waits until `soltar`: a job queued meanwhile (a closed player's
// wait for its video output) runs only then.
class PoolPreso {
 public:
  PoolPreso() {
    auto& pool = core::WorkerPool::io();
    for (std::size_t i = 0; i < pool.threadCount(); ++i)
      pool.submit([this] {
        std::unique_lock lock(m_);
        ++presos_;
        cv_.notify_all();
        cv_.wait(lock, [this] { return solto_; });
      });
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return presos_ == pool.threadCount(); });
  }
  ~PoolPreso() { soltar(); }
  void soltar() {
    std::lock_guard lock(m_);
    solto_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::size_t presos_ = 0;
  bool solto_ = false;
};

void PlayerReopenViewTest::reabrir(Ordem ordem) {
  if (ordem == Ordem::semNucleoGuardado) {
    MediaEnginePlayerOptions o;
    o.audioOutput = "null";
    o.pictureOptions = MediaEnginePlayerPlatform::defaultPictureOptions();
    o.reuseCore = false;
    PlayerPlatform::setInstance(std::make_shared<MediaEnginePlayerPlatform>(std::move(o)));
  }
  // The page the player opens over: one item, the next title.
  PlayerScreenView* segundo = nullptr;
  auto botao = std::make_unique<Gtk::Button>("Próximo título");
  botao->set_halign(Gtk::ALIGN_CENTER);
  botao->set_valign(Gtk::ALIGN_CENTER);
  botao->set_size_request(200, 80);
  auto* b = botao.get();
  b->signal_clicked().connect([&] { segundo = &abrir(titulo("78")); });
  raiz->push("/lista", std::move(botao), ui_kit::PageTransition::none);
  ASSERT_TRUE(ate([&] { return b->get_mapped() && b->get_allocated_width() == 200; }, 5s));
  int bx = 0, by = 0, ox = 0, oy = 0;
  b->translate_coordinates(*janela, 100, 40, bx, by);

  auto& primeiro = abrir(titulo("77"), ordem == Ordem::presaNoPoolIo ? 220 : 4000);
  auto& c1 = *ViewAccess::screen(primeiro).controller();
  ASSERT_TRUE(ate([&] { return c1.status.value() == PlayerStatus::playing; }, 40s))
      << toString(c1.status.value()) << " " << c1.fatalError.value().value_or("");
  bool primeiroSaiu = false;
  g_object_weak_ref(G_OBJECT(primeiro.gobj()), +[](gpointer saiu, GObject*) { *static_cast<bool*>(saiu) = true; },
                    &primeiroSaiu);
  janela->present();
  ASSERT_TRUE(ate([&] { return janela->has_toplevel_focus(); }, 5s));
  primeiro.grab_focus();
  narvo::test::runMainLoopFor(300ms);

  // Escape closes it; at once a click where the next title's button is opens that one.
  std::optional<PoolPreso> pool;
  if (ordem == Ordem::presaNoPoolIo) pool.emplace();
  janela->get_window()->get_origin(ox, oy);
  xdo("mousemove " + std::to_string(ox + bx) + " " + std::to_string(oy + by));
  narvo::test::runMainLoopFor(150ms);
  xdo("key Escape");
  ASSERT_TRUE(ate([&] { return fechada->done; }, 3s));
  ASSERT_TRUE(ate([&] { return b->get_mapped(); }, 3s));
  if (pool) {
    ASSERT_TRUE(ate([&] { return primeiroSaiu; }, 3s));
    narvo::test::runMainLoopFor(100ms);  // its dispose has started and waits on the pool
  }
  // A nudge first: the button learns the pointer is over it (it was under the player till now).
  xdo("mousemove_relative -- 2 2 click 1");
  ASSERT_TRUE(ate([&] { return segundo != nullptr; }, 3s));
  auto& c2 = *ViewAccess::screen(*segundo).controller();
  if (pool) {
    narvo::test::runMainLoopFor(500ms);
    pool->soltar();
  } else {
    ASSERT_FALSE(primeiroSaiu) << "the closed page went before the next title opened";
  }
  ASSERT_TRUE(ate([&] { return c2.status.value() == PlayerStatus::playing && c2.position.value() > 500ms; }, 40s))
      << toString(c2.status.value()) << " " << c2.fatalError.value().value_or("");
  EXPECT_TRUE(desenhando(*janela)) << "no picture";

  // The closed page and its player's cleanup are gone; the new title plays on, drawn.
  ASSERT_TRUE(ate([&] { return primeiroSaiu; }, 10s));
  narvo::test::runMainLoopFor(1500ms);
  const auto antes = c2.position.value();
  narvo::test::runMainLoopFor(1500ms);
  EXPECT_EQ(c2.status.value(), PlayerStatus::playing) << toString(c2.status.value());
  EXPECT_GT(c2.position.value(), antes + 500ms) << "the new player hears no more of its engine";
  auto engine = std::dynamic_pointer_cast<MediaEnginePlayerPlatform>(PlayerPlatform::instance());
  ASSERT_TRUE(engine);
  EXPECT_TRUE(engine->textureId.value()) << "the new player's surface was released";
  EXPECT_TRUE(desenhando(*janela)) << "no moving picture after the closed page went";
  foto("reaberto_" + std::to_string(static_cast<int>(ordem)));

  xdo("key Escape");
  EXPECT_TRUE(ate([&] { return fechada->done; }, 3s));
}

TEST_F(PlayerReopenViewTest, TheClosedPagesCleanupAfterTheNextTitlePlaysLeavesItAlone) {
  reabrir(Ordem::depoisDoNovo);
}

TEST_F(PlayerReopenViewTest, TheClosedPlayersReleaseHeldOnThePoolWhileTheNextOpensLeavesItAlone) {
  reabrir(Ordem::presaNoPoolIo);
}

TEST_F(PlayerReopenViewTest, TheClosedPageKeepsOffTheNewSurfaceOfTheNextTitle) {
  reabrir(Ordem::semNucleoGuardado);
}

}  // namespace
}  // namespace narvo::playback
