/*
 * Checks the geometry used to restore and place windows: which saved bounds are accepted, whether
 * a title strip can still be reached on some display, which part of a display is usable, and where
 * the mini player goes. Everything is computed from plain numbers or maps, so no window or display
 * is needed. Accepting a rectangle and finding it visible are separate steps: the first ignores
 * the displays, and the second does not check the size.
 */
#include "app/shell/retangulo_da_janela.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/shell/janela_desktop.hpp"
#include "app/shell/monitor_area.hpp"

using namespace narvo::shell;
using narvo::engine::EncodableMap;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RetanguloDaJanela, AcceptsOnlyFiniteBoundsOfAtLeastTheMinimumSize) {
  // The columns are edges, not sizes. The smallest accepted window is 980 x 620, and falling short
  // in one dimension is enough to refuse it.
  struct Caso {
    double esquerda, topo, direita, base;
    bool aceito;
  } casos[] = {
      {200, 100, 1800, 1000, true},    // 1600 x 900
      {0, 0, 980, 620, true},          // exactly the minimum
      {-5000, 100, -3400, 1000, true}, // off every display, but a valid rectangle
      {0, 0, 979, 620, false},
      {0, 0, 980, 619, false},
      {0, 0, 900, 900, false},
      {kNaN, 0, 1600, 900, false},
      {0, kInf, 1600, 900, false},
      {0, 0, kInf, 900, false},        // infinite width
      {0, 0, 1600, kNaN, false},
  };
  for (const auto& c : casos) {
    auto r = RetanguloDaJanela::deRetangulo(c.esquerda, c.topo, c.direita, c.base);
    EXPECT_EQ(r.has_value(), c.aceito) << c.esquerda << "," << c.topo << "," << c.direita << "," << c.base;
    if (r) {
      // Going back to edges must return the input exactly, although the rectangle itself is kept
      // as a position and a size.
      Bordas b = r->comoRetangulo();
      EXPECT_EQ(b.esquerda, c.esquerda);
      EXPECT_EQ(b.topo, c.topo);
      EXPECT_EQ(b.direita, c.direita);
      EXPECT_EQ(b.base, c.base);
    }
  }
}

TEST(RetanguloDaJanela, TitleStripMustOverlapADisplayBy120By24) {
  // The displays cover x from 0 to 1920 and from 1920 to 3200. A window at 3080 therefore shows
  // 3200 - 3080 = 120 px, and one at -1480 shows -1480 + 1600 = 120 px.
  const std::vector<MonitorArea> dois = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Caso {
    double x, y;
    bool visivel;
  } casos[] = {
      {200, 100, true},
      {-5000, 100, false},  // a display that has been removed
      {1800, 100, true},    // 120 px left on the first display, the rest on the second
      {3080, 100, true},    // 120 px on the second display
      {3081, 100, false},   // 119 px
      {-1480, 100, true},   // right edge 120 px into the first display
      {-1481, 100, false},
      {200, 1056, true},    // 24 px of the strip inside
      {200, 1057, false},   // 23 px
      {200, -24, true},     // the strip's lower 24 px inside
      {200, -25, false},
  };
  for (const auto& c : casos) {
    RetanguloDaJanela janela{c.x, c.y, 1600, 900};
    EXPECT_EQ(tituloVisivelEmAlgumMonitor(janela, dois), c.visivel) << c.x << "," << c.y;
  }
  EXPECT_TRUE(tituloVisivelEmAlgumMonitor({-5000, -5000, 1600, 900}, {})) << "no display at all: accept";
}

TEST(RetanguloDaJanela, VisibleAreaFallsBackToOriginAndFullSize) {
  auto completo = areaVisivel(EncodableMap{{"x", 0.0}, {"y", 0.0}, {"width", 1920.0}, {"height", 1080.0},
                                           {"visibleX", 0.0}, {"visibleY", 32.0}, {"visibleWidth", 1920.0},
                                           {"visibleHeight", 1048.0}});
  EXPECT_EQ(completo.y, 32);
  EXPECT_EQ(completo.height, 1048);
  // A missing visible size falls back to the full size, but a missing visible position becomes 0
  // and not the display's own x of 1920.
  auto semVisivel = areaVisivel(EncodableMap{{"x", 1920.0}, {"y", 0.0}, {"width", 1280.0}, {"height", 1024.0}});
  EXPECT_EQ(semVisivel.x, 0) << "no visible position: 0, 0";
  EXPECT_EQ(semVisivel.width, 1280);
  EXPECT_EQ(semVisivel.height, 1024);
}

TEST(RetanguloDaJanela, MiniPlayerSits24PxFromTheBottomRight) {
  // 1920 - 480 - 24 = 1416 and 1080 - 270 - 24 = 786. The second case adds the area's own origin,
  // giving 2696 and 730.
  EXPECT_EQ(posicaoDoMiniPlayer({0, 0, 1920, 1080}), (Posicao{1416, 786}));
  EXPECT_EQ(posicaoDoMiniPlayer({1920, 32, 1280, 992}), (Posicao{1920 + 1280 - 480 - 24, 32 + 992 - 270 - 24}));
}

TEST(RetanguloDaJanela, ReadsTheWindowManagersBounds) {
  EXPECT_EQ(RetanguloDaJanela::deLimites(EncodableMap{{"x", 10.0}, {"y", 20.0}, {"width", 1360.0}, {"height", 820.0}}),
            (RetanguloDaJanela{10, 20, 1360, 820}));
  // Without a height there is no rectangle. The last case has the mini player's 480 x 270, below
  // the minimum, so those bounds are refused as well.
  EXPECT_FALSE(RetanguloDaJanela::deLimites(EncodableMap{{"x", 10.0}, {"y", 20.0}, {"width", 1360.0}}));
  EXPECT_FALSE(RetanguloDaJanela::deLimites(EncodableMap{{"x", 0.0}, {"y", 0.0}, {"width", 480.0}, {"height", 270.0}}));
}

}  // namespace
