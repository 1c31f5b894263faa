// The animated logo, the expandable synopsis and the buffering indicator in a real window.
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "app/ui_kit/ring_geometry.hpp"
#include "app/ui_kit/ui/anel_do_logo.hpp"
#include "app/ui_kit/ui/indicador_de_buffer.hpp"
#include "app/ui_kit/ui/line_clip.hpp"
#include "app/ui_kit/ui/logo_animado.hpp"
#include "app/ui_kit/ui/sinopse_expansivel.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"

// What the tests read of SinopseExpansivel: test support, outside the product class.
namespace narvo::ui_kit::test {

struct SinopseExpansivelTestAccess {
  static bool expanded(const SinopseExpansivel& t) { return t.expandida_; }
  static bool hasToggle(const SinopseExpansivel& t) { return t.alternador_.get_visible(); }
  static AreaInterativaDesktop& toggle(SinopseExpansivel& t) { return t.alternador_; }
  static Gtk::Label& toggleLabel(SinopseExpansivel& t) { return t.rotuloDoAlternador_; }
  static Gtk::Label& textLabel(SinopseExpansivel& t) { return t.texto_; }
  static LineClip& clip(SinopseExpansivel& t) { return t.recorte_; }
};

// What the tests read of LogoAnimado: test support, outside the product class.
struct LogoAnimadoTestAccess {
  static bool spinning(const LogoAnimado& t) { return t.girando_; }
  // The animation state: whether the rotation runs, and where it is (0 to 1 of a turn).
  static bool running(const LogoAnimado& t) { return t.tique_.running(); }
  static double rotacao(const LogoAnimado& t) { return t.rotacao_; }
  static bool animacoesDesligadas(const LogoAnimado& t) { return t.animacoesDesligadas_; }
  static void setSpinning(LogoAnimado& t, bool girando) { t.definirGirando(girando); }
};

// What the tests read of LineClip: test support, outside the product class.
struct LineClipTestAccess {
  // A height glide is running.
  static bool animating(const LineClip& t) { return t.ticker_.running(); }
  // Lines of the text at `width` px, and the height of the first `lines` of them.
  static int linesAtWidth(const LineClip& t, int width) { return t.linesAtWidth(width); }
};

// What the tests read of IndicadorDeBuffer: test support, outside the product class.
struct IndicadorDeBufferTestAccess {
  static bool spinning(const IndicadorDeBuffer& t) { return t.tique_.running(); }
};

}  // namespace narvo::ui_kit::test

using LineClipAccess = narvo::ui_kit::test::LineClipTestAccess;
using SynopsisAccess = narvo::ui_kit::test::SinopseExpansivelTestAccess;
using BufferIndicatorAccess = narvo::ui_kit::test::IndicadorDeBufferTestAccess;
using AnimatedLogoAccess = narvo::ui_kit::test::LogoAnimadoTestAccess;

namespace narvo::ui_kit::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

Cairo::RefPtr<Cairo::ImageSurface> desenhar(Gtk::Widget& w) {
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w.get_allocated_width(), w.get_allocated_height());
  auto cr = Cairo::Context::create(s);
  gtk_widget_draw(w.gobj(), cr->cobj());
  s->flush();
  return s;
}

struct Pixel {
  int r, g, b, a;
};
Pixel pixel(const Cairo::RefPtr<Cairo::ImageSurface>& s, int x, int y) {
  const unsigned char* p = s->get_data() + y * s->get_stride() + x * 4;
  return {p[2], p[1], p[0], p[3]};  // premultiplied BGRA in memory
}

// Pixels of the outer band of a square (outside the logo, where only the ring paints) that are
// clearly red.
int vermelhosNaBorda(const Cairo::RefPtr<Cairo::ImageSurface>& s) {
  const double c = s->get_width() / 2.0;
  int n = 0;
  for (int y = 0; y < s->get_height(); ++y)
    for (int x = 0; x < s->get_width(); ++x) {
      const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
      if (d < 0.8 * c || d > c) continue;
      Pixel p = pixel(s, x, y);
      if (p.r > 120 && p.g < 60 && p.b < 80) ++n;
    }
  return n;
}

void animacoesDaPlataforma(bool ligadas) {
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", ligadas ? TRUE : FALSE, nullptr);
}

class Animados : public KitGuiTest {
 protected:
  void TearDown() override {
    animacoesDaPlataforma(true);
    KitGuiTest::TearDown();
  }
};

TEST(AnelDoLogo, PaintsATailThatGrowsTowardsTheHeadAndLeavesTheGapEmpty) {
  const int lado = 146;  // u = 1
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, lado, lado);
  AnelDoLogo().pintar(Cairo::Context::create(s), lado);
  s->flush();
  auto g = geometriaDoAnel(lado);
  auto noAnel = [&](double grausDoAngulo) {
    const double a = grausDoAngulo * kPi / 180;
    return pixel(s, int(g.centre + g.radius * std::cos(a)), int(g.centre + g.radius * std::sin(a)));
  };
  EXPECT_GT(pixel(s, int(g.headX), int(g.headY)).a, 230) << "the head's full disc";
  EXPECT_GT(noAnel(200).a, 200) << "the end of the tail";
  EXPECT_LT(noAnel(-85).a, 40) << "the start of the tail is nearly transparent";
  EXPECT_LT(noAnel(30).a, noAnel(120).a);
  EXPECT_LT(noAnel(120).a, noAnel(200).a);
  EXPECT_LT(noAnel(245).a, 12) << "the 60 degree gap between head and top";
  EXPECT_EQ(pixel(s, lado / 2, lado / 2).a, 0);
  Pixel fim = noAnel(200);
  EXPECT_GT(fim.r, 3 * fim.g) << "brand red";
  // The glow's blur reaches outside the stroke: beyond the body's edge there is still colour.
  // The ring reaches the square's edge, so this is read with a margin around the square.
  const int folga = 25;
  auto comFolga = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, lado + 2 * folga, lado + 2 * folga);
  AnelDoLogo().pintar(Cairo::Context::create(comFolga), lado, folga);
  comFolga->flush();
  const double fora = g.radius + 3 * g.unit + 6;
  const double c = g.centre + folga;
  EXPECT_GT(pixel(comFolga, int(c + fora * std::cos(kPi)), int(c + fora * std::sin(kPi))).a, 0);
}

TEST_F(Animados, TheLogoTurnsStopsWhereItIsAndResumes) {
  auto* logo = Gtk::manage(new LogoAnimado(112, true));
  logo->set_halign(Gtk::ALIGN_START);
  adicionar(*logo);
  EXPECT_EQ(logo->get_allocated_width(), 146);
  EXPECT_EQ(logo->get_allocated_height(), 146);
  EXPECT_EQ(logo->logo().get_allocated_width(), 112);
  EXPECT_TRUE(AnimatedLogoAccess::running(*logo));
  EXPECT_GT(vermelhosNaBorda(desenhar(*logo)), 200);

  // A quarter of a second is about 1/16 of a turn.
  const double antes = AnimatedLogoAccess::rotacao(*logo);
  narvo::test::runMainLoopFor(250ms);
  const double depois = AnimatedLogoAccess::rotacao(*logo);
  EXPECT_GT(std::fmod(depois - antes + 1, 1.0), 0.02);
  EXPECT_LT(std::fmod(depois - antes + 1, 1.0), 0.2);

  AnimatedLogoAccess::setSpinning(*logo, false);
  EXPECT_FALSE(AnimatedLogoAccess::running(*logo));
  const double parada = AnimatedLogoAccess::rotacao(*logo);
  narvo::test::runMainLoopFor(200ms);
  EXPECT_DOUBLE_EQ(AnimatedLogoAccess::rotacao(*logo), parada);
  EXPECT_EQ(vermelhosNaBorda(desenhar(*logo)), 0) << "no ring while girando is off";
  EXPECT_EQ(logo->get_allocated_width(), 146) << "the square keeps its size";

  AnimatedLogoAccess::setSpinning(*logo, true);
  EXPECT_TRUE(AnimatedLogoAccess::running(*logo));
  narvo::test::runMainLoopFor(200ms);
  const double retomada = AnimatedLogoAccess::rotacao(*logo);
  EXPECT_GT(retomada, parada) << "resumes from where it stopped";
  EXPECT_LT(retomada - parada, 0.15);
  if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(dir) / "logo_animado.png");
}

TEST_F(Animados, TheLogoFollowsThePlatformAnimationSetting) {
  animacoesDaPlataforma(false);
  auto* logo = Gtk::manage(new LogoAnimado(112, true));
  adicionar(*logo);
  EXPECT_TRUE(AnimatedLogoAccess::animacoesDesligadas(*logo));
  EXPECT_FALSE(AnimatedLogoAccess::running(*logo));
  EXPECT_GT(vermelhosNaBorda(desenhar(*logo)), 200) << "the ring stays visible, still";
  const double parada = AnimatedLogoAccess::rotacao(*logo);
  narvo::test::runMainLoopFor(150ms);
  EXPECT_DOUBLE_EQ(AnimatedLogoAccess::rotacao(*logo), parada);

  animacoesDaPlataforma(true);
  EXPECT_FALSE(AnimatedLogoAccess::animacoesDesligadas(*logo));
  EXPECT_TRUE(AnimatedLogoAccess::running(*logo));
  narvo::test::runMainLoopFor(200ms);
  EXPECT_GT(AnimatedLogoAccess::rotacao(*logo), parada);

  animacoesDaPlataforma(false);
  EXPECT_FALSE(AnimatedLogoAccess::running(*logo));
  // Turning girando on while animations are off keeps it still.
  AnimatedLogoAccess::setSpinning(*logo, false);
  AnimatedLogoAccess::setSpinning(*logo, true);
  EXPECT_FALSE(AnimatedLogoAccess::running(*logo));
}

// Words until the synopsis takes `linhas` lines at its current width.
std::string textoDeLinhas(SinopseExpansivel& s, int linhas) {
  const int w = SynopsisAccess::clip(s).get_allocated_width();
  std::string texto;
  std::string melhor;
  for (int i = 0; i < 400; ++i) {
    std::string proximo = texto + (texto.empty() ? "" : " ") + "palavra" + std::to_string(i % 10);
    SynopsisAccess::textLabel(s).set_text(proximo);
    const int n = LineClipAccess::linesAtWidth(SynopsisAccess::clip(s), w);
    if (n > linhas) break;
    if (n == linhas) melhor = proximo;
    texto = proximo;
  }
  return melhor;
}

TEST_F(Animados, TheSynopsisOffersTheToggleOnlyWhenTheTextNeedsMoreThanFourLines) {
  janela_->resize(560, 700);
  auto* s = Gtk::manage(new SinopseExpansivel("x"));
  adicionar(*s);
  ASSERT_TRUE(esperar([&] { return SynopsisAccess::clip(*s).get_allocated_width() < 600; }));
  const std::string quatro = textoDeLinhas(*s, 4);
  const std::string cinco = textoDeLinhas(*s, 5);
  ASSERT_FALSE(quatro.empty());
  ASSERT_FALSE(cinco.empty());
  Gtk::Label& texto = SynopsisAccess::textLabel(*s);

  s->definirTexto(quatro);
  narvo::test::runMainLoopFor(100ms);
  EXPECT_FALSE(SynopsisAccess::hasToggle(*s)) << "exactly four lines";
  EXPECT_EQ(SynopsisAccess::clip(*s).get_allocated_height(), texto.get_allocated_height());

  s->definirTexto(cinco);
  ASSERT_TRUE(esperar([&] {
    return SynopsisAccess::hasToggle(*s) && SynopsisAccess::toggle(*s).get_mapped() && SynopsisAccess::toggle(*s).get_allocated_width() > 1;
  }));
  const int recolhida = SynopsisAccess::clip(*s).get_allocated_height();
  const int inteira = texto.get_allocated_height();
  EXPECT_NEAR(recolhida, inteira * 4.0 / 5.0, 3) << "four of the five lines show";
  EXPECT_EQ(SynopsisAccess::toggleLabel(*s).get_text(), "Mais");

  // The toggle is grey, white under the pointer.
  auto cor = [&] { return SynopsisAccess::toggleLabel(*s).get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL); };
  EXPECT_NEAR(cor().get_red(), 0xB4 / 255.0, 0.01);
  apontar(SynopsisAccess::toggle(*s), 10, 5);
  EXPECT_TRUE(esperar([&] { return cor().get_red() > 0.99; }, 1s)) << "white under the pointer";
  clicarNoMeio(SynopsisAccess::toggle(*s));
  EXPECT_TRUE(SynopsisAccess::expanded(*s));
  EXPECT_EQ(SynopsisAccess::toggleLabel(*s).get_text(), "Recolher");
  // The 200 ms size transition passes through the heights in between, then all five lines show.
  auto transicao = [&](bool medirDuracao) {
    std::set<int> alturas;
    const gint64 inicio = g_get_monotonic_time();
    EXPECT_TRUE(esperar(
        [&] {
          alturas.insert(SynopsisAccess::clip(*s).get_allocated_height());
          return !LineClipAccess::animating(SynopsisAccess::clip(*s));
        },
        1s));
    narvo::test::runMainLoopFor(30ms);
    if (medirDuracao) {
      EXPECT_GE(g_get_monotonic_time() - inicio, 170'000) << "about 200 ms";
      // Frame ticks come late on a busy machine; a transition run per frame instead of per
      // time would take far longer than this.
      EXPECT_LE(g_get_monotonic_time() - inicio, 800'000) << "about 200 ms";
    }
    return alturas;
  };
  auto abrindo = transicao(false);  // the click helper already ran part of it
  // The last frame's size lands with the next layout pass, which a loaded machine may delay.
  EXPECT_TRUE(esperar([&] { return SynopsisAccess::clip(*s).get_allocated_height() == inteira; }, 1s))
      << SynopsisAccess::clip(*s).get_allocated_height() << " vs " << inteira;
  EXPECT_TRUE(std::any_of(abrindo.begin(), abrindo.end(), [&](int a) { return a > recolhida && a < inteira; }));

  s->alternar();
  auto fechando = transicao(true);
  EXPECT_TRUE(esperar([&] { return SynopsisAccess::clip(*s).get_allocated_height() == recolhida; }, 1s))
      << SynopsisAccess::clip(*s).get_allocated_height() << " vs " << recolhida;
  EXPECT_TRUE(std::any_of(fechando.begin(), fechando.end(), [&](int a) { return a > recolhida && a < inteira; }));

  // A new text keeps the expanded state.
  s->alternar();
  s->definirTexto(cinco + " fim");
  narvo::test::runMainLoopFor(400ms);
  EXPECT_TRUE(SynopsisAccess::expanded(*s));
  EXPECT_EQ(SynopsisAccess::clip(*s).get_allocated_height(), texto.get_allocated_height());
  s->alternar();
  s->definirTexto(cinco);
  narvo::test::runMainLoopFor(400ms);
  if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(dir) / "sinopse.png");

  // Wide enough for the text to fit in four lines: the toggle goes.
  janela_->resize(1400, 700);
  ASSERT_TRUE(esperar([&] { return SynopsisAccess::clip(*s).get_allocated_width() > 1000; }));
  ASSERT_TRUE(esperar([&] { return !SynopsisAccess::hasToggle(*s); }));
  EXPECT_EQ(SynopsisAccess::clip(*s).get_allocated_height(), texto.get_allocated_height());
}

TEST_F(Animados, TheBufferingIndicatorIsA64PxCircleThatSpinsWhileShown) {
  auto* i = Gtk::manage(new IndicadorDeBuffer());
  i->set_halign(Gtk::ALIGN_START);
  adicionar(*i);
  EXPECT_EQ(i->get_allocated_width(), 64);
  EXPECT_EQ(i->get_allocated_height(), 64);
  EXPECT_TRUE(BufferIndicatorAccess::spinning(*i));
  auto s = desenhar(*i);
  EXPECT_NEAR(pixel(s, 32, 32).a, 0.55 * 255, 3) << "black at 55 % inside";
  EXPECT_EQ(pixel(s, 1, 1).a, 0) << "a circle, not a square";
  // The spinner's ring is 18 px inside the edge: white pixels at radius 12.5, none at 20.
  int brancosNoAnel = 0, brancosFora = 0;
  for (int k = 0; k < 72; ++k) {
    const double a = k * 2 * kPi / 72;
    Pixel p = pixel(s, int(32 + 12.5 * std::cos(a)), int(32 + 12.5 * std::sin(a)));
    Pixel q = pixel(s, int(32 + 20 * std::cos(a)), int(32 + 20 * std::sin(a)));
    brancosNoAnel += p.r > 200 && p.g > 200;
    brancosFora += q.r > 200 && q.g > 200;
  }
  EXPECT_GT(brancosNoAnel, 0);
  EXPECT_EQ(brancosFora, 0);
  i->hide();
  EXPECT_FALSE(BufferIndicatorAccess::spinning(*i));
  i->show();
  EXPECT_TRUE(BufferIndicatorAccess::spinning(*i));
}

TEST(SpinnerArc, EachCycleStartsWhereThePreviousEnded) {
  for (gint64 ciclo = 1; ciclo < 6; ++ciclo) {
    const gint64 t = ciclo * 1'333'000;
    auto antes = arcoDoGiro(t - 1), depois = arcoDoGiro(t);
    EXPECT_NEAR(std::remainder(depois.start - antes.start, 2 * kPi), 0, 0.01) << ciclo;
    EXPECT_NEAR(depois.sweep, antes.sweep, 0.01);
  }
}

}  // namespace
}  // namespace narvo::ui_kit::test
