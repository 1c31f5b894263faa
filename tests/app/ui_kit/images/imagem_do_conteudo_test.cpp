#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "app/ui_kit/images/image_cache_manager.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::ui_kit {
namespace {

using namespace std::chrono_literals;

std::string pngBody(int width, int height, guint32 rgba) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, rgba);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

class ImagemDoConteudoTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    ImageCacheOptions defaults;
    defaults.directory = dir.path() / "images";
    setImageCacheDefaults(defaults);
    resetImageCacheManager();
    DecodedImageCache::shared().clear();
    janela = std::make_unique<Gtk::Window>();
    caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    janela->add(*caixa);
  }
  void TearDown() override {
    janela.reset();
    resetImageCacheManager();
    AsyncTest::TearDown();
  }

  ImagemDoConteudo* adicionar(OpcoesDaImagem opcoes, int w, int h) {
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
  poster.body = pngBody(200, 300, 0x2080e0ff);
  poster.contentType = "image/png";
  server.on("GET", "/poster.png", poster);
  narvo::test::ScriptedReply html;
  html.body = "<html>not an image</html>";
  html.contentType = "text/html";
  server.on("GET", "/html.png", html);

  auto* boa = adicionar({.url = server.url("/poster.png"), .largura = 120}, 120, 180);
  auto* ftp = adicionar({.url = "ftp://127.0.0.1/poster.png", .largura = 120,
                         .marcador = {.titulo = "Matrix", .mostrarIniciais = true}},
                        120, 180);
  auto* semUrl = adicionar({.largura = 120, .marcador = {.titulo = std::nullopt, .mostrarIniciais = true}}, 120, 180);
  auto* falha = adicionar({.url = server.url("/missing.png"), .largura = 120}, 120, 180);
  auto* naoImagem = adicionar({.url = server.url("/html.png"), .largura = 120}, 120, 180);
  auto* fundo = adicionar({.url = server.url("/poster.png"), .largura = 300, .larguraPeloLayout = true}, 300, 180);

  EXPECT_EQ(ftp->estado(), EstadoDaImagem::marcador);
  EXPECT_EQ(semUrl->estado(), EstadoDaImagem::marcador);
  janela->show_all();
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] {
        return boa->estado() == EstadoDaImagem::imagem && falha->estado() == EstadoDaImagem::marcador &&
               naoImagem->estado() == EstadoDaImagem::marcador && fundo->estado() == EstadoDaImagem::imagem;
      },
      10s));
  EXPECT_EQ(boa->larguraDeDecodificacao(), 120);
  EXPECT_EQ(fundo->larguraDeDecodificacao(), 512);
  EXPECT_EQ(server.requestCount("/poster.png"), 1u);  // both widths from one cached file
  EXPECT_EQ(server.requests().size(), 3u);  // nothing for the unusable addresses

  narvo::test::runMainLoopFor(200ms);
  if (const char* pasta = std::getenv("NARVO_SCREENSHOT_DIR"))
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela->gobj()), std::filesystem::path(pasta) / "imagem_do_conteudo.png");
}

}  // namespace
}  // namespace narvo::ui_kit
