// The video surface over the real video output plug-in and a real mpv core playing a 4:3 test
// picture inside a 16:9 area.
#include "app/ui_kit/ui/superficie_de_video.hpp"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <mpv/client.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "app/core/async/main_thread.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "engine/view.hpp"
#include "plugins/video_output/video_output_plugin.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/screenshot.hpp"

// What the tests read of SuperficieDeVideo: test support, outside the product class.
namespace narvo::ui_kit::test {

struct SuperficieDeVideoTestAccess {
  // The plug-in's widget while one is shown (a GtkGLArea), else null.
  static GtkWidget* videoView(const SuperficieDeVideo& t) { return t.vista_; }
};

}  // namespace narvo::ui_kit::test

using VideoSurfaceAccess = narvo::ui_kit::test::SuperficieDeVideoTestAccess;

namespace narvo::ui_kit {
namespace {

using namespace std::chrono_literals;

struct MpvDeleter {
  void operator()(mpv_handle* h) const { mpv_terminate_destroy(h); }
};
using Nucleo = std::unique_ptr<mpv_handle, MpvDeleter>;

// A core as the live player sets it up: drawn through the render API.
Nucleo novoNucleo() {
  Nucleo n(mpv_create());
  if (!n) return n;
  mpv_set_option_string(n.get(), "vo", "libmpv");
  mpv_set_option_string(n.get(), "hwdec", "no");
  mpv_set_option_string(n.get(), "ao", "null");
  if (mpv_initialize(n.get()) < 0) n.reset();
  return n;
}

struct Rgb {
  int r, g, b;
  bool preto() const { return r < 20 && g < 20 && b < 20; }
};

class Tela {
 public:
  explicit Tela(Gtk::Widget& w) {
    GdkWindow* janela = gtk_widget_get_window(w.gobj());
    gdk_display_sync(gdk_display_get_default());
    Gtk::Allocation a = w.get_allocation();
    shot_ = gdk_pixbuf_get_from_window(janela, a.get_x(), a.get_y(), a.get_width(), a.get_height());
  }
  ~Tela() {
    if (shot_) g_object_unref(shot_);
  }
  bool valida() const { return shot_ != nullptr; }
  int largura() const { return gdk_pixbuf_get_width(shot_); }
  int altura() const { return gdk_pixbuf_get_height(shot_); }
  Rgb em(int x, int y) const {
    const guchar* p = gdk_pixbuf_get_pixels(shot_) + y * gdk_pixbuf_get_rowstride(shot_) +
                      x * gdk_pixbuf_get_n_channels(shot_);
    return {p[0], p[1], p[2]};
  }
  // Distinct colours (3 bits a channel) on a grid over columns x0..x1.
  std::size_t cores(int x0, int x1) const {
    std::set<std::tuple<int, int, int>> vistas;
    for (int gy = 0; gy < 12; ++gy)
      for (int gx = 0; gx < 12; ++gx) {
        Rgb p = em(x0 + (x1 - x0) * gx / 12, altura() * gy / 12);
        vistas.emplace(p.r >> 5, p.g >> 5, p.b >> 5);
      }
    return vistas.size();
  }
  // Every sampled pixel of columns x0..x1 is black.
  bool preta(int x0, int x1) const {
    for (int y = 0; y < altura(); y += 6)
      for (int x = x0; x < x1; x += 3)
        if (!em(x, y).preto()) return false;
    return true;
  }

 private:
  GdkPixbuf* shot_ = nullptr;
};

class SuperficieDeVideoTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    // The process's first view is the implicit one, where the plug-in registers its surfaces.
    view_ = std::make_unique<engine::View>(engine::Project("/tmp"));
    plugins::registerVideoOutputPlugin(*view_->registrarForPlugin(plugins::kVideoOutputPluginName));
    janela_ = std::make_unique<Gtk::Window>();
    janela_->move(0, 0);
    janela_->set_resizable(false);
    superficie_ = Gtk::manage(new SuperficieDeVideo());
    superficie_->set_size_request(480, 270);  // 16:9
    janela_->add(*superficie_);
    janela_->show_all();
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return superficie_->get_allocated_width() == 480; }, 5s));
  }
  void TearDown() override {
    janela_.reset();
    narvo::test::runMainLoopFor(50ms);
    view_.reset();
    AsyncTest::TearDown();
  }

  std::int64_t superficiesDoPlugin() {
    return wait(core::invokePlatformMethod(plugins::kVideoOutputChannel, "surfaceCount")).asInt();
  }

  std::unique_ptr<engine::View> view_;
  std::unique_ptr<Gtk::Window> janela_;
  SuperficieDeVideo* superficie_ = nullptr;
};

TEST_F(SuperficieDeVideoTest, BlackWithoutAControllerThenTheLetterboxedPicture) {
  narvo::test::runMainLoopFor(200ms);
  {
    Tela sem(*superficie_);
    ASSERT_TRUE(sem.valida());
    EXPECT_TRUE(sem.preta(0, sem.largura())) << "black until a controller exists";
  }
  Nucleo nucleo = novoNucleo();
  ASSERT_TRUE(nucleo);
  superficie_->definirControlador(nucleo.get());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return VideoSurfaceAccess::videoView(*superficie_) != nullptr; }, 5s))
      << superficie_->falha().value_or("");
  EXPECT_EQ(superficiesDoPlugin(), 1);
  const char* carregar[] = {"loadfile", "av://lavfi:testsrc=size=320x240:rate=25", nullptr};
  ASSERT_GE(mpv_command(nucleo.get(), carregar), 0);

  // 4:3 in 480 x 270 is 360 x 270: 60 px of black on each side.
  std::size_t cores = 0;
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return (cores = Tela(*superficie_).cores(70, 410)) >= 8; }, 20s))
      << "only " << cores << " colours in the middle";
  mpv_set_property_string(nucleo.get(), "pause", "yes");
  narvo::test::runMainLoopFor(300ms);
  {
    Tela com(*superficie_);
    EXPECT_TRUE(com.preta(0, 56)) << "left bar";
    EXPECT_TRUE(com.preta(424, 480)) << "right bar";
    EXPECT_FALSE(com.preta(64, 416)) << "the picture";
    // Not cropped: the picture reaches the top and the bottom.
    EXPECT_FALSE(com.em(240, 2).preto() && com.em(200, 2).preto() && com.em(280, 2).preto());
  }
  if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(dir) / "superficie_de_video.png");

  // The subtitle look and the fit went to the core.
  auto propriedade = [&](const char* nome) {
    char* v = mpv_get_property_string(nucleo.get(), nome);
    std::string s = v ? v : "";
    mpv_free(v);
    return s;
  };
  EXPECT_EQ(propriedade("keepaspect"), "yes");
  EXPECT_EQ(propriedade("sub-font-size"), "32.000000");
  EXPECT_EQ(propriedade("sub-margin-y"), "24");
  EXPECT_EQ(propriedade("sub-bold"), "no");

  // Taking the controller away frees the render context at once: the core can die right after.
  superficie_->definirControlador(nullptr);
  EXPECT_EQ(VideoSurfaceAccess::videoView(*superficie_), nullptr);
  nucleo.reset();
  narvo::test::runMainLoopFor(200ms);
  EXPECT_TRUE(Tela(*superficie_).preta(0, 480)) << "black again";
  EXPECT_EQ(superficiesDoPlugin(), 0);
}

TEST_F(SuperficieDeVideoTest, AControllerReplacedBeforeItsViewArrivesLeavesNothingBehind) {
  Nucleo a = novoNucleo(), b = novoNucleo();
  ASSERT_TRUE(a && b);
  superficie_->definirControlador(a.get());
  superficie_->definirControlador(b.get());  // before the first reply
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return VideoSurfaceAccess::videoView(*superficie_) != nullptr; }, 5s));
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(superficiesDoPlugin(), 1) << "the superseded surface was released";
  a.reset();
  janela_.reset();  // destroying the surface releases its view before b goes
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(superficiesDoPlugin(), 0);
  b.reset();
}

}  // namespace
}  // namespace narvo::ui_kit
