// The detail and card pieces in a real window: the background's picture choice against a
// loopback image host, the poster's bar as drawn, the row arrow's input and fade, the wrapping
// metadata line.
#include <gtest/gtest.h>
#include <gtkmm/overlay.h>

#include <cmath>
#include <vector>

#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/ui/blurred_image.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/seta_da_fileira.hpp"
#include "app/ui_kit/ui/capa_dos_detalhes.hpp"
#include "app/ui_kit/ui/fundo_dos_detalhes.hpp"
#include "app/ui_kit/ui/item_de_metadado.hpp"
#include "app/ui_kit/ui/linha_de_metadados.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/app/ui_kit/ui/fundo_dos_detalhes_test_access.hpp"

// What the tests read of BlurredImage: test support, outside the product class.
namespace narvo::ui_kit::test {

struct BlurredImageTestAccess {
  // Empties the process-wide cache of blurred pictures.
  static void clearCache() { BlurredImage::clearCache(); }
  // True once the cached blurred picture is what is drawn.
  static bool drawsBlurred(const BlurredImage& t) { return t.drewCache_; }
};

// What the tests read of SetaDaFileira: test support, outside the product class.
struct SetaDaFileiraTestAccess {
  // The opacity drawn now (between 0 and 1 during a fade).
  static double currentOpacity(const SetaDaFileira& t) { return t.opacidade_; }
};

// What the tests read of CapaDosDetalhes: test support, outside the product class.
struct CapaDosDetalhesTestAccess {
  // The bar's value, nullopt while no bar is shown.
  static std::optional<double> barValue(const CapaDosDetalhes& t) { return t.barra_; }
};

}  // namespace narvo::ui_kit::test

using BlurredImageAccess = narvo::ui_kit::test::BlurredImageTestAccess;
using RowArrowAccess = narvo::ui_kit::test::SetaDaFileiraTestAccess;
using DetailsCoverAccess = narvo::ui_kit::test::CapaDosDetalhesTestAccess;
using DetailsBackdropAccess = narvo::ui_kit::test::FundoDosDetalhesTestAccess;

namespace narvo::ui_kit::test {
namespace {

struct Pixel {
  int r, g, b;
};

// What the widget draws, read back from an offscreen surface.
Cairo::RefPtr<Cairo::ImageSurface> desenhar(Gtk::Widget& w) {
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w.get_allocated_width(), w.get_allocated_height());
  auto cr = Cairo::Context::create(s);
  gtk_widget_draw(w.gobj(), cr->cobj());
  s->flush();
  return s;
}
Pixel pixel(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
  const auto* p = s->get_data() + y * s->get_stride() + x * 4;
  return {p[2], p[1], p[0]};
}
bool vermelhoDaMarca(Pixel p) { return p.r > 200 && p.g < 40 && p.b < 50; }

class PecasTest : public KitGuiTest {
 protected:
  void SetUp() override {
    KitGuiTest::SetUp();
    ImageCacheOptions o;
    o.directory = dir.path() / "images";
    setImageCacheDefaults(o);
    resetImageCacheManager();
    DecodedImageCache::shared().clear();
    BlurredImageAccess::clearCache();
  }
  void TearDown() override {
    KitGuiTest::TearDown();
    resetImageCacheManager();
  }
  void capturar(const std::string& nome) {
    if (const char* pasta = std::getenv("NARVO_SCREENSHOT_DIR"))
      narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(pasta) / nome);
  }

  narvo::test::TempDir dir;
  narvo::test::LoopbackServer servidor;
};

TEST_F(PecasTest, BackgroundUsesTheBackdropElseTheBlurredPosterElseThePlaceholder) {
  narvo::test::ScriptedReply fundo;
  fundo.body = narvo::test::solidImage(1280, 720, 0x3060c0ff);
  fundo.contentType = "image/png";
  servidor.on("GET", "/fundo.png", fundo);
  narvo::test::ScriptedReply capa;
  // Left half white, right half black: the blur must mix them across the middle.
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 300, 450);
  gdk_pixbuf_fill(pb, 0x000000ff);
  GdkPixbuf* metade = gdk_pixbuf_new_subpixbuf(pb, 0, 0, 150, 450);
  gdk_pixbuf_fill(metade, 0xffffffff);
  g_object_unref(metade);
  capa.body = narvo::test::encodedPixbuf(pb);
  g_object_unref(pb);
  capa.contentType = "image/png";
  servidor.on("GET", "/capa.png", capa);

  auto* comFundo = Gtk::manage(new FundoDosDetalhes(servidor.url("/fundo.png"), servidor.url("/capa.png"), 160));
  auto* soCapa = Gtk::manage(new FundoDosDetalhes(std::nullopt, servidor.url("/capa.png"), 160));
  auto* nenhum = Gtk::manage(new FundoDosDetalhes("", std::nullopt, 160));
  for (auto* f : {comFundo, soCapa, nenhum}) {
    f->set_size_request(600, 160);
    f->set_hexpand(false);
    f->set_halign(Gtk::ALIGN_START);
    adicionar(*f);
  }

  ASSERT_TRUE(esperar([&] {
    return comFundo->imagem().estado() == ImageState::image && DetailsBackdropAccess::blurred(*soCapa) &&
           BlurredImageAccess::drawsBlurred(*DetailsBackdropAccess::blurred(*soCapa));
  }, 10s));
  // The backdrop in layout mode from the 600 px it is given; the poster at its fixed 480.
  EXPECT_EQ(comFundo->escolha().imagem, ImagemDoFundo::fundo);
  EXPECT_EQ(comFundo->imagem().urlPedida(), servidor.url("/fundo.png"));
  EXPECT_EQ(comFundo->imagem().larguraDeDecodificacao(), 640);
  EXPECT_EQ(DetailsBackdropAccess::blurred(*comFundo), nullptr);
  EXPECT_EQ(soCapa->escolha().imagem, ImagemDoFundo::capa);
  EXPECT_EQ(soCapa->imagem().urlPedida(), servidor.url("/capa.png"));
  EXPECT_EQ(soCapa->imagem().larguraDeDecodificacao(), 480);
  EXPECT_EQ(nenhum->escolha().imagem, ImagemDoFundo::nenhuma);
  EXPECT_EQ(nenhum->imagem().estado(), ImageState::marker);
  // The poster was fetched once, for the picture and its blur; the backdrop's poster never.
  EXPECT_EQ(servidor.requestCount("/capa.png"), 1u);
  EXPECT_EQ(servidor.requestCount("/fundo.png"), 1u);
  EXPECT_EQ(servidor.requests().size(), 2u);

  // Blurred and dimmed: no hard step at the middle, no full white anywhere; the left stays lighter.
  auto* imagem = DetailsBackdropAccess::blurred(*soCapa);
  auto s = desenhar(*imagem);
  const int y = 80;
  int maisClaro = 0;
  for (int x = 0; x < 600; ++x) maisClaro = std::max(maisClaro, pixel(s, x, y).r);
  EXPECT_LE(maisClaro, int(255 * 0.55) + 3);
  EXPECT_GT(pixel(s, 20, y).r, pixel(s, 580, y).r + 60);
  for (int x = 250; x < 350; ++x) EXPECT_LE(std::abs(pixel(s, x + 1, y).r - pixel(s, x, y).r), 6) << x;
  capturar("pecas_fundos.png");
}

TEST_F(PecasTest, PosterBarShownOnlyAboveZeroAndClamped) {
  struct Caso {
    std::optional<double> progresso;
    std::optional<double> barra;
    bool vermelhoAEsquerda, vermelhoADireita;
  };
  const Caso casos[] = {
      {0.0, std::nullopt, false, false},
      {std::nullopt, std::nullopt, false, false},
      {0.5, 0.5, true, false},
      {1.4, 1.0, true, true},
  };
  std::vector<CapaDosDetalhes*> capas;
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 20));
  for (const auto& c : casos) {
    auto* capa = Gtk::manage(new CapaDosDetalhes(std::nullopt, "Duna", c.progresso));
    linha->pack_start(*capa, Gtk::PACK_SHRINK);
    capas.push_back(capa);
  }
  adicionar(*linha);
  for (std::size_t i = 0; i < capas.size(); ++i) {
    const auto& c = casos[i];
    EXPECT_EQ(DetailsCoverAccess::barValue(*capas[i]), c.barra) << i;
    ASSERT_EQ(capas[i]->get_allocated_width(), 240);
    ASSERT_EQ(capas[i]->get_allocated_height(), 360);
    auto s = desenhar(*capas[i]);
    // 2 px above the bottom edge, away from the rounded corners; and 10 px above, never the bar.
    EXPECT_EQ(vermelhoDaMarca(pixel(s, 60, 357)), c.vermelhoAEsquerda) << i;
    EXPECT_EQ(vermelhoDaMarca(pixel(s, 180, 357)), c.vermelhoADireita) << i;
    EXPECT_FALSE(vermelhoDaMarca(pixel(s, 60, 350))) << i;
  }
  capturar("pecas_capas.png");
}

TEST_F(PecasTest, HiddenArrowIgnoresClicksAndFadesWithoutJumps) {
  int cliques = 0;
  auto* fileira = Gtk::manage(new Gtk::Overlay());
  auto* conteudo = Gtk::manage(new Gtk::Box());
  conteudo->set_size_request(500, 200);
  fileira->add(*conteudo);
  auto* seta = Gtk::manage(new SetaDaFileira(1, false, [&] { ++cliques; }));
  fileira->add_overlay(*seta);
  fileira->set_overlay_pass_through(*seta, true);
  fileira->set_halign(Gtk::ALIGN_START);
  adicionar(*fileira);

  auto& botao = seta->botao();
  // Where the button sits: 8 px in from the right edge, 40 px above the bottom, 40 px wide.
  auto clicarNoBotao = [&] {
    apontar(*seta, 52 - 8 - 20, 200 - 40 - 20);
    ASSERT_EQ(std::system("xdotool click 1"), 0);
    narvo::test::runMainLoopFor(std::chrono::milliseconds(120));
  };
  EXPECT_EQ(RowArrowAccess::currentOpacity(*seta), 0);
  clicarNoBotao();
  EXPECT_EQ(cliques, 0);
  EXPECT_FALSE(botao.get_can_focus() && botao.get_sensitive());

  // The fade in: opacity never goes down, reaches 1 within about 120 ms.
  std::vector<double> amostras;
  auto amostrar = [&] {
    return seta->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
      amostras.push_back(RowArrowAccess::currentOpacity(*seta));
      return true;
    });
  };
  guint tick = amostrar();
  const gint64 inicio = g_get_monotonic_time();
  seta->definirVisivel(true);
  ASSERT_TRUE(esperar([&] { return RowArrowAccess::currentOpacity(*seta) == 1.0; }, 1s));
  const double duracaoMs = (g_get_monotonic_time() - inicio) / 1000.0;
  seta->remove_tick_callback(tick);
  EXPECT_GE(duracaoMs, 100);
  EXPECT_LT(duracaoMs, 400);
  ASSERT_GE(amostras.size(), 3u);
  for (std::size_t i = 1; i < amostras.size(); ++i) EXPECT_GE(amostras[i], amostras[i - 1]) << i;
  EXPECT_TRUE(std::any_of(amostras.begin(), amostras.end(), [](double o) { return o > 0.05 && o < 0.95; }));

  // Geometry: 52 px at the right edge over the full height, a 40 px button 8 px in, 40 px up.
  EXPECT_EQ(seta->get_allocated_width(), 52);
  EXPECT_EQ(seta->get_allocated_height(), 200);
  int bx = 0, by = 0;
  ASSERT_TRUE(botao.translate_coordinates(*fileira, 0, 0, bx, by));
  EXPECT_EQ(bx + botao.get_allocated_width(), 500 - 8);
  EXPECT_EQ(by + botao.get_allocated_height(), 200 - 40);

  clicarNoBotao();
  EXPECT_EQ(cliques, 1);

  // Hiding: a click at once (mid-fade) does nothing; the fade out never goes up.
  amostras.clear();
  tick = amostrar();
  seta->definirVisivel(false);
  clicarNoBotao();
  EXPECT_EQ(cliques, 1);
  ASSERT_TRUE(esperar([&] { return RowArrowAccess::currentOpacity(*seta) == 0.0; }, 1s));
  seta->remove_tick_callback(tick);
  for (std::size_t i = 1; i < amostras.size(); ++i) EXPECT_LE(amostras[i], amostras[i - 1]) << i;
  clicarNoBotao();
  EXPECT_EQ(cliques, 1);

  // A reversal mid-fade continues from where the opacity is.
  seta->definirVisivel(true);
  ASSERT_TRUE(esperar([&] { return RowArrowAccess::currentOpacity(*seta) > 0.3; }, 1s));
  const double meio = RowArrowAccess::currentOpacity(*seta);
  seta->definirVisivel(false);
  narvo::test::runMainLoopFor(std::chrono::milliseconds(1));
  EXPECT_LE(RowArrowAccess::currentOpacity(*seta), meio);
  EXPECT_GT(RowArrowAccess::currentOpacity(*seta), meio - 0.3);
  ASSERT_TRUE(esperar([&] { return RowArrowAccess::currentOpacity(*seta) == 0.0; }, 1s));
}

TEST_F(PecasTest, MetadataItemsWrapOntoTwoLinesWhenNarrow) {
  auto criar = [] {
    std::vector<Gtk::Widget*> itens = {Gtk::manage(new ItemDeMetadado("7.8", "star")),
                                       Gtk::manage(new ItemDeMetadado("2023")),
                                       Gtk::manage(new ItemDeMetadado("2h 14min")),
                                       Gtk::manage(new ItemDeMetadado("Ficção científica", "", hex(0xB4B4BD))),
                                       Gtk::manage(new ItemDeMetadado("Assistido", "check_circle",
                                                                      paleta::verdeDeSucesso))};
    return Gtk::manage(new LinhaDeMetadados(itens));
  };
  auto* larga = criar();
  adicionar(*larga);
  EXPECT_EQ(larga->linhas(), 1);

  int minimo = 0, natural = 0;
  larga->get_preferred_width(minimo, natural);
  int alturaDeUmaLinha = 0, n = 0;
  larga->get_preferred_height_for_width(natural, alturaDeUmaLinha, n);

  // A window two thirds as wide hands the line that width.
  const int estreito = natural * 2 / 3;
  ASSERT_GT(estreito, minimo);
  Gtk::Window janela;
  janela.set_default_size(estreito, 120);
  auto* estreita = criar();
  janela.add(*estreita);
  janela.show_all();
  ASSERT_TRUE(esperar([&] { return estreita->get_allocated_width() == estreito && estreita->linhas() > 0; }));
  EXPECT_EQ(estreita->linhas(), 2);
  int altura = 0;
  estreita->get_preferred_height_for_width(estreito, altura, n);
  EXPECT_EQ(altura, 2 * alturaDeUmaLinha + 8);
  // The first item on the first line, the last one below it, each line centred.
  std::vector<Gtk::Widget*> filhos = estreita->get_children();
  ASSERT_EQ(filhos.size(), 5u);
  const auto primeiro = filhos.front()->get_allocation(), ultimo = filhos.back()->get_allocation();
  EXPECT_GE(ultimo.get_y(), primeiro.get_y() + primeiro.get_height() + 8);
  int esquerda = estreito, direita = 0;
  for (auto* f : filhos) {
    const auto a = f->get_allocation();
    if (a.get_y() < ultimo.get_y()) continue;
    esquerda = std::min(esquerda, a.get_x());
    direita = std::max(direita, a.get_x() + a.get_width());
  }
  EXPECT_NEAR(esquerda, estreito - direita, 1.0);
  capturar("pecas_metadados.png");
}

}  // namespace
}  // namespace narvo::ui_kit::test
