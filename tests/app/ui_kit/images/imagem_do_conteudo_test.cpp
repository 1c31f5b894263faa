/*
 * Shows content images in a real GTK window and follows each from its request to the drawn pixel.
 * A widget shows a loading gradient, asks the shared cache manager for its address, and ends with
 * either the picture or a marker. The manager instance and the cache of decoded pictures are
 * shared by the whole process, so the fixture resets them before each test. The tests turn the
 * main loop until a widget reaches a state, then read its state, its opacities or its pixels, and
 * look at the server's request counts to see what was really fetched.
 */
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <cairomm/context.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/ui/fundo_de_carregamento.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/app/ui_kit/images/image_cache_manager_test_access.hpp"
#include "tests/app/ui_kit/ui/imagem_do_conteudo_test_access.hpp"
#include "tests/app/ui_kit/images/image_file_service_test_access.hpp"

using FileServiceAccess = narvo::ui_kit::test::ImageFileServiceTestAccess;
using ContentImageAccess = narvo::ui_kit::test::ImagemDoConteudoTestAccess;
using CacheManagerAccess = narvo::ui_kit::test::ImageCacheManagerTestAccess;

namespace narvo::ui_kit {
namespace {

using namespace std::chrono_literals;


// Gives each test an empty window with a horizontal box, over a cache that starts in an empty
// folder. The widgets find the manager through ImageCacheManager::instance(), so settings reach
// them only by way of the defaults.
class ImagemDoConteudoTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    // Sets up gtkmm's wrapper tables without a Gtk::Main object; it has to run before the first
    // widget is made.
    Gtk::Main::init_gtkmm_internals();
    ImageCacheOptions defaults;
    defaults.directory = dir.path() / "images";
    setImageCacheDefaults(defaults);
    // The defaults count for the next instance, so one left by an earlier test is dropped here.
    resetImageCacheManager();
    // A picture decoded by an earlier test would otherwise show at once, without loading.
    DecodedImageCache::shared().clear();
    janela = std::make_unique<Gtk::Window>();
    caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    janela->add(*caixa);
  }
  void TearDown() override {
    // Destroys the widgets first, so their requests are given up while the manager they asked is
    // still there.
    janela.reset();
    resetImageCacheManager();
    AsyncTest::TearDown();
  }

  ImagemDoConteudo* adicionar(ImageOptions opcoes, int w, int h) {
    // Managed: the box owns the widget, and the returned pointer is good only while the window
    // lives.
    auto* imagem = Gtk::manage(new ImagemDoConteudo(std::move(opcoes)));
    imagem->set_size_request(w, h);
    caixa->pack_start(*imagem, false, false);
    return imagem;
  }

  narvo::test::TempDir dir;
  narvo::test::LoopbackServer server;
  Gtk::Box* caixa = nullptr;  // constructed after gtkmm is initialised
  std::unique_ptr<Gtk::Window> janela;
};

TEST_F(ImagemDoConteudoTest, LoadsThePictureOrShowsThePlaceholder) {
  narvo::test::ScriptedReply poster;
  poster.body = narvo::test::solidImage(200, 300, 0x2080e0ff);
  poster.contentType = "image/png";
  server.on("GET", "/poster.png", poster);
  narvo::test::ScriptedReply html;
  html.body = "<html>not an image</html>";
  html.contentType = "text/html";
  server.on("GET", "/html.png", html);

  auto* boa = adicionar({.url = server.url("/poster.png"), .largura = 120}, 120, 180);
  auto* ftp = adicionar({.url = "ftp://127.0.0.1/poster.png", .largura = 120,
                         .marker = {.titulo = "Matrix", .mostrarIniciais = true}},
                        120, 180);
  auto* semUrl = adicionar({.largura = 120, .marker = {.titulo = std::nullopt, .mostrarIniciais = true}}, 120, 180);
  auto* falha = adicionar({.url = server.url("/missing.png"), .largura = 120}, 120, 180);
  auto* naoImagem = adicionar({.url = server.url("/html.png"), .largura = 120}, 120, 180);
  // Same address as the first widget, but the decode width comes from the layout: 300 wide on
  // screen is decoded at 512, while the first keeps its fixed 120.
  auto* fundo = adicionar({.url = server.url("/poster.png"), .largura = 300, .larguraPeloLayout = true}, 300, 180);

  // Checked before the window is shown: without a usable address the marker is there from the
  // start, with no loading phase.
  EXPECT_EQ(ftp->estado(), ImageState::marker);
  EXPECT_EQ(semUrl->estado(), ImageState::marker);
  janela->show_all();
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] {
        return boa->estado() == ImageState::image && falha->estado() == ImageState::marker &&
               naoImagem->estado() == ImageState::marker && fundo->estado() == ImageState::image;
      },
      10s));
  EXPECT_EQ(boa->larguraDeDecodificacao(), 120);
  EXPECT_EQ(fundo->larguraDeDecodificacao(), 512);
  EXPECT_EQ(server.requestCount("/poster.png"), 1u);  // both widths from one cached file
  // The poster, the missing picture and the page that is no image: one request each.
  EXPECT_EQ(server.requests().size(), 3u);  // nothing for the unusable addresses

  // Lets the fades finish before the optional screenshot.
  narvo::test::runMainLoopFor(200ms);
  if (const char* pasta = std::getenv("NARVO_SCREENSHOT_DIR"))
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela->gobj()), std::filesystem::path(pasta) / "imagem_do_conteudo.png");
}

// Pixel (r, g, b) at the middle of a widget as it draws itself.
std::array<int, 3> meio(Gtk::Widget& w) {
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w.get_allocated_width(), w.get_allocated_height());
  auto cr = Cairo::Context::create(s);
  gtk_widget_draw(w.gobj(), cr->cobj());
  // Cairo may hold drawing back; the bytes are complete only after a flush.
  s->flush();
  // Four bytes per pixel, rows one stride apart. On a little-endian machine they lie as blue,
  // green, red, unused: 0x2080E0 is stored as E0 80 20, hence the reversed order in the return.
  const unsigned char* p = s->get_data() + (s->get_height() / 2) * s->get_stride() + (s->get_width() / 2) * 4;
  return {p[2], p[1], p[0]};
}

TEST_F(ImagemDoConteudoTest, ThePlaceholderFadesOutAndThePictureInUntilFullyOpaque) {
  narvo::test::ScriptedReply poster;
  poster.body = narvo::test::solidImage(200, 300, 0x2080e0ff);
  poster.contentType = "image/png";
  // Leaves time to look at the loading state, which is read about 50 ms after the widget is
  // mapped.
  poster.delay = 300ms;
  server.on("GET", "/lento.png", poster);
  auto* imagem = adicionar({.url = server.url("/lento.png"), .largura = 120}, 120, 180);
  janela->show_all();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return imagem->get_mapped(); }, 2s));
  narvo::test::runMainLoopFor(50ms);
  EXPECT_EQ(imagem->estado(), ImageState::loading);
  // The loading gradient: between #1A1A21 and #121217 in the middle.
  auto fundo = meio(*imagem);
  // Halfway between the two ends: 0x1A and 0x12 give 0x16 for red, 0x21 and 0x17 give 0x1C for
  // blue.
  EXPECT_NEAR(fundo[0], 0x16, 3);
  EXPECT_NEAR(fundo[2], 0x1C, 3);

  bool viuMarcadorSaindo = false, viuImagemEntrando = false;
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] {
        // Sampled each time the loop checks the condition, so the flags below catch values
        // strictly between 0 and 1 while the fades run.
        const double m = ContentImageAccess::placeholderOpacity(*imagem), i = ContentImageAccess::imageOpacity(*imagem);
        if (imagem->estado() == ImageState::image) {
          viuMarcadorSaindo |= m > 0 && m < 1;
          viuImagemEntrando |= i > 0 && i < 1;
          EXPECT_TRUE(i == 0 || m == 0) << "the picture only comes in once the placeholder is gone";
        }
        return imagem->estado() == ImageState::image && !ContentImageAccess::inTransition(*imagem);
      },
      10s));
  EXPECT_TRUE(viuMarcadorSaindo);
  EXPECT_TRUE(viuImagemEntrando);
  EXPECT_DOUBLE_EQ(ContentImageAccess::imageOpacity(*imagem), 1.0);
  EXPECT_DOUBLE_EQ(ContentImageAccess::placeholderOpacity(*imagem), 0.0);
  auto cor = meio(*imagem);
  // The picture and the widget both have the ratio 2:3, so the middle is plain picture colour once
  // the fade is over.
  EXPECT_NEAR(cor[0], 0x20, 2);
  EXPECT_NEAR(cor[1], 0x80, 2);
  EXPECT_NEAR(cor[2], 0xE0, 2);

  // The same picture again is already decoded: it shows at once, without a fade.
  auto* outra = adicionar({.url = server.url("/lento.png"), .largura = 120}, 120, 180);
  outra->show();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return outra->get_allocated_width() == 120; }, 2s));
  EXPECT_EQ(outra->estado(), ImageState::image);
  EXPECT_FALSE(ContentImageAccess::inTransition(*outra));
  EXPECT_NEAR(meio(*outra)[2], 0xE0, 2);
  EXPECT_EQ(server.requestCount("/lento.png"), 1u);
}

TEST_F(ImagemDoConteudoTest, UnmappingDestroyingOrReaddressingAWidgetCancelsItsQueuedRequest) {
  struct Held {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
  };
  // Shared with the handler, which keeps it alive for as long as the server may still call it.
  auto held = std::make_shared<Held>();
  const std::string png = narvo::test::solidImage(40, 60, 0x2080e0ff);
  server.onHandler("GET", "/held.png", [held, png](const narvo::test::RecordedRequest&) {
    std::unique_lock lock(held->mutex);
    held->cv.wait_for(lock, 10s, [&] { return held->open; });
    narvo::test::ScriptedReply reply;
    reply.body = png;
    reply.contentType = "image/png";
    return reply;
  });
  narvo::test::ScriptedReply picture;
  picture.body = png;
  picture.contentType = "image/png";
  for (const char* path : {"/hidden.png", "/destroyed.png", "/old.png", "/new.png"}) server.on("GET", path, picture);
  // One download at a time: the first widget holds it, the others wait in the queue.
  ImageCacheOptions defaults;
  defaults.directory = dir.path() / "images";
  defaults.downloads.maxConcurrent = 1;
  defaults.downloads.headLimit = 10s;
  setImageCacheDefaults(defaults);
  // Drops the instance so that the next one is built with a single slot. The service reference
  // taken below belongs to that new instance and ends with its reset.
  resetImageCacheManager();
  auto& service = CacheManagerAccess::fileService(*ImageCacheManager::instance());

  auto* first = adicionar({.url = server.url("/held.png"), .largura = 40}, 40, 60);
  janela->show_all();
  // The first request must own the slot before the others exist; the queue prefers the newest, so
  // one of them could be served first.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return server.requestCount("/held.png") == 1; }, 5s));
  auto* hidden = adicionar({.url = server.url("/hidden.png"), .largura = 40}, 40, 60);
  // Owned by the test and not managed, so it can be destroyed on its own while the window stays.
  auto destroyed = std::make_unique<ImagemDoConteudo>(ImageOptions{.url = server.url("/destroyed.png"), .largura = 40});
  destroyed->set_size_request(40, 60);
  caixa->pack_start(*destroyed, false, false);
  auto* readdressed = adicionar({.url = server.url("/old.png"), .largura = 40}, 40, 60);
  caixa->show_all();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return FileServiceAccess::queuedTransfers(service) == 3; }, 5s));

  hidden->hide();
  // No turn of the loop in between: hiding the widget gives up its request at once.
  EXPECT_FALSE(ContentImageAccess::requesting(*hidden));
  destroyed.reset();
  // The old address leaves the queue and the new one takes its place after its own lookup, so of
  // three waiting requests one remains.
  readdressed->definirUrl(server.url("/new.png"));
  // Only the new address waits, once its cache lookup is done.
  EXPECT_TRUE(narvo::test::runMainLoopUntil([&] { return FileServiceAccess::queuedTransfers(service) == 1; }, 5s));

  {
    std::lock_guard lock(held->mutex);
    held->open = true;
    held->cv.notify_all();
  }
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return first->estado() == ImageState::image && readdressed->estado() == ImageState::image; }, 10s));
  // Some more time for a request that should have been cancelled to reach the server, before the
  // counts of 0 are checked.
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(server.requestCount("/hidden.png"), 0u);
  EXPECT_EQ(server.requestCount("/destroyed.png"), 0u);
  EXPECT_EQ(server.requestCount("/old.png"), 0u);
  // A cancelled request is not a failed one: the widget stays in loading instead of falling back
  // to the marker, which is what lets it ask again.
  EXPECT_EQ(hidden->estado(), ImageState::loading);

  // Shown again while still loading, it asks again.
  hidden->show();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return hidden->estado() == ImageState::image; }, 10s));
  EXPECT_EQ(server.requestCount("/hidden.png"), 1u);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ImagemDoConteudoTest, TheLoadingPlaceholderIsTheDiagonalGradient) {
  auto* fundo = Gtk::manage(new FundoDeCarregamento());
  fundo->set_size_request(200, 100);
  caixa->pack_start(*fundo, false, false);
  janela->show_all();
  // The gradient spans the allocated size, so the widget must have its 200 pixels before it is
  // drawn.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fundo->get_allocated_width() == 200; }, 2s));
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 200, 100);
  auto cr = Cairo::Context::create(s);
  gtk_widget_draw(GTK_WIDGET(fundo->gobj()), cr->cobj());
  s->flush();
  auto em = [&](int x, int y) {
    const unsigned char* p = s->get_data() + y * s->get_stride() + x * 4;
    return std::array<int, 3>{p[2], p[1], p[0]};
  };
  // Opposite corners carry the exact end colours, with no tolerance: the gradient runs from the
  // top left to the bottom right and not along one side.
  EXPECT_EQ(em(0, 0), (std::array<int, 3>{0x1A, 0x1A, 0x21}));
  EXPECT_EQ(em(199, 99), (std::array<int, 3>{0x12, 0x12, 0x17}));
}

}  // namespace
}  // namespace narvo::ui_kit
