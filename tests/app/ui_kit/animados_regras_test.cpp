// The numbers behind the animated components: the logo ring's passes and head, the image fade and
// the buffering spinner's arc.
#include <gtest/gtest.h>

#include <cmath>

#include "app/ui_kit/ring_geometry.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"

using namespace narvo::ui_kit;

namespace {

constexpr double kPi = 3.14159265358979323846;
double graus(double g) { return g * kPi / 180; }

TEST(RingGeometry, PassesFadeFromTheTopToTheirMaximum) {
  struct Caso {
    int passe, k;
    double inicio, opacidade;
  };
  // Segment k of n starts at -90 deg + k x 300/n and has (k / (n - 1))^2 x M.
  const Caso casos[] = {
      {0, 0, graus(-90), 0.0},
      {0, 4, graus(-90 + 4 * 37.5), (4.0 / 7) * (4.0 / 7) * 0.22},
      {0, 7, graus(-90 + 7 * 37.5), 0.22},
      {1, 3, graus(-90 + 3 * 30.0), (3.0 / 9) * (3.0 / 9) * 0.6},
      {1, 9, graus(-90 + 9 * 30.0), 0.6},
      {2, 1, graus(-90 + 15.0), (1.0 / 19) * (1.0 / 19)},
      {2, 19, graus(-90 + 19 * 15.0), 1.0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << "pass " << c.passe << " segment " << c.k);
    const RingPass& p = passesDoAnel[c.passe];
    auto segmentos = segmentosDoPasse(p);
    ASSERT_EQ(static_cast<int>(segmentos.size()), p.segments);
    EXPECT_NEAR(segmentos[c.k].start, c.inicio, 1e-9);
    EXPECT_NEAR(segmentos[c.k].sweep, graus(300.0 / p.segments) + 0.008, 1e-9);
    EXPECT_NEAR(segmentos[c.k].opacity, c.opacidade, 1e-9);
  }
  // The last segment of every pass ends at 210 deg, where the head sits (plus the overlap).
  for (const auto& p : passesDoAnel) {
    auto s = segmentosDoPasse(p).back();
    EXPECT_NEAR(s.start + s.sweep, graus(210) + 0.008, 1e-9);
  }
  struct Passe {
    int n;
    double largura, sigma, m;
  };
  const Passe esperados[] = {{8, 14, 7, 0.22}, {10, 6, 3.5, 0.6}, {20, 2.5, 0, 1.0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(passesDoAnel[i].segments, esperados[i].n);
    EXPECT_DOUBLE_EQ(passesDoAnel[i].widthInUnits, esperados[i].largura);
    EXPECT_DOUBLE_EQ(passesDoAnel[i].sigmaInUnits, esperados[i].sigma);
    EXPECT_DOUBLE_EQ(passesDoAnel[i].maxOpacity, esperados[i].m);
  }
  EXPECT_DOUBLE_EQ(opacidadeDoSegmento(0, 1, 0.5), 0.5);  // a lone segment is not a division by zero
}

TEST(RingGeometry, RingAndHeadScaleWithTheSquare) {
  struct Caso {
    double lado, unidade, raio, cabecaX, cabecaY;
  };
  // Head at 210 deg: (c + R cos 210, c + R sin 210), y pointing down.
  const Caso casos[] = {
      {146, 1, 69, 73 - 69 * std::sqrt(3.0) / 2, 73 - 69 / 2.0},
      {145.6, 145.6 / 146, 72.8 - 4 * 145.6 / 146, 0, 0},
      {292, 2, 138, 146 - 138 * std::sqrt(3.0) / 2, 146 - 69},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lado);
    auto g = geometriaDoAnel(c.lado);
    EXPECT_NEAR(g.unit, c.unidade, 1e-9);
    EXPECT_NEAR(g.centre, c.lado / 2, 1e-9);
    EXPECT_NEAR(g.radius, c.raio, 1e-9);
    if (c.cabecaX != 0) {
      EXPECT_NEAR(g.headX, c.cabecaX, 1e-9);
      EXPECT_NEAR(g.headY, c.cabecaY, 1e-9);
    }
    const double u = g.unit;
    EXPECT_TRUE(g.head[0].filled);
    EXPECT_NEAR(g.head[0].radius, 8 * u, 1e-9);
    EXPECT_DOUBLE_EQ(g.head[0].opacity, 0.33);
    EXPECT_NEAR(g.head[0].sigma, 5 * u, 1e-9);
    EXPECT_TRUE(g.head[1].filled);
    EXPECT_NEAR(g.head[1].radius, 3 * u, 1e-9);
    EXPECT_DOUBLE_EQ(g.head[1].opacity, 1.0);
    EXPECT_EQ(g.head[1].sigma, 0);
    EXPECT_FALSE(g.head[2].filled);
    EXPECT_NEAR(g.head[2].radius, 5 * u, 1e-9);
    EXPECT_NEAR(g.head[2].width, u, 1e-9);
    EXPECT_DOUBLE_EQ(g.head[2].opacity, 0.40);
  }
}

TEST(TransicaoDaImagem, PlaceholderOutThenPictureIn) {
  struct Caso {
    std::int64_t us;
    double marcador, imagem;
    bool terminada;
  };
  const Caso casos[] = {
      {0, 1.0, 0.0, false},
      {40'000, 1 - curvaDeSaida.transformar(0.5), 0.0, false},
      {80'000, 0.0, 0.0, false},
      {160'000, 0.0, curvaDeEntrada.transformar(0.5), false},
      {240'000, 0.0, 1.0, true},
      {1'000'000, 0.0, 1.0, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.us);
    auto o = opacidadesDaTransicao(c.us);
    EXPECT_NEAR(o.marker, c.marcador, 1e-9);
    EXPECT_NEAR(o.image, c.imagem, 1e-9);
    EXPECT_EQ(o.finished, c.terminada);
  }
  // Ease-out leaves fast, ease-in arrives slowly.
  EXPECT_LT(opacidadesDaTransicao(40'000).marker, 0.5);
  EXPECT_LT(opacidadesDaTransicao(160'000).image, 0.5);
}

}  // namespace
